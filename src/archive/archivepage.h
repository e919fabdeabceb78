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

    // ---- what the pages' menus share
    // Runs handler when action is triggered, its failures shown by the archive.
    void onTriggered(QAction* action, std::function<void()> handler);
    // The "&Edit" sub-menu of a page menu: Modify (F2), Delete (Ctrl+D),
    // Duplicate (Ctrl+U), Select All (Ctrl+A), Print Items (Ctrl+P); Modify,
    // Select All and Print run the archive's commands, Delete and Duplicate
    // the page's.
    struct EditActions {
        QAction* modify1 = nullptr;
        QAction* delete1 = nullptr;
        QAction* duplicate1 = nullptr;
        QAction* selectAll1 = nullptr;
        QAction* print1 = nullptr;
    };
    EditActions addEditMenu(QMenuBar* menu, std::function<void()> remove,
                            std::function<void()> duplicate);
    // The end of the grid's popup menu: a separator, Delete, Duplicate,
    // Select All and Print Items.
    void addPopupEnd(std::function<void()> remove, std::function<void()> duplicate);

protected:
    void contextPopup(QPoint mousePos, bool& handled) override;

private:
    TFarchive1& archive_;
    ArchivePage which_;
};
