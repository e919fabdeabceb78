#pragma once
// The page control of the master-detail windows: a tab widget that asks its
// owner before the page changes and tells it which tab the pointer is on.

#include <QTabWidget>

#include <functional>

class QObject;

class TRowControl : public QTabWidget {
    Q_OBJECT
public:
    // Raised before a page change. AllowChange arrives true; the page changes
    // only when it is still true afterwards. NewPage is the page about to
    // open: the clicked tab, or the page a key, the wheel or the owner's
    // stepping goes to (never the tab the pointer happens to rest on, so
    // that the owner's rule for that page is the one applied).
    using ChangingEvent = std::function<void(QObject* Sender, bool& AllowChange, int NewPage)>;

    explicit TRowControl(QWidget* parent = nullptr);

    ChangingEvent OnChanging;

    // Answers whether the page may change now to the page under the pointer
    // (raises OnChanging; -1 when the pointer is on no tab).
    virtual bool CanChange();
    // Answers whether the page may change to target (raises OnChanging).
    bool CanChangeTo(int target);

    // Steps to the next (or previous) enabled and visible page, wrapping around, after
    // asking CanChange. Setting the current index directly is not asked.
    void SelectNextPage(bool goForward);

    // The index of the tab under the global point, -1 when on none.
    int tabIndexAtGlobal(const QPoint& global) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The enabled page reached from the current one by step (+1/-1),
    // wrapping when wrap is set; -1 when there is none.
    int steppedIndex(int step, bool wrap) const;
    friend class RowControlTabBar;
};
