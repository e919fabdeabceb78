// The real planner window on a real database, offscreen: first run, the
// built-in schedule, navigation, refreshing, employee order, closing, and
// screenshots of its views.

#include "app/configfile.h"
#include "controls/fixedcheckbox.h"
#include "planner/aboutbox.h"
#include "planner/cells.h"
#include "planner/employeeorder.h"
#include "planner/ffind.h"
#include "planner/firstrun.h"
#include "planner/fmain.h"
#include "planner/frange.h"
#include "planner/stripgrid.h"
#include "platform/programfiles.h"

#include "support/scopedenv.h"

#include "plannertest.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Takes the pages the window opens in the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.push_back(url); }
};

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Answers the message boxes the window opens, as a user would: No to
// questions, OK to everything else; remembers their texts.
class DialogAnswerer {
public:
    DialogAnswerer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }
    std::function<void(QMessageBox*)> onBox; // runs before the box is answered
    bool yes = false;                        // Yes to questions instead of No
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
        // A box is answered once; a new box may take the address of an old one.
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        texts.push_back(box->text().toStdString());
        if (onBox)
            onBox(box);
        QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().front();
        if (button)
            button->click();
    }

    QTimer timer;
};

// Runs the event loop until done() holds, for two seconds at most.
bool waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The middle of a unit on a row of the window's grid, in grid coordinates.
QPoint unitPoint(const TFmain1& w, int row, int unit) {
    const TRowGrid& g = *w.RowGrid;
    const int along = g.FrameWidth() + unit * g.UnitWidth() + g.UnitWidth() / 2;
    const int across =
        g.FrameWidth() + g.RowLineWidth() * (row + 1) + g.RowHeight() * row + g.RowHeight() / 2;
    return w.verticalView() ? QPoint(across, along) : QPoint(along, across);
}

// Pixels of an image area that pass a colour test.
int countPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 110 && qBlue(c) < 110;
}

bool isDark(QRgb c) {
    return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80;
}

