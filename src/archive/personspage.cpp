/*
 * Lets the user search, edit, create, copy and delete persons in one list with a memo. The search
 * fields and the employees box are read afresh by listStatement, so a refresh is how a changed
 * search takes effect; searchAttached_ keeps texts set by code from causing one. Moving to another
 * row updates the memo and can drop the archive's remembered appointment and document. Commands
 * that write do so inside the window's conflict or rollback rule and set the changed flags by
 * which the archive and the planner learn of it.
 */
#include "archive/personspage.h"

#include "app/configfile.h"
#include "app/docrecovery.h"
#include "archive/controlchoice.h"
#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "archive/personrules.h"
#include "controls/fixedcheckbox.h"
#include "controls/rowcontrol.h"
#include "lists/rowmemo.h"
#include "platform/docfiles.h"
#include "platform/messages.h"
#include "records/clients.h"
#include "records/personstatements.h"
#include "records/tracks.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using PersonStatements::trimmed;

namespace {

// The entries with an empty caption serve the code by name: HIDDEN colours the row, CREATED_BY and
// CREATED_DATE go to the details dialog, MEMOTEXT to the memo.
ListLayout personsLayout() {
    return ListLayout({{"POSTCODE", "POSTCODE", 100},
                       {"LASTNAME", "NAME", 100},
                       {"ADDRESS", "ADDRESS", 202},
                       {"CITY", "CITY", 100},
                       {"TELEPHONE", "TELEPHONE", 100},
                       {"TELEPHONE2", "TELEPHONE2", 100},
                       {"PERSONAL_ID", "ID", 67},
                       {"HIDDEN", "", 0, Conversion::EmptyZero},
                       {"CREATED_BY", ""},
                       {"CREATED_DATE", ""},
                       {"MEMOTEXT", ""}},
                      "PERSONAL_ID", "POSTCODE,LASTNAME,ADDRESS,CITY,TELEPHONE,TELEPHONE2");
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string userName() {
    return database ? database->userName() : std::string();
}

QLabel* labelFor(const char* caption, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(caption));
    label->setBuddy(buddy);
    return label;
}

} // namespace

TPersonsPage::TPersonsPage(TFarchive1& archive)
    : TArchivePage(archive, ArchivePage::Persons, QStringLiteral("Personal data"),
                   personsLayout()) {
    Sheet->setObjectName(QStringLiteral("PERSONS"));
    Rows->setObjectName(QStringLiteral("PersonRows"));
    buildControls();
    buildMenus();
    MemoRow = new TRowMemo(*this, *Memo, "MEMOTEXT", Postcode);
    MemoRow->UpdateStatement = [this](const id_t& id, const std::string& text) {
        return PersonStatements::memoStatement(dialect(), id, text);
    };
}

TPersonsPage::~TPersonsPage() = default;

void TPersonsPage::buildControls() {
    Postcode = new QLineEdit;
    Postcode->setObjectName(QStringLiteral("Postcode"));
    Postcode->setFixedWidth(105);
    Lastname = new QLineEdit;
    Lastname->setObjectName(QStringLiteral("Lastname"));
    Lastname->setMaxLength(30);
    Lastname->setFixedWidth(169);
    Address = new QLineEdit;
    Address->setObjectName(QStringLiteral("Address"));
    Address->setMaxLength(60);

    auto* search = new QGridLayout;
    search->setContentsMargins(5, 4, 5, 2);
    search->setVerticalSpacing(1);
    search->setHorizontalSpacing(39);
    search->addWidget(labelFor("&POSTCODE", Postcode), 0, 0);
    search->addWidget(labelFor("NA&ME", Lastname), 0, 1);
    search->addWidget(labelFor("&ADDRESS", Address), 0, 2);
    search->addWidget(Postcode, 1, 0);
    search->addWidget(Lastname, 1, 1);
    search->addWidget(Address, 1, 2);
    search->setColumnStretch(2, 1);
    Column->insertLayout(0, search);

    EmployeesBox = new TFixedCheckBox(QStringLiteral("&FILTER EMPLOYEES"));
    EmployeesBox->setObjectName(QStringLiteral("EmployeesBox"));
    // No tab stop; a click gives it the focus, so that the memo or the
    // edited row is stored before the list is read again.
    EmployeesBox->setFocusPolicy(Qt::ClickFocus);
    Memo = addMemo(QStringLiteral("Memo"), QStringLiteral("MEM&O"), EmployeesBox);

    QWidget::setTabOrder(Postcode, Lastname);
    QWidget::setTabOrder(Lastname, Address);
    QWidget::setTabOrder(Address, Rows);
    QWidget::setTabOrder(Rows, Memo);

    // textChanged fires for texts set by code too, hence the searchAttached_ test; the flag is
    // read at each signal, not when connecting.
    for (QLineEdit* field : {Postcode, Lastname, Address})
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (searchAttached_)
                window().guarded([this] { SearchChange(); });
        });
    EmployeesBox->OnClick = [this](QObject*) { window().guarded([this] { EmployeesBoxEnter(); }); };
}

