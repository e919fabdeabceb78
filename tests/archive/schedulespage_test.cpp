// The schedules page of the archive on a real database of each engine with a
// second workstation: the list with the employee flag and the hidden rule,
// the current schedule following the selected row, editing in place with its
// masks and value rules, New, Duplicate with its employees, Delete, Details,
// the note, the ownership rule, and the refusals with messages 83 and 84.

#include "archivetest.h"

#include "archive/schedulespage.h"
#include "controls/fixedcheckbox.h"
#include "lists/rowmemo.h"
#include "records/tracks.h"

#include <QAction>

namespace {

// The unnamed namespace keeps this pointer apart from the one of the same name in the persons
// tests.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// The grid or its inner view has the focus in its window.
bool gridFocused(const TDataRows& grid) {
    // A window without a focus widget counts as not focused. isAncestorOf does not include the
    // grid itself, which is why it is compared separately.
    QWidget* focus = grid.window()->focusWidget();
    return focus && (focus == &grid || grid.isAncestorOf(focus));
}

// Counts the refreshes refreshForms asks of the other windows.
struct RefreshCounter : TFbase1 {
    // Tests set this back to 0 between two openings, so each check counts the refreshes of one
    // step.
    int count = 0;
    void Refresh() override { ++count; }
};

// The helpers reach the page and its grid through the archive. Those that add rows commit at once,
// so that the page and the second workstation both find them.
class SchedulesPageTest : public ArchiveTest {
protected:
    std::string addSchedule(const std::string& name, const std::string& createdBy = {},
                            bool hidden = false) {
        // Unless a test changes them, the numbers are 0/5/8/18/24. An empty createdBy stands for
        // the current user, and the note is derived from the name, so a test can tell whose note
        // is showing.
        Schedule s{.SCHEDULE_ID = {},
                   .SCHEDULE_NAME = name,
                   .WEEK_START = 0,
                   .WEEK_STOP = 5,
                   .DAY_START = 8,
                   .DAY_STOP = 18,
                   .DAY_UNITS = 24,
                   .HIDDEN = hidden,
                   .CREATED_BY = createdBy.empty() ? user() : createdBy,
                   .NOTETEXT = "about " + name};
        insertSchedule(q, s);
        db().commit();
        // insertSchedule has filled in the id of the new row, which was empty before.
        return s.SCHEDULE_ID;
    }
    void addEmployee(const std::string& schedule, const std::string& person) {
        insertEmployee(q, schedule, person);
        db().commit();
    }

    TSchedulesPage& page() { return *archive->Schedules; }
    TDataRows& rows() { return *archive->Schedules->Rows; }
    int rowOfSchedule(const std::string& id) {
        // Row 0 is the header. The search therefore starts at 1, and 0 is free to mean that the
        // schedule is not listed.
        for (int r = 1; r < rows().RowCount(); ++r)
            if (rows().getId(r) == id)
                return r;
        return 0;
    }
    void selectSchedule(const std::string& id) {
        const int row = rowOfSchedule(id);
        // Without this check a missing schedule would move the cursor to the header row. The
        // ASSERT ends the helper, not the test.
        ASSERT_NE(row, 0) << "schedule " << id << " not listed";
        rows().MoveCurrent(0, row);
    }
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (int r = 1; r < rows().RowCount(); ++r)
            names.push_back(page().cell("SCHEDULE_NAME", r) + ":" + page().cell("EMPLOYEE", r));
        return names;
    }
    std::string scheduleColumn(const std::string& id, const std::string& name) {
        return scalar("select " + name + " from schedules where SCHEDULE_ID=" + id);
    }
    // Joins the five numbers in one text such as 0/5/8/18/24, read from the database and not from
    // the grid.
    std::string dimensions(const std::string& id) {
        std::string text;
        for (const char* name : {"WEEK_START", "WEEK_STOP", "DAY_START", "DAY_STOP", "DAY_UNITS"})
            text += (text.empty() ? "" : "/") + scheduleColumn(id, name);
        return text;
    }
    // Types text into the in-place editor of the current row's column.
    void typeInto(const char* column, const QString& text) {
        // Works like the helper of the persons tests, but on this grid: the row must already be in
        // editing, and real keys are sent so that the masks apply.
        rows().editCol(page().col(column));
        ASSERT_EQ(rows().RowState(), rsEditing);
        QLineEdit* editor = rows().InplaceEditor();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
    }
};

} // namespace

