// The persons page of the archive on a real database of each engine with a
// second workstation: searching while typing, the remembered person, editing
// in place with the masks and the postcode completion, New, Duplicate,
// Delete with its files, Details, the memo, the refusals with messages 83,
// 84 and 85, and a failure that rolls everything back and aborts the archive.

#include "archivetest.h"

#include "archive/controlchoice.h"
#include "controls/fixedcheckbox.h"
#include "lists/rowmemo.h"
#include "records/tracks.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace {

// Drives the persons page as a user would and then checks the tables. A test adds persons, calls
// open with the steps to run while the archive is up, and afterwards reads the rows with column,
// count or scalar. A DialogAnswerer must exist before a step that brings up a message, since it
// supplies the answers and keeps the texts it saw. Changes from elsewhere come over a second
// connection. The environment is registered here during static initialisation, before the tests
// run, and googletest owns it from then on.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Adds to the archive fixture what these tests need: typing in the grid's editor, document files,
// and key and mouse events that tell the two Control keys apart.
class PersonsPageTest : public ArchiveTest {
protected:
    // Types text into the in-place editor of the current row's column.
    void typeInto(const char* column, const QString& text) {
        // The row must already be in editing, through Modify for example; moving to a column does
        // not begin it.
        grid().editCol(persons().col(column));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(grid().RowState(), rsEditing);
        QLineEdit* editor = grid().InplaceEditor();
        // The old value is removed first. The text then goes in key by key, so the mask can change
        // or drop single characters.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
    }
    QString editorText() { return grid().InplaceEditor()->text(); }
    std::string editedColumn() { return grid().Meta[grid().Col()]; }

