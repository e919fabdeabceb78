#pragma once
// The archive's third page, "Documents": the word-processor documents of
// the selected person, each a row of docs and a file below the documents
// folder. From here documents are added from templates, duplicated, opened
// in the word processor, detailed, located and deleted; opening and
// detailing route a document to review or scheduling and move its file to
// the folder of the current month. A command that touches a file commits at
// once, so Cancel stays disabled for the rest of the opening.

#include "archive/archivepage.h"
#include "archive/documentrules.h"
#include "platform/docjournal.h"

#include <cstdint>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;

class TDocumentsPage : public TArchivePage {
    Q_OBJECT
public:
    explicit TDocumentsPage(TFarchive1& archive);
    ~TDocumentsPage() override;

    // ---- commands (DocumentMenu and PopupMenu3)
    void docsNew1Click();
    void docsDuplicate1Click();
    void docsDelete1Click();
    void docsDetails1Click();
    void docsLocate1Click();
    void docsModify1Click();
    // Adds a copy of source as a document of the person named after fileName
    // (the next free name of its kind) and selects it.
    void docsInsert(const std::string& source, const std::string& personId,
                    const std::string& fileName);

    // ---- the archive's questions
    void preparePage() override;

    // ---- components
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* CopyCancel = nullptr; // beside the bar while a copy runs
    QMenuBar* DocumentMenu = nullptr;
    QAction* docsNew1 = nullptr;
    QAction* docsDelete1 = nullptr;
    QAction* docsDuplicate1 = nullptr;
    QAction* docsDetails1 = nullptr;
    QAction* docsLocate1 = nullptr;
    QAction* docsModify1 = nullptr;
    QAction* docsEdit1 = nullptr; // hidden and disabled, as "&Open"

    // The two parts of the current document's id.
    std::string docPersonId;
    std::string docName;

protected:
    std::string listStatement() override;
    std::string rowStatement(const id_t& id) override;
    void afterRefresh(int& selectRow, bool isIdRow) override;
    void afterRead(const id_t& id) override;
    std::string updateStatement(const id_t& id) override;
    RowStyle rowStyle(int row) const override;
    void adjustCell(CellLook& look) const override;
    void dblClick() override;

private:
    void buildControls();
    void buildMenus();
    // The guard of the commands on one document: its id, split into
    // docPersonId and docName; false when the command does nothing.
    bool guardDocument();
    DocumentRules::DocumentState documentState() const;
    // The details dialog for the current document; its answer.
    int showDetails(bool& isSigned, bool& schedule, bool cancellable);
    // Writes where the document goes now, reads the row back and moves its
    // file when its folder changed (rollback rule; a failed move rolls
    // back whatever it is).
    // The commit follows here.
    void placeDocument(const std::string& flagColumn, bool schedule, bool isSigned, bool modified,
                       bool repurchase, std::int64_t newSize);
    // The file's new name next to its old one, recorded; false when the
    // file system moved it at once (or it was moved already).
    bool moveBegin(const std::string& oldData, const std::string& newData,
                   std::optional<DocJournal::Record>& record);
    // What killed or failed commands left behind is settled first.
    void recoverFiles();
    void settle(DocJournal::Record& record);
    // The database's year-month of today, as DOC_DATA begins.
    std::string yearMonthToday();
    // The file's full path; folders are not made.
    std::string fullPath(const std::string& docData) const;
    void setAvailable(int row);
};
