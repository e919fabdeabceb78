// The planner and the archive on a real database of each engine: the
// Archive command with and without the remembered person, the double click
// on an appointment's entry, what the planner does after the archive closes
// (commit, the plan's data re-read, the appointment's entries selected) and
// the rollback after an aborted archive.

#include "archive/archivetest.h"
#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "archive/personspage.h"
#include "controls/fixedcheckbox.h"
#include "controls/rowcontrol.h"
#include "planner/cells.h"
#include "plannertest.h"
#include "support/dialoganswerer.h"

#include "app/configfile.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class PlannerArchiveTest : public PlannerWindowFixture {
protected:
    void TearDown() override {
        archive.reset();
        details.reset();
        PlannerWindowFixture::TearDown();
    }

    // The planner shows the week of 2024-01-08 with anna and bert; Smith has
    // an appointment on anna's Monday.
    TFmain1& startWithArchive() {
        week = addSchedule("week", 0, 5, 16, 36, 48);
        for (const char* name : {"anna", "bert"}) {
            staff.push_back(addPerson(name));
            insertEmployee(writer, week.SCHEDULE_ID, staff.back());
        }
        smith = addPerson("Smith", "Leeds");
        app = addApp(smith);
        addEntry(staff[0], planDay(8, 9), planDay(8, 10), app);
        addEntry(staff[1], planDay(9, 9), planDay(9, 10), app);
        db().commit();
        TFmain1& w = startPlanner();
        // The windows made after the planner, as at start-up.
        details = std::make_unique<TFdetails1>();
        Fdetails1 = details.get();
        archive = std::make_unique<TFarchive1>();
        Farchive1 = archive.get();
        w.setCurrentDate(planDay(8));
        w.dayView1Click();
        return w;
    }

    // Runs steps in the archive once it is shown; closes it with OK unless
    // the steps closed it.
    void inArchive(const std::function<void()>& steps) {
        auto* timer = new QTimer(archive.get());
        QObject::connect(timer, &QTimer::timeout, [this, timer, steps] {
            if (QApplication::activeModalWidget() != archive.get())
                return;
            timer->stop();
            timer->deleteLater();
            QApplication::setActiveWindow(archive.get());
            steps();
            if (archive->isVisible())
                archive->setModalResult(mrOk);
        });
        timer->start(5);
    }

    TPersonsPage& persons() { return *archive->Persons; }
    // Edits the current person's name in place and stores it.
    void rename(const QString& name) {
        persons().modify1->trigger();
        persons().Rows->editCol(persons().col("LASTNAME"));
        QLineEdit* editor = persons().Rows->InplaceEditor();
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    int otherCount(const std::string& sql) {
        Query check;
        QueryLink link(second(), check);
        check.execSQL(sql);
        const int n = check.next() ? std::stoi(check.asText(check.fieldByColumn(1))) : -1;
        second().commit();
        return n;
    }

    std::unique_ptr<TFdetails1> details;
    std::unique_ptr<TFarchive1> archive;
    Schedule week;
    std::vector<std::string> staff;
    std::string smith, app;
};

} // namespace

TEST_P(PlannerArchiveTest, TheArchiveCommandOpensThePersonsPageAndCommitsWhatChanged) {
    TFmain1& w = startWithArchive();
    config.remember = false;
    w.locatePersonId = smith;
    w.locateAppId = app;
    inArchive([&] {
        EXPECT_EQ(archive->RowControl->currentIndex(), 0);
        EXPECT_EQ(archive->rememberedId(ArchivePage::Persons), "");
        EXPECT_EQ(archive->rememberedId(ArchivePage::Appointments), "");
        // A memo written in the archive.
        persons().Rows->MoveCurrent(0, 1);
        persons().Memo->setFocus();
        QTest::keyClicks(persons().Memo, "seen");
        persons().Rows->setFocus();
    });
    w.archive1->trigger();
    EXPECT_FALSE(archive->isVisible());
    EXPECT_EQ(w.locatePersonId, smith); // the newest person, selected there
    EXPECT_EQ(w.locateAppId, "");
    // Committed: the other workstation reads it.
    EXPECT_EQ(otherCount("select count(*) from personal where MEMOTEXT='seen'"), 1);
    EXPECT_FALSE(w.isChanged());

    // The setting keeps the person for the next opening.
    config.remember = true;
    w.locatePersonId = staff[1];
    inArchive([&] {
        EXPECT_EQ(archive->rememberedId(ArchivePage::Persons), staff[1]);
        EXPECT_EQ(persons().Lastname->text(), "bert");
    });
    w.archive1->trigger();
    EXPECT_EQ(w.locatePersonId, staff[1]);
    config.remember = false;
}