TEST_P(SchedulesPageTest, TheListFlagsThePersonsSchedulesAndShowsHiddenOnesToTheirCreator) {
    const std::string anna = addPerson("anna");
    const std::string shared = addSchedule("shared", "someone");
    const std::string theirs = addSchedule("theirs", "someone", true);
    const std::string mine = addSchedule("mine", {}, true);
    addEmployee(shared, anna);
    addEmployee(theirs, anna);
    // Only the id is needed for the page to find the current schedule and select its row.
    currentSchedule.SCHEDULE_ID = shared;
    open(
        ArchivePage::Schedules,
        [&] {
            // The newest schedule comes first. The hidden one of the other user is missing even
            // though anna is an employee in it, while the user's own hidden one is listed.
            EXPECT_EQ(listed(), (std::vector<std::string>{"mine:N", "shared:Y"}));
            EXPECT_EQ(rows().getId(rows().Row()), shared);
            EXPECT_EQ(page().Note->toPlainText(), "about shared");
            // The title names the person passed to open, whose schedules carry the flag Y.
            EXPECT_EQ(archive->windowTitle().toStdString(), "Archive: anna (0501/)");
        },
        anna);
    open(ArchivePage::Schedules, [&] {
        // Without a person there is nobody to look up, so every flag is N.
        EXPECT_EQ(listed(), (std::vector<std::string>{"mine:N", "shared:N"}));
    });
    // The administrator also sees the other user's hidden schedule, between the other two because
    // of its age.
    administrator = true;
    open(
        ArchivePage::Schedules,
        [&] {
            EXPECT_EQ(listed(), (std::vector<std::string>{"mine:N", "theirs:Y", "shared:Y"}));
        },
        anna);
    (void)mine;
}

TEST_P(SchedulesPageTest, SelectingARowMakesItsScheduleCurrentAndAnEmptyListClearsIt) {
    const std::string first = addSchedule("first");
    const std::string second = addSchedule("second");
    RefreshCounter planner;
    // The current schedule is set to the older one, so it is not simply the first row that gets
    // selected.
    currentSchedule.SCHEDULE_ID = first;
    open(ArchivePage::Schedules, [&] {
        EXPECT_EQ(rows().getId(rows().Row()), first);
        // The current schedule was found in the list, so opening changes nothing and no window
        // needs a refresh.
        EXPECT_EQ(planner.count, 0);
        selectSchedule(second);
        // The whole schedule is loaded along with the id, as the name and the numbers show.
        EXPECT_EQ(currentSchedule.SCHEDULE_ID, second);
        EXPECT_EQ(currentSchedule.SCHEDULE_NAME, "second");
        EXPECT_EQ(currentSchedule.WEEK_STOP, 5);
        EXPECT_EQ(currentSchedule.DAY_UNITS, 24);
        EXPECT_EQ(page().Note->toPlainText(), "about second");
        EXPECT_EQ(planner.count, 1);
        selectSchedule(second);
        // Selecting the row that is already current causes no second refresh.
        EXPECT_EQ(planner.count, 1);
    });
    // A current schedule that is not listed gives way to the first row.
    onSecond("update schedules set HIDDEN=1, CREATED_BY='someone' where SCHEDULE_ID=" + second);
    planner.count = 0;
    open(ArchivePage::Schedules, [&] {
        EXPECT_EQ(currentSchedule.SCHEDULE_ID, first);
        // The second schedule is now hidden from this user. The first row takes its place, and
        // that is a change the other windows must hear of.
        EXPECT_EQ(planner.count, 1);
    });
    // Nothing listed: no schedule is current, the note is disabled.
    onSecond("update schedules set HIDDEN=1, CREATED_BY='someone'");
    planner.count = 0;
    open(ArchivePage::Schedules, [&] {
        // Only the header is left.
        EXPECT_EQ(rows().RowCount(), 1);
        EXPECT_EQ(currentSchedule.SCHEDULE_ID, "");
        EXPECT_EQ(planner.count, 1);
        EXPECT_FALSE(page().Note->isEnabled());
        // The disabled note shows message 26 in place of a text.
        EXPECT_EQ(page().Note->toPlainText().toStdString(), loadStr(26));
    });
    planner.count = 0;
    // There was no current schedule before and there is none now, so an empty list opened again
    // causes no refresh.
    open(ArchivePage::Schedules, [&] { EXPECT_EQ(planner.count, 0); });
}

