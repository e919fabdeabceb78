#pragma once
// TAppListFrame, what the appointment lists and the recently created items
// share: pages of appointments or their documents (TAppListPage) under one
// menu ("&Archive", "&Items" with "Select &All", "Run &Macro" and "&Print
// Items") and one popup menu, the caption as designed, printing, select
// all, and the run of the page's macro over the selected rows. Nothing is
// re-read on Refresh: a page reads its rows when it is shown.

#include "lists/fmdetail.h"
#include "worklists/applistpage.h"

#include <functional>
#include <string>

class QAction;
class QMenu;
class QMenuBar;

class TAppListFrame : public TFmdetail1 {
    Q_OBJECT
public:
    // caption: the window's caption as designed.
    explicit TAppListFrame(const QString& caption, QWidget* owner = nullptr);
    ~TAppListFrame() override;

    void Refresh() override;

    // Menu commands.
    virtual void archive1Click() = 0;
    virtual void macro1Click() = 0;
    void selectAll1Click();
    void print1Click();

    // The current page.
    TAppListPage* currentAppPage() const;

    // ---- components
    QMenuBar* ListMenu = nullptr;
    QAction* archive1 = nullptr;
    QAction* selectAll1 = nullptr;
    QAction* macro1 = nullptr;
    QAction* print1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* popupSelectAll1 = nullptr;
    QAction* popupMacro1 = nullptr;
    QAction* popupPrint1 = nullptr;

    std::string savedCaption;

protected:
    // Adds a page under the menu and with the popup menu.
    void addAppPage(TAppListPage& page);
    // The run of the current page's macro: needs a current data row; asks
    // the question with subject; then runs perRow on every selected row
    // from the top, each made the current one, and commits at once
    // afterwards, also when a row fails.
    void runMacro(const std::string& subject, const std::function<void(TAppListPage&)>& perRow);
};