class PlannerWindowTest : public PlannerWindowFixture {
protected:
    // The planner on the test database, shown at a fixed size.
    TFmain1& start(int width = 1100, int height = 640) {
        window = std::make_unique<TFmain1>(testDatabase().connectionString());
        window->setWindowState(Qt::WindowNoState);
        window->resize(width, height);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    // The planner in day view on Monday the 8th.
    TFmain1& startOnMonday() {
        TFmain1& w = start();
        w.setCurrentDate(planDay(8));
        w.dayView1Click();
        return w;
    }

    // A second workstation runs a statement and commits it.
    void otherCommits(const std::string& sql) {
        Query other;
        QueryLink link(second(), other);
        other.execSQL(sql, 25);
        second().commit();
    }

    // A second workstation blocks time on an employee's row.
    void otherBlocks(const std::string& employee, TDateTime from, TDateTime until) {
        Query other;
        QueryLink link(second(), other);
        Entry entry;
        entry.EMPLOYEE_ID = employee;
        entry.DATE_FROM = from;
        entry.DATE_UNTIL = until;
        entry.DATE_DIFF = entry.DATE_UNTIL - entry.DATE_FROM;
        insertEntry(other, entry);
        second().commit();
    }

    // A second workstation's count of rows.
    int otherCount(const std::string& table, const std::string& where = {}) {
        return PlannerDatabaseTest::otherCount("select count(*) from " + table +
                                               (where.empty() ? "" : " where " + where));
    }

    // A Monday-Friday schedule in half hours, 08:00-18:00, with four employees.
    void seedWeek() {
        week = addSchedule("week", 0, 5, 16, 36, 48);
        for (const char* name : {"anna", "bert", "carl", "dora"}) {
            staff.push_back(addPerson(name));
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

    void screenshot(const QString& name) {
        QApplication::processEvents();
        const QByteArray out = qgetenv("VELKORA_TEST_OUTPUT");
        const QString folderName = out.isEmpty() ? QString::fromStdString(folder()) : QString(out);
        QDir().mkpath(folderName);
        const QString engine = GetParam() == Engine::SQLite ? "sqlite" : "postgresql";
        const QString path = folderName + "/planner-" + name + "-" + engine + ".png";
        ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    Schedule week;
    std::vector<std::string> staff;
    std::string smith, jones;
};

// Help > About names the SQLite file only: nothing else of the connection
// string, which may carry a password.
TEST(AboutBox, NamesTheSqliteFileAndNothingElseOfTheConnection) {
    struct Case {
        const char* connection;
        std::string file;
    };
    const std::string here = QDir::currentPath().toStdString();
    const Case cases[] = {
        {"Driver=SQLite3;Database=/data/Velkora.db;Timeout=1500", "/data/Velkora.db"},
        {"driver={SQLite3};database=Velkora.db", here + "/Velkora.db"},
        {"Driver={PostgreSQL Unicode};Servername=db;Database=velkora;Password=secret", ""},
        {"Database=/data/Velkora.db", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sqliteDatabaseFile(c.connection), c.file) << c.connection;
    EXPECT_THAT(aboutText("/data/Velkora.db"),
                testing::HasSubstr("\nDatabase: /data/Velkora.db\n"));
}

TEST(PlannerVersion, ComesFromTheProjectVersion) {
    EXPECT_EQ(versionText(), "Velkora v4.05");
}

TEST_P(PlannerWindowTest, FirstRunSeedsAnEmptyDatabase) {
    DialogAnswerer dialogs;
    // The question comes over the planner, which shows the seeded plan.
    bool planShown = false;
    dialogs.onBox = [&](QMessageBox*) {
        planShown = window && window->isVisible() && window->RowGrid->GetRowCount() == 10;
    };
    TFmain1& w = start();
    ASSERT_TRUE(w.connected());
    ASSERT_TRUE(waitUntil([&] { return !dialogs.texts.empty(); }));
    EXPECT_TRUE(dialogs.saw("This is the first time you run this program"));
    EXPECT_TRUE(planShown);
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

TEST_P(PlannerWindowTest, YesAfterTheFirstRunOpensTheHelpPage) {
    const ScopedEnv browserSet("BROWSER", "a-browser");
    UrlCatcher browser;
    QDesktopServices::setUrlHandler("file", &browser, "open");
    DialogAnswerer dialogs;
    dialogs.yes = true;
    start();
    EXPECT_TRUE(waitUntil([&] { return !browser.opened.empty(); }));
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(dialogs.saw("Do you wish to open a help page"));
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].toLocalFile().toStdString(), helpPagePath());
    EXPECT_EQ(otherCount("schedules"), 1);
}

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
    window->setWindowState(Qt::WindowNoState);
    window->resize(1100, 640);
    Query other;
    QueryLink link(second(), other);
    second().beginChange();
    second().lockKey("firstRun", "1");
    FirstRun::seed(other, second().userName(), "schedule");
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
    // The schedule the other workstation seeded shows at once.
    EXPECT_EQ(currentSchedule.SCHEDULE_NAME, "schedule");
    EXPECT_EQ(window->RowGrid->GetRowCount(), 10);
    EXPECT_THAT(window->windowTitle().toStdString(), testing::EndsWith("] schedule: schedule"));
}

TEST_P(PlannerWindowTest, NavigatesByKeyboardWithinTheShownWeekdays) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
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
    for (const Step& step : steps) {
        QTest::keyClick(&w, step.key);
        EXPECT_DOUBLE_EQ(w.currentDate(), step.expected) << step.key;
        EXPECT_EQ(DateTime::fromQDate(w.DatePicker1->date()), step.expected);
    }
    // Home goes to today, snapped forward (today lies after the shown 2024
    // week) onto the schedule's Monday-Friday.
    const double today = DateTime::date();
    const int todayWeekday = UnitMapping::weekday(today);
    const double snapped = todayWeekday < 5 ? today : today + (7 - todayWeekday);
    ASSERT_NE(w.currentDate(), snapped);
    QTest::keyClick(&w, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(w.currentDate(), snapped);

    // Enter opens the calendar of the date picker, with ISO week numbers.
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.DatePicker1->setFocus();
    // A typed day counts when the typing ends, not at its first digit "1".
    w.setCurrentDate(monday);
    w.DatePicker1->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(w.DatePicker1, Qt::Key_Tab); // from the weekday's name to the day
    QTest::keyClicks(w.DatePicker1, "10");
    EXPECT_DOUBLE_EQ(w.currentDate(), monday);
    QTest::keyClick(w.DatePicker1, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(w.currentDate(), planDay(10));
    QCalendarWidget* calendar = w.DatePicker1->calendarWidget();
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    calendar->window()->hide();
    QApplication::processEvents();

    // Week view of seven shown days: Monday to Friday, then Monday and Tuesday.
    w.setCurrentDate(monday);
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
    w.setCurrentDate(planDay(15));

    int reentered = 0;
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
    otherBlocks(staff[1], planDay(9, 9), planDay(9, 10));
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(config.autoRefresh);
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
    QTest::mouseMove(w.EmplRows, centre(1));
    QTest::mouseMove(w.EmplRows, centre(0));
    EXPECT_TRUE(w.reordering);
    EXPECT_EQ(w.targetRow, 0);
    QTest::mouseRelease(w.EmplRows, Qt::LeftButton, {}, centre(0));
    EXPECT_FALSE(w.reordering);
    EXPECT_FALSE(w.isChanged()); // committed at once
    EXPECT_EQ(employeeNames(), (std::vector<std::string>{"carl", "anna", "bert", "dora"}));
    EXPECT_EQ(
        otherCount("employees", "PERSONAL_ID=" + staff[2] + " and EMPLOYEE_ORDER=" + staff[0]), 1);
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_P(PlannerWindowTest, ClosingWithAnOpenChangeIsRefused) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    w.setChanged(true);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(dialogs.saw("There are changes, save or cancel before closing."));
    w.setChanged(false);
}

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
    config.days = 5;
    w.viewCancelled1->setChecked(true);
    w.Refresh();
    w.setCurrentDate(planDay(8));

    // A selected range, a selected entry and one that another workstation changed.
    Cell range;
    range.entry.EMPLOYEE_ID = staff[2];
    range.entry.DATE_FROM = planDay(9, 10);
    range.entry.DATE_UNTIL = planDay(9, 12);
    range.entry.ScheduleId = week.SCHEDULE_ID;
    range.Selected = true;
    w.cells().selection.insert(range);
    for (const std::string& employee : {staff[1], staff[3]}) {
        Cell entry;
        entry.entry.EMPLOYEE_ID = employee;
        entry.entry.DATE_FROM = employee == staff[1] ? planDay(9, 8) : planDay(12, 10);
        entry.entry.DATE_UNTIL = employee == staff[1] ? planDay(9, 12) : planDay(12, 17);
        Cells::readCell(w.cellQuery, entry);
        entry.entry.ScheduleId = week.SCHEDULE_ID;
        entry.Selected = true;
        entry.Changed = employee == staff[3];
        w.cells().selection.insert(entry);
    }
    w.refreshGrid();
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
    w.commit();
    otherCommits("drop table entries");
    try {
        w.refreshGrid();
        ADD_FAILURE() << "no failure";
    } catch (const DBException& e) {
        EXPECT_THAT(e.message(), testing::StartsWith("Error could not refresh, reason:"));
        EXPECT_FALSE(e.errors.empty());
    }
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
    // The windows the menus open are described too.
    for (const char* section :
         {"<h2>The archive</h2>", "<h2>Work lists</h2>", "<h2>Scheduling an appointment</h2>",
          "Select entries", "<h2>First steps</h2>", "<b>Mark free time</b>", "<b>Book it</b>",
          "<b>Move an entry</b>", "<b>Find a client</b>",
          "<kbd>Ctrl</kbd>+click entries to select them", "<code>out</code>"})
        EXPECT_TRUE(html.contains(section)) << section;
    EXPECT_FALSE(html.contains("Click\nentries to select them")) << "selecting is a Ctrl+click";
}

TEST_P(PlannerWindowTest, MenusOfferEveryCommandAndDisableWindowsNotThereYet) {
    seedWeek();
    addSchedule("second", 0, 7, 8, 18, 24);
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    struct Item {
        QAction* action;
        const char* menu;
        const char* caption;
        QKeySequence shortcut;
        bool enabled;
    };
    const Item items[] = {
        {w.archive1, "&File", "&Archive", {}, true},
        {w.codes1, "&File", "&Codes...", {}, true},
        {w.options1, "&File", "&Settings...", {}, true},
        {w.pending1, "&Current", "&Pending...", QKeySequence(Qt::CTRL | Qt::Key_L), false},
        {w.currentCreated1, "&Current", "&Created...", QKeySequence(Qt::CTRL | Qt::Key_G), true},
        {w.currentEntries1, "&Current", "&Entries...", QKeySequence(Qt::CTRL | Qt::Key_E), true},
        {w.entriesBlock1, "&Edit", "&Block", QKeySequence(Qt::CTRL | Qt::Key_B), true},
        {w.schedule1, "&Edit", "&Schedule...", {}, false},
        {w.editDelete1, "&Edit", "&Delete", QKeySequence(Qt::CTRL | Qt::Key_D), true},
        {w.editSplit1, "&Edit", "&Split", QKeySequence(Qt::CTRL | Qt::Key_S), true},
        {w.editSetRange1, "&Edit", "Se&t Range...", QKeySequence(Qt::CTRL | Qt::Key_T), true},
        {w.editFindEmpty1, "&Edit", "&Find Empty...", QKeySequence(Qt::CTRL | Qt::Key_F), true},
        {w.editDeselectAll1, "&Edit", "Deselect &All", QKeySequence(Qt::CTRL | Qt::Key_A), true},
        {w.editDeselectChanged1, "&Edit", "Deselect &Red", QKeySequence(Qt::CTRL | Qt::Key_R),
         true},
        {w.printEntries1, "&Edit", "&Print Entries...", QKeySequence(Qt::CTRL | Qt::Key_P), true},
        {w.viewWeek1, "&View", "&Week/Day", QKeySequence(Qt::CTRL | Qt::Key_W), true},
        {w.viewVertical1, "&View", "Vert&ical", QKeySequence(Qt::CTRL | Qt::Key_I), true},
        {w.viewCancelled1, "&View", "&Cancelled", QKeySequence(Qt::CTRL | Qt::Key_C), true},
        {w.viewRefresh1, "&View", "&Refresh", QKeySequence(Qt::Key_F5), true},
        {w.index1, "&Help", "&Index...", QKeySequence(Qt::Key_F1), true},
        {w.debug1, "&Help", "&Debug", {}, true},
        {w.about1, "&Help", "&About", {}, true},
    };
    for (const Item& item : items) {
        ASSERT_NE(item.action, nullptr) << item.caption;
        EXPECT_EQ(item.action->text().toStdString(), item.caption);
        EXPECT_EQ(item.action->shortcut(), item.shortcut) << item.caption;
        EXPECT_TRUE(item.action->isVisible()) << item.caption;
        EXPECT_EQ(item.action->isEnabled(), item.enabled) << item.caption;
        bool inMenu = false;
        for (QAction* top : w.MainMenu->actions())
            if (top->menu() && top->text() == item.menu)
                inMenu = inMenu || top->menu()->actions().contains(item.action);
        EXPECT_TRUE(inMenu) << item.caption << " is not in " << item.menu;
    }
    EXPECT_TRUE(w.debug1->isCheckable());
    // Hidden items the window and other windows use.
    for (QAction* hidden :
         {w.entriesNew1, w.entriesSelect1, w.entriesFirst1, w.entriesLast1, w.popupFindEmpty1})
        EXPECT_FALSE(hidden->isVisible()) << hidden->text().toStdString();
    // The browse items on the menu bar, after a disabled divider.
    const QList<QAction*> bar = w.MainMenu->actions();
    const auto divider = bar.indexOf(w.entriesDivider1);
    ASSERT_GE(divider, 0);
    EXPECT_FALSE(w.entriesDivider1->isEnabled());
    EXPECT_EQ(bar.mid(divider + 1),
              (QList<QAction*>{w.entriesFirst1, w.entriesPrev1, w.entriesNext1, w.entriesLast1}));
    EXPECT_EQ(w.entriesNext1->text(), ">>");
    EXPECT_EQ(w.entriesNext1->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(w.entriesFirst1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Home));
    QStringList popup;
    for (QAction* action : w.PopupMenu->actions())
        if (action->isVisible())
            popup << action->text();
    EXPECT_EQ(popup, (QStringList{"&Block", "&Select", "&Delete", "&Split", "Se&t Range...",
                                  "Deselect &All", "Deselect &Red", "&Print Entries"}));

    // The context-menu key opens the grid's popup at the grid's top-left corner.
    w.move(100, 100);
    QApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_Menu);
    EXPECT_TRUE(w.PopupMenu->isVisible());
    EXPECT_EQ(w.PopupMenu->pos(), w.RowGrid->mapToGlobal(QPoint(0, 0)));
    w.PopupMenu->hide();

    // The View menu: four fixed items, a separator, then the schedules by name
    // with Ctrl+1, Ctrl+2, the current one checked.
    auto scheduleItems = [&] {
        const QList<QAction*> view = w.viewMenu->actions();
        EXPECT_EQ(view.size(), 7);
        EXPECT_TRUE(view.size() > 4 && view[4]->isSeparator());
        return view.mid(5);
    };
    QList<QAction*> shown = scheduleItems();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0]->text(), "second");
    EXPECT_EQ(shown[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_TRUE(shown[0]->isChecked());
    EXPECT_EQ(shown[1]->text(), "week");
    EXPECT_EQ(shown[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_FALSE(shown[1]->isChecked());
    EXPECT_THAT(w.windowTitle().toStdString(), testing::EndsWith("] schedule: second"));

    // Choosing the other schedule makes it current.
    shown[1]->trigger();
    EXPECT_EQ(currentSchedule.SCHEDULE_ID, week.SCHEDULE_ID);
    EXPECT_EQ(w.windowTitle().toStdString(),
              "Velkora v4.05 - [" + db().userName() + "] schedule: week");
    shown = scheduleItems();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown[0]->isChecked());
    EXPECT_TRUE(shown[1]->isChecked());
    EXPECT_EQ(employeeNames(), (std::vector<std::string>{"anna", "bert", "carl", "dora"}));
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_P(PlannerWindowTest, SchedulesAreListedWithoutRegardToCase) {
    for (const char* name : {"Zeta", "alpha", "beta"}) {
        const Schedule s = addSchedule(name, 0, 5, 16, 36, 48);
        insertEmployee(writer, s.SCHEDULE_ID, addPerson(std::string("of ") + name));
    }
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    const QList<QAction*> items = w.viewMenu->actions().mid(5);
    ASSERT_EQ(items.size(), 3);
    const char* expected[] = {"alpha", "beta", "Zeta"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->text().toStdString(), expected[i]);
        EXPECT_EQ(items[i]->shortcut(), QKeySequence(Qt::CTRL | (Qt::Key_1 + i)));
    }
    // Without a default schedule the first one of the list is chosen.
    EXPECT_EQ(currentSchedule.SCHEDULE_NAME, "alpha");
    EXPECT_TRUE(items[0]->isChecked());
}

// The grid's popup opens at the release of a plain right click; a right
// press that becomes a drag opens none.
TEST_P(PlannerWindowTest, RightClickOpensThePopupAtTheRelease) {
    seedWeek();
    addEntry(staff[1], planDay(8, 9), planDay(8, 10));
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    w.setCurrentDate(planDay(8));
    for (const bool vertical : {false, true}) {
        if (w.verticalView() != vertical)
            w.viewVertical1Click();
        QApplication::processEvents();
        QWindow* window = w.windowHandle();
        const QPoint entry = w.RowGrid->mapTo(&w, unitPoint(w, 1, 2));
        QTest::mousePress(window, Qt::RightButton, {}, entry);
        EXPECT_FALSE(w.PopupMenu->isVisible()) << vertical;
        QTest::mouseRelease(window, Qt::RightButton, {}, entry);
        EXPECT_TRUE(w.PopupMenu->isVisible()) << vertical;
        w.PopupMenu->hide();

        const QPoint away = w.RowGrid->mapTo(&w, unitPoint(w, 2, 8));
        QTest::mousePress(window, Qt::RightButton, {}, entry);
        QTest::mouseMove(window, away);
        QTest::mouseRelease(window, Qt::RightButton, {}, away);
        EXPECT_FALSE(w.PopupMenu->isVisible()) << vertical;
        w.editCancel1Click();
    }
}

TEST_P(PlannerWindowTest, HelpDebugAndAboutAnswerFromTheHelpMenu) {
    seedWeek();
    const ScopedEnv browserSet("BROWSER", "a-browser");
    DialogAnswerer dialogs;
    TFmain1& w = start();
    UrlCatcher browser;
    QDesktopServices::setUrlHandler("file", &browser, "open");
    w.index1->trigger();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_F1);
    QDesktopServices::unsetUrlHandler("file");
    // The shipped page, once per request.
    ASSERT_EQ(browser.opened.size(), 2u);
    for (const QUrl& url : browser.opened) {
        ASSERT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toLocalFile().toStdString(), helpPagePath());
    }
    EXPECT_TRUE(QFile::exists(browser.opened[0].toLocalFile()));

    // About: the version first, what the program is, its licence and its folders.
    w.about1->trigger();
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_THAT(dialogs.texts[0], testing::StartsWith("Velkora v4.05\n\nA planner for"));
    EXPECT_THAT(dialogs.texts[0], testing::HasSubstr("\nLicence: "));
    EXPECT_THAT(dialogs.texts[0],
                testing::HasSubstr("\nData folder: " + ProgramFiles::dataFolder() + "\n"));
    if (GetParam() == Engine::SQLite) {
        EXPECT_THAT(dialogs.texts[0], testing::HasSubstr("\nDatabase: /"));
    } else {
        EXPECT_THAT(dialogs.texts[0],
                    testing::HasSubstr("\nDatabase: on the server of the connection setting\n"));
        EXPECT_THAT(dialogs.texts[0], testing::Not(testing::HasSubstr("assword")));
    }
    EXPECT_THAT(dialogs.texts[0], testing::EndsWith(": " + ProgramFiles::homeFolder()));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    for (int size : {16, 32, 48, 256})
        EXPECT_EQ(QApplication::windowIcon().pixmap(size).width(), size) << size;

    w.debug1->trigger();
    EXPECT_TRUE(w.debug1->isChecked());
    EXPECT_TRUE(tracing);
    w.debug1->trigger();
    EXPECT_FALSE(w.debug1->isChecked());
    EXPECT_FALSE(tracing);
    ASSERT_EQ(dialogs.texts.size(), 3u);
    EXPECT_EQ(dialogs.texts[1], "Tracing to: " + Exceptions::logPath());
    EXPECT_EQ(dialogs.texts[2], "Debug mode disabled");
}

// Without a browser the desktop takes the page and shows nothing: the user is
// told where the page is.
TEST_P(PlannerWindowTest, WithoutABrowserTheHelpSaysWhereThePageIs) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    const QTemporaryDir emptyFolder;
    const ScopedEnv noBrowser("BROWSER", std::nullopt);
    const ScopedEnv noPrograms("PATH", emptyFolder.path().toStdString());
    UrlCatcher browser;
    QDesktopServices::setUrlHandler("file", &browser, "open");
    w.index1->trigger();
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(browser.opened.size(), 1u);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0],
              "No web browser is set up to show the help page. Open this file in a browser:\n" +
                  helpPagePath());
}