TEST_P(SchedulesPageTest, AnEditedRowIsStoredThroughItsMasksAndValueRules) {
    const std::string week = addSchedule("week");
    RefreshCounter planner;
    currentSchedule.SCHEDULE_ID = week;
    // Each of the two edits brings up message 27 before it starts, so two answers are needed.
    DialogAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
    open(ArchivePage::Schedules, [&] {
        rows().setFocus();
        page().modify1->trigger();
        ASSERT_EQ(rows().RowState(), rsEditing);
        typeInto("SCHEDULE_NAME", "a name of twenty chr");
        typeInto("WEEK_START", "5x");
        EXPECT_EQ(rows().InplaceEditor()->text(), "5"); // one digit, as the mask says
        // The week now reads 5 to 3. The start is brought below the stop on storing, which gives
        // 2/3.
        typeInto("WEEK_STOP", "3");
        typeInto("DAY_STOP", "18");
        // The third digit no longer fits, which leaves 12 units. The day stop of 18 then exceeds
        // them and is stored as 12.
        typeInto("DAY_UNITS", "123");
        EXPECT_EQ(rows().InplaceEditor()->text(), "12");
        QTest::keyClick(rows().InplaceEditor(), Qt::Key_Return);
        EXPECT_NE(rows().RowState(), rsEditing);
        // The grid shows the numbers as they were stored, not as they were typed.
        EXPECT_EQ(page().cell("WEEK_START"), "2");
        EXPECT_EQ(page().cell("DAY_STOP"), "12");
        // The edited row is the current schedule, so its values in memory follow, and the windows
        // that show it are refreshed once.
        EXPECT_EQ(currentSchedule.DAY_STOP, 12);
        EXPECT_EQ(planner.count, 1);

        // A number left out keeps all five; the name is still stored.
        page().modify1->trigger();
        typeInto("SCHEDULE_NAME", "renamed");
        // The 7 is valid by itself but is not stored, because the empty units make the whole set
        // of numbers unusable.
        typeInto("WEEK_STOP", "7");
        typeInto("DAY_UNITS", "");
        QTest::keyClick(rows().InplaceEditor(), Qt::Key_Return);
        // The cell goes back to the stored value instead of staying empty.
        EXPECT_EQ(page().cell("DAY_UNITS"), "12");
    });
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[0].text, loadStr(27));
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answers.seen[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(scheduleColumn(week, "SCHEDULE_NAME"), "renamed");
    // The week still ends at 3, the result of the first edit, although the second edit had typed a
    // 7.
    EXPECT_EQ(dimensions(week), "2/3/8/12/12");
    EXPECT_TRUE(archive->isChanged());
}

// Each case tries both commands on a schedule of its own. Whether the user may use them depends on
// the creator and on the administrator flag.
TEST_P(SchedulesPageTest, OnlyTheCreatorOrTheAdministratorModifiesOrDeletesASchedule) {
    struct Case {
        const char* who;
        bool administrator;
        const char* createdBy; // "" for the user
        bool allowed;
    };
    const Case cases[] = {
        {"creator", false, "", true},
        {"another user", false, "someone", false},
        {"administrator", true, "someone", true},
    };
    const std::string client = addPerson("client");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        administrator = c.administrator;
        const std::string id = addSchedule("board", c.createdBy);
        addEmployee(id, client);
        std::string app;
        // The schedule gets an employee who also has an entry, to show which of these rows go with
        // the schedule and which remain.
        insertApp(q, false, 255, app, user(), "", client, client, "10");
        Entry entry;
        entry.EMPLOYEE_ID = client;
        entry.DATE_FROM = DateTime::encodeDate(2024, 1, 8) + 0.4;
        entry.DATE_UNTIL = entry.DATE_FROM + 0.05;
        entry.APP_ID = app;
        insertEntry(q, entry);
        db().commit();
        // The two refusal messages end with the name of the creator. The value is used in the
        // refused case only.
        const std::string creator = c.allowed && !c.administrator ? user() : "someone";

        {
            // One dialog appears either way: message 27 ahead of an allowed edit, or the refusal
            // 36 with the creator's name.
            DialogAnswerer modify({QMessageBox::Ok});
            open(ArchivePage::Schedules, [&] {
                selectSchedule(id);
                rows().setFocus();
                page().modify1->trigger();
                // The row must be in editing exactly when the case allows it, so both directions
                // are checked in one line.
                EXPECT_EQ(rows().RowState() == rsEditing, c.allowed);
                if (c.allowed)
                    rows().storeRow();
            });
            ASSERT_EQ(modify.seen.size(), 1u);
            EXPECT_EQ(modify.seen[0].text, c.allowed ? loadStr(27) : loadStr(36) + creator);
        }

        {
            // An allowed delete asks question 34 and needs a Yes. A refused one shows message 35,
            // which has just an Ok.
            DialogAnswerer remove({c.allowed ? QMessageBox::Yes : QMessageBox::Ok});
            open(ArchivePage::Schedules, [&] {
                selectSchedule(id);
                rows().setFocus();
                page().schedulesDelete1->trigger();
                EXPECT_EQ(rowOfSchedule(id) == 0, c.allowed);
            });
            ASSERT_EQ(remove.seen.size(), 1u);
            EXPECT_EQ(remove.seen[0].text, c.allowed ? loadStr(34) : loadStr(35) + creator);
        }
        EXPECT_EQ(count("schedules", "SCHEDULE_ID=" + id), c.allowed ? 0 : 1);
        // The employee rows of the schedule are deleted with it, and stay if the delete was
        // refused.
        EXPECT_EQ(count("employees", "SCHEDULE_ID=" + id), c.allowed ? 0 : 1);
        EXPECT_EQ(count("entries", "APP_ID=" + app), 1); // entries stay
    }
}

