// The real planner window on a real database, offscreen: first run, the
// built-in schedule, navigation, refreshing, employee order, closing, and
// screenshots of its views.

#include "app/configfile.h"
#include "windows/cells.h"
#include "windows/employeeorder.h"
#include "windows/firstrun.h"
#include "windows/fmain.h"
#include "windows/stripgrid.h"

#include "plannertest.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Registered while static variables are initialised, so it is in place before the first test.
// GoogleTest takes ownership of the object.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Answers the message boxes the window opens, as a user would: No to
// questions, OK to everything else; remembers their texts.
class DialogAnswerer {
public:
    // A message box runs its own event loop, and the timer keeps firing inside it. That is how a
    // box gets answered while the test itself is still stuck in the call that opened it.
    DialogAnswerer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }
    std::function<void(QMessageBox*)> onBox; // runs before the box is answered
    std::vector<std::string> texts;

    bool saw(const std::string& part) const {
        for (const std::string& text : texts)
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // One box can be met on several ticks, so the one already answered is skipped.
        if (!box || box == answered)
            return;
        // Set before onBox runs: a callback that lets events through would otherwise bring the
        // timer back here and answer the same box twice.
        answered = box;
        texts.push_back(box->text().toStdString());
        if (onBox)
            onBox(box);
        QAbstractButton* button = box->button(QMessageBox::No);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().front();
        if (button)
            button->click();
    }

    QTimer timer;
    QMessageBox* answered = nullptr;
};

// Tests seed rows through writer, commit them, open the window with start() and check the stored
// result with otherCount(), which reads over a connection of its own.
class PlannerWindowTest : public PlannerDatabaseTest {
protected:
    void SetUp() override {
        PlannerDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // Set before start() creates a window, so that the window meets the test's own folder.
        qputenv("VELKORA_HOME", QByteArray::fromStdString(folder()));
    }
    void TearDown() override {
        // The window goes first, while the database it was opened on still exists; the base class
        // cleans up afterwards.
        window.reset();
        database = nullptr;
        PlannerDatabaseTest::TearDown();
    }

