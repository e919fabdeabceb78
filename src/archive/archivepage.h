#pragma once
// A page of the archive: a list page that also tells the archive window what
// the window's shared rules need to know of it (which control takes the
// focus, its memo, its popup menus, its preparation when it is shown) and
// whose grid events for the context menu go through the window's rule.
//
// A page, in short:
//   class TSchedulesPage : public TArchivePage {
//   public:
//       explicit TSchedulesPage(TFarchive1& archive)
//           : TArchivePage(archive, ArchivePage::Schedules, "Schedules", layout()) {}
//       QWidget* memoControl() const override { return Note; }
//       void beforeModify() override;   // the ownership rule, message 27
//       ...
//   };
//   // in TFarchive1's constructor: Schedules = new TSchedulesPage(*this);
//   //                              addArchivePage(*Schedules, ScheduleMenu);

#include "app/plannerlink.h"
#include "lists/listpage.h"

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class TFarchive1;

class TArchivePage : public TListPage {
    Q_OBJECT
public:
    TArchivePage(TFarchive1& archive, ArchivePage which, const QString& caption, ListLayout layout);

    TFarchive1& archive() const { return archive_; }
    ArchivePage which() const { return which_; }

    // The control that takes the focus when the page shows, after Escape
    // and before Cancel: the grid, unless the page says otherwise.
    virtual QWidget* focusControl() const;
    // The page's memo (null for none): keys are left to it while it has the focus.
    virtual QWidget* memoControl() const { return nullptr; }
    // Runs when the page is shown, before its grid is refreshed; a failure
    // is shown and the page opens all the same.
    virtual void preparePage() {}
    // F2 does nothing on this row (a summary row).
    virtual bool swallowsF2() const { return false; }
    // Runs before a row is edited in place (F2, Modify); may refuse by raising.
    virtual void beforeModify() {}
    // After Select all selected the rows.
    virtual void afterSelectAll() {}
    // The menu that opens on the grid while a row is edited: none unless a
    // page has one (the code list of the appointments).
    virtual QMenu* editingPopup() const { return nullptr; }

    // The grid's own popup menu (PopupMenu1..4), given back to it whenever
    // no row is edited.
    QMenu* Popup = nullptr;
    // The items of the main menu that every page carries and the window runs.
    QAction* modify1 = nullptr;
    QAction* selectAll1 = nullptr;
    QAction* print1 = nullptr;

protected:
    void contextPopup(QPoint mousePos, bool& handled) override;

    // What the items every page's menus carry run: the page's own commands
    // (Modify, Select all and Print items are the window's).
    struct MenuCommands {
        std::function<void()> newItem, remove, duplicate, details;
    };
    // Where the page keeps its own items of the main menu as they are made.
    struct MenuItems {
        QAction*& newItem;
        QAction*& remove;
        QAction*& duplicate;
        QAction*& details;
    };
    // Makes the page's main menu ("&New", "&Edit" with "&Modify" F2, a
    // separator, "&Delete" Ctrl+D, "D&uplicate" Ctrl+U, "Select &All" Ctrl+A,
    // "&Print Items" Ctrl+P, then "&Details"; a page adds its own items after
    // these) and the grid's popup menu Popup ("&Modify", "De&tails", the
    // items popupExtra adds, a separator, "&Delete", "D&uplicate",
    // "Select &All", "&Print Items").
    QMenuBar* makeMenus(const QString& menuName, const QString& popupName,
                        const MenuCommands& commands, const MenuItems& items,
                        const std::function<void(QMenu& popup)>& popupExtra = {});
    // Adds the page's memo under the grid: a line with beside (a check box,
    // or null) at the left and the memo's label in its middle, then the memo
    // itself, 116 pixels high, Tab moving on.
    QPlainTextEdit* addMemo(const QString& name, const QString& label, QWidget* beside);
    // While the scheduling wizard picks from the archive (not opened from the
    // work lists), a double click takes the row and closes the window: true
    // when it did.
    bool pickForScheduling();
    // Runs handler under the window's error handling whenever action is triggered.
    void onTriggered(QAction* action, std::function<void()> handler);

private:
    TFarchive1& archive_;
    ArchivePage which_;
};