TEST_P(SchedulesPageTest, NewListsAHiddenScheduleOfTheUserAndMakesItCurrent) {
    // An older schedule is there so that row 1 is a real result: the new one has to be listed
    // above it.
    addSchedule("older");
    open(ArchivePage::Schedules, [&] {
        page().schedulesNew1->trigger();
        EXPECT_EQ(rows().Row(), 1);
        EXPECT_EQ(page().cell("SCHEDULE_NAME"), "schedule");
        // The new schedule becomes the current one without being selected by the user.
        EXPECT_EQ(currentSchedule.SCHEDULE_ID, rows().getId(1));
        EXPECT_TRUE(gridFocused(rows()));
    });
    // The new row has the highest id. It is looked up after the archive has closed, so the checks
    // see what was kept.
    const std::string fresh = scalar("select max(SCHEDULE_ID) from schedules");
    EXPECT_EQ(dimensions(fresh), "0/7/8/18/24");
    EXPECT_EQ(scheduleColumn(fresh, "HIDDEN"), "1");
    EXPECT_EQ(scheduleColumn(fresh, "CREATED_BY"), user());
    EXPECT_EQ(scheduleColumn(fresh, "NOTETEXT"), "");
    EXPECT_TRUE(archive->isChanged());
}

TEST_P(SchedulesPageTest, DuplicateTakesTheEmployeesAlongButNotOtherUsersHiddenPersons) {
    // The rule is the same for the administrator, who could see the other user's hidden person but
    // does not take it along either.
    for (const bool asAdministrator : {false, true}) {
        SCOPED_TRACE(asAdministrator ? "administrator" : "user");
        administrator = asAdministrator;
        const std::string shop = addSchedule("shop", "someone");
        // The numbers become 1/5/8/40/48, so the copy can be told from a schedule with the usual
        // values. The commits in addEmployee store this update as well.
        q.execSQL("update schedules set WEEK_START=1, DAY_UNITS=48, DAY_STOP=40 where "
                  "SCHEDULE_ID=" +
                  shop);
        const std::string visible = addPerson("visible", "1234AB", "Main 1", "someone");
        const std::string hiddenMine = addPerson("hidden mine", "1234AB", "Main 1", {}, true);
        const std::string hiddenTheirs =
            addPerson("hidden theirs", "1234AB", "Main 1", "someone", true);
        // The order of adding matters, since the copy is later read by EMPLOYEE_ORDER and must
        // show the same sequence.
        for (const std::string& person : {visible, hiddenMine, hiddenTheirs})
            addEmployee(shop, person);
        std::string copy;
        open(ArchivePage::Schedules, [&] {
            selectSchedule(shop);
            rows().setFocus();
            page().schedulesDuplicate1->trigger();
            // The current row is the copy now. Its id is taken here because the grid can be asked
            // only while the page is open.
            copy = rows().getId(rows().Row());
            EXPECT_NE(copy, shop);
            EXPECT_EQ(rows().RowState(), rsEditing);
            rows().storeRow();
        });
        EXPECT_EQ(scheduleColumn(copy, "SCHEDULE_NAME"), "shop");
        EXPECT_EQ(dimensions(copy), "1/5/8/40/48");
        EXPECT_EQ(scheduleColumn(copy, "HIDDEN"), "1");
        EXPECT_EQ(scheduleColumn(copy, "CREATED_BY"), user());
        // The original has a note, about shop, which the copy does not take over.
        EXPECT_EQ(scheduleColumn(copy, "NOTETEXT"), "");
        Query employees;
        QueryLink link(db(), employees);
        employees.execSQL("select PERSONAL_ID from employees where SCHEDULE_ID=" + copy +
                          " order by EMPLOYEE_ORDER");
        std::vector<std::string> copied;
        while (employees.next())
            copied.push_back(employees.text("PERSONAL_ID"));
        // Two of the three employees are copied, in their old order. The person hidden by someone
        // else is left out.
        EXPECT_EQ(copied, (std::vector<std::string>{visible, hiddenMine}));
        // The original keeps all three, so the employees were copied and not moved.
        EXPECT_EQ(count("employees", "SCHEDULE_ID=" + shop), 3);
        // The rows that refer to others go first, then the schedules and the persons, and the next
        // round starts with empty tables.
        onSecond("delete from employees");
        onSecond("delete from schedules");
        onSecond("delete from personal");
    }
}

