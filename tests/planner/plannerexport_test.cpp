// File > Export > "Plan as iCalendar..." in the real planner window: the
// export dialog offers the shown range and every employee, the save dialog
// starts in the home folder, and the file holds what the dialog chose.

#include "icstest.h"
#include "planner/fexport.h"
#include "plannertest.h"
#include "records/codes.h"
#include "support/dialoganswerer.h"
#include "support/foreignlock.h"

#include <gmock/gmock.h>

#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>

using testing::HasSubstr;

namespace {
// The initialiser's call registers the environment before main runs. GoogleTest owns the object
// from then on, so nothing here may delete it.
[[maybe_unused]] testing::Environment* const application =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);
} // namespace

class PlannerExportTest : public PlannerWindowFixture {};

TEST_P(PlannerExportTest, TheMenuItemWritesTheFileForTheDialogsChoices) {
    // Pins the local zone so that the UTC times expected at the end do not depend on the machine.
    const ZoneScope zone("Europe/Amsterdam");
    // The appointment below carries the same 0x80FF00, and this name returns in its expected
    // summary, "Smith - appointment".
    insertCode(writer, "appointment", 0x80FF00);
    const Schedule week = addSchedule("week", 0, 5, 8, 18, 24);
    const std::string anna = addPerson("anna");
    const std::string bert = addPerson("bert");
    insertEmployee(writer, week.SCHEDULE_ID, anna);
    insertEmployee(writer, week.SCHEDULE_ID, bert);
    const std::string client = addPerson("Smith", "Leeds");
    const std::string app = addApp(client, 0x80FF00, "first visit");
    addEntry(anna, planDay(22, 9), planDay(22, 10.5), app);
    // Without an appointment, this entry is exported with the summary "Block".
    addEntry(anna, planDay(23, 14), planDay(23, 15));
    addEntry(bert, planDay(23, 9), planDay(23, 10), app);
    addEntry(anna, DateTime::encodeDate(2024, 2, 12) + 9 / 24.0,
             DateTime::encodeDate(2024, 2, 12) + 10 / 24.0, app); // not shown
    db().commit();

    startPlanner();
    window->setCurrentDate(planDay(22));
    QApplication::processEvents();

    QTemporaryDir out;
    const QString file = out.filePath("week.ics");
    bool exportSeen = false;
    bool saveSeen = false;
    // trigger() below does not return while the modal dialogs run, so the timer answers them from
    // inside their event loops. The flags let each dialog be handled once, even if it is still
    // active at a later tick.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TFexport1*>(modal); dialog && !exportSeen) {
            exportSeen = true;
            EXPECT_EQ(dialog->windowTitle(), "Export plan");
            ASSERT_EQ(dialog->CheckListBox1->count(), 2);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(dialog->CheckListBox1->item(i)->checkState(), Qt::Checked);
            EXPECT_EQ(DateTime::fromQDate(dialog->DatePicker1->date()), planDay(22));
            dialog->CheckListBox1->item(1)->setCheckState(Qt::Unchecked); // bert
            dialog->OkButton->click();
        } else if (auto* save = qobject_cast<QFileDialog*>(modal); save && !saveSeen) {
            saveSeen = true;
            EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
            // Checked before selectFile, because an absolute path there also moves the dialog to
            // that file's folder.
            EXPECT_EQ(save->directory().absolutePath(), QDir(QDir::homePath()).absolutePath());
            save->selectFile(file);
            // accept is protected in QFileDialog, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(save, "accept");
        }
    });
    answer.start(10);
    DialogAnswerer boxes({QMessageBox::Ok});
    window->exportCalendar1->trigger();
    EXPECT_TRUE(exportSeen);
    EXPECT_TRUE(saveSeen);
    ASSERT_EQ(boxes.seen.size(), 1u);
    // Two of four entries remain: bert's is unchecked and anna's February one is out of range.
    EXPECT_THAT(boxes.seen[0].text, HasSubstr("Wrote 2 events to " + file.toStdString()));
    // The dialogs are gone with the command.
    EXPECT_TRUE(window->findChildren<QFileDialog*>().isEmpty());
    EXPECT_TRUE(window->findChildren<TFexport1*>().isEmpty());

    const ParsedCalendar calendar = readCalendar(file.toStdString(), readFile(file.toStdString()));
    // A multiset ignores the order of events in the file but still exposes a duplicate.
    std::multiset<std::tuple<std::string, std::string, std::string>> events;
    for (const CalendarEvent& e : calendar.events)
        events.insert({e.summary, e.start, e.attendee});
    // Amsterdam is at UTC+1 in January: 9:00 becomes 08:00Z and 14:00 becomes 13:00Z.
    EXPECT_EQ(events, (std::multiset<std::tuple<std::string, std::string, std::string>>{
                          {"Smith - appointment", "20240122T080000Z", "anna"},
                          {"Block", "20240123T130000Z", "anna"}}));
}

TEST_P(PlannerExportTest, TheSaveDialogOnTheDatabaseFolderLeavesItsLocksAndFilesAlone) {
    if (!db().dialect().isSQLite())
        GTEST_SKIP() << "the embedded database only";
    const Schedule week = addSchedule("week", 0, 5, 8, 18, 24);
    insertEmployee(writer, week.SCHEDULE_ID, addPerson("anna"));
    db().commit();
    startPlanner();
    const std::string database = folder() + "/velkora.db";
    bool checked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TFexport1*>(modal)) {
            dialog->OkButton->click();
        } else if (auto* save = qobject_cast<QFileDialog*>(modal); save && !checked) {
            checked = true;
            // The waits below process events, so a running timer would keep ticking into this
            // handler.
            answer.stop();
            // This process holds the write lock while the dialog shows the
            // database's folder and files there change.
            db().beginChange();
            // The condition matches no row, so no data changes, but SQLite still takes the write
            // lock for the statement.
            writer.execSQL("update personal set CITY='held' where 1=0");
            save->setDirectory(QString::fromStdString(folder()));
            for (int i = 0; i < 3; ++i) {
                // The temporary stream closes at the end of the statement, so the file is complete
                // before the wait lets the dialog react.
                std::ofstream(folder() + "/note" + std::to_string(i) + ".txt") << i;
                QTest::qWait(400);
            }
            // Under POSIX, closing any descriptor of a file drops all the process's fcntl locks on
            // it. A dialog that opened and closed the database would thus let another process
            // write.
            EXPECT_FALSE(ForeignLock::otherProcessGetsWriteLock(database));
            EXPECT_TRUE(ForeignLock::walFilesThere(database));
            // The lock is held until both checks are done, then released before the dialog closes.
            db().rollback();
            save->reject();
        }
    });
    answer.start(10);
    window->exportCalendar1->trigger();
    // Without this, a save dialog that never appeared would skip the checks above unnoticed.
    EXPECT_TRUE(checked);
}

VELKORA_INSTANTIATE_ENGINES(PlannerExportTest);