// File > Quit (Ctrl+Q) closes as the close box does: refused while a change is open.
TEST_P(PlannerWindowTest, QuitClosesAsTheCloseBoxDoes) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    EXPECT_EQ(w.quit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(w.quit1->text(), "&Quit");
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.setChanged(true);
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(dialogs.saw("There are changes, save or cancel before closing."));
    w.setChanged(false);
    QApplication::setActiveWindow(&w); // again after the message box
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.texts.size(), 1u);
}

TEST_P(PlannerWindowTest, TheWheelScrollsTheRowsOrMovesTheDate) {
    seedWeek();
    for (int k = 0; k < 8; ++k) {
        staff.push_back(addPerson("extra" + std::to_string(k)));
        insertEmployee(writer, week.SCHEDULE_ID, staff.back());
    }
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    config.rows = 4;
    w.setCurrentDate(planDay(8));
    QApplication::processEvents();
    ASSERT_EQ(w.RowGrid->GetRowCount(), 12);
    // Four rows fill the box; twelve rows make the grid longer, and the units
    // share the width left of the vertical scroll bar.
    const int f = w.RowGrid->FrameWidth();
    const int l = w.RowGrid->RowLineWidth();
    EXPECT_EQ(w.RowGrid->RowHeight(), (w.ScrollBox->height() - 2 * f - l * 5) / 4);
    EXPECT_EQ(w.RowGrid->height(), w.RowGrid->RowHeight() * 12 + l * 13 + 2 * f);
    const int scrollBar = w.ScrollBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(w.RowGrid->UnitWidth(),
              (w.ScrollBox->width() - scrollBar - 120 - f - 2 * f) / w.RowGrid->Units());
    QScrollBar* bar = w.ScrollBox->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int page = 3 * (w.RowGrid->RowHeight() + w.RowGrid->RowLineWidth());
    auto wheel = [&](int delta) {
        const QPointF at = QPointF(w.RowGrid->rect().center());
        QWheelEvent event(at, w.RowGrid->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.ScrollBox->viewport(), &event);
        return event.isAccepted();
    };
    // Horizontal: a notch pages the rows like Page Up / Page Down.
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), page));
    EXPECT_TRUE(wheel(120));
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), page));
    QTest::keyClick(&w, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_DOUBLE_EQ(w.currentDate(), planDay(8));

    // When all rows fit, the units take the box's full width.
    config.rows = 12;
    w.refreshGrid();
    EXPECT_EQ(w.RowGrid->UnitWidth(),
              (w.ScrollBox->width() - 120 - f - 2 * f) / w.RowGrid->Units());
    config.rows = 4;
    w.refreshGrid();

    // Vertical: a notch is a day, over the hidden weekend.
    w.viewVertical1->setChecked(true);
    w.viewVertical1Click();
    EXPECT_TRUE(wheel(-120));
    EXPECT_DOUBLE_EQ(w.currentDate(), planDay(9));
    EXPECT_TRUE(wheel(120));
    EXPECT_TRUE(wheel(120));
    EXPECT_DOUBLE_EQ(w.currentDate(), planDay(5));
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_P(PlannerWindowTest, TheTimerRefreshesOnlyWhenAutoRefreshIsOn) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    EXPECT_EQ(w.Timer1->interval(), 60000);
    EXPECT_TRUE(w.Timer1->isActive());
    w.setCurrentDate(planDay(8));
    otherBlocks(staff[0], planDay(8, 9), planDay(8, 10));
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    config.autoRefresh = false;
    w.Timer1Timer();
    EXPECT_TRUE(w.RowGrid->Cells(0).empty());
    config.autoRefresh = true;
    w.setEnabled(false);
    w.Timer1Timer();
    EXPECT_TRUE(w.RowGrid->Cells(0).empty());
    w.setEnabled(true);
    w.Timer1Timer();
    EXPECT_EQ(w.RowGrid->Cells(0).size(), 1u);
}