    // The planner on the test database, shown at a fixed size.
    TFmain1& start(int width = 1100, int height = 640) {
        // The new window is built before the assignment destroys an earlier one, so a second start
        // within one test calls window.reset() first.
        window = std::make_unique<TFmain1>(testDatabase().connectionString());
        window->setWindowState(Qt::WindowNoState);
        window->resize(width, height);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    // A second workstation's count of rows.
    int otherCount(const std::string& table, const std::string& where = {}) {
        Query check;
        QueryLink link(second(), check);
        check.execSQL("select count(*) from " + table + (where.empty() ? "" : " where " + where),
                      25);
        // -1 stands for no row at all, which no real count can equal.
        const int n = check.next() ? std::stoi(check.asText(check.fieldByColumn(1))) : -1;
        check.closeSQL();
        // Ends the read, so the next count begins a new transaction and sees what was committed in
        // between.
        second().commit();
        return n;
    }

    // A Monday-Friday schedule in half hours, 08:00-18:00, with four employees.
    void seedWeek() {
        // The day is cut into 48 units, so unit 16 is 16 / 2 = 08:00 and unit 36 is 18:00, which
        // leaves 36 - 16 = 20 shown units a day. Weekdays run from 0 for Monday up to, but not
        // including, 5.
        week = addSchedule("week", 0, 5, 16, 36, 48);
        for (const char* name : {"anna", "bert", "carl", "dora"}) {
            staff.push_back(addPerson(name));
            // The employees go in in the order of the grid, so staff[n] is also row n: staff[1] is
            // bert in RowGrid->Cells(1).
            insertEmployee(writer, week.SCHEDULE_ID, staff.back());
        }
        smith = addPerson("Smith", "Leeds");
        jones = addPerson("Jones", "York");
        db().commit();
    }

    std::vector<std::string> employeeNames() const {
        std::vector<std::string> names;
        for (const Person& p : employees)
            names.push_back(p.LASTNAME);
        return names;
    }

    // Saves the window as a PNG, in VELKORA_TEST_OUTPUT when that is set and in the test's folder
    // otherwise. The engine is part of the name, which keeps the runs on the two engines from
    // overwriting each other. A failed save ends only this method; the calling test goes on.
    void screenshot(const QString& name) {
        QApplication::processEvents();
        const QByteArray out = qgetenv("VELKORA_TEST_OUTPUT");
        const QString folderName = out.isEmpty() ? QString::fromStdString(folder()) : QString(out);
        QDir().mkpath(folderName);
        const QString engine = GetParam() == Engine::SQLite ? "sqlite" : "postgresql";
        const QString path = folderName + "/planner-" + name + "-" + engine + ".png";
        ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    std::unique_ptr<TFmain1> window;
    Schedule week;
    std::vector<std::string> staff;
    std::string smith, jones;
};

TEST(PlannerVersion, ComesFromTheProjectVersion) {
    EXPECT_EQ(versionText(), "Velkora v4.05");
}

// One message, then one schedule, twenty persons, ten of them employees, and four codes. The
// counts come from the second connection, so they also prove that the seeding was committed.
TEST_P(PlannerWindowTest, FirstRunSeedsAnEmptyDatabase) {
    DialogAnswerer dialogs;
    TFmain1& w = start();
    ASSERT_TRUE(w.connected());
    EXPECT_TRUE(dialogs.saw("This is the first time you run this program"));
    EXPECT_EQ(dialogs.texts.size(), 1u) << dialogs.texts.front();

    EXPECT_EQ(otherCount("schedules"), 1);
    EXPECT_EQ(otherCount("personal"), 20);
    EXPECT_EQ(otherCount("personal", "LASTNAME like 'employee%'"), 10);
    EXPECT_EQ(otherCount("personal", "LASTNAME like 'person%'"), 10);
    EXPECT_EQ(otherCount("employees"), 10);
    EXPECT_EQ(otherCount("employees", "EMPLOYEE_ORDER=PERSONAL_ID"), 10);
    EXPECT_EQ(otherCount("codes"), 4);
    EXPECT_EQ(otherCount("schedules", "WEEK_START=0 and WEEK_STOP=7 and DAY_START=8 and "
                                      "DAY_STOP=18 and DAY_UNITS=24 and HIDDEN=1"),
              1);
    EXPECT_EQ(otherCount("codes", "CODE_NAME='charge 12.50' and APP_CHARGE=12.5"), 1);

    // The window runs on the new schedule with its ten employees.
    EXPECT_EQ(w.windowTitle().toStdString(),
              "Velkora v4.05 - [" + db().userName() + "] schedule: schedule");
    EXPECT_EQ(w.RowGrid->GetRowCount(), 10);
    EXPECT_EQ(employees.front().LASTNAME, "employee0");
    EXPECT_FALSE(w.isChanged());

    // A second start finds the persons and seeds nothing.
    window.reset();
    DialogAnswerer again;
    start();
    EXPECT_TRUE(again.texts.empty());
    EXPECT_EQ(otherCount("schedules"), 1);
    EXPECT_EQ(otherCount("personal"), 20);
}

// A single person is enough to keep the seeding from happening: no message, no schedule, no codes.
// The window then has to work with an empty SCHEDULE_ID and no employee rows.
TEST_P(PlannerWindowTest, PersonsWithoutScheduleRunOnTheBuiltInSchedule) {
    addPerson("somebody");
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    EXPECT_TRUE(dialogs.texts.empty());
    EXPECT_EQ(otherCount("schedules"), 0);
    EXPECT_EQ(otherCount("personal"), 1);
    EXPECT_EQ(otherCount("codes"), 0);
    EXPECT_THAT(w.windowTitle().toStdString(), testing::EndsWith("] schedule: "));
    // Ten hours in one-hour units on all seven days of the week view.
    EXPECT_EQ(currentSchedule.SCHEDULE_ID, "");
    EXPECT_EQ(w.RowGrid->Units(), 7 * 10);
    EXPECT_EQ(w.TimeLabels->CellCount(), 7);
    EXPECT_EQ(w.RowGrid->GetRowCount(), 0);
}

TEST_P(PlannerWindowTest, TwoWorkstationsStartingAtOnceSeedOnce) {
    // This workstation has connected; the other one is seeding right now and
    // commits a moment after this one looks at the empty database.
    window = std::make_unique<TFmain1>(testDatabase().connectionString());
    // start() is not used here because it also shows the window, and the other workstation has to
    // hold its lock and its uncommitted rows before that.
    window->setWindowState(Qt::WindowNoState);
    window->resize(1100, 640);
    Query other;
    QueryLink link(second(), other);
    second().beginChange();
    second().lockKey("firstRun", "1");
    FirstRun::seed(other, second().userName(), "schedule");
    // The commit needs a thread of its own, since show() may keep this one waiting for the other
    // workstation. Until join() only that thread may touch second(); the counts below use the same
    // connection.
    std::thread commitLater([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        second().commit();
    });
    DialogAnswerer dialogs;
    window->show();
    QApplication::processEvents();
    commitLater.join();
    EXPECT_FALSE(dialogs.saw("first time")) << "seeded a second time";
    EXPECT_FALSE(dialogs.saw("Could not insert default records"));
    EXPECT_EQ(otherCount("schedules"), 1);
    EXPECT_EQ(otherCount("personal"), 20);
    EXPECT_EQ(otherCount("codes"), 4);
}

TEST_P(PlannerWindowTest, NavigatesByKeyboardWithinTheShownWeekdays) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    // planDay(8) is a Monday, so 5 is the Friday before, 13 and 14 are the weekend and 15 is the
    // next Monday.
    const double monday = planDay(8);
    w.setCurrentDate(monday);
    ASSERT_DOUBLE_EQ(w.currentDate(), monday);
    ASSERT_TRUE(w.weekView());

    struct Step {
        Qt::Key key;
        double expected;
    };
    const Step steps[] = {
        {Qt::Key_Left, planDay(5)},  // Monday back to the Friday before
        {Qt::Key_Right, planDay(8)}, // and forward to Monday again
        {Qt::Key_Down, planDay(15)}, // a week on
        {Qt::Key_Up, planDay(8)},
    };
    // The steps build on each other: each one starts from the date the one before left.
    for (const Step& step : steps) {
        QTest::keyClick(&w, step.key);
        EXPECT_DOUBLE_EQ(w.currentDate(), step.expected) << step.key;
        EXPECT_EQ(DateTime::fromQDate(w.DatePicker1->date()), step.expected);
    }
    // Home goes to today, snapped onto a working day.
    QTest::keyClick(&w, Qt::Key_Home);
    // Today depends on when the test runs, so only the rule is checked: weekday() counts from 0,
    // and values below 5 are Monday to Friday.
    EXPECT_EQ(UnitMapping::weekday(w.currentDate()) < 5, true);

    // Enter opens the calendar of the date picker, with ISO week numbers.
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.DatePicker1->setFocus();
    QTest::keyClick(w.DatePicker1, Qt::Key_Return);
    QCalendarWidget* calendar = w.DatePicker1->calendarWidget();
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    calendar->window()->hide();
    QApplication::processEvents();

    // Week view of seven shown days: Monday to Friday, then Monday and Tuesday.
    w.setCurrentDate(monday);
    // The weekend is left out of the labels, so the sixth one is already planDay(15). Seven days
    // of 20 half hours make 140 units.
    const QStringList labels = w.timeLabelTexts();
    ASSERT_EQ(labels.size(), 7);
    EXPECT_EQ(labels[0].toStdString(), DateTime::formatDateTime("ddd','d", planDay(8)));
    EXPECT_EQ(labels[5].toStdString(), DateTime::formatDateTime("ddd','d", planDay(15)));
    EXPECT_EQ(labels[6].toStdString(), DateTime::formatDateTime("ddd','d", planDay(16)));
    EXPECT_EQ(w.RowGrid->Units(), 7 * 20);

    // Day view: the hours of one day, a label per unit.
    w.dayView1Click();
    EXPECT_FALSE(w.weekView());
    EXPECT_EQ(w.RowGrid->Units(), 20);
    ASSERT_EQ(w.timeLabelTexts().size(), 20);
    EXPECT_EQ(w.timeLabelTexts()[0], "8:00");
    EXPECT_EQ(w.timeLabelTexts()[1], "8:30");
    // Page Down in the vertical view moves on by the shown days.
    w.viewVertical1->setChecked(true);
    w.viewVertical1Click();
    EXPECT_TRUE(w.RowGrid->VerticalRows());
    // One day is shown, so a page is one day: from planDay(8) to planDay(9).
    QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(w.currentDate(), planDay(9));
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_P(PlannerWindowTest, ARefreshIsNotEnteredTwice) {
    seedWeek();
    const std::string app = addApp(smith);
    // Starts before 08:00: not in the display range, so the fill shows message 15.
    addEntry(staff[0], planDay(9, 7), planDay(9, 9), app);
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    dialogs.texts.clear();
    // Goes to a later week first, away from the entry, so that returning to planDay(8) is a real
    // change of date and fills the grid with it.
    w.setCurrentDate(planDay(15));

    int reentered = 0;
    // Both nested calls have to return without filling the grid. A second fill would meet the same
    // entry, show another message and raise both counts below.
    dialogs.onBox = [&](QMessageBox*) {
        // The timer fires while the message of a running refresh is shown.
        EXPECT_TRUE(w.refreshing());
        w.Timer1Timer();
        w.refreshGrid();
        ++reentered;
    };
    w.setCurrentDate(planDay(8));
    QApplication::processEvents();
    EXPECT_EQ(reentered, 1);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_THAT(dialogs.texts[0], testing::HasSubstr("not within display range"));
    EXPECT_FALSE(w.refreshing());
}

TEST_P(PlannerWindowTest, TheTimerRefreshesWhatAnotherWorkstationCommitted) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    w.setCurrentDate(planDay(8));
    ASSERT_TRUE(w.RowGrid->Cells(1).empty());
    {
        Query other;
        QueryLink link(second(), other);
        Entry entry;
        entry.EMPLOYEE_ID = staff[1];
        entry.DATE_FROM = planDay(9, 9);
        entry.DATE_UNTIL = planDay(9, 10);
        entry.DATE_DIFF = entry.DATE_UNTIL - entry.DATE_FROM;
        insertEntry(other, entry);
        second().commit();
    }
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(config.autoRefresh);
    // Called directly rather than waited for, so the test does not depend on the timer's interval.
    w.Timer1Timer();
    EXPECT_EQ(w.RowGrid->Cells(1).size(), 1u);
}

TEST_P(PlannerWindowTest, DraggingANameReordersTheEmployees) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    ASSERT_EQ(employeeNames(), (std::vector<std::string>{"anna", "bert", "carl", "dora"}));
    auto centre = [&](int index) { return w.EmplRows->CellRect(index).center(); };