    // A document file of the person below the documents folder.
    std::string addDocument(const std::string& person, const std::string& name) {
        // The stored path uses a backslash; docFilePath turns it into the name of a real file.
        const std::string path = person + "\\" + name;
        insertDoc(q, makeDocId(person, name), 4, path, user(), "");
        // The path is read back from the table, so the file lies where the row says. The row is
        // found by its name alone, which must therefore be unique within a test.
        const std::string stored =
            scalar("select DOC_DATA from docs where DOC_NAME=" + db().dialect().quote(name));
        QFile file(QString::fromStdString(TFbase1::docFilePath(stored)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
        // Committed, so a rollback by the page cannot take the document row away again.
        db().commit();
        return TFbase1::docFilePath(stored);
    }
    // Holds a Control key (the window system's symbol names which one)
    // while fn runs, as the user does.
    void withControl(quint32 symbol, const std::function<void()>& fn) {
        controlKey(QEvent::KeyPress, symbol);
        fn();
        controlKey(QEvent::KeyRelease, symbol);
    }
    void controlKey(QEvent::Type type, quint32 symbol) {
        // The key goes to the widget that has the focus, or to the archive window when none has
        // it.
        QWidget* focus = QApplication::focusWidget();
        const bool left = symbol == ControlChoice::leftControlKey;
        // Both Control keys are Qt::Key_Control. Only the native scan code and the native key
        // symbol, passed after the modifiers, tell left from right.
        QKeyEvent key(type, Qt::Key_Control,
                      type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier,
                      left ? 37 : 105, symbol, 0);
        QApplication::sendEvent(focus ? focus : archive.get(), &key);
    }
    // Chooses item of menu with the mouse, the modifiers held.
    void clickItem(QMenu& menu, const QString& caption, Qt::KeyboardModifiers modifiers) {
        // If two items had the same caption, the last one would be taken.
        QAction* item = nullptr;
        for (QAction* action : menu.actions())
            if (action->text() == caption)
                item = action;
        ASSERT_NE(item, nullptr) << caption.toStdString();
        // popup returns at once, unlike exec, so the click can follow. The menu must be exposed
        // before its item can be hit at its place.
        menu.popup(archive->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QTest::mouseClick(&menu, Qt::LeftButton, modifiers, menu.actionGeometry(item).center());
    }
    // Finds the menu through the Delete action itself. Other objects can carry the action too, so
    // those that are no QMenu are passed over.
    QMenu& editMenu() {
        for (QObject* shown : persons().personsDelete1->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(shown))
                return *menu;
        // A reference cannot be empty, so a missing menu ends the test with an exception.
        throw std::logic_error("Delete is in no menu");
    }
};

} // namespace

TEST_P(PersonsPageTest, TypingSearchesWithTheRowLimitAndOnlyWhenTheSettingAsks) {
    for (int i = 0; i < 120; ++i)
        addPerson("person" + std::to_string(i), "1000AA", "Road " + std::to_string(i));
    const std::string smith = addPerson("Smith", "9999ZZ", "Lane 1");
    open(ArchivePage::Persons, [&] {
        // There are 121 persons, but the grid has a heading row and 100 persons. Smith was added
        // last and so stands in row 1.
        EXPECT_EQ(grid().RowCount(), 101); // the newest hundred
        EXPECT_EQ(cell("LASTNAME", 1), "Smith");
        // person1 and person10 to person19 are older than the hundred shown, so finding 31 persons
        // means the search reads the table and not just the visible rows.
        QTest::keyClicks(persons().Lastname, "person1");
        EXPECT_EQ(grid().RowCount(), 1 + 31); // 1, 10-19, 100-119
        QTest::keyClicks(persons().Address, "Road 11");
        EXPECT_EQ(grid().RowCount(), 1 + 11); // person11 and person110..119 on Road 11x
        // Both texts must go first, since they would narrow the postcode search as well and Smith
        // would not be found.
        persons().Lastname->clear();
        persons().Address->clear();
        QTest::keyClicks(persons().Postcode, "9999");
        ASSERT_EQ(grid().RowCount(), 2);
        EXPECT_EQ(grid().getId(1), smith);
    });
    // With the setting off, typing leaves the 101 rows as they are until the Search command is
    // triggered.
    config.search = false;
    open(ArchivePage::Persons, [&] {
        QTest::keyClicks(persons().Lastname, "Smith");
        EXPECT_EQ(grid().RowCount(), 101);
        persons().personsSearch1->trigger();
        EXPECT_EQ(grid().RowCount(), 2);
    });
}

TEST_P(PersonsPageTest, TheRememberedPersonFillsThePostcodeOrTheNameAndIsSelected) {
    const std::string withPostcode = addPerson("anna", "5678CD");
    const std::string withoutPostcode = addPerson("bert", "");
    addPerson("carl", "5678CD");
    open(
        ArchivePage::Persons,
        [&] {
            // The postcode is preferred over the name. It finds anna and carl, two rows and the
            // heading, so the selection has to pick the remembered one.
            EXPECT_EQ(persons().Postcode->text(), "5678CD");
            EXPECT_TRUE(persons().Lastname->text().isEmpty());
            EXPECT_EQ(grid().getId(grid().Row()), withPostcode);
            EXPECT_EQ(grid().RowCount(), 3);
        },
        withPostcode);
    open(
        ArchivePage::Persons,
        [&] {
            // bert has no postcode, so his name is filled in instead.
            EXPECT_TRUE(persons().Postcode->text().isEmpty());
            EXPECT_EQ(persons().Lastname->text(), "bert");
            EXPECT_EQ(grid().getId(grid().Row()), withoutPostcode);
        },
        withoutPostcode);
    // A person deleted elsewhere: message 19, and the page opens all the same.
    onSecond("delete from personal where PERSONAL_ID=" + withoutPostcode);
    // Made before open, because the message comes while the page is being opened.
    DialogAnswerer answers({QMessageBox::Ok});
    open(
        ArchivePage::Persons, [&] { EXPECT_EQ(grid().RowCount(), 3); }, withoutPostcode);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, loadStr(19));
}

TEST_P(PersonsPageTest, AnEditedRowIsStoredThroughItsMasksAndCut) {
    const std::string anna = addPerson("anna");
    open(ArchivePage::Persons, [&] {
        grid().setFocus();
        // Modify puts the row into editing, which typeInto requires.
        persons().modify1->trigger();
        typeInto("POSTCODE", "9876xy");
        EXPECT_EQ(editorText(), "9876XY"); // upper case, as the mask says
        // The letter is dropped, and 1234 fills the four places, so 5 and 6 find no room.
        typeInto("TELEPHONE", "12a3456");
        EXPECT_EQ(editorText(), "1234"); // digits only, as many as set
        // The editor gets 70 characters; the stored address is expected to hold 60.
        typeInto("ADDRESS", QString(70, 'x'));
        QTest::keyClick(grid().InplaceEditor(), Qt::Key_Return);
        EXPECT_NE(grid().RowState(), rsEditing);
    });
    EXPECT_EQ(column(anna, "POSTCODE"), "9876XY");
    EXPECT_EQ(column(anna, "TELEPHONE"), "1234");
    EXPECT_EQ(column(anna, "ADDRESS"), std::string(60, 'x'));
    EXPECT_TRUE(archive->planChanged);
    // The archive counts as changed after a stored row, unlike after Delete, which commits at
    // once.
    EXPECT_TRUE(archive->isChanged());
}

TEST_P(PersonsPageTest, LeavingTheCompletePostcodeFillsCityAndStreet) {
    addPerson("area", "1234XY", "Other road 1");
    // The city has blanks around it here and none in the exact neighbour, so the same trimmed name
    // is expected from either row.
    q.execSQL("update personal set CITY=' Utrecht ' where POSTCODE='1234XY'");
    const std::string exact = addPerson("exact", "1234AB", "Main street 12");
    q.execSQL("update personal set CITY='Utrecht' where PERSONAL_ID=" + exact);
    const std::string fresh = addPerson("fresh", "", "");
    // Completion fills only empty fields, so the new person's city is emptied explicitly.
    q.execSQL("update personal set CITY='' where PERSONAL_ID=" + fresh);
    db().commit();
    open(ArchivePage::Persons, [&] {
        select(fresh);
        grid().setFocus();
        persons().modify1->trigger();
        typeInto("POSTCODE", "1234ab");
        // Tab leaves the postcode column, and that is what starts the completion. The cells are
        // checked before Return, while the row is not yet stored.
        QTest::keyClick(grid().InplaceEditor(), Qt::Key_Tab);
        EXPECT_EQ(cell("CITY"), "Utrecht");
        EXPECT_EQ(cell("ADDRESS"), "Main street ");
        QTest::keyClick(grid().InplaceEditor(), Qt::Key_Return);
    });
    EXPECT_EQ(column(fresh, "CITY"), "Utrecht");
    // The blank at the end survives storing; the house number is to be typed after it.
    EXPECT_EQ(column(fresh, "ADDRESS"), "Main street ");
}

TEST_P(PersonsPageTest, NewNeedsAUsablePostcodeOrNameAndStartsTheEditorWhereTypingIsDue) {
    struct Case {
        const char* postcode;
        const char* lastname;
        const char* address;
        const char* editor; // "" for message 28
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"123", "", "", ""},
        {"123", "Smith", "", ""},
        {"", "Smith", "", "ADDRESS"},
        {"1234AB", "", "", "LASTNAME"},
        {"", "Smith", "Main 1", "CITY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.postcode) + "|" + c.lastname + "|" + c.address);
        const int before = count("personal");
        // A new answerer for each case, so that seen holds only the messages of this case.
        DialogAnswerer answers({QMessageBox::Ok});
        open(ArchivePage::Persons, [&] {
            persons().Memo->setFocus();
            QTest::keyClicks(persons().Postcode, c.postcode);
            QTest::keyClicks(persons().Lastname, c.lastname);
            QTest::keyClicks(persons().Address, c.address);
            // Checked beforehand, so that the unchecked box further down shows that New cleared
            // it.
            persons().EmployeesBox->SetChecked(true);
            grid().setFocus();
            persons().personsNew1->trigger();
            if (*c.editor == '\0') {
                // After the refusal the cursor stands in the postcode field.
                EXPECT_EQ(archive->focusWidget(), persons().Postcode);
                // Leaves only the steps inside open; the message and the row count are still
                // checked below.
                return;
            }
            ASSERT_EQ(grid().RowState(), rsEditing);
            EXPECT_EQ(editedColumn(), c.editor);
            EXPECT_FALSE(persons().EmployeesBox->isChecked());
            EXPECT_EQ(cell("LASTNAME"), c.lastname);
            EXPECT_EQ(cell("POSTCODE"), c.postcode);
            // Stores the new row; without this the count after open would not rest on a finished
            // edit.
            grid().storeRow();
        });
        if (*c.editor == '\0') {
            ASSERT_EQ(answers.seen.size(), 1u);
            EXPECT_EQ(answers.seen[0].text, loadStr(28));
            EXPECT_EQ(count("personal"), before);
        } else {
            EXPECT_TRUE(answers.seen.empty());
            EXPECT_EQ(count("personal"), before + 1);
            EXPECT_EQ(count("personal", "HIDDEN=0 and CREATED_BY=" + db().dialect().quote(user()) +
                                            " and LASTNAME=" + db().dialect().quote(c.lastname)),
                      1);
        }
        // The table is emptied between cases. Smith is stored in two of them, and a leftover row
        // would make the count by name 2 instead of 1.
        q.execSQL("delete from personal");
        db().commit();
    }
}

TEST_P(PersonsPageTest, DuplicateCopiesTheRowForTheUserAndStartsEditingIt) {
    // Created by someone else and not hidden, so the user can see it and a copied creator would be
    // noticed.
    const std::string theirs = addPerson("their client", "1234AB", "Main 1", "someone", false);
    // Fills two columns that addPerson is not given here, so that they are compared with real
    // values and not with empty ones.
    q.execSQL("update personal set MEMOTEXT='a note', TELEPHONE2='0502' where PERSONAL_ID=" +
              theirs);
    db().commit();
    open(ArchivePage::Persons, [&] {
        grid().setFocus();
        persons().personsDuplicate1->trigger();
        EXPECT_EQ(grid().RowState(), rsEditing);
        // The current row is already the copy; editing must not touch the original.
        EXPECT_NE(grid().getId(grid().Row()), theirs);
        grid().storeRow();
    });
    ASSERT_EQ(count("personal"), 2);
    // The copy was inserted later and is taken to have the higher number.
    const std::string copy = scalar("select max(PERSONAL_ID) from personal");
    for (const char* name :
         {"LASTNAME", "ADDRESS", "CITY", "TELEPHONE", "TELEPHONE2", "POSTCODE", "MEMOTEXT"})
        EXPECT_EQ(column(copy, name), column(theirs, name)) << name;
    EXPECT_EQ(column(copy, "CREATED_BY"), user());
    EXPECT_EQ(column(copy, "HIDDEN"), "0");
}

namespace {

// A command together with the answers it needs before it is refused. The tests append the Ok for
// the refusal itself, so Delete ends up with two answers and Modify with one.
struct RefusedCommand {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers; // before the refusal
    std::function<void(TPersonsPage&, TFdetails1&)> run;
};

// The commands that re-read the row with compare before they write; with
// inserts, also New and Duplicate.
std::vector<RefusedCommand> changeCommands(bool withInserts) {
    // The list is built before the archive is opened, so a command receives the page and the
    // Details dialog as arguments when it runs.
    std::vector<RefusedCommand> commands = {
        {"Modify", {}, [](TPersonsPage& p, TFdetails1&) { p.modify1->trigger(); }},
        {"Delete",
         {QMessageBox::Yes},
         [](TPersonsPage& p, TFdetails1&) { p.personsDelete1->trigger(); }},
        {"Details",
         {},
         [](TPersonsPage& p, TFdetails1& d) {
             // The dialog comes first; its answer is not stored.
             QTimer::singleShot(0, [&d] {
                 // Runs inside the dialog's own event loop. It has to be queued before the trigger
                 // below, which does not return until the dialog is closed.
                 QTest::mouseClick(d.AttributeBox2, Qt::LeftButton);
                 d.OkButton->click();
             });
             p.personsDetails1->trigger();
         }},
        {"Memo",
         {},
         [](TPersonsPage& p, TFdetails1&) {
             // Entering the memo is itself the command: it re-reads the row. When refused, the
             // focus is back in the postcode field and the memo's row is not marked.
             p.Memo->setFocus();
             EXPECT_EQ(p.Postcode->window()->focusWidget(), p.Postcode);
             EXPECT_FALSE(p.MemoRow->marked());
         }},
    };
    if (withInserts) {
        commands.push_back({"New", {}, [](TPersonsPage& p, TFdetails1&) {
                                // A name is typed first, since New without a postcode or name
                                // would stop with message 28 before it reached the table.
                                QTest::keyClicks(p.Lastname, "bert");
                                p.personsNew1->trigger();
                            }});
        commands.push_back({"Duplicate", {}, [](TPersonsPage& p, TFdetails1&) {
                                p.personsDuplicate1->trigger();
                            }});
    }
    return commands;
}

} // namespace

TEST_P(PersonsPageTest, EveryChangeStopsWith83BeforeWritingWhenTheRowChangedOrWentElsewhere) {
    const std::vector<RefusedCommand> commands = changeCommands(false);
    for (const bool deleted : {false, true}) {
        for (const RefusedCommand& command : commands) {
            SCOPED_TRACE(std::string(command.name) + (deleted ? ", deleted" : ", changed"));
            // A fresh person for each command, because the previous one was changed or deleted.
            const std::string anna = addPerson("anna");
            auto answers = command.answers;
            answers.push_back(QMessageBox::Ok);
            DialogAnswerer answerer(answers);
            open(ArchivePage::Persons, [&] {
                grid().setFocus();
                // Written after the page has loaded its rows, so the grid still shows the old
                // state when the command compares.
                onSecond(deleted
                             ? "delete from personal where PERSONAL_ID=" + anna
                             : "update personal set CITY='Elsewhere' where PERSONAL_ID=" + anna);
                command.run(persons(), *details);
                EXPECT_NE(grid().RowState(), rsEditing);
            });
            // Equal sizes mean that the refusal was the last message and that no other came.
            ASSERT_EQ(answerer.seen.size(), answers.size());
            EXPECT_EQ(answerer.seen.back().text, loadStr(83));
            EXPECT_FALSE(archive->isChanged());
            // A deleted person leaves no row to compare; a changed one must keep the other
            // workstation's city and nothing of the command, such as the hidden state clicked in
            // Details.
            if (!deleted) {
                EXPECT_EQ(count("personal"), 1);
                EXPECT_EQ(column(anna, "HIDDEN"), "0");
                EXPECT_EQ(column(anna, "CITY"), "Elsewhere");
            }
            // Leaves the table empty, so that the count of 1 holds in the next round.
            onSecond("delete from personal");
        }
    }
}

TEST_P(PersonsPageTest, ARowOrTableHeldByTheOtherWorkstationGives84AndWritesNothing) {
    const std::vector<RefusedCommand> commands = changeCommands(true);
    const std::string anna = addPerson("anna");
    for (const RefusedCommand& command : commands) {
        SCOPED_TRACE(command.name);
        // The other workstation holds the row in an open change; inserts
        // wait for the table (PostgreSQL: held in share mode; SQLite: the
        // write lock of that change).
        auto held = testDatabase().connect();
        Query holder;
        QueryLink link(*held, holder);
        // The change is left open on purpose, and with it the lock on the row.
        holder.execSQL("update personal set CITY='Held' where PERSONAL_ID=" + anna);
        // In PostgreSQL a locked row does not stop inserts of other rows. Share mode conflicts
        // with the lock an insert takes, so New and Duplicate have to wait too.
        if (db().engine() == Engine::PostgreSQL)
            holder.execSQL("lock table personal in share mode");
        auto answers = command.answers;
        answers.push_back(QMessageBox::Ok);
        DialogAnswerer answerer(answers);
        open(ArchivePage::Persons, [&] {
            grid().setFocus();
            command.run(persons(), *details); // waits, then gives up
            EXPECT_NE(grid().RowState(), rsEditing);
            EXPECT_TRUE(archive->isVisible());
        });
        // Released only after the archive has closed, so a waiting command cannot get through
        // late. The next round starts with the lock free.
        held->rollback();
        ASSERT_EQ(answerer.seen.size(), answers.size());
        EXPECT_EQ(answerer.seen.back().text, loadStr(84));
        // Still one person: neither New nor Duplicate has inserted a row. The hidden state and the
        // memo show that Details and Memo wrote nothing either.
        EXPECT_EQ(count("personal"), 1);
        EXPECT_EQ(column(anna, "HIDDEN"), "0");
        EXPECT_EQ(column(anna, "MEMOTEXT"), "");
    }
}

TEST_P(PersonsPageTest, AFailingStoreRollsEverythingBackAndAbortsTheArchive) {
    const std::string anna = addPerson("anna");
    // Prepares the database so that storing this last name fails with an error that contains the
    // word.
    refuseName(q, "refused");
    db().commit();
    // The error, then the question whether to end the program: No.
    DialogAnswerer answers({QMessageBox::Ok, QMessageBox::No});
    const int result = open(ArchivePage::Persons, [&] {
        persons().Memo->setFocus();
        QTest::keyClicks(persons().Memo, "written first");
        grid().setFocus(); // the memo is written
        // The memo is visible here because it is read over the connection that wrote it; it is not
        // committed yet.
        ASSERT_EQ(column(anna, "MEMOTEXT"), "written first");
        persons().modify1->trigger();
        typeInto("LASTNAME", "refused");
        QTest::keyClick(grid().InplaceEditor(), Qt::Key_Return);
    });
    // The second answer, No, keeps the program running, but the archive itself ends as aborted.
    EXPECT_EQ(result, mrAbort);
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_THAT(answers.seen[0].text, testing::HasSubstr("refused"));
    EXPECT_EQ(answers.seen[1].text, loadStr(79));
    // The memo had been stored without an error, yet it goes with the failed row, since both
    // belong to one transaction.
    EXPECT_EQ(column(anna, "MEMOTEXT"), "");
    EXPECT_EQ(column(anna, "LASTNAME"), "anna");
    // An aborted archive remembers no person for the next opening.
    EXPECT_EQ(lastPersonId, "");
}

TEST_P(PersonsPageTest, DeleteRefusesAnEmployeeOfEntriesUnlessControlIsHeldAndRemovesItsFiles) {
    Schedule week;
    week.SCHEDULE_NAME = "week";
    insertSchedule(q, week);
    const std::string anna = addPerson("anna");
    const std::string client = addPerson("client");
    // Makes anna an employee of the schedule. The entry below names her as its employee, and that
    // is the reason for the refusal.
    insertEmployee(q, week.SCHEDULE_ID, anna);
    std::string app;
    insertApp(q, false, 255, app, user(), "", client, client, "10");
    Entry entry;
    entry.EMPLOYEE_ID = anna;
    entry.DATE_FROM = DateTime::encodeDate(2024, 1, 8) + 0.4;
    entry.DATE_UNTIL = entry.DATE_FROM + 0.05;
    entry.APP_ID = app;
    insertEntry(q, entry);
    db().commit();
    // Two real files that Delete must remove, followed by two documents whose files it cannot or
    // must not remove.
    const std::string kept = addDocument(anna, "letter0.odt");
    const std::string gone = addDocument(anna, "letter1.odt");
    // A file that cannot be deleted: a folder stands in its place.
    const std::string stuck = TFbase1::docFilePath(anna + "\\stuck.odt");
    // The inner folder keeps the outer one from being empty, so it cannot be removed as a file or
    // as an empty folder.
    QDir().mkpath(QString::fromStdString(stuck + "/inner"));
    insertDoc(q, makeDocId(anna, "stuck.odt"), 4, anna + "\\stuck.odt", user(), "");
    // Sets the stored path to the one the folder was made for, whatever insertDoc put there.
    q.execSQL("update docs set DOC_DATA=" + db().dialect().quote(anna + "\\stuck.odt") +
              " where DOC_NAME='stuck.odt'");
    // A path that would leave the documents folder is never touched.
    insertDoc(q, makeDocId(anna, "away.odt"), 4, "x", user(), "");
    q.execSQL("update docs set DOC_DATA='..\\..\\away.odt' where DOC_NAME='away.odt'");
    db().commit();

    // Only Delete chosen by mouse with the left Control key held overrides:
    // not its shortcut (which holds Control), not the right Control key.
    const quint32 left = ControlChoice::leftControlKey;
    const quint32 right = ControlChoice::rightControlKey;
    // Message 25 must come in these four ways, either because Control is not held, or it is part
    // of the shortcut, or it is the right key.
    const std::pair<const char*, std::function<void()>> refusedWays[] = {
        {"the menu item without Control", [&] { persons().personsDelete1->trigger(); }},
        {"Ctrl+D, the left Control key held",
         [&] {
             withControl(left, [&] {
                 // The modifier belongs to the shortcut, so it must not count as the override
                 // although the left key is down.
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
             });
         }},
        {"the menu by mouse, the right Control key held",
         [&] {
             withControl(right, [&] { clickItem(editMenu(), "&Delete", Qt::ControlModifier); });
         }},
        {"the popup by mouse, the right Control key held",
         [&] {
             withControl(right,
                         [&] { clickItem(*persons().Popup, "&Delete", Qt::ControlModifier); });
         }},
    };
    for (const auto& [way, choose] : refusedWays) {
        SCOPED_TRACE(way);
        // Yes to the question whether to delete, then Ok to the refusal.
        DialogAnswerer refused({QMessageBox::Yes, QMessageBox::Ok});
        open(ArchivePage::Persons, [&] {
            select(anna);
            grid().setFocus();
            choose();
            EXPECT_EQ(rowOf(anna), grid().Row());
            // The refusal ended the change its re-read began: the other
            // workstation writes the person at once, the archive still open.
            const auto started = std::chrono::steady_clock::now();
            // Runs while the archive is still open. A lock left over from the re-read would make
            // this write wait or fail.
            EXPECT_NO_THROW(
                onSecond("update personal set CITY='Elsewhere' where PERSONAL_ID=" + anna));
            // The time limit catches a write that succeeds only after waiting for a lock.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
            EXPECT_FALSE(archive->isChanged());
            onSecond("update personal set CITY='Town' where PERSONAL_ID=" + anna);
        });
        ASSERT_EQ(refused.seen.size(), 2u);
        EXPECT_EQ(refused.seen[0].text, loadStr(29));
        EXPECT_EQ(refused.seen[1].text, loadStr(25));
        EXPECT_EQ(count("personal", "PERSONAL_ID=" + anna), 1);
        // The entry must survive as well; a refusal removes nothing that depends on the person.
        EXPECT_EQ(count("entries", "EMPLOYEE_ID=" + anna), 1);
    }

    // Yes to the question, then an Ok for each of the two documents whose file stays: the stuck
    // one and the one outside the folder.
    DialogAnswerer deleted({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Ok});
    open(ArchivePage::Persons, [&] {
        select(anna);
        grid().setFocus();
        withControl(left, [&] { clickItem(editMenu(), "&Delete", Qt::ControlModifier); });
        // Row 0 is the heading, so 0 means that the person is no longer in the grid.
        EXPECT_EQ(rowOf(anna), 0);
        EXPECT_FALSE(archive->CancelButton->isEnabled()); // committed at once
        EXPECT_FALSE(archive->isChanged());
    });
    ASSERT_EQ(deleted.seen.size(), 3u);
    // The order in which the documents are handled is not fixed, so the two messages are compared
    // without regard to order.
    const std::vector<std::string> reported{deleted.seen[1].text, deleted.seen[2].text};
    EXPECT_THAT(reported, testing::UnorderedElementsAre(testing::StartsWith(loadStr(47) + stuck),
                                                        testing::HasSubstr("away.odt")));
    // Committed: the other workstation sees it all gone.
    Query other;
    // Counting over the second connection sees committed rows only, which the archive's own
    // connection could not prove.
    QueryLink link(second(), other);
    for (const char* sql : {"select count(*) from personal where PERSONAL_ID=",
                            "select count(*) from employees where PERSONAL_ID=",
                            "select count(*) from entries where EMPLOYEE_ID=",
                            "select count(*) from docs where PERSONAL_ID="}) {
        other.execSQL(sql + anna);
        ASSERT_TRUE(other.next());
        EXPECT_EQ(other.asText(other.fieldByColumn(1)), "0") << sql;
    }
    // Ends the reading transaction of the second connection.
    second().commit();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(kept)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(gone)));
    // The folder remains although its document row is gone: a file that cannot be deleted is
    // reported and does not undo the deletion.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(stuck)));
    // The plan has to be drawn again because an entry went, even though the archive has no open
    // change.
    EXPECT_TRUE(archive->planChanged);
}