TEST_P(PlannerWindowTest, TheEntryTextAndTheHintFollowThePointer) {
    seedWeek();
    const std::string app = addApp(smith, 0x80FF00, "checkup");
    addEntry(staff[0], planDay(8, 9), planDay(8, 10), app);
    writer.execSQL("update personal set TELEPHONE='555-1',TELEPHONE2='555-2' where PERSONAL_ID=" +
                       staff[1],
                   25);
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    w.setCurrentDate(planDay(8));
    // A selected empty range 10:00-11:00 on the third row, a red one on the fourth.
    Cell range;
    range.entry.EMPLOYEE_ID = staff[2];
    range.entry.DATE_FROM = planDay(8, 10);
    range.entry.DATE_UNTIL = planDay(8, 11);
    range.entry.ScheduleId = week.SCHEDULE_ID;
    range.Selected = true;
    w.cells().selection.insert(range);
    Cell red = range;
    red.entry.EMPLOYEE_ID = staff[3];
    red.Changed = true;
    w.cells().selection.insert(red);
    w.refreshGrid();

    auto point = [&](int row, int unit) {
        TCellState state = csNone;
        const QPoint at = unitPoint(w, row, unit);
        w.RowGrid->MouseToCell(at.x(), at.y(), state);
        EXPECT_NE(state, csNone);
        EXPECT_NE(state, csEmpty) << "no cell at row " << row << ", unit " << unit;
        return at;
    };
    // Over the entry (09:00 is unit 2 of half hours from 08:00): its text, no hint.
    QTest::mouseMove(w.RowGrid, point(0, 2));
    const std::string expected =
        config.info ? "Leeds / Smith / checkup" : "Smith / Leeds / checkup";
    EXPECT_EQ(w.EntryText->text().toStdString(), expected);
    EXPECT_TRUE(w.RowGrid->toolTip().isEmpty());
    // Over the selected range: the hint to schedule it; not over a red one.
    QTest::mouseMove(w.RowGrid, point(2, 4));
    EXPECT_EQ(w.RowGrid->toolTip().toStdString(), "double-click to schedule");
    EXPECT_EQ(w.EntryText->text().toStdString(), "");
    QTest::mouseMove(w.RowGrid, point(3, 4));
    EXPECT_TRUE(w.RowGrid->toolTip().isEmpty());
    // Over a name: the employee's telephone numbers.
    QTest::mouseMove(w.EmplRows, w.EmplRows->CellRect(1).center());
    EXPECT_EQ(w.EntryText->text().toStdString(), "bert (555-1/555-2)");
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_P(PlannerWindowTest, TheEmployeeColumnMarksBusyNamesAndTheDropPlace) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    w.setCurrentDate(planDay(8));
    // A person who is no employee, shown for a selected range of this schedule.
    Cell range;
    range.entry.EMPLOYEE_ID = jones;
    range.entry.DATE_FROM = planDay(8, 10);
    range.entry.DATE_UNTIL = planDay(8, 11);
    range.entry.ScheduleId = week.SCHEDULE_ID;
    range.Selected = true;
    w.cells().selection.insert(range);
    w.cells().busy.insert(staff[1]);
    w.refreshGrid();
    ASSERT_EQ(employeeNames(), (std::vector<std::string>{"anna", "bert", "carl", "dora", "Jones"}));
    auto cell = [&](int index) { return w.EmplRows->CellRect(index); };
    auto image = [&] { return w.EmplRows->grab().toImage(); };

    QImage column = image();
    EXPECT_EQ(countPixels(column, cell(0), isRed), 0);
    EXPECT_GT(countPixels(column, cell(1), isRed), 0) << "busy name not red";
    const QPoint free1(cell(1).right() - 2, cell(1).center().y());
    EXPECT_EQ(column.pixel(free1), qRgb(255, 255, 255));
    const QPoint free4(cell(4).right() - 2, cell(4).center().y());
    EXPECT_TRUE(isRed(column.pixel(free4))) << "a row kept for a selection is red";

    // Dragging the third name: the mark shows where it will go.
    auto edge = [](const QRect& r, bool bottom) {
        return bottom ? QRect(r.left(), r.bottom() - 1, r.width(), 2)
                      : QRect(r.left(), r.top(), r.width(), 2);
    };
    QTest::mousePress(w.EmplRows, Qt::LeftButton, {}, cell(2).center());
    QTest::mouseMove(w.EmplRows, cell(0).center());
    column = image();
    EXPECT_GT(countPixels(column, edge(cell(0), false), isDark), 0);
    EXPECT_EQ(countPixels(column, edge(cell(0), true), isDark), 0);
    QTest::mouseMove(w.EmplRows, cell(3).center());
    column = image();
    EXPECT_GT(countPixels(column, edge(cell(3), true), isDark), 0);
    EXPECT_EQ(countPixels(column, edge(cell(3), false), isDark), 0);
    EXPECT_EQ(countPixels(column, edge(cell(0), false), isDark), 0);
    // Back on its own name and released: nothing moves.
    QTest::mouseMove(w.EmplRows, cell(2).center());
    EXPECT_FALSE(w.reordering);
    QTest::mouseRelease(w.EmplRows, Qt::LeftButton, {}, cell(2).center());
    EXPECT_EQ(employeeNames(), (std::vector<std::string>{"anna", "bert", "carl", "dora", "Jones"}));
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_P(PlannerWindowTest, DatesStayWithinTheYears2000To2999) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    config.days = 5;
    w.Refresh();
    const double firstDay = DateTime::encodeDate(2000, 1, 3); // the first Monday of 2000
    w.setCurrentDate(snapToWeek(DateTime::encodeDate(1999, 6, 1), w.currentDate()));
    EXPECT_DOUBLE_EQ(w.currentDate(), firstDay);
    QTest::keyClick(&w, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(w.currentDate(), firstDay);
    EXPECT_EQ(w.timeLabelTexts().front().toStdString(),
              DateTime::formatDateTime("ddd','d", firstDay));

    // 2999-12-31 is a Tuesday: the week view ends on it.
    const double lastDay = DateTime::encodeDate(2999, 12, 31);
    w.setCurrentDate(snapToWeek(DateTime::encodeDate(3000, 2, 1), w.currentDate()));
    EXPECT_DOUBLE_EQ(w.currentDate(), DateTime::encodeDate(2999, 12, 25));
    ASSERT_EQ(w.timeLabelTexts().size(), 5);
    EXPECT_EQ(w.timeLabelTexts().back().toStdString(),
              DateTime::formatDateTime("ddd','d", lastDay));
    QTest::keyClick(&w, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(w.currentDate(), DateTime::encodeDate(2999, 12, 25));
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_P(PlannerWindowTest, AFailedFirstRunLeavesNothingBehind) {
    window = std::make_unique<TFmain1>(testDatabase().connectionString());
    window->setWindowState(Qt::WindowNoState);
    window->resize(1100, 640);
    window->commit();
    otherCommits("drop table codes");
    DialogAnswerer dialogs;
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.saw("Could not insert default records."));
    EXPECT_FALSE(dialogs.saw("first time"));
    EXPECT_EQ(otherCount("schedules"), 0);
    EXPECT_EQ(otherCount("personal"), 0);
    EXPECT_EQ(otherCount("employees"), 0);
    EXPECT_FALSE(window->isChanged());
    tracing = false; // the central handler switched it on
}

// ---- editing with the mouse and the keyboard

// Presses, moves and releases on the window's grid (grid coordinates).
void gridDrag(TFmain1& w, Qt::MouseButton button, QPoint from, QPoint to,
              Qt::KeyboardModifiers atDrop = {}) {
    QWindow* window = w.windowHandle();
    const QPoint a = w.RowGrid->mapTo(&w, from);
    const QPoint b = w.RowGrid->mapTo(&w, to);
    QTest::mousePress(window, button, {}, a);
    QTest::mouseMove(window, a + QPoint(5, 5));
    QTest::mouseMove(window, b);
    QTest::mouseRelease(window, button, atDrop, b);
    QApplication::processEvents();
}

// Takes the cell at a unit of a row for a move and keeps the button down;
// returns where the pointer is held (window coordinates).
QPoint carry(TFmain1& w, int row, int unit) {
    const QPoint from = w.RowGrid->mapTo(&w, unitPoint(w, row, unit));
    QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(w.windowHandle(), from + QPoint(5, 5));
    return from + QPoint(5, 5);
}

// The boundary before a unit on a row, two pixels into the unit before it
// (where a cell ending there is taken by its end).
QPoint unitEnd(const TFmain1& w, int row, int unit) {
    const int back = w.RowGrid->UnitWidth() / 2 + 2;
    const QPoint p = unitPoint(w, row, unit);
    return w.verticalView() ? p - QPoint(0, back) : p - QPoint(back, 0);
}

TEST_P(PlannerWindowTest, MovesCopiesResizesAndSwapsEntriesWithTheMouse) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = start();
    // Day view of Monday in half hours from 08:00: unit = 2 x (hour - 8).
    w.setCurrentDate(planDay(8));
    w.dayView1Click();
    auto at = [](int hour, int minute = 0) { return planDay(8, hour + minute / 60.0); };
    auto has = [&](int row, double from, double until) {
        return otherCount("entries", "EMPLOYEE_ID=" + staff[row] +
                                         " and DATE_FROM=" + dialect().dateTime(from) +
                                         " and DATE_UNTIL=" + dialect().dateTime(until));
    };
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        writer.execSQL("delete from entries", 25);
        addEntry(staff[0], at(9), at(10));      // anna, units 2-3
        addEntry(staff[1], at(10), at(10, 30)); // bert, unit 4
        db().commit();
        if (w.verticalView() != vertical)
            w.viewVertical1Click();
        w.refreshGrid();
        QApplication::processEvents();

        // anna's entry to carl at 13:00.
        gridDrag(w, Qt::LeftButton, unitPoint(w, 0, 2), unitPoint(w, 2, 10));
        EXPECT_EQ(has(0, at(9), at(10)), 0);
        EXPECT_EQ(has(2, at(13), at(14)), 1);
        // A copy of bert's block at 14:00, with the right button.
        gridDrag(w, Qt::RightButton, unitPoint(w, 1, 4), unitPoint(w, 1, 12));
        EXPECT_EQ(has(1, at(10), at(10, 30)), 1);
        EXPECT_EQ(has(1, at(14), at(14, 30)), 1);
        EXPECT_FALSE(w.PopupMenu->isVisible());
        // carl's entry made longer by its end, to 15:00.
        gridDrag(w, Qt::LeftButton, unitEnd(w, 2, 12), unitEnd(w, 2, 14));
        EXPECT_EQ(has(2, at(13), at(15)), 1);
        // Swapped with bert's copy (Shift at the drop), then the copy dropped
        // where carl's entry was.
        gridDrag(w, Qt::LeftButton, unitPoint(w, 2, 10), unitPoint(w, 1, 12), Qt::ShiftModifier);
        EXPECT_EQ(w.RowGrid->DragState(), dsMove);
        EXPECT_TRUE(w.isChanged());
        const QPoint drop = w.RowGrid->mapTo(&w, unitPoint(w, 2, 10));
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, drop);
        QApplication::processEvents();
        EXPECT_EQ(w.RowGrid->DragState(), dsIdle);
        EXPECT_FALSE(w.isChanged());
        EXPECT_EQ(has(1, at(14), at(16)), 1);
        EXPECT_EQ(has(2, at(13), at(13, 30)), 1);
        EXPECT_EQ(otherCount("entries"), 3);
    }
    EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts.front();
}