    // A press and release on one name changes nothing.
    QTest::mousePress(w.EmplRows, Qt::LeftButton, {}, centre(1));
    QTest::mouseRelease(w.EmplRows, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(employeeNames(), (std::vector<std::string>{"anna", "bert", "carl", "dora"}));

    // The third name dragged onto the first.
    QTest::mousePress(w.EmplRows, Qt::LeftButton, {}, centre(2));
    // The drag passes over the middle row, and targetRow has to follow to the last row moved over,
    // 0.
    QTest::mouseMove(w.EmplRows, centre(1));
    QTest::mouseMove(w.EmplRows, centre(0));
    EXPECT_TRUE(w.reordering);
    EXPECT_EQ(w.targetRow, 0);
    QTest::mouseRelease(w.EmplRows, Qt::LeftButton, {}, centre(0));
    EXPECT_FALSE(w.reordering);
    EXPECT_FALSE(w.isChanged()); // committed at once
    EXPECT_EQ(employeeNames(), (std::vector<std::string>{"carl", "anna", "bert", "dora"}));
    // carl now holds the number anna had, which was equal to her person id; anna and bert have
    // each moved down one place.
    EXPECT_EQ(
        otherCount("employees", "PERSONAL_ID=" + staff[2] + " and EMPLOYEE_ORDER=" + staff[0]), 1);
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_P(PlannerWindowTest, ClosingWithAnOpenChangeIsRefused) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    // Only the flag is set and no data is changed; the flag alone must make close() refuse.
    w.setChanged(true);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(dialogs.saw("There are changes, save or cancel before closing."));
    // Cleared again so that TearDown() meets a window without an open change.
    w.setChanged(false);
}

// Puts the different kinds of cells into one plan, then shoots it in week and day view, horizontal
// and vertical. The images are for looking at and are not compared with anything; only the count,
// the units and the cancelled entry are checked.
TEST_P(PlannerWindowTest, ScreenshotsOfTheViews) {
    seedWeek();
    const std::string visit = addApp(smith, 0x80FF00, "first visit");
    const std::string check = addApp(jones, 0xFF0080, "check-up with a longer description");
    const std::string cancelled = addApp(jones, 0x80FFFF, "called off");
    writer.execSQL("update apps set CANCELLED=1 where APP_ID=" + cancelled, 25);
    addEntry(staff[0], planDay(8, 9), planDay(8, 11), visit);
    addEntry(staff[0], planDay(10, 13), planDay(10, 15), check);
    addEntry(staff[1], planDay(9, 8), planDay(9, 12), check);
    addEntry(staff[1], planDay(11, 14), planDay(11, 16), cancelled);
    addEntry(staff[2], planDay(8, 12), planDay(8, 13)); // a block
    addEntry(staff[3], planDay(12, 10), planDay(12, 17), visit);
    db().commit();

    DialogAnswerer dialogs;
    TFmain1& w = start();
    // Five days instead of seven make the 5 * 20 = 100 units checked below. Refresh() comes after
    // both settings are changed, so that the grid takes them up.
    config.days = 5;
    w.viewCancelled1->setChecked(true);
    w.Refresh();
    w.setCurrentDate(planDay(8));

    // A selected range, a selected entry and one that another workstation changed.
    Cell range;
    // A range is a stretch of time without an entry: only the employee, the times and the schedule
    // are filled in, and nothing is read from the database.
    range.entry.EMPLOYEE_ID = staff[2];
    range.entry.DATE_FROM = planDay(9, 10);
    range.entry.DATE_UNTIL = planDay(9, 12);
    range.entry.ScheduleId = week.SCHEDULE_ID;
    range.Selected = true;
    w.cells().selection.insert(range);
    for (const std::string& employee : {staff[1], staff[3]}) {
        Cell entry;
        entry.entry.EMPLOYEE_ID = employee;
        // The times repeat the rows added above, 08:00 to 12:00 on planDay(9) for staff[1] and
        // 10:00 to 17:00 on planDay(12) for staff[3]. Together with the employee they are all that
        // readCell() is given to find the entry.
        entry.entry.DATE_FROM = employee == staff[1] ? planDay(9, 8) : planDay(12, 10);
        entry.entry.DATE_UNTIL = employee == staff[1] ? planDay(9, 12) : planDay(12, 17);
        Cells::readCell(w.cellQuery, entry);
        entry.entry.ScheduleId = week.SCHEDULE_ID;
        entry.Selected = true;
        entry.Changed = employee == staff[3];
        w.cells().selection.insert(entry);
    }
    w.refreshGrid();
    // One range plus two entries.
    EXPECT_EQ(w.CountText->text(), "3");
    EXPECT_EQ(w.RowGrid->Units(), 5 * 20);
    // The cancelled entry is there, framed red.
    bool cancelledShown = false;
    for (const RowCell& rc : w.RowGrid->Cells(1))
        cancelledShown = cancelledShown || PlanCells::cellOf(rc)->entry.CANCELLED;
    EXPECT_TRUE(cancelledShown);
    screenshot("week-horizontal");

    w.dayView1Click();
    w.setCurrentDate(planDay(9));
    screenshot("day-horizontal");

    w.viewVertical1->setChecked(true);
    w.viewVertical1Click();
    screenshot("day-vertical");

    w.weekView1Click();
    w.setCurrentDate(planDay(8));
    screenshot("week-vertical");
    EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts.front();
}

TEST_P(PlannerWindowTest, RefreshFailuresCarryTheirReason) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    // Ends the window's own transaction. A read left open there would hold a lock on the table,
    // and the drop on the other connection would wait for it or fail.
    w.commit();
    {
        Query other;
        QueryLink link(second(), other);
        other.execSQL("drop table entries", 25);
        second().commit();
    }
    try {
        w.refreshGrid();
        ADD_FAILURE() << "no failure";
    } catch (const DBException& e) {
        EXPECT_THAT(e.message(), testing::StartsWith("Error could not refresh, reason:"));
        EXPECT_FALSE(e.errors.empty());
    }
    // The exception must not leave the flag set: a refresh that starts while another is running is
    // turned away, so the grid would not refresh again.
    EXPECT_FALSE(w.refreshing());
}