void TPersonsPage::buildMenus() {
    PersonMenu =
        makeMenus(QStringLiteral("PersonMenu"), QStringLiteral("PopupMenu1"),
                  {[this] { personsNew1Click(); }, [this] { personsDelete1Click(); },
                   [this] { personsDuplicate1Click(); }, [this] { personsDetails1Click(); }},
                  {personsNew1, personsDelete1, personsDuplicate1, personsDetails1});
    personsSearch1 = PersonMenu->addAction(QStringLiteral("&Search"));
    onTriggered(personsSearch1, [this] { personsSearch1Click(); });
    // Delete chosen by mouse with the left Control key held overrides the
    // employee check; its shortcut never does.
    deleteChoice_ = new ControlChoice(this);
    for (QObject* shown : personsDelete1->associatedObjects())
        deleteChoice_->watch(qobject_cast<QMenu*>(shown));
    deleteChoice_->watch(Popup);
}

// ---------------------------------------------------------------- the search fields

std::string TPersonsPage::postcodeText() const {
    // A masked field's text leaves out the blanks shown where nothing was typed.
    return trimmed(Postcode->text().toStdString());
}

void TPersonsPage::setSearchText(QLineEdit* field, const std::string& text) {
    searchAttached_ = false;
    field->setText(qs(text));
    searchAttached_ = true;
}

void TPersonsPage::resetSearch() {
    searchAttached_ = false;
    for (QLineEdit* field : {Postcode, Lastname, Address})
        field->clear();
    const std::string mask = PersonRules::postcodeMask(config.postcodeMode);
    Postcode->setInputMask(EditMask::fromEditMask(qs(mask)).inputMask);
    // With an input mask QLineEdit takes its length from the mask, so the 12 characters apply only
    // when there is no postcode mode. The mask is set first because it changes that length.
    Postcode->setMaxLength(mask.empty() ? 12 : Postcode->maxLength());
    Postcode->clear();
    searchAttached_ = true;
}

void TPersonsPage::SearchChange() {
    // Typing refreshes the list only with config.search on; otherwise the Search command does it.
    // The current row's id goes along so that the selection can be kept.
    if (config.search)
        Rows->refresh(rowId());
}

void TPersonsPage::personsSearch1Click() {
    if (!editing())
        Rows->refresh(rowId());
}

