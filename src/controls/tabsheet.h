#pragma once
// A page of a page control (TRowControl): a widget with its caption and a
// show handler that the page control's owner runs when the page becomes the
// active one while its window is shown.

#include <QString>
#include <QWidget>

#include <functional>

class QTabWidget;

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TTabSheet(const QString& caption = {}, QWidget* parent = nullptr);

    // Runs when the page is shown; none at construction.
    TNotifyEvent OnShow;

    // The caption of the page's tab (with its & accelerator).
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // The caption as printed: accelerator marks removed ("&&" gives "&").
    QString PlainCaption() const;

    // The page control holding the page (null before it is added), the
    // page's index in it (-1 before) and whether its tab shows.
    QTabWidget* PageControl() const;
    int PageIndex() const;
    bool TabVisible() const;
    void SetTabVisible(bool visible);

private:
    QString caption_;
};