TEST_P(PlannerWindowTest, TheHelpPageIsShippedWithTheProgram) {
    const std::string path = helpPagePath();
    ASSERT_FALSE(path.empty());
    QFile page(QString::fromStdString(path));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains("<title>Velkora help</title>"));
    EXPECT_TRUE(html.contains("first start"));
}

// Value-parameterised tests run only once they are instantiated; GetParam() then tells the engine
// of the run.
VELKORA_INSTANTIATE_ENGINES(PlannerWindowTest);

// Moving employees renumbers the ones in between.
class EmployeeOrderTest : public PlannerDatabaseTest {
protected:
    // Four employees with the given order numbers; returns their ids.
    std::vector<std::string> seed(const std::vector<int>& orders) {
        // Every call makes a schedule of its own and keeps its id in scheduleId, so orders() reads
        // the schedule seeded last.
        const Schedule s = addSchedule("order", 0, 5, 8, 18, 24);
        scheduleId = s.SCHEDULE_ID;
        std::vector<std::string> ids;
        for (int order : orders) {
            ids.push_back(addPerson("p" + std::to_string(ids.size())));
            insertEmployee(writer, scheduleId, ids.back());
            writer.execSQL("update employees set EMPLOYEE_ORDER=" + std::to_string(order) +
                               " where PERSONAL_ID=" + ids.back(),
                           25);
        }
        return ids;
    }
    // Reads through writer, the connection that made the changes, so uncommitted orders are seen.
    // An id for which readOrder() sets nothing shows up as -1.
    std::vector<long long> orders(const std::vector<std::string>& ids) {
        std::vector<long long> result;
        for (const std::string& id : ids) {
            long long order = -1;
            EmployeeOrder::readOrder(writer, scheduleId, id, order);
            result.push_back(order);
        }
        return result;
    }
    std::string scheduleId;
};