TEST_P(PlannerWindowTest, BlockingTimeAnotherWorkstationTookGives83AndDeselectRedClears) {
    seedWeek();
    DialogAnswerer dialogs;
    TFmain1& w = startOnMonday();
    // anna, 10:00-11:00 marked as a range.
    gridDrag(w, Qt::LeftButton, unitEnd(w, 0, 4) + QPoint(2, 2), unitEnd(w, 0, 6) + QPoint(2, 2));
    ASSERT_EQ(w.cells().selection.count(), 1);
    EXPECT_EQ(w.CountText->text(), "1");
    otherBlocks(staff[0], planDay(8, 10), planDay(8, 11));

    QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.saw("New data is available. Check your selection and retry."));
    EXPECT_EQ(otherCount("entries"), 1);
    ASSERT_EQ(w.RowGrid->Cells(0).size(), 1u);
    EXPECT_EQ(w.RowGrid->Cells(0)[0].Level, 2) << "red";

    // The message box had the focus; the planner takes it back.
    w.activateWindow();
    QApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(w.cells().selection.count(), 0);
    EXPECT_EQ(w.CountText->text(), "0");
    EXPECT_EQ(w.RowGrid->Cells(0)[0].Level, 0);
}

TEST_P(PlannerWindowTest, ACarriedEntryRefusedAtTheDropGoesBackWithEscape) {
    seedWeek();
    addEntry(staff[0], planDay(8, 9), planDay(8, 10)); // anna, units 2-3
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = startOnMonday();
    const bool sqlite = GetParam() == Engine::SQLite;
    // SQLite: a carried entry holds the database, so the time is taken before.
    if (sqlite)
        otherBlocks(staff[2], planDay(8, 13), planDay(8, 14));

    QWindow* window = w.windowHandle();
    const QPoint from = w.RowGrid->mapTo(&w, unitPoint(w, 0, 2));
    const QPoint to = w.RowGrid->mapTo(&w, unitPoint(w, 2, 10)); // carl, 13:00
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(5, 5));
    ASSERT_EQ(w.RowGrid->DragState(), dsMove);
    EXPECT_TRUE(w.isChanged());
    if (!sqlite)
        otherBlocks(staff[2], planDay(8, 13), planDay(8, 14));

    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.saw("New data is available. Check your selection and retry."));
    EXPECT_EQ(w.RowGrid->DragState(), dsMove) << "still carried";
    EXPECT_EQ(otherCount("entries", "EMPLOYEE_ID=" + staff[0]), 1) << "not committed";

    // Closing is refused while the entry is carried.
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(dialogs.saw("There are changes, save or cancel before closing."));

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.RowGrid->DragState(), dsIdle);
    EXPECT_FALSE(w.isChanged());
    EXPECT_EQ(otherCount("entries", "EMPLOYEE_ID=" + staff[0] +
                                        " and DATE_FROM=" + dialect().dateTime(planDay(8, 9))),
              1);
    ASSERT_EQ(w.RowGrid->Cells(0).size(), 1u);
    EXPECT_EQ(w.RowGrid->Cells(0)[0].Start, 2);
}