TEST_P(SchedulesPageTest, AFailingCopyOfTheEmployeesRollsTheDuplicateBackAndAbortsTheArchive) {
    // The schedule belongs to the user and is the sole row, so it is selected without further
    // steps.
    const std::string shop = addSchedule("shop");
    const std::string anna = addPerson("anna");
    addEmployee(shop, anna);
    // The database refuses anna as an employee once more: a failure that is
    // no conflict (a check on PostgreSQL, a trigger on SQLite).
    if (db().dialect().isPostgreSQL())
        q.execSQL("alter table employees add constraint refused check (SCHEDULE_ID=" + shop +
                  " or PERSONAL_ID<>" + anna + ")");
    else
        q.execSQL("create trigger refused before insert on employees when new.PERSONAL_ID=" + anna +
                  " begin select raise(ABORT,'refused'); end");
    // The commit is needed because both engines roll back such definitions too: left open, the
    // refusal would vanish together with the failed copy.
    db().commit();
    // The error, then the question whether to end the program: No.
    DialogAnswerer answers({QMessageBox::Ok, QMessageBox::No});
    const int result = open(ArchivePage::Schedules, [&] {
        rows().setFocus();
        page().schedulesDuplicate1->trigger();
    });
    EXPECT_EQ(result, mrAbort);
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].text, loadStr(79));
    // The new schedule has to be there before its employees can refer to it. A count of 1 shows
    // that this row was taken back as well, not just the employee.
    EXPECT_EQ(count("schedules"), 1);
    EXPECT_EQ(count("employees"), 1);
}

TEST_P(SchedulesPageTest, DetailsAndTheNoteStoreTheHiddenStateAndTheText) {
    const std::string mine = addSchedule("mine");
    const std::string theirs = addSchedule("theirs", "someone");
    open(ArchivePage::Schedules, [&] {
        selectSchedule(mine);
        page().Note->setFocus();
        // Typing starts at the cursor, so it is moved behind the existing text about mine.
        page().Note->moveCursor(QTextCursor::End);
        // The two blanks at the end are typed on purpose; the stored note is expected without
        // them.
        QTest::keyClicks(page().Note, " and more  ");
        // Leaving the note is what writes it. It has to happen before the double click, which
        // needs the grid.
        rows().setFocus();
        // Queued before the double click, because that call does not return until the dialog is
        // closed.
        QTimer::singleShot(0, [this] {
            EXPECT_EQ(details->windowTitle(), "mine");
            EXPECT_TRUE(details->AttributeBox1->isEnabled());
            EXPECT_FALSE(details->AttributeBox1->isChecked());
            QTest::mouseClick(details->AttributeBox1, Qt::LeftButton);
            details->OkButton->click();
        });
        rows().OnDblClick(rows()); // the double click opens Details
        // The row behind the grid already holds the new state, without the page being opened
        // again.
        EXPECT_EQ(page().data("HIDDEN"), "1");
        selectSchedule(theirs);
        rows().setFocus();
        QTimer::singleShot(0, [this] {
            // The box of another user's schedule is disabled. Ok then has nothing to store, as the
            // HIDDEN value of 0 below confirms.
            EXPECT_FALSE(details->AttributeBox1->isEnabled());
            details->OkButton->click();
        });
        page().schedulesDetails1->trigger();
    });
    EXPECT_EQ(scheduleColumn(mine, "HIDDEN"), "1");
    EXPECT_EQ(scheduleColumn(mine, "NOTETEXT"), "about mine and more");
    EXPECT_EQ(scheduleColumn(theirs, "HIDDEN"), "0");
    EXPECT_TRUE(archive->isChanged());

    schedulingMode = true;
    // The same double click that opened Details above picks the schedule while scheduling, and the
    // archive closes with mrOk.
    const int picked = open(ArchivePage::Schedules, [&] { rows().OnDblClick(rows()); });
    schedulingMode = false;
    EXPECT_EQ(picked, mrOk);
}