void TPersonsPage::EmployeesBoxEnter() {
    // The click toggled the box; taking the focus stored an edited row.
    if (editing())
        return;
    Rows->refresh(rowId());
    Postcode->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- showing the page

QWidget* TPersonsPage::focusControl() const {
    return Postcode;
}

QWidget* TPersonsPage::memoControl() const {
    return Memo;
}

void TPersonsPage::preparePage() {
    // The fields are filled only when all three are empty, so a search already typed survives
    // coming back to the page. The postcode is tried first, and the last name stands in when that
    // field stays empty, as for a person without a postcode.
    const std::string& person = archive().rememberedId(ArchivePage::Persons);
    if (person.empty() || !postcodeText().empty() ||
        !trimmed(Lastname->text().toStdString()).empty() ||
        !trimmed(Address->text().toStdString()).empty())
        return;
    // The list opens around the remembered person.
    setSearchText(Postcode, getPersonField(query, person, "POSTCODE"));
    if (postcodeText().empty())
        setSearchText(Lastname, getPersonField(query, person, "LASTNAME"));
}

// ---------------------------------------------------------------- the list

std::string TPersonsPage::listStatement() {
    PersonStatements::PersonSearch search;
    search.postcode = postcodeText();
    search.lastname = Lastname->text().toStdString();
    search.address = Address->text().toStdString();
    search.employeesOnly = EmployeesBox->isChecked();
    search.scheduleId = currentSchedule.SCHEDULE_ID;
    search.userName = userName();
    search.administrator = administrator;
    return PersonStatements::listStatement(dialect(), search);
}

std::string TPersonsPage::rowStatement(const id_t& id) {
    return PersonStatements::rowStatement(dialect(), id);
}

void TPersonsPage::afterRefresh(int&, bool) {
    MemoRow->showRow();
}

void TPersonsPage::afterRead(const id_t& id) {
    MemoRow->showRow();
    TListPage::afterRead(id);
}

// The values are matched by position, so their order counts. The hidden flag and the memo are not
// among them; each is written by a statement of its own.
std::string TPersonsPage::updateStatement(const id_t& id) {
    return PersonStatements::updateStatement(dialect(), id,
                                             {data("POSTCODE"), data("LASTNAME"), data("ADDRESS"),
                                              data("CITY"), data("TELEPHONE"), data("TELEPHONE2")});
}

void TPersonsPage::store(const id_t& id) {
    // The base class stores first; if it throws, planChanged stays as it was. An empty id marks
    // nothing.
    TListPage::store(id);
    if (!id.empty())
        archive().planChanged = true;
}

QString TPersonsPage::editMask(int col, int) {
    // The parameter col hides the method of that name, so this-> is needed to turn a column name
    // into its index.
    if (col == this->col("POSTCODE"))
        return qs(PersonRules::postcodeMask(config.postcodeMode));
    if (col == this->col("TELEPHONE") || col == this->col("TELEPHONE2"))
        return qs(PersonRules::telephoneMask(config.telephoneLength));
    return {};
}

RowStyle TPersonsPage::rowStyle(int row) const {
    const std::string hidden = data("HIDDEN", row);
    return !hidden.empty() && hidden != "0" ? RowStyle::Alert : RowStyle::Normal;
}

void TPersonsPage::selectCell(int col, int row, bool&) {
    // The list still stands on the old cell here: Rows->Row() and Rows->Col() are where the user
    // comes from, row and col where the move leads. Within a row the one thing to do is the
    // postcode completion, when a POSTCODE cell is left during an edit.
    if (row == Rows->Row()) {
        if (col != Rows->Col() && Rows->Col() == this->col("POSTCODE") && editing())
            completePostcode();
        return;
    }
    if (row < 1 || row >= Rows->RowCount())
        return;
    {
        // The memo shows the row the list moves to.
        const QSignalBlocker quiet(Memo);
        // Blocked signals keep this text from being taken for the user's typing.
        Memo->setPlainText(qs(cell("MEMOTEXT", row)));
    }
    // The remembered appointment and document belong to the remembered person. Arriving on that
    // person, as on opening, keeps them; another person's row clears them, so that the next pages
    // do not look for records of the person just left.
    if (rowId(row) != archive().rememberedId(ArchivePage::Persons)) {
        archive().rememberedId(ArchivePage::Appointments).clear();
        archive().rememberedId(ArchivePage::Documents).clear();
    }
}

void TPersonsPage::completePostcode() {
    std::string city = cell("CITY");
    std::string address = cell("ADDRESS");
    const std::string postcode = cell("POSTCODE");
    if (!PersonRules::completionApplies(city, address, postcode, config.postcodeMode))
        return;
    // The city and address go in and come out: a value that is already there, or finds no match,
    // is written back below as it was.
    PersonRules::completePostcode(query, postcode, config.postcodeMode, {userName(), administrator},
                                  city, address);
    setCell("CITY", city);
    setCell("ADDRESS", address);
}

void TPersonsPage::dblClick() {
    if (!pickForScheduling())
        archive().RowControl->SelectNextPage(true);
}

// ---------------------------------------------------------------- commands

void TPersonsPage::showNewPerson(const std::string& id) {
    archive().setChanged(true);
    // A new person need not be an employee of the schedule, so the filter comes off before the
    // refresh that is to find the new id.
    EmployeesBox->SetChecked(false);
    Rows->refresh(id);
    archive().modify1Click();
}

void TPersonsPage::personsNew1Click() {
    if (editing())
        return;
    const std::string postcode = postcodeText();
    const std::string lastname = trimmed(Lastname->text().toStdString());
    const std::string address = trimmed(Address->text().toStdString());
    if (!PersonRules::newPersonAllowed(postcode, lastname, config.postcodeMode)) {
        Postcode->setFocus(Qt::OtherFocusReason);
        throw UserException(28);
    }
    Person person;
    person.LASTNAME = lastname;
    person.ADDRESS = address;
    person.POSTCODE = postcode;
    person.CREATED_BY = userName();
    window().conflictRule([&] { insertPerson(query, person); });
    // PERSONAL_ID was not set above; insertPerson has to fill it in, since the new row is found by
    // it.
    showNewPerson(person.PERSONAL_ID);
    if (!editing())
        return;
    Rows->editCol(col("POSTCODE"));
    // Going through POSTCODE first matters: leaving it during an edit lets selectCell complete
    // city and street. With a name but no address typed, the editor ends in ADDRESS.
    Rows->editCol(col(PersonRules::newPersonEditColumn(lastname, address)));
}

void TPersonsPage::personsDuplicate1Click() {
    if (archive().changeGuard().empty())
        return;
    // The copy belongs to the user who makes it, and PERSONAL_ID and the hidden flag are not
    // carried over.
    Person person;
    person.LASTNAME = data("LASTNAME");
    person.ADDRESS = data("ADDRESS");
    person.CITY = data("CITY");
    person.TELEPHONE = data("TELEPHONE");
    person.TELEPHONE2 = data("TELEPHONE2");
    person.POSTCODE = data("POSTCODE");
    person.MEMOTEXT = data("MEMOTEXT");
    person.CREATED_BY = userName();
    window().conflictRule([&] { insertPerson(query, person); });
    showNewPerson(person.PERSONAL_ID);
}

// The files of a delete that did not go through stay as the database says.
void TPersonsPage::settle(std::optional<DocJournal::Record>& record) {
    // The callers are about to rethrow the error that brought them here, so failures in this step
    // are swallowed. Unless recover succeeds, the record stays unfinished.
    try {
        if (record && DocRecovery::recover(query, record->entry()))
            record->finish();
    } catch (const std::exception&) {
    }
}

// The order of steps carries the method: the journal record is made before the document rows go,
// the commit follows the removal of all rows, and the files are deleted last. A failure before the
// commit therefore finds the files still in place, and settle compares the record with the
// database.
void TPersonsPage::personsDelete1Click() {
    const id_t id = archive().changeGuard();
    if (id.empty())
        return;
    // The left Control key lets the person go also when entries name it.
    const bool override = deleteChoice_->leftControlMouseChoice();
    if (!yesNoBox(loadStr(29), QMessageBox::Warning, true))
        return;
    Rows->readRow(true);
    // The files go after the commit, and only the files the rows named: the
    // record lets them go also when the program is cut short meanwhile.
    DocJournal::Entry entry;
    entry.kind = DocJournal::Entry::Kind::remove;
    entry.personId = id;
    std::optional<DocJournal::Record> record;
    std::vector<std::string> listed;
    try {
        window().rollbackRule([&] {
            // The check comes before the first removal, so a refusal has changed nothing yet.
            if (!override)
                checkEntries(query, id);
            removeApps(query, id);
            // The paths must be read before removeDocs deletes the rows that hold them.
            query.execSQL(PersonStatements::docDataStatement(dialect(), id));
            while (query.next()) {
                // listed takes each path, entry.files just those for which docFileId finds an id;
                // the difference decides below whether a file's identity is compared before it is
                // deleted.
                listed.push_back(query.text("DOC_DATA"));
                if (const auto file = docFileId(listed.back()))
                    entry.files.push_back({listed.back(), *file});
            }
            if (!entry.files.empty())
                record.emplace(entry);
            if (!listed.empty())
                removeDocs(query, id);
            removeEmployees(query, id);
            removePerson(query, id);
            archive().rememberedId(ArchivePage::Appointments).clear();
            archive().rememberedId(ArchivePage::Documents).clear();
            archive().planChanged = true;
            window().setChanged(true);
        });
    } catch (const UserException&) {
        // A refusal (25) holds no lock.
        endComparingRead();
        throw;
    } catch (...) {
        settle(record);
        throw;
    }
    Rows->clearRow(Rows->Row());
    Rows->refreshNext();
    DocJournal::step("person delete: rows removed");
    try {
        // Committed at once, because a rollback could not bring back the files deleted below.
        archive().commitNow();
    } catch (...) {
        settle(record);
        throw;
    }
    DocJournal::step("person delete: committed");
    // One that cannot be deleted is reported and skipped.
    bool allGone = true;
    for (const std::string& path : listed) {
        const auto recorded =
            std::find_if(entry.files.begin(), entry.files.end(),
                         [&](const DocJournal::DocFile& file) { return file.path == path; });
        // A path without a recorded id is tried as it is. A recorded one whose id now differs
        // names another file, which is left alone.
        try {
            // A recorded file goes only while it is the same file.
            if (recorded == entry.files.end() || docFileId(path) == recorded->id)
                deleteDocFile(TFbase1::docFilePath(path));
            DocJournal::step("person delete: file deleted");
        } catch (const AbortException&) {
            // Only a recorded file that fails spoils allGone. With two recorded files of which one
            // fails, true and false give false, and the record is not finished.
            allGone = allGone && recorded == entry.files.end();
        }
    }
    if (record && allGone)
        record->finish();
}

void TPersonsPage::personsDetails1Click() {
    const id_t id = archive().changeGuard();
    if (id.empty())
        return;
    if (!Fdetails1)
        throw PROG_EXCEPTION("The details dialog is missing");
    // A copy, so that the question before the dialog and the change after it concern the same
    // schedule.
    const std::string scheduleId = currentSchedule.SCHEDULE_ID;
    bool employee = window().conflictRule([&] {
        query.execSQL(PersonStatements::employeeStatement(dialect(), id, scheduleId));
        return query.next();
    });
    bool hidden = data("HIDDEN") != "0";
    const bool wasEmployee = employee;
    const std::string createdBy = data("CREATED_BY");
    Fdetails1->setWindowTitle(qs(cell("LASTNAME")));
    Fdetails1->CreatedBy->setText(qs(createdBy));
    Fdetails1->Created->setText(qs(cell("CREATED_DATE")));
    if (Fdetails1->editPerson(employee, hidden, createdBy == userName()) == mrIgnore)
        return;
    Rows->readRow(true);
    window().rollbackRule([&] {
        if (employee != wasEmployee && !scheduleId.empty()) {
            if (employee)
                insertEmployee(query, scheduleId, id);
            else
                removeEmployee(query, scheduleId, id);
        }
        // Written also when only the employee box changed; the list's copy is set with it, so that
        // rowStyle can show the new state without a refresh.
        query.execSQL(PersonStatements::hiddenStatement(dialect(), id, hidden));
        setData("HIDDEN", hidden ? "1" : "0");
        window().setChanged(true);
    });
    // Left until the rule is through, so that the forms are not refreshed for a change that
    // failed.
    if (employee != wasEmployee)
        window().refreshForms();
}