// A swap refused at either half leaves both entries where they were: nothing
// of the gesture stays in an open change, nothing is held, and the next move
// commits as usual.
TEST_P(PlannerWindowTest, ARefusedSwapLeavesBothEntriesWhereTheyWere) {
    seedWeek();
    const std::string appA = addApp(smith);
    const std::string appB = addApp(jones);
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = startOnMonday();
    auto has = [&](int row, double from, double until, const std::string& app) {
        return otherCount(
            "entries", "EMPLOYEE_ID=" + staff[row] + " and DATE_FROM=" + dialect().dateTime(from) +
                           " and DATE_UNTIL=" + dialect().dateTime(until) + " and APP_ID=" + app);
    };
    struct Half {
        const char* name;
        std::function<void()> otherWorkstation; // before the gesture, unseen by the plan
    } halves[] = {
        // B's appointment changed: taking B up for the swap is refused.
        {"pick-up of B",
         [&] { otherCommits("update apps set INFOTEXT='moved' where APP_ID=" + appB); }},
        // bert is busy right after B: A, two units long, cannot take B's place.
        {"drop of A", [&] { otherBlocks(staff[1], planDay(8, 10.5), planDay(8, 11)); }},
    };
    for (const Half& half : halves) {
        SCOPED_TRACE(half.name);
        writer.execSQL("delete from entries", 25);
        addEntry(staff[0], planDay(8, 9), planDay(8, 10), appA);    // A: anna, units 2-3
        addEntry(staff[1], planDay(8, 10), planDay(8, 10.5), appB); // B: bert, unit 4
        db().commit();
        w.refreshGrid();
        half.otherWorkstation();
        const int before = otherCount("entries");
        dialogs.texts.clear();

        gridDrag(w, Qt::LeftButton, unitPoint(w, 0, 2), unitPoint(w, 1, 4), Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_TRUE(dialogs.saw("New data is available. Check your selection and retry."));
        EXPECT_EQ(w.RowGrid->DragState(), dsIdle);
        EXPECT_FALSE(w.edit().moveInProgress);
        EXPECT_FALSE(w.isChanged());
        EXPECT_FALSE(database->inChange()) << "the window holds nothing";
        EXPECT_EQ(has(0, planDay(8, 9), planDay(8, 10), appA), 1);
        EXPECT_EQ(has(1, planDay(8, 10), planDay(8, 10.5), appB), 1);
        EXPECT_EQ(otherCount("entries"), before);
        ASSERT_EQ(w.RowGrid->Cells(0).size(), 1u);
        EXPECT_EQ(w.RowGrid->Cells(0)[0].Start, 2) << "A shows in its place";

        // Another workstation takes both employees and writes at once.
        {
            Query other;
            QueryLink link(second(), other);
            second().beginChange();
            second().lockKey("employee", staff[0]);
            second().lockKey("employee", staff[1]);
            other.execSQL("update entries set DATE_DIFF=DATE_DIFF where EMPLOYEE_ID=" + staff[0],
                          25);
            second().commit();
        }
        // The next move is committed when it is dropped.
        gridDrag(w, Qt::LeftButton, unitPoint(w, 0, 2), unitPoint(w, 2, 10));
        EXPECT_FALSE(w.isChanged());
        EXPECT_EQ(has(2, planDay(8, 13), planDay(8, 14), appA), 1);
        EXPECT_EQ(has(0, planDay(8, 9), planDay(8, 10), appA), 0);
    }
}

// Makes the database refuse to delete or to insert the entries of chosen
// employees, as a failing disk or a broken server would. The guard is made
// before the planner connects; choosing what it refuses changes only data.
class RefusingDatabase {
public:
    RefusingDatabase(Query& q, bool sqlite) : Q(q) {
        Q.execSQL("create table refused_events (EVENT varchar(10), EMPLOYEE_ID integer)", 25);
        if (sqlite) {
            for (const std::string event : {"delete", "insert"}) {
                const std::string row = event == "insert" ? "new" : "old";
                Q.execSQL("create trigger refuse_" + event + " before " + event +
                              " on entries when exists (select 1 from refused_events where "
                              "EVENT='" +
                              event + "' and EMPLOYEE_ID=" + row +
                              ".EMPLOYEE_ID) begin select raise(abort, 'refused by test'); end",
                          25);
            }
        } else {
            Q.execSQL("create function refuse_entries() returns trigger as '"
                      "begin "
                      "if exists (select 1 from refused_events where EVENT=lower(TG_OP) and "
                      "EMPLOYEE_ID=(case when TG_OP=''DELETE'' then OLD.EMPLOYEE_ID else "
                      "NEW.EMPLOYEE_ID end)) then raise exception ''refused by test''; end if; "
                      "if TG_OP=''DELETE'' then return OLD; end if; return NEW; "
                      "end' language plpgsql",
                      25);
            Q.execSQL("create trigger refuse_entries before insert or delete on entries for "
                      "each row execute function refuse_entries()",
                      25);
        }
        Q.connection()->commit();
    }
    void refuse(const std::string& event, const std::string& employee) {
        Q.execSQL("insert into refused_events values('" + event + "'," + employee + ")", 25);
        Q.connection()->commit();
    }
    void allow() {
        Q.execSQL("delete from refused_events", 25);
        Q.connection()->commit();
    }

private:
    Query& Q;
};

// A database failure while a move deletes or inserts rolls the change back:
// the gesture ends once the grid is done with its event, the entry is where
// it was, the error is shown and nothing is held.
TEST_P(PlannerWindowTest, ADatabaseFailureInsideAMoveRollsBackAndPutsTheEntryBack) {
    seedWeek();
    const std::string app = addApp(smith);
    db().commit();
    RefusingDatabase refusing(writer, GetParam() == Engine::SQLite);
    DialogAnswerer dialogs;
    TFmain1& w = startOnMonday();
    auto has = [&](int row, double from, double until) {
        return otherCount("entries", "EMPLOYEE_ID=" + staff[row] +
                                         " and DATE_FROM=" + dialect().dateTime(from) +
                                         " and DATE_UNTIL=" + dialect().dateTime(until));
    };
    struct Case {
        const char* name;
        const char* event;        // what the database refuses
        int row;                  // for whom
        int toRow, toUnit;        // where anna's entry is dropped
        Qt::KeyboardModifiers at; // held at the drop
    } cases[] = {
        {"delete at the pick-up", "delete", 0, 2, 10, {}},
        {"insert at the drop", "insert", 2, 2, 10, {}},
        {"insert at a swap's drop", "insert", 1, 1, 4, Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writer.execSQL("delete from entries", 25);
        addEntry(staff[0], planDay(8, 9), planDay(8, 10), app); // anna, units 2-3
        addEntry(staff[1], planDay(8, 10), planDay(8, 10.5));   // bert, unit 4
        db().commit();
        w.editDeselectAll1->trigger();
        w.refreshGrid();
        dialogs.texts.clear();
        refusing.refuse(c.event, staff[c.row]);
        gridDrag(w, Qt::LeftButton, unitPoint(w, 0, 2), unitPoint(w, c.toRow, c.toUnit), c.at);
        QApplication::processEvents();
        refusing.allow();
        EXPECT_TRUE(dialogs.saw("refused by test"));
        EXPECT_EQ(w.RowGrid->DragState(), dsIdle);
        EXPECT_FALSE(w.isChanged());
        EXPECT_FALSE(w.edit().moveInProgress);
        EXPECT_FALSE(database->inChange());
        EXPECT_EQ(has(0, planDay(8, 9), planDay(8, 10)), 1);
        EXPECT_EQ(has(1, planDay(8, 10), planDay(8, 10.5)), 1);
        EXPECT_EQ(otherCount("entries"), 2);
        ASSERT_EQ(w.RowGrid->Cells(0).size(), 1u);
        EXPECT_EQ(w.RowGrid->Cells(0)[0].Start, 2);
        int found = 0;
        for (int row : {1, 2})
            for (const RowCell& rowCell : w.RowGrid->Cells(row))
                found += PlanCells::cellOf(rowCell)->Found ? 1 : 0;
        EXPECT_EQ(found, 1) << "bert's block; at most the selected target besides";

        // Nothing is held: the move goes through now.
        w.editDeselectAll1->trigger();
        gridDrag(w, Qt::LeftButton, unitPoint(w, 0, 2), unitPoint(w, 2, 10));
        EXPECT_FALSE(w.isChanged());
        EXPECT_EQ(has(2, planDay(8, 13), planDay(8, 14)), 1);
    }
    tracing = false; // the central handler switched it on
}

// Block, Delete and Split write nothing while an entry is carried: they
// would commit the carried entry's open deletion.
TEST_P(PlannerWindowTest, BlockDeleteAndSplitWriteNothingWhileAnEntryIsCarried) {
    seedWeek();
    addEntry(staff[0], planDay(8, 9), planDay(8, 10)); // anna, carried
    addEntry(staff[1], planDay(8, 9), planDay(8, 10)); // bert, selected for Delete
    addEntry(staff[3], planDay(8, 9), planDay(8, 12)); // dora, a range inside it for Split
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = startOnMonday();
    QWindow* window = w.windowHandle();
    const struct {
        const char* name;
        Qt::Key key;
        std::function<void()> select;
    } cases[] = {
        {"Block", Qt::Key_B,
         [&] { gridDrag(w, Qt::LeftButton, unitPoint(w, 2, 6), unitPoint(w, 2, 8)); }},
        {"Delete", Qt::Key_D,
         [&] {
             QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier,
                               w.RowGrid->mapTo(&w, unitPoint(w, 1, 2)));
         }},
        {"Split", Qt::Key_S,
         [&] {
             const QPoint from = w.RowGrid->mapTo(&w, unitEnd(w, 3, 4) + QPoint(2, 0));
             const QPoint to = w.RowGrid->mapTo(&w, unitEnd(w, 3, 6) + QPoint(2, 0));
             QTest::mousePress(window, Qt::LeftButton, Qt::AltModifier, from);
             QTest::mouseMove(window, to);
             QTest::mouseRelease(window, Qt::LeftButton, Qt::AltModifier, to);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.editDeselectAll1->trigger();
        c.select();
        ASSERT_EQ(w.cells().selection.count(), 1);
        const QPoint held = carry(w, 0, 2);
        ASSERT_EQ(w.RowGrid->DragState(), dsMove);
        w.activateWindow();
        QTest::keyClick(&w, c.key, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(w.RowGrid->DragState(), dsMove) << "still carried";
        EXPECT_TRUE(w.isChanged());
        EXPECT_EQ(otherCount("entries"), 3);
        EXPECT_EQ(otherCount("entries", "EMPLOYEE_ID=" + staff[0]), 1) << "not committed";
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::mouseRelease(window, Qt::LeftButton, {}, held);
        EXPECT_FALSE(w.isChanged());
        EXPECT_EQ(otherCount("entries"), 3);
        ASSERT_EQ(w.RowGrid->Cells(0).size(), 1u);
        EXPECT_EQ(w.RowGrid->Cells(0)[0].Start, 2);
    }
    EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts.front();
}

// The window's rollback (Escape with a change open) reads every selected
// cell again, so that the selection shows what the others committed.
TEST_P(PlannerWindowTest, TheRollbackReadsTheSelectionAgain) {
    seedWeek();
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(8, 9), planDay(8, 10));      // anna, carried
    addEntry(staff[1], planDay(8, 9), planDay(8, 10), app); // bert, selected
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = startOnMonday();
    QWindow* window = w.windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier,
                      w.RowGrid->mapTo(&w, unitPoint(w, 1, 2)));
    ASSERT_EQ(w.cells().selection.count(), 1);
    otherCommits("update personal set LASTNAME='Smythe' where PERSONAL_ID=" + smith);

    const QPoint held = carry(w, 0, 2);
    ASSERT_TRUE(w.isChanged());
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::mouseRelease(window, Qt::LeftButton, {}, held);
    EXPECT_FALSE(w.isChanged());
    EXPECT_EQ(w.RowGrid->DragState(), dsIdle);
    ASSERT_EQ(w.cells().selection.count(), 1);
    EXPECT_EQ(w.cells().selection.getAll()[0].data.LASTNAME, "Smythe");
    ASSERT_EQ(w.RowGrid->Cells(1).size(), 1u);
    const Cell* shown = PlanCells::cellOf(w.RowGrid->Cells(1)[0]);
    EXPECT_EQ(shown->data.LASTNAME, "Smythe");
    EXPECT_TRUE(shown->Selected);
    EXPECT_EQ(otherCount("entries", "EMPLOYEE_ID=" + staff[0]), 1);
    EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts.front();
}

TEST_P(PlannerWindowTest, EditMenuCommandsAskAndUseTheirDialogs) {
    seedWeek();
    for (int row : {0, 1, 2})
        addEntry(staff[row], planDay(8, 9), planDay(8, 10));
    db().commit();
    DialogAnswerer dialogs;
    dialogs.yes = true;
    TFrange1 range;
    TFfind1 find;
    Frange1 = &range;
    Ffind1 = &find;
    TFmain1& w = startOnMonday();
    for (int row : {0, 1, 2}) {
        const QPoint p = w.RowGrid->mapTo(&w, unitPoint(w, row, 2));
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::ControlModifier, p);
    }
    EXPECT_EQ(w.CountText->text(), "3");
    w.activateWindow();
    QApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.saw("The following number of entries will be deleted: 3, Continue?"));
    EXPECT_EQ(otherCount("entries"), 0);

    // Set Range: every employee, 10:00-11:00 on Monday, every 2 weeks for 5.
    w.editDeselectAll1->trigger();
    QTimer::singleShot(0, &range, [&] {
        range.SelectBox->click();
        range.setSpan(planDay(8, 10), planDay(8, 11));
        range.CountEdit->setText("2");
        range.TotalEdit->setText("5");
        range.OkButton->click();
    });
    w.editSetRange1->trigger();
    EXPECT_EQ(w.cells().selection.count(), 4 * 3);
    ASSERT_EQ(w.RowGrid->Cells(3).size(), 1u);
    EXPECT_EQ(w.RowGrid->Cells(3)[0].Start, 4);

    // Find Empty: three free places of at least two hours.
    w.editDeselectAll1->trigger();
    QTimer::singleShot(0, &find, [&] {
        EXPECT_TRUE(find.SelectBox->isChecked());
        find.CountEdit->setText("3");
        find.TotalEdit->setText("4");
        find.OkButton->click();
    });
    w.editFindEmpty1->trigger();
    EXPECT_EQ(w.cells().selection.count(), 3);
    Frange1 = nullptr;
    Ffind1 = nullptr;
    EXPECT_FALSE(dialogs.saw("An unexpected error"));
}