TEST_P(PersonsPageTest, DetailsStoreTheEmployeeAndHiddenStatesAndNothingWithoutAChange) {
    Schedule week;
    week.SCHEDULE_NAME = "week";
    insertSchedule(q, week);
    db().commit();
    // Being an employee is stored per schedule, so Details needs a current one to write to.
    currentSchedule = week;
    const std::string anna = addPerson("anna");
    const std::string theirs = addPerson("theirs", "1234AB", "Main 1", "someone");
    int refreshed = 0;
    // Counts how often Refresh is called. The test hands it to nobody, so the calls reach it
    // through its base class.
    struct Counter : TFbase1 {
        int& count;
        explicit Counter(int& c) : count(c) {}
        void Refresh() override { ++count; }
    } counter(refreshed);

    // Opens the archive, selects the person and runs the given steps in the Details dialog. The
    // lambda hides the member of the same name, which is why the dialog is written as
    // this->details.
    auto details = [&](const std::string& id, const std::function<void()>& inDialog) {
        open(ArchivePage::Persons, [&] {
            select(id);
            grid().setFocus();
            // Queued before the trigger, because the dialog blocks there and its event loop runs
            // the steps.
            QTimer::singleShot(0, [&] {
                inDialog();
                // Ok is clicked only if the steps have not closed the dialog themselves.
                if (this->details->isVisible())
                    this->details->OkButton->click();
            });
            persons().personsDetails1->trigger();
        });
    };
    details(anna, [&] {
        EXPECT_EQ(this->details->windowTitle(), "anna");
        EXPECT_EQ(this->details->CreatedBy->text().toStdString(), user());
        EXPECT_TRUE(this->details->AttributeBox2->isEnabled());
    });
    // Ok without a change leaves the archive unchanged and refreshes nobody.
    EXPECT_FALSE(archive->isChanged());
    EXPECT_EQ(refreshed, 0);

    details(anna, [&] {
        // The first box is the employee state and ends up in employees; the second is the hidden
        // state in the person's own row.
        QTest::mouseClick(this->details->AttributeBox1, Qt::LeftButton);
        QTest::mouseClick(this->details->AttributeBox2, Qt::LeftButton);
    });
    EXPECT_EQ(count("employees", "PERSONAL_ID=" + anna + " and SCHEDULE_ID=" + week.SCHEDULE_ID),
              1);
    EXPECT_EQ(column(anna, "HIDDEN"), "1");
    EXPECT_TRUE(archive->isChanged());
    // Two states were changed in one dialog, but the other windows are refreshed once.
    EXPECT_EQ(refreshed, 1);

    details(anna, [&] {
        EXPECT_TRUE(this->details->AttributeBox1->isChecked());
        // Only the employee box is clicked this time, so the employee row goes while HIDDEN keeps
        // the 1 from before.
        QTest::mouseClick(this->details->AttributeBox1, Qt::LeftButton);
    });
    EXPECT_EQ(count("employees", "PERSONAL_ID=" + anna), 0);
    EXPECT_EQ(column(anna, "HIDDEN"), "1");

    // Another user's person: the hidden box stays as it is.
    details(theirs, [&] { EXPECT_FALSE(this->details->AttributeBox2->isEnabled()); });
}

