/*
 * Lists the documents of the remembered person and runs the commands on them, keeping each
 * database row and its file in step. Every command but New starts with guardDocument, which
 * settles interrupted file work and puts the current row's key into docPersonId and docName for
 * the later steps. New and Duplicate meet in docsInsert, Open and Details in placeDocument, which
 * moves the file when the row's path changes. Adding, moving and deleting files is noted in a
 * DocJournal record; the commit decides the outcome, and after a failure settle brings the files
 * into line with the database.
 */
#include "archive/documentspage.h"

#include "app/configfile.h"
#include "app/docrecovery.h"
#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "platform/cancelgate.h"
#include "platform/docfiles.h"
#include "platform/exceptions.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "records/documentstatements.h"
#include "records/tracks.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

using DocumentRules::DocumentState;

namespace {

// Columns with an empty caption are there for the code: rowStyle reads PENDING_REVIEW and
// AVAILABLE, showDetails the workflow dates, and the file commands DOC_DATA. The names must stay
// equal to those passed to data(), setData() and col().
ListLayout documentsLayout() {
    return ListLayout({{"DOC_NAME", "DOCUMENT", 144, Conversion::QuotedName},
                       {"DOC_SIZE", "BYTES", 90, Conversion::Plain, Align::Right, 15, 75},
                       {"COMMENT", "COMMENT", 208},
                       {"APP_ID", "LINK", 67},
                       {"SIGNED", "SIGNED", 90, Conversion::YesNo, Align::Center},
                       {"LAST_UPDATE", "LAST MODIFIED", 171},
                       {"LAST_UPDATE_UTC", ""},
                       {"REVIEWED_DATE", ""},
                       {"PLANNED_DATE", ""},
                       {"ORDERED_DATE", ""},
                       {"CHARGE_DATE", ""},
                       {"PENDING_REVIEW", "", 0, Conversion::EmptyZero},
                       {"PENDING_SCHEDULE", ""},
                       {"CREATED_BY", ""},
                       {"CREATED_DATE", ""},
                       {"PERSONAL_ID", ""},
                       {"AVAILABLE", "", 0, Conversion::EmptyZero},
                       {"DOC_DATA", ""}},
                      "PERSONAL_ID,DOC_NAME", "COMMENT");
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string userName() {
    return database ? database->userName() : std::string();
}

// An empty text counts as not set, just like "0"; any other text counts as set.
bool isSet(const std::string& flag) {
    return !flag.empty() && flag != "0";
}

TDateTime dateTimeOf(const std::string& text) {
    // Starts at 0 so that the result is defined even when the parse takes nothing from the text.
    TDateTime value = 0;
    DateTime::tryParseDb(text, value);
    return value;
}

// The name part of a path as the user's system writes it.
std::string fileNameOf(const std::string& path) {
    // Both separators count, so "C:\docs\a.odt" and "/docs/a.odt" both give "a.odt"; a name
    // without either is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TDocumentsPage::TDocumentsPage(TFarchive1& archive)
    : TArchivePage(archive, ArchivePage::Documents, QStringLiteral("Documents"),
                   documentsLayout()) {
    Sheet->setObjectName(QStringLiteral("DOCS"));
    Rows->setObjectName(QStringLiteral("DocRows"));
    buildControls();
    buildMenus();
}

TDocumentsPage::~TDocumentsPage() = default;

void TDocumentsPage::buildControls() {
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 16);
    ProgressBar1->setFixedSize(246, 18);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->hide();
    // A copy can be stopped; it leaves neither a file nor a row.
    CopyCancel = new QPushButton(QStringLiteral("Cancel"));
    CopyCancel->setObjectName(QStringLiteral("CopyCancel"));
    CopyCancel->hide();
    auto* progress = new QHBoxLayout;
    progress->setContentsMargins(8, 0, 5, 0);
    progress->addWidget(ProgressBar1);
    progress->addWidget(CopyCancel);
    progress->addStretch(1);
    Column->addLayout(progress);
}

void TDocumentsPage::buildMenus() {
    // Both brace lists are filled by position, in the order new, delete, duplicate, details. Their
    // members share one type, so two swapped entries would still compile and run the wrong
    // command.
    DocumentMenu = makeMenus(
        QStringLiteral("DocumentMenu"), QStringLiteral("PopupMenu3"),
        {[this] { docsNew1Click(); }, [this] { docsDelete1Click(); },
         [this] { docsDuplicate1Click(); }, [this] { docsDetails1Click(); }},
        {docsNew1, docsDelete1, docsDuplicate1, docsDetails1}, [this](QMenu& popup) {
            onTriggered(popup.addAction(QStringLiteral("&Open")), [this] { docsModify1Click(); });
        });
    docsLocate1 = DocumentMenu->addAction(QStringLiteral("&Locate"));
    docsModify1 = DocumentMenu->addAction(QStringLiteral("&Open"));
    docsEdit1 = DocumentMenu->addAction(QStringLiteral("&Edit"));
    docsEdit1->setVisible(false);
    docsEdit1->setEnabled(false);
    onTriggered(docsLocate1, [this] { docsLocate1Click(); });
    onTriggered(docsModify1, [this] { docsModify1Click(); });
    onTriggered(docsEdit1, [this] { docsModify1Click(); });
}

// ---------------------------------------------------------------- showing the page

void TDocumentsPage::preparePage() {
    // Recovery comes before the grid is refreshed, so that the list and its file checks already
    // see the settled state.
    recoverFiles();
    // Message 22 when the remembered document went meanwhile.
    getDocField(query, archive().rememberedId(ArchivePage::Documents), "PERSONAL_ID");
}

// ---------------------------------------------------------------- the list

std::string TDocumentsPage::listStatement() {
    // Without a remembered person the statement is empty.
    const std::string& person = archive().rememberedId(ArchivePage::Persons);
    return person.empty() ? std::string() : DocumentStatements::listStatement(dialect(), person);
}

// Building the statement also changes state: docPersonId and docName take the key of the row asked
// for. A command that needs the earlier key afterwards has to copy it first, as
// docsDuplicate1Click does.
std::string TDocumentsPage::rowStatement(const id_t& id) {
    if (!splitDocId(id, docPersonId, docName))
        return {};
    return DocumentStatements::rowStatement(dialect(), docPersonId, docName);
}

std::string TDocumentsPage::fullPath(const std::string& docData) const {
    return containedPath(docData, 43).fullPath();
}

// AVAILABLE is worked out from the file on disk, so it has to be set again whenever the row is
// read or its file moves.
void TDocumentsPage::setAvailable(int row) {
    setData("AVAILABLE", documentFileAvailable(data("DOC_DATA", row)) ? "1" : "0", row);
}

// Looks for one file per listed document. The loop starts below the label row and passes over rows
// without an id, which stand for no document.
void TDocumentsPage::afterRefresh(int&, bool) {
    for (int row = 1; row < Rows->RowCount(); ++row)
        if (!Rows->getId(row).empty())
            setAvailable(row);
}

void TDocumentsPage::afterRead(const id_t& id) {
    setAvailable(0);
    TListPage::afterRead(id);
}

std::string TDocumentsPage::updateStatement(const id_t& id) {
    // Local variables keep docPersonId and docName as they are while a row is saved. The comment
    // is the one value this statement writes.
    std::string personId, name;
    splitDocId(id, personId, name);
    return DocumentStatements::commentStatement(dialect(), personId, name, data("COMMENT"));
}

// ---------------------------------------------------------------- painting

RowStyle TDocumentsPage::rowStyle(int row) const {
    switch (DocumentRules::rowMark(data("PENDING_REVIEW", row), data("LAST_UPDATE", row),
                                   data("REVIEWED_DATE", row), data("AVAILABLE", row))) {
    case DocumentRules::RowMark::Outdated:
        return RowStyle::Alert;
    case DocumentRules::RowMark::Missing:
        return RowStyle::Grey;
    case DocumentRules::RowMark::None:
        break;
    }
    return RowStyle::Normal;
}

// Touches the SIGNED cell of data rows and nothing else. A selected cell also gets white text so
// that it stays readable on the alert background.
void TDocumentsPage::adjustCell(CellLook& look) const {
    if (look.fixed() || look.row < 1 || look.col != col("SIGNED"))
        return;
    if (DocumentRules::unsignedHighlight(data("SIGNED", look.row), config.highlightUnsigned)) {
        look.background = alertColour();
        if (look.selected())
            look.textColor = Qt::white;
    }
}

// ---------------------------------------------------------------- the user on the grid

void TDocumentsPage::dblClick() {
    // The scheduling wizard has the first claim on a double click. Opening needs its own guarded
    // call here because this path does not come through onTriggered.
    if (!pickForScheduling())
        archive().guarded([this] { docsModify1Click(); });
}

// ---------------------------------------------------------------- commands

bool TDocumentsPage::guardDocument() {
    // The files are settled before the row is judged. After true, docPersonId and docName name the
    // current document; after false the command has to stop.
    recoverFiles();
    const id_t id = archive().changeGuard();
    return !id.empty() && splitDocId(id, docPersonId, docName);
}

// Copies the values, so the result still tells how the document stood at the start of the command
// after the row has been read again.
DocumentState TDocumentsPage::documentState() const {
    DocumentState doc;
    doc.pendingSchedule = isSet(data("PENDING_SCHEDULE"));
    doc.pendingReview = isSet(data("PENDING_REVIEW"));
    doc.reviewedDate = data("REVIEWED_DATE");
    doc.plannedDate = data("PLANNED_DATE");
    doc.orderedDate = data("ORDERED_DATE");
    return doc;
}

void TDocumentsPage::recoverFiles() {
    DocRecovery::recoverAbandoned(query);
}

// What a command began on files is undone or finished as the database
// now says; a record that cannot be settled now stays for later.
void TDocumentsPage::settle(DocJournal::Record& record) {
    // Runs inside catch blocks whose error is about to be thrown on, so an exception from the
    // recovery is dropped here rather than replacing the first one. The record is finished only
    // when recover reports success.
    try {
        if (DocRecovery::recover(query, record.entry()))
            record.finish();
    } catch (const std::exception&) {
    }
}

std::string TDocumentsPage::yearMonthToday() {
    // The month is taken from the database and not from this computer's clock; it names the folder
    // in which docsInsert looks for a free name.
    query.execSQL("select " + dialect().yearMonthToday() + " as MONTH", 1);
    const std::string month = query.next() ? query.text("MONTH") : std::string();
    query.closeSQL();
    return month;
}

// Stores a copy of source as a new document of the person, for New and Duplicate alike. The name
// may come out numbered, and an error at any step is thrown on after settle has dealt with the
// record.
void TDocumentsPage::docsInsert(const std::string& source, const std::string& personId,
                                const std::string& fileName) {
    recoverFiles();
    std::string base, extension, name;
    DocumentRules::splitFileName(fileName, base, extension);
    const std::string month = yearMonthToday();
    // A name whose file is there already goes to the next number, as a name
    // another document has.
    window().conflictRule([&] {
        // A candidate is also tested against the disk: for month "2024-05", person "12" and name
        // "a.odt" the path asked about is "2024-05\12\a.odt".
        uniqueDocName(query, personId, base, name, extension, [&](const std::string& candidate) {
            return docPathTaken(month + "\\" + personId + "\\" + candidate);
        });
    });
    // The size is checked before the record and the copy exist, so a refusal here leaves nothing
    // to undo.
    const FileInfo info = findSourceFile(source);
    checkDocSize(dialect(), info.size, name);
    const std::string docId = makeDocId(personId, name);
    // The copy is staged beside its place first, the row follows, then the
    // copy takes its name and the row is committed; the record lets whatever
    // is cut short go again.
    DocJournal::Entry entry;
    entry.kind = DocJournal::Entry::Kind::add;
    entry.personId = personId;
    entry.docName = name;
    const std::string place = month + "\\" + personId + "\\" + name;
    entry.staged = stagedPathFor(place);
    // The record exists before the first byte is copied and already names the staged path, so a
    // copy cut off halfway can be found again.
    DocJournal::Record record(entry);
    try {
        {
            // The bar names the file and shows how far the copy is.
            ProgressBar1->setFormat(qs(name) + QStringLiteral(": %p%"));
            // The gate lives only in this inner block: once the copy is complete, the following
            // steps no longer ask whether the user cancelled.
            CancelGate gate(CopyCancel);
            entry.file = copyToStaged(source, entry.staged, place, ProgressBar1,
                                      [&gate] { return gate.cancelled(); });
        }
        // Only now is the identity of the copied file known; the record takes it before the row is
        // written.
        record.update(entry);
        DocJournal::step("add: copied");
        window().conflictRule(
            [&] { insertDoc(query, docId, info.size, personId + "\\" + name, userName(), name); });
        window().setChanged(true);
        Rows->refresh(docId);
        // The target is read back from the row and not assumed to equal place. The insert is given
        // the path without a month, so around the turn of a month the row may name "2024-06" where
        // place says "2024-05".
        entry.target = getDocField(query, docId, "DOC_DATA");
        record.update(entry);
        // The time is set while the file is still staged, so it appears under its final name with
        // the row's time. docsModify1Click later hands the same LAST_UPDATE_UTC to shellExecute.
        setDocFileTime(entry.staged, dateTimeOf(getDocField(query, docId, "LAST_UPDATE_UTC")));
        DocJournal::step("add: inserted");
        publishStaged(entry.staged, entry.target);
        // The refresh looked for the file before it was in place, so the flag is corrected here,
        // and only if the new document's row is the current one.
        if (rowId() == docId)
            setData("AVAILABLE", "1");
        DocJournal::step("add: in place");
        archive().commitNow();
        DocJournal::step("add: committed");
    } catch (const UserException&) {
        // A refused insert (84, 85) leaves the change usable.
        settle(record);
        throw;
    } catch (const CopyCancelled&) {
        // Stopped by the user before any row was written.
        settle(record);
        throw;
    } catch (...) {
        // A failed copy, a failed commit: the row goes again with its copy.
        window().rollback();
        // Has to follow the rollback: the recovery goes by what the database says, and only then
        // is the new row gone from it.
        settle(record);
        throw;
    }
    record.finish();
}

void TDocumentsPage::docsNew1Click() {
    if (!archive().newGuard())
        return;
    const std::string& person = archive().rememberedId(ArchivePage::Persons);
    if (person.empty())
        return;
    // Made for this question only: see platform/filedialogs.
    const auto chosen = FileDialogs::existingFile(&archive(), qs(config.templatesPath),
                                                  QStringLiteral("OpenDialog"));
    if (!chosen)
        return;
    const std::string picked = chosen->toStdString();
    // Lets the closed file dialog disappear from the screen before the copy starts. User input
    // stays excluded, so no click can start another command in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    docsInsert(picked, person, fileNameOf(picked));
}

void TDocumentsPage::docsDuplicate1Click() {
    if (!guardDocument())
        return;
    // The copy is of the document as it is now, not of one changed or
    // removed elsewhere meanwhile. The read holds the row only while it
    // checks: the copy runs without a lock, and a missing file (42) leaves
    // none behind.
    Rows->readRow(true);
    const std::string source = fullPath(data("DOC_DATA"));
    endComparingRead();
    // Copies, because docsInsert takes references and refreshes the grid while it works, and
    // reading a row can overwrite the two members.
    const std::string personId = docPersonId;
    const std::string name = docName;
    docsInsert(source, personId, name);
    // Leaves the new row open for editing.
    archive().modify1Click();
}

void TDocumentsPage::docsDelete1Click() {
    if (!guardDocument())
        return;
    const id_t id = rowId();
    if (!yesNoBox(loadStr(33), QMessageBox::Warning, true))
        return;
    // Read again after the question, so that the path is the one the row holds now and not the one
    // it had when the list was filled.
    Rows->readRow(true);
    const std::string docData = data("DOC_DATA");
    // The file goes after the commit, and only the file the row named: the
    // record lets it go also when the program is cut short meanwhile.
    DocJournal::Entry entry;
    entry.kind = DocJournal::Entry::Kind::remove;
    entry.personId = docPersonId;
    entry.docName = docName;
    // Notes which file lies at the path at this moment. If there is none, the record lists no file
    // and only the row is removed.
    const std::optional<DocJournal::FileId> file = docFileId(docData);
    if (file)
        entry.files.push_back({docData, *file});
    DocJournal::Record record(entry);
    try {
        window().rollbackRule([&] {
            removeDoc(query, id);
            window().setChanged(true);
        });
        Rows->clearRow(Rows->Row());
        Rows->refreshNext();
        DocJournal::step("delete: row removed");
        archive().commitNow();
    } catch (...) {
        settle(record);
        throw;
    }
    DocJournal::step("delete: committed");
    // One that stays is reported, the row stays deleted.
    if (file && docFileId(docData) == file) {
        deleteDocFile(fullPath(docData));
        DocJournal::step("delete: file deleted");
        removeEmptyDocFolder(DocumentRules::folderOf(docData));
    }
    record.finish();
}

void TDocumentsPage::docsLocate1Click() {
    if (!guardDocument())
        return;
    // Locate opens the folder and not the document: "2024-05\12\a.odt" becomes "2024-05\12".
    const std::string folder = DocumentRules::folderOf(data("DOC_DATA"));
    std::int64_t size = 0;
    window().shellExecute(fullPath(folder), size, "", false, 0);
}

// Both flags go in as the boxes' first state and come back as the user left them. The callers take
// the result mrIgnore to mean that nothing in the dialog is to be stored.
int TDocumentsPage::showDetails(bool& isSigned, bool& schedule, bool cancellable) {
    if (!Fdetails1)
        throw PROG_EXCEPTION("The details dialog is missing");
    DocumentDates dates;
    dates.cancellable = cancellable;
    const std::string appId = data("APP_ID");
    // Only a linked document has an appointment to ask for; without a link the date stays empty.
    dates.linkDate = appId.empty() ? std::string() : getAppUntil(archive().checkQuery, appId);
    dates.chargeDate = data("CHARGE_DATE");
    dates.orderedDate = data("ORDERED_DATE");
    dates.plannedDate = data("PLANNED_DATE");
    dates.reviewedDate = data("REVIEWED_DATE");
    // The caption is more than decoration: the rule that lets signing also check the schedule box
    // looks at its first character, so the title has to be set before editDocument runs.
    Fdetails1->setWindowTitle(qs(docName));
    Fdetails1->CreatedBy->setText(qs(data("CREATED_BY")));
    Fdetails1->Created->setText(qs(cell("CREATED_DATE")));
    return Fdetails1->editDocument(isSigned, schedule, dates);
}

// Writes the flags and the new path to the row, then lets the file follow. The row must be the
// current one and docPersonId and docName must belong to it.
void TDocumentsPage::placeDocument(const std::string& flagColumn, bool schedule, bool isSigned,
                                   bool modified, bool repurchase, std::int64_t newSize) {
    // Kept as a copy, because reading the row below replaces DOC_DATA with the new path.
    const std::string oldData = data("DOC_DATA");
    DocumentStatements::Placement placement;
    placement.flagColumn = flagColumn;
    placement.schedule = schedule;
    placement.isSigned = isSigned;
    placement.modified = modified;
    placement.repurchase = repurchase;
    placement.newSize = newSize;
    // For person "12" and "a.odt" this is "\schedule\12\a.odt" when the document is to be
    // scheduled and "\12\a.odt" when not, so changing that flag alone moves the file.
    placement.path = DocumentRules::placedPath(docPersonId, docName, schedule);
    window().rollbackRule([&] {
        query.execSQL(
            DocumentStatements::placementStatement(dialect(), docPersonId, docName, placement));
        // Fetches what the statement has just stored; the new DOC_DATA and LAST_UPDATE_UTC are
        // needed below.
        Rows->readRow(false);
        window().setChanged(true);
    });
    const std::string newData = data("DOC_DATA");
    // The file gets its new name beside the old one before the commit and
    // loses the old one after it, so that the row names a file at every
    // moment; the record finishes or undoes a move that is cut short.
    std::optional<DocJournal::Record> record;
    bool linked = false;
    try {
        // Done under the old path, before any move, where the edited file still lies.
        if (modified)
            setDocFileTime(fullPath(oldData), dateTimeOf(data("LAST_UPDATE_UTC")));
        // Paths that differ in text may still lead to the same directory entry. Such a pair must
        // not be moved, as taking away the old name would take the file with it.
        if (normalDocPath(newData) != normalDocPath(oldData) && !sameDocEntry(oldData, newData))
            linked = moveBegin(oldData, newData, record);
        archive().commitNow();
    } catch (...) {
        window().rollback();
        // The record is there only if moveBegin got as far as making it; before that, no link was
        // made that would have to be undone.
        if (record)
            settle(*record);
        throw;
    }
    if (!record) {
        setAvailable(0);
        return;
    }
    DocJournal::step("move: committed");
    // The old name goes only when the new one is linked, and only if it still leads to the file
    // noted in the record.
    if (linked)
        removeDocFileIf(oldData, record->entry().file);
    removeEmptyDocFolder(DocumentRules::folderOf(oldData));
    setAvailable(0);
    record->finish();
}

// Gives the file its new name while the old one stays, and returns whether the caller may remove
// the old one after the commit. The record stays empty when there is nothing left to move.
bool TDocumentsPage::moveBegin(const std::string& oldData, const std::string& newData,
                               std::optional<DocJournal::Record>& record) {
    const std::optional<DocJournal::FileId> source = docFileId(oldData);
    const std::optional<DocJournal::FileId> target = docFileId(newData);
    // A missing source with the target there: the move happened already.
    if (!source && target)
        return false;
    // Neither name has a file. The call must not return, since *source is read further down.
    if (!source)
        fileError(48, fullPath(oldData));
    // Only a different file in the way goes; the document's own file under
    // its new name stays.
    const bool inPlace = target == source;
    if (target && !inPlace)
        deleteDocFile(fullPath(newData));
    DocJournal::Entry entry;
    entry.kind = DocJournal::Entry::Kind::move;
    entry.personId = docPersonId;
    entry.docName = docName;
    entry.source = oldData;
    entry.target = newData;
    entry.file = *source;
    // Made in the caller's variable and before the link, so that placeDocument can still settle
    // the move if a step below throws.
    record.emplace(entry);
    DocJournal::step("move: updated");
    documentPath(newData); // its folders
    const bool linked = inPlace || linkDocFile(oldData, newData);
    DocJournal::step("move: linked");
    return linked;
}

void TDocumentsPage::docsModify1Click() {
    if (!guardDocument())
        return;
    bool isSigned = isSet(data("SIGNED"));
    // A change takes the signature away, so a signed document is opened only after a question,
    // except from the pending-documents window.
    if (isSigned && !pendingOpen && !yesNoBox(loadStr(32), QMessageBox::Warning, true))
        return;
    // State, schedule choice and flag column are fixed before the word processor opens, so they
    // describe the document as it was before the edit.
    const DocumentState doc = documentState();
    const bool wasPending = DocumentRules::pending(doc);
    bool schedule = DocumentRules::openSchedule(doc, pendingOpen);
    const std::string flagColumn = DocumentRules::openFlagColumn(doc, config.review);
    archive().commitNow();
    Rows->readRow(true);
    // No lock is held while the document is open in the word processor.
    archive().commitNow();
    try {
        std::int64_t newSize = 0;
        const bool modified =
            window().shellExecute(fullPath(data("DOC_DATA")), newSize, schedule ? "DocPending" : "",
                                  true, dateTimeOf(data("LAST_UPDATE_UTC")));
        DocumentRules::afterEdit(modified, wasPending, pendingOpen, isSigned, schedule);
        const bool changed = showDetails(isSigned, schedule, false) != mrIgnore;
        // A changed file is recorded even if the dialog was left with mrIgnore; otherwise the row
        // would keep the old size, time and signature.
        if (changed || modified)
            placeDocument(flagColumn, schedule, isSigned, modified,
                          modified && DocumentRules::repurchaseOnSave(doc, pendingOpen), newSize);
    } catch (...) {
        archive().commitNow();
        throw;
    }
    archive().commitNow();
}

void TDocumentsPage::docsDetails1Click() {
    if (!guardDocument())
        return;
    const DocumentState doc = documentState();
    bool schedule = DocumentRules::pending(doc);
    bool isSigned = isSet(data("SIGNED"));
    const std::string flagColumn = DocumentRules::detailsFlagColumn(doc, config.review);
    if (showDetails(isSigned, schedule, true) == mrIgnore)
        return;
    // The dialog may have been open for long, so the row is read again before it is changed.
    Rows->readRow(true);
    try {
        // The content was not touched, so no new size, time or repurchase is recorded; only the
        // flags and the path can change.
        placeDocument(flagColumn, schedule, isSigned, false, false, 0);
    } catch (...) {
        archive().commitNow();
        throw;
    }
    archive().commitNow();
}
