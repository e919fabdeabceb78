#pragma once
// TFcreated1, what was created recently: the appointments and the documents
// created in the 100 days up to the planner's current date, across all
// persons. From a list the user jumps into the archive at the item, prints
// the selected rows, or runs the page's macro: on the documents of the
// selected appointments, or on the selected documents themselves (not on
// those of a cancelled or vanished appointment). The window changes no
// data itself.

#include "worklists/applistframe.h"

class TFcreated1;

// The appointments created recently.
class TCreatedAppsPage : public TAppListPage {
    Q_OBJECT
public:
    explicit TCreatedAppsPage(TFcreated1& window);

protected:
    std::string listStatement() override;
};

// The documents created recently; a document whose file is missing is grey.
class TCreatedDocsPage : public TAppListPage {
    Q_OBJECT
public:
    explicit TCreatedDocsPage(TFcreated1& window);

protected:
    std::string listStatement() override;
    std::string rowStatement(const id_t& id) override;
    // The re-read before a macro only looks: it takes no lock.
    bool lockOnCompare() const override { return false; }
    // A document changed meanwhile is not reported: its changed cells show it.
    void afterRead(const id_t& id) override;
    // Every row learns whether its file is there.
    void afterRefresh(int& selectRow, bool isIdRow) override;
    RowStyle rowStyle(int row) const override;
};

class TFcreated1 : public TAppListFrame {
    Q_OBJECT
public:
    explicit TFcreated1(QWidget* owner = nullptr);
    ~TFcreated1() override;

    // Opens the window on page with the first day listed in its caption.
    int view(TTabSheet* page);

    // The first day listed: the planner's current date less 100 days.
    static TDateTime startDay();

    void archive1Click() override;
    void macro1Click() override;

    // ---- components
    TCreatedAppsPage* Apps = nullptr;
    TCreatedDocsPage* Documents = nullptr;
    TTabSheet* APPS = nullptr;
    TTabSheet* DOCUMENTS = nullptr;
    TDataRows* AppRows = nullptr;
    TDataRows* DocumentRows = nullptr;
    QMenuBar* CreatedMenu = nullptr; // the menu of both pages

private:
    void runOnDocument(TAppListPage& page, const std::string& argument);
};

// The one recently-created window, created at start-up.
extern TFcreated1* Fcreated1;