// Source and target are positions in start, not order numbers; expected lists the new numbers in
// the same positions. In the first case the source numbered 3 takes the target's 1, and the
// employees numbered 1 and 2 become 2 and 3.
TEST_P(EmployeeOrderTest, MovesAndRenumbers) {
    struct Case {
        std::vector<int> start;
        int source, target;
        std::vector<long long> expected;
    };
    const Case cases[] = {
        // The third onto the first: the first and second move down.
        {{1, 2, 3, 4}, 2, 0, {2, 3, 1, 4}},
        // The first onto the third: the second and third move up.
        {{1, 2, 3, 4}, 0, 2, {3, 1, 2, 4}},
        // Equal numbers: the others stay, the source takes the same number.
        {{1, 2, 2, 4}, 1, 2, {1, 2, 2, 4}},
    };
    for (const Case& c : cases) {
        writer.execSQL("delete from employees", 25);
        const std::vector<std::string> ids = seed(c.start);
        EXPECT_TRUE(EmployeeOrder::moveEmployee(writer, scheduleId, ids[c.source], ids[c.target]));
        EXPECT_EQ(orders(ids), c.expected);
    }
    // A person who is no employee of the schedule changes nothing.
    const std::vector<std::string> ids = seed({1, 2, 3, 4});
    // The source is a real employee here and only the target is unknown; the move must return
    // false and leave all four numbers alone.
    EXPECT_FALSE(EmployeeOrder::moveEmployee(writer, scheduleId, ids[0], addPerson("outsider")));
    EXPECT_EQ(orders(ids), (std::vector<long long>{1, 2, 3, 4}));
    // Nothing in this test is committed, so the rollback drops the rows of all cases at once.
    db().rollback();
}

VELKORA_INSTANTIATE_ENGINES(EmployeeOrderTest);

} // namespace