namespace {

// The counterpart of the persons tests' command list: the dialogs before the refusal, and a
// function that sets off the command on the page.
struct ScheduleCommand {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers; // before the refusal
    std::function<void(TSchedulesPage&, TFdetails1&)> run;
};

// The commands that re-read the row with compare before they write; with
// inserts, also New and Duplicate.
std::vector<ScheduleCommand> scheduleCommands(bool withInserts) {
    // Modify needs an answer of its own here, because message 27 appears before the row is read
    // again.
    std::vector<ScheduleCommand> commands = {
        {"Modify", {QMessageBox::Ok}, [](TSchedulesPage& p, TFdetails1&) { p.modify1->trigger(); }},
        {"Delete",
         {QMessageBox::Yes},
         [](TSchedulesPage& p, TFdetails1&) { p.schedulesDelete1->trigger(); }},
        {"Details",
         {},
         [](TSchedulesPage& p, TFdetails1& d) {
             // The box is changed so that there is something to store. The timer lets the clicks
             // run inside the dialog's event loop.
             QTimer::singleShot(0, [&d] {
                 QTest::mouseClick(d.AttributeBox1, Qt::LeftButton);
                 d.OkButton->click();
             });
             p.schedulesDetails1->trigger();
         }},
        {"Note",
         {},
         [](TSchedulesPage& p, TFdetails1&) {
             // Entering the note already re-reads the row. On a refusal the focus goes back to the
             // grid, whereas the persons page sends it to the postcode, and the note row stays
             // unmarked.
             p.Note->setFocus();
             EXPECT_TRUE(gridFocused(*p.Rows));
             EXPECT_FALSE(p.NoteRow->marked());
         }},
    };
    if (withInserts) {
        // Unlike a new person, a new schedule needs no search text first, since its values are
        // fixed.
        commands.push_back(
            {"New", {}, [](TSchedulesPage& p, TFdetails1&) { p.schedulesNew1->trigger(); }});
        commands.push_back({"Duplicate", {}, [](TSchedulesPage& p, TFdetails1&) {
                                p.schedulesDuplicate1->trigger();
                            }});
    }
    return commands;
}

} // namespace

TEST_P(SchedulesPageTest, EveryChangeStopsWith83BeforeWritingWhenTheRowChangedOrWentElsewhere) {
    const std::vector<ScheduleCommand> commands = scheduleCommands(false);
    for (const bool deleted : {false, true}) {
        for (const ScheduleCommand& command : commands) {
            SCOPED_TRACE(std::string(command.name) + (deleted ? ", deleted" : ", changed"));
            const std::string week = addSchedule("week");
            // Every round creates its own schedule, and the previous one is gone, so the current
            // id has to be set anew.
            currentSchedule.SCHEDULE_ID = week;
            auto answers = command.answers;
            answers.push_back(QMessageBox::Ok);
            DialogAnswerer answerer(answers);
            open(ArchivePage::Schedules, [&] {
                rows().setFocus();
                // This happens while the page is open, after it has listed the old values. The
                // comparison on re-reading must find the difference or the missing row.
                onSecond(deleted ? "delete from schedules where SCHEDULE_ID=" + week
                                 : "update schedules set DAY_STOP=20 where SCHEDULE_ID=" + week);
                command.run(page(), *details);
                EXPECT_NE(rows().RowState(), rsEditing);
            });
            // For Modify and Delete two dialogs are expected, for Details and the note one.
            ASSERT_EQ(answerer.seen.size(), answers.size());
            EXPECT_EQ(answerer.seen.back().text, loadStr(83));
            EXPECT_FALSE(archive->isChanged());
            if (!deleted) {
                EXPECT_EQ(count("schedules"), 1);
                // The 20 was written by the other workstation. It must survive, so the command has
                // not put its own older values back.
                EXPECT_EQ(dimensions(week), "0/5/8/20/24");
                EXPECT_EQ(scheduleColumn(week, "HIDDEN"), "0");
            }
            onSecond("delete from schedules");
        }
    }
}

