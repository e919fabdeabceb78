#pragma once
// Shared pieces of the planner tests: one QApplication for the test program,
// a database of each engine with the program's tables, and small writers of
// persons, schedules, appointments and entries through the record layer.

#include "app/fbase.h"
#include "data/schema.h"
#include "planner/fmain.h"
#include "platform/datetime.h"
#include "records/clients.h"
#include "records/tracks.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

// A database with the tables, a query for the writers and the program-wide
// lists reset.
class PlannerDatabaseTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Schema::ensureSchema(db());
        writerLink_ = std::make_unique<QueryLink>(db(), writer);
        currentSchedule = Schedule{};
        employees.clear();
        schedules.clear();
        administrator = false;
        firstVisibleDate = DateTime::encodeDate(2000, 1, 3);
        lastVisibleDate = DateTime::encodeDate(2999, 12, 31);
    }
    void TearDown() override {
        writerLink_.reset();
        employees.clear();
        schedules.clear();
        currentSchedule = Schedule{};
        DatabaseTest::TearDown();
    }

    std::string addPerson(const std::string& lastName, const std::string& city = {}) {
        Person person;
        person.LASTNAME = lastName;
        person.CITY = city;
        person.CREATED_BY = db().userName();
        insertPerson(writer, person);
        return person.PERSONAL_ID;
    }
    Schedule addSchedule(const std::string& name, int weekStart, int weekStop, int dayStart,
                         int dayStop, int dayUnits) {
        Schedule schedule;
        schedule.SCHEDULE_NAME = name;
        schedule.WEEK_START = weekStart;
        schedule.WEEK_STOP = weekStop;
        schedule.DAY_START = dayStart;
        schedule.DAY_STOP = dayStop;
        schedule.DAY_UNITS = dayUnits;
        schedule.HIDDEN = false;
        schedule.CREATED_BY = db().userName();
        insertSchedule(writer, schedule);
        return schedule;
    }
    std::string addApp(const std::string& client, int color = 0x80FF00,
                       const std::string& info = "checkup") {
        std::string id;
        insertApp(writer, false, color, id, db().userName(), info, client, client, "10");
        return id;
    }
    void addEntry(const std::string& employee, double from, double until,
                  const std::string& appId = {}) {
        Entry entry;
        entry.EMPLOYEE_ID = employee;
        entry.DATE_FROM = from;
        entry.DATE_UNTIL = until;
        entry.DATE_DIFF = until - from;
        entry.APP_ID = appId;
        insertEntry(writer, entry);
    }
    // The first column of the first row ("" when none).
    std::string scalar(const std::string& sql) {
        Query check;
        QueryLink link(db(), check);
        check.execSQL(sql, 25);
        std::string value = check.next() ? check.asText(check.fieldByColumn(1)) : "";
        check.closeSQL();
        return value;
    }
    // The number a count statement gives on the second connection: what
    // another workstation reads of the committed work.
    int otherCount(const std::string& sql) {
        Query check;
        QueryLink link(second(), check);
        check.execSQL(sql);
        const int n = check.next() ? std::stoi(check.asText(check.fieldByColumn(1))) : -1;
        check.closeSQL();
        second().commit();
        return n;
    }
    int count(const std::string& table, const std::string& where = {}) {
        return std::stoi(
            scalar("select count(*) from " + table + (where.empty() ? "" : " where " + where)));
    }

    Query writer;

private:
    std::unique_ptr<QueryLink> writerLink_;
};

// 2024-01-08 is a Monday.
inline double planDay(int day, double hour = 0) {
    return DateTime::encodeDate(2024, 1, day) + hour / 24.0;
}

// Makes a window the active one, as the user's click on it does.
inline void activateWindow(QWidget& w) {
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
}

// The centre of a unit of a row of the planner's grid (horizontal view), in
// the window's coordinates.
inline QPoint plannerUnitPoint(const TFmain1& w, int row, int unit) {
    const TRowGrid& g = *w.RowGrid;
    return g.mapTo(&w, QPoint(g.FrameWidth() + unit * g.UnitWidth() + g.UnitWidth() / 2,
                              g.FrameWidth() + g.RowLineWidth() * (row + 1) + g.RowHeight() * row +
                                  g.RowHeight() / 2));
}

// The planner window on the test database, the program's home folder in the
// test's folder.
class PlannerWindowFixture : public PlannerDatabaseTest {
protected:
    void SetUp() override {
        PlannerDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        qputenv("VELKORA_HOME", QByteArray::fromStdString(folder()));
    }
    void TearDown() override {
        window.reset();
        database = nullptr;
        PlannerDatabaseTest::TearDown();
    }

    // Starts the planner on the test database and shows it.
    TFmain1& startPlanner() {
        window = std::make_unique<TFmain1>(testDatabase().connectionString());
        window->resize(1100, 640);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    // The planner at a fixed size in day view on day, the active window.
    TFmain1& startInDayView(TDateTime day) {
        TFmain1& w = startPlanner();
        w.setWindowState(Qt::WindowNoState);
        w.resize(1100, 640);
        w.setCurrentDate(day);
        w.dayView1Click();
        activateWindow(w);
        return w;
    }

    std::unique_ptr<TFmain1> window;
};