TEST_P(PersonsPageTest, ADoubleClickOpensTheNextPageOrPicksThePersonWhileScheduling) {
    addPerson("anna");
    const int picked = [&] {
        // Switched on only around this opening; the second one below needs it off.
        schedulingMode = true;
        const int result = open(ArchivePage::Persons, [&] {
            // Calls the grid's handler directly. While scheduling, the archive closes with mrOk
            // and the double click is the choice.
            grid().OnDblClick(grid());
            EXPECT_FALSE(archive->isVisible());
        });
        schedulingMode = false;
        return result;
    }();
    EXPECT_EQ(picked, mrOk);
    open(ArchivePage::Persons, [&] {
        grid().OnDblClick(grid());
        // Outside scheduling the archive stays open and moves on to the page with index 1.
        EXPECT_EQ(archive->RowControl->currentIndex(), 1);
    });
}

// Covers the test below as well: googletest applies an instantiation to the whole suite, wherever
// its tests stand.
VELKORA_INSTANTIATE_ENGINES(PersonsPageTest);

TEST_P(PersonsPageTest, ScreenshotsOfASearchAndOfARowEditedThroughItsMask) {
    // Twelve persons with the postcodes 1234AB to 1245AB and house numbers from 1 to 12.
    for (int i = 0; i < 12; ++i)
        addPerson("Jansen " + std::to_string(i), "12" + std::to_string(34 + i) + "AB",
                  "Kerkstraat " + std::to_string(i + 1));
    // Hidden, but its name and street also contain the texts typed below.
    addPerson("Janssen-Hidden", "1299ZZ", "Molenstraat 7", {}, true);
    const std::string smith = addPerson("Smith", "9999ZZ", "Lane 1");
    const QByteArray out = qgetenv("VELKORA_TEST_OUTPUT");
    // The pictures go to the folder named by the environment variable, or to the test's own folder
    // when it is unset or empty.
    const QString folderName = out.isEmpty() ? QString::fromStdString(folder()) : QString(out);
    // Part of the file name, so that the run on one engine does not overwrite the pictures of the
    // other.
    const QString engine = GetParam() == Engine::SQLite ? "sqlite" : "postgresql";
    auto shot = [&](const QString& name) {
        // Lets pending events such as repaints happen before the window is grabbed.
        QApplication::processEvents();
        const QString path = folderName + "/archive-" + name + "-" + engine + ".png";
        EXPECT_TRUE(archive->grab().save(path)) << path.toStdString();
    };
    open(ArchivePage::Persons, [&] {
        QTest::keyClicks(persons().Lastname, "jans");
        QTest::keyClicks(persons().Address, "straat");
        shot("persons-search");
        persons().Lastname->clear();
        persons().Address->clear();
        select(smith);
        grid().setFocus();
        persons().modify1->trigger();
        // Only two of the characters are typed, so the picture shows an editor whose mask is
        // partly filled.
        typeInto("POSTCODE", "12");
        shot("persons-editing");
        // Ends the editing before the archive closes.
        grid().storeRow();
    });
}