TEST_P(PlannerArchiveTest, ADoubleClickOnAnAppointmentOpensItsPageWithTheFilterOfTheRow) {
    TFmain1& w = startWithArchive();
    config.filter = true;
    w.filter = true;
    // The appointments page's tab shows for this test.
    archive->sheet(ArchivePage::Appointments)->SetTabVisible(true);
    std::vector<bool> filters;
    auto openOn = [&](int row) {
        inArchive([&] {
            EXPECT_EQ(archive->RowControl->currentIndex(), 1);
            EXPECT_EQ(archive->rememberedId(ArchivePage::Persons), smith);
            EXPECT_EQ(archive->rememberedId(ArchivePage::Appointments), app);
            filters.push_back(archive->ScheduleBox->isChecked());
        });
        RowCell rowCell = w.RowGrid->Cells(row).at(0);
        w.RowGridDblClickRowCell(rowCell);
    };
    ASSERT_EQ(w.RowGrid->Cells(0).size(), 1u);
    openOn(0);
    // A row whose person is no employee of the schedule: the filter is off.
    employees[0].isEmployee = false;
    openOn(0);
    EXPECT_EQ(filters, (std::vector<bool>{true, false}));
    EXPECT_TRUE(w.filter); // back from the setting
}

TEST_P(PlannerArchiveTest, ChangedPlanDataIsReadAgainAndRequestedEntriesAreSelected) {
    TFmain1& w = startWithArchive();
    // Anna's entry is selected on the plan.
    RowCell rowCell = w.RowGrid->Cells(0).at(0);
    w.toggleRowCell(rowCell);
    ASSERT_EQ(w.cells().selection.count(), 1);
    w.locatePersonId = smith;
    inArchive([&] {
        // Smith's name changes in the archive.
        persons().Rows->MoveCurrent(0, 1);
        persons().Rows->setFocus();
        rename("Smythe");
        EXPECT_TRUE(archive->planChanged);
    });
    config.remember = true;
    w.archive1->trigger();
    const auto selected = w.cells().selection.getAll();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].data.LASTNAME, "Smythe");

    // The archive asks for the appointment's entries: both are selected.
    w.locateAppId = app;
    inArchive([&] { archive->selectRequested = true; });
    w.view_archive(ArchivePage::Persons);
    EXPECT_EQ(w.cells().selection.count(), 2);
    EXPECT_FALSE(w.selectAfterArchive);
    config.remember = false;
}

TEST_P(PlannerArchiveTest, AnAbortedArchiveRollsThePlannerBack) {
    // The database refuses one name: a failure that is no conflict.
    Schema::ensureSchema(db());
    refuseName(writer, "refused");
    db().commit();
    TFmain1& w = startWithArchive();
    DialogAnswerer answers({QMessageBox::Ok, QMessageBox::No});
    w.locatePersonId = smith;
    config.remember = true;
    inArchive([&] {
        persons().Rows->MoveCurrent(0, 1);
        persons().Memo->setFocus();
        QTest::keyClicks(persons().Memo, "lost");
        persons().Rows->setFocus();
        ASSERT_TRUE(archive->isChanged());
        rename("refused");
        EXPECT_FALSE(archive->isVisible());
    });
    w.archive1->trigger();
    config.remember = false;
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(otherCount("select count(*) from personal where MEMOTEXT='lost'"), 0);
    EXPECT_FALSE(w.isChanged());
    EXPECT_EQ(w.locatePersonId, ""); // an aborted archive forgets its rows
    // The plan's own rows stay as they were.
    EXPECT_EQ(otherCount("select count(*) from entries"), 2);
    EXPECT_EQ(w.RowGrid->Cells(0).size(), 1u);
}

VELKORA_INSTANTIATE_ENGINES(PlannerArchiveTest);