TEST_P(PlannerWindowTest, ACtrlDoubleClickTogglesTwiceAndOpensNothing) {
    seedWeek();
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(8, 9), planDay(8, 10), app);
    db().commit();
    DialogAnswerer dialogs;
    TFmain1& w = startOnMonday();
    const QPoint p = w.RowGrid->mapTo(&w, unitPoint(w, 0, 2));
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, Qt::ControlModifier, p);
    QApplication::processEvents();
    EXPECT_EQ(w.cells().selection.count(), 0);
    EXPECT_EQ(w.RowGrid->Cells(0).at(0).Level, 0);
    EXPECT_TRUE(w.locateAppId.empty());

    // A plain double-click on an appointment's entry names it for the archive.
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
    EXPECT_EQ(w.locateAppId, app);
    EXPECT_EQ(w.locatePersonId, smith);
    EXPECT_EQ(w.RowGrid->DragState(), dsIdle);
    EXPECT_EQ(otherCount("entries"), 1);
}

VELKORA_INSTANTIATE_ENGINES(PlannerWindowTest);

// Moving employees renumbers the ones in between.
class EmployeeOrderTest : public PlannerDatabaseTest {
protected:
    // Four employees with the given order numbers; returns their ids.
    std::vector<std::string> seed(const std::vector<int>& orders) {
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
    EXPECT_FALSE(EmployeeOrder::moveEmployee(writer, scheduleId, ids[0], addPerson("outsider")));
    EXPECT_EQ(orders(ids), (std::vector<long long>{1, 2, 3, 4}));
    db().rollback();
}

VELKORA_INSTANTIATE_ENGINES(EmployeeOrderTest);

} // namespace

#include "fmain_test.moc"