TEST_P(SchedulesPageTest, ARowOrTableHeldByTheOtherWorkstationGives84AndWritesNothing) {
    const std::vector<ScheduleCommand> commands = scheduleCommands(true);
    const std::string week = addSchedule("week");
    currentSchedule.SCHEDULE_ID = week;
    for (const ScheduleCommand& command : commands) {
        SCOPED_TRACE(command.name);
        // The other workstation holds the row in an open change; inserts
        // wait for the table (PostgreSQL: held in share mode; SQLite: the
        // write lock of that change).
        auto held = testDatabase().connect();
        Query holder;
        QueryLink link(*held, holder);
        // Only the note is changed, and only inside an open transaction. The page goes on reading
        // the old row, so it is the lock that stops the command and not a difference in the
        // values.
        holder.execSQL("update schedules set NOTETEXT='held' where SCHEDULE_ID=" + week);
        // Needed for New and Duplicate: their inserts would not be stopped by a lock on one row,
        // but share mode makes them wait.
        if (db().engine() == Engine::PostgreSQL)
            holder.execSQL("lock table schedules in share mode");
        auto answers = command.answers;
        answers.push_back(QMessageBox::Ok);
        DialogAnswerer answerer(answers);
        open(ArchivePage::Schedules, [&] {
            rows().setFocus();
            command.run(page(), *details); // waits, then gives up
            EXPECT_NE(rows().RowState(), rsEditing);
            // The archive stays open after the conflict, and the user could try again.
            EXPECT_TRUE(archive->isVisible());
        });
        // Released before the checks and before the next command, which makes a connection of its
        // own. The note returns to about week.
        held->rollback();
        ASSERT_EQ(answerer.seen.size(), answers.size());
        EXPECT_EQ(answerer.seen.back().text, loadStr(84));
        EXPECT_EQ(count("schedules"), 1);
        EXPECT_EQ(scheduleColumn(week, "HIDDEN"), "0");
        EXPECT_EQ(scheduleColumn(week, "NOTETEXT"), "about week");
    }
}

VELKORA_INSTANTIATE_ENGINES(SchedulesPageTest);

TEST_P(SchedulesPageTest, AScreenshotOfAScheduleBeingEdited) {
    const std::string anna = addPerson("anna");
    const std::string day = addSchedule("day shift");
    addSchedule("evening", "someone");
    const std::string mine = addSchedule("weekend", {}, true);
    addEmployee(day, anna);
    // The hidden schedule is made current, so it is the selected row when Modify starts.
    currentSchedule.SCHEDULE_ID = mine;
    const QByteArray out = qgetenv("VELKORA_TEST_OUTPUT");
    const QString folderName = out.isEmpty() ? QString::fromStdString(folder()) : QString(out);
    const QString engine = GetParam() == Engine::SQLite ? "sqlite" : "postgresql";
    // Message 27 appears before the editing and has to be answered, or the picture would not show
    // the row in editing.
    DialogAnswerer answers({QMessageBox::Ok});
    open(
        ArchivePage::Schedules,
        [&] {
            rows().setFocus();
            page().modify1->trigger();
            typeInto("SCHEDULE_NAME", "weekend crew");
            // The picture catches a number that is only half typed.
            typeInto("DAY_STOP", "2");
            QApplication::processEvents();
            const QString path = folderName + "/archive-schedules-editing-" + engine + ".png";
            EXPECT_TRUE(archive->grab().save(path)) << path.toStdString();
            // Ends the editing before the archive closes. By the value rules a stop of 2 pulls the
            // start from 8 down to 1; the test does not check this.
            rows().storeRow();
        },
        anna);
}
