// The scheduling wizard on the real windows, as the program makes them after
// the planner, on a real database of each engine: "&Schedule..." opens it in
// scheduling mode; a document picked in the pending list is opened for
// reading and brings its appointment; the cells are selected on the planner's
// grid while the wizard is closed; Finish makes one entry of the appointment
// on every cell and plans the document. Also: a handled invoice, Escape in
// the archive, Finish without an appointment, a hidden schedule list, a
// document linked to another appointment, and a cell that another
// workstation takes before Finish (message 83, nothing written).

#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "archive/personspage.h"
#include "controls/fixedcheckbox.h"
#include "controls/rowcontrol.h"
#include "planner/cells.h"
#include "plannertest.h"
#include "support/dialoganswerer.h"
#include "support/pendingdocuments.h"
#include "support/standinprogram.h"
#include "worklists/fcomplete.h"
#include "worklists/fpending.h"
#include "worklists/fschedule.h"

#include "app/configfile.h"
#include "platform/docfiles.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

using Button = QMessageBox::StandardButton;

// Plays the user of the modal windows: each step waits until its window is
// the active modal window and then runs, queued, so that a step may open
// the next modal window itself.
class ModalUser {
public:
    ModalUser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(5);
    }
    ModalUser& then(QWidget* window, std::function<void()> act) {
        steps_.push_back({window, std::move(act)});
        return *this;
    }
    bool done() const { return steps_.empty() && !queued_; }

private:
    struct Step {
        QWidget* window;
        std::function<void()> act;
    };
    void tick() {
        if (queued_ || steps_.empty() || QApplication::activeModalWidget() != steps_.front().window)
            return;
        Step step = std::move(steps_.front());
        steps_.pop_front();
        queued_ = true;
        QTimer::singleShot(0, [this, step] {
            queued_ = false;
            QApplication::setActiveWindow(step.window);
            step.act();
        });
    }
    std::deque<Step> steps_;
    bool queued_ = false;
    QTimer timer_;
};

class PlannerScheduleTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        PlannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        savedConfig = config;
        schedulingMode = false;
        pendingOpen = false;
        week = addSchedule("week", 0, 5, 8, 18, 24);
        for (const char* name : {"anna", "bert", "carl"}) {
            staff.push_back(addPerson(name));
            insertEmployee(writer, week.SCHEDULE_ID, staff.back());
        }
        smith = addPerson("Smith", "Leeds");
        app = addApp(smith);
    }
    void TearDown() override {
        wizard.reset();
        complete.reset();
        pending.reset();
        archive.reset();
        details.reset();
        Fschedule1 = nullptr;
        Fcomplete1 = nullptr;
        Fpending1 = nullptr;
        Farchive1 = nullptr;
        Fdetails1 = nullptr;
        schedulingMode = false;
        pendingOpen = false;
        config = savedConfig;
        PlannerWindowFixture::TearDown();
    }

    // The planner on Monday 2024-01-08 in hours, then the other windows in
    // the program's order; before makeWizard, prepare may change them.
    TFmain1& startProgram(const std::function<void()>& prepare = {}) {
        db().commit();
        TFmain1& w = startPlanner();
        details = std::make_unique<TFdetails1>();
        Fdetails1 = details.get();
        archive = std::make_unique<TFarchive1>();
        Farchive1 = archive.get();
        pending = std::make_unique<TFpending1>();
        Fpending1 = pending.get();
        w.pendingWindowCreated();
        complete = std::make_unique<TFcomplete1>();
        Fcomplete1 = complete.get();
        if (prepare)
            prepare();
        wizard = std::make_unique<TFschedule1>();
        Fschedule1 = wizard.get();
        w.scheduleWindowCreated();
        config.review = false;
        config.invoice = true;
        config.remember = false;
        config.clearOnNew = false;
        config.clearAfter = false;
        config.documentsPath = folder() + "/documents";
        w.setCurrentDate(planDay(8));
        w.dayView1Click();
        return w;
    }

    // A document of Smith waiting to be scheduled, its file in the documents folder.
    std::string pendingDocument(const std::string& name, const std::string& set,
                                const std::string& appId) {
        const std::string id = docs.document(smith, name, "PENDING_SCHEDULE=1" + set, appId);
        db().commit();
        std::string path = folder() + "/documents/";
        for (char c : scalar("select DOC_DATA from docs where DOC_NAME='" + name + "'"))
            path += c == '\\' ? '/' : c;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(std::string(VELKORA_BINARY_DIR) + "/templates/letter.odt", path,
                                   std::filesystem::copy_options::overwrite_existing);
        setDocFileTime(
            path,
            storedStamp(scalar("select LAST_UPDATE_UTC from docs where DOC_NAME='" + name + "'")));
        return id;
    }

    // Opens the wizard from the planner's menu and plays user meanwhile; the
    // wizard's modal result.
    int runWizard(TFmain1& w, ModalUser& user) {
        int result = mrNone;
        bool inside = false;
        QTimer::singleShot(0, [&] { inside = schedulingMode; });
        w.schedule1->trigger();
        result = wizard->modalResult();
        EXPECT_TRUE(inside) << "schedulingMode while the wizard runs";
        EXPECT_FALSE(schedulingMode);
        EXPECT_TRUE(user.done()) << "every step ran";
        return result;
    }
    // Step 1 by document: the schedule list's row with the document, Enter.
    void pickDocument(ModalUser& user, const std::string& docId) {
        user.then(wizard.get(), [this] { wizard->openDocument->click(); })
            .then(pending.get(), [this, docId] {
                EXPECT_EQ(pending->RowControl->currentWidget(), pending->SCHEDULE);
                EXPECT_FALSE(pending->REPURCHASE->TabVisible());
                EXPECT_EQ(pending->ScheduleRows->cursor().shape(), Qt::WhatsThisCursor);
                for (int r = 1; r < pending->ScheduleRows->RowCount(); ++r)
                    if (pending->getRowId(r) == docId)
                        pending->ScheduleRows->MoveCurrent(0, r);
                QTest::keyClick(pending->ScheduleRows, Qt::Key_Return);
            });
    }
    // Marks one hour of a row on the planner's grid as a range.
    void markHour(TFmain1& w, int row, int hour) {
        const TRowGrid& g = *w.RowGrid;
        const int y =
            g.FrameWidth() + g.RowLineWidth() * (row + 1) + g.RowHeight() * row + g.RowHeight() / 2;
        const int from = g.FrameWidth() + (hour - 8) * g.UnitWidth();
        const int to = from + g.UnitWidth();
        w.RowGrid->MouseDown(Qt::LeftButton, {}, from, y);
        w.RowGrid->MouseMove({}, from + 6, y);
        w.RowGrid->MouseMove({}, to, y);
        w.RowGrid->MouseUp(Qt::LeftButton, {}, to, y);
    }
    // Five hours: anna 9 and 13, bert 10 and 14, carl 11.
    void markFiveHours(TFmain1& w) {
        const std::pair<int, int> cells[] = {{0, 9}, {1, 10}, {2, 11}, {0, 13}, {1, 14}};
        for (const auto& [row, hour] : cells)
            markHour(w, row, hour);
        ASSERT_EQ(w.cells().selection.count(), 5);
    }
    int entriesOf(const std::string& appId, const std::string& employee = {}) {
        return otherCount("select count(*) from entries where APP_ID=" + appId +
                          (employee.empty() ? "" : " and EMPLOYEE_ID=" + employee));
    }
    std::string docField(const std::string& name, const std::string& column) {
        const std::string value =
            scalar("select " + column + " from docs where DOC_NAME='" + name + "'");
        db().commit();
        return value;
    }
    QWidget* focused() const { return wizard->focusWidget(); }

    void screenshot(QWidget& window, const QString& name) {
        QApplication::processEvents();
        const QByteArray out = qgetenv("VELKORA_TEST_OUTPUT");
        const QString folderName = out.isEmpty() ? QString::fromStdString(folder()) : QString(out);
        QDir().mkpath(folderName);
        const QString engine = GetParam() == Engine::SQLite ? "sqlite" : "postgresql";
        const QString path = folderName + "/" + name + "-" + engine + ".png";
        ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
    }

    Schedule week;
    std::vector<std::string> staff;
    std::string smith, app;
    PendingDocuments docs{writer};
    StandinProgram viewer{{"application/vnd.oasis.opendocument.text"}, 0};
    std::unique_ptr<TFdetails1> details;
    std::unique_ptr<TFarchive1> archive;
    std::unique_ptr<TFpending1> pending;
    std::unique_ptr<TFcomplete1> complete;
    std::unique_ptr<TFschedule1> wizard;
    ConfigRecord savedConfig;
};

} // namespace

TEST_P(PlannerScheduleTest, PlansADocumentsAppointmentOnFiveSelectedCells) {
    const std::string doc = pendingDocument("letter.odt", "", app);
    TFmain1& w = startProgram();
    ASSERT_TRUE(w.schedule1->isEnabled());
    DialogAnswerer boxes({});

    // Step 1 by the document: it is opened for reading and brings its appointment.
    ModalUser user;
    user.then(wizard.get(), [&] {
        EXPECT_EQ(wizard->windowTitle(), "Schedule entries");
        EXPECT_EQ(focused(), wizard->openDocument);
        EXPECT_EQ(wizard->Entries->text(), "Entries: 0");
        screenshot(*wizard, "wizard-1-start");
    });
    pickDocument(user, doc);
    user.then(wizard.get(), [&] {
        EXPECT_EQ(wizard->Edit1->text(), "letter.odt");
        EXPECT_EQ(wizard->Edit2->text(), QString::fromStdString("id: " + app));
        EXPECT_TRUE(wizard->selectAppointment->isEnabled());
        // The appointment is there: on to the cells.
        EXPECT_EQ(focused(), wizard->selectEntries);
        EXPECT_TRUE(pending->REPURCHASE->TabVisible()) << "the tabs as they were";
        EXPECT_NE(pending->ScheduleRows->cursor().shape(), Qt::WhatsThisCursor);
        screenshot(*wizard, "wizard-2-document");
        wizard->selectEntries->click();
    });
    EXPECT_EQ(runWizard(w, user), mrOk);
    ASSERT_TRUE(viewer.waitForCalls(1));
    EXPECT_NE(viewer.calls()[0].find("letter.odt"), std::string::npos);
    EXPECT_EQ(wizard->state().docId, doc);
    // The grid shows the help cursor while the cells are chosen.
    EXPECT_EQ(w.RowGrid->GetCursor(), crHelp);
    EXPECT_EQ(w.RowGrid->RestingCursor(), crHelp);
    EXPECT_EQ(entriesOf(app), 0);

    // Step 3: five cells, then the wizard again.
    markFiveHours(w);
    user.then(wizard.get(), [&] {
        EXPECT_EQ(wizard->Entries->text(), "Entries: 5");
        EXPECT_EQ(focused(), wizard->FinishButton);
        screenshot(*wizard, "wizard-3-entries");
        wizard->FinishButton->click();
    });
    // The document is planned through the completion dialog.
    user.then(complete.get(), [&] { complete->OkButton->click(); });
    EXPECT_EQ(runWizard(w, user), mrOk);
    EXPECT_EQ(boxes.seen.size(), 0u) << (boxes.seen.empty() ? "" : boxes.seen[0].text);

    EXPECT_EQ(entriesOf(app), 5);
    EXPECT_EQ(entriesOf(app, staff[0]), 2);
    EXPECT_EQ(entriesOf(app, staff[1]), 2);
    EXPECT_EQ(entriesOf(app, staff[2]), 1);
    EXPECT_EQ(otherCount("select count(*) from entries where EMPLOYEE_ID=" + staff[2] +
                         " and DATE_FROM=" + dialect().dateTime(planDay(8, 11)) +
                         " and DATE_UNTIL=" + dialect().dateTime(planDay(8, 12))),
              1);
    EXPECT_EQ(docField("letter.odt", "APP_ID"), app);
    EXPECT_NE(docField("letter.odt", "PLANNED_DATE"), "");
    EXPECT_FALSE(w.isChanged());
    // The wizard starts over.
    EXPECT_EQ(wizard->state().personId, "");
    EXPECT_EQ(wizard->state().docId, "");
    EXPECT_FALSE(wizard->state().docOpened);
    EXPECT_EQ(wizard->Edit1->text(), "");
    EXPECT_EQ(wizard->Edit2->text(), "");
    EXPECT_EQ(w.RowGrid->RestingCursor(), crArrow);
}

TEST_P(PlannerScheduleTest, AHandledInvoiceClosesStepTwoAndEscapeInTheArchiveChangesNothing) {
    const std::string doc = pendingDocument("paid.odt", ",INV_HANDLED=1", app);
    TFmain1& w = startProgram();
    DialogAnswerer boxes({});
    ModalUser user;
    pickDocument(user, doc);
    user.then(wizard.get(), [&] {
        EXPECT_FALSE(wizard->selectAppointment->isEnabled());
        EXPECT_EQ(wizard->state().appId, app);
        EXPECT_EQ(wizard->Edit2->text(), QString::fromStdString("id: " + app));
        EXPECT_EQ(focused(), wizard->selectEntries);
        screenshot(*wizard, "wizard-handled-invoice");
        // The archive for a person, left with Escape.
        wizard->selectPerson->click();
    });
    user.then(archive.get(), [&] {
        EXPECT_EQ(archive->RowControl->currentWidget(), archive->sheet(ArchivePage::Persons));
        EXPECT_FALSE(archive->sheet(ArchivePage::Schedules)->TabVisible());
        EXPECT_EQ(archive->Persons->Rows->cursor().shape(), Qt::WhatsThisCursor);
        screenshot(*archive, "wizard-archive-persons");
        QTest::keyClick(archive->Persons->Postcode, Qt::Key_Escape);
    });
    user.then(wizard.get(), [&] {
        EXPECT_FALSE(archive->isVisible());
        EXPECT_EQ(wizard->state().personId, smith);
        EXPECT_EQ(wizard->state().docId, doc);
        EXPECT_TRUE(wizard->state().docOpened);
        EXPECT_EQ(wizard->Edit1->text(), "paid.odt");
        EXPECT_EQ(wizard->state().appId, app);
        EXPECT_NE(archive->Persons->Rows->cursor().shape(), Qt::WhatsThisCursor);
        // Escape closes the wizard, which keeps its state for the next opening.
        QTest::keyClick(wizard.get(), Qt::Key_Escape);
    });
    EXPECT_EQ(runWizard(w, user), mrIgnore);
    EXPECT_EQ(boxes.seen.size(), 0u);
    EXPECT_EQ(wizard->state().docId, doc);
    // The list no longer holds the document: the next opening starts over.
    writer.execSQL("update docs set PENDING_SCHEDULE=0");
    db().commit();
    pending->ScheduleRows->refresh("");
    user.then(wizard.get(), [&] {
        EXPECT_EQ(wizard->state().docId, "");
        EXPECT_TRUE(wizard->selectAppointment->isEnabled());
        EXPECT_EQ(wizard->Edit1->text(), "");
        QTest::keyClick(wizard.get(), Qt::Key_A);
    });
    EXPECT_EQ(runWizard(w, user), mrCancel);
}

TEST_P(PlannerScheduleTest, FinishWithoutAnAppointmentDoesNothing) {
    TFmain1& w = startProgram();
    markFiveHours(w);
    DialogAnswerer boxes({});
    ModalUser user;
    user.then(wizard.get(), [&] {
        wizard->FinishButton->click();
        EXPECT_TRUE(wizard->isVisible());
        wizard->selectPerson->click();
    });
    // Smith picked in the archive with Enter.
    user.then(archive.get(), [&] {
        for (int r = 1; r < archive->Persons->Rows->RowCount(); ++r)
            if (archive->Persons->cell("LASTNAME", r) == "Smith")
                archive->Persons->Rows->MoveCurrent(0, r);
        QTest::keyClick(archive->Persons->Rows, Qt::Key_Return);
    });
    user.then(wizard.get(), [&] {
        EXPECT_EQ(wizard->state().personId, smith);
        EXPECT_EQ(wizard->Edit1->text(), "Smith");
        EXPECT_EQ(focused(), wizard->selectAppointment);
        // F is Finish: still no appointment.
        QTest::keyClick(wizard.get(), Qt::Key_F);
        EXPECT_TRUE(wizard->isVisible());
        // The arrows move between the buttons.
        QTest::keyClick(wizard->selectAppointment, Qt::Key_Down);
        EXPECT_EQ(focused(), wizard->selectEntries);
        QTest::keyClick(wizard->selectEntries, Qt::Key_Left);
        EXPECT_EQ(focused(), wizard->selectAppointment);
        QTest::keyClick(wizard.get(), Qt::Key_Return);
    });
    EXPECT_EQ(runWizard(w, user), mrOk);
    EXPECT_EQ(boxes.seen.size(), 0u);
    EXPECT_EQ(otherCount("select count(*) from entries"), 0);
    EXPECT_EQ(w.cells().selection.count(), 5);
    EXPECT_EQ(wizard->state().personId, smith);
}

TEST_P(PlannerScheduleTest, AHiddenScheduleListDisablesTheDocumentButton) {
    startProgram([this] { pending->SCHEDULE->SetTabVisible(false); });
    EXPECT_FALSE(wizard->openDocument->isEnabled());
    EXPECT_EQ(wizard->stepButton, wizard->selectPerson);
    EXPECT_EQ(focused(), wizard->selectPerson);
}

TEST_P(PlannerScheduleTest, ADocumentLinkedElsewhereIsLinkedToThePickedAppointmentWithoutEntries) {
    const std::string other = addApp(smith, 0xFF0080, "second visit");
    const std::string doc = pendingDocument("linked.odt", "", app);
    TFmain1& w = startProgram();
    // The appointments page stands in until it is built: its tab shows here.
    archive->sheet(ArchivePage::Appointments)->SetTabVisible(true);
    DialogAnswerer boxes({Button::Yes});
    ModalUser user;
    pickDocument(user, doc);
    user.then(wizard.get(), [&] { wizard->selectAppointment->click(); });
    user.then(archive.get(), [&] {
        EXPECT_EQ(archive->RowControl->currentWidget(), archive->sheet(ArchivePage::Appointments));
        EXPECT_FALSE(archive->sheet(ArchivePage::Persons)->TabVisible());
        EXPECT_EQ(archive->rememberedId(ArchivePage::Persons), smith);
        EXPECT_EQ(archive->rememberedId(ArchivePage::Appointments), app);
        EXPECT_FALSE(archive->ScheduleBox->isChecked()) << "the schedule filter off";
        // The user picks the other appointment: its row on the page that
        // stands in, and OK.
        TDataRows& rows = *archive->pageRows[1];
        rows.SetMetaData("APP_ID");
        rows.SetMetaRowId("APP_ID");
        rows.SetRowCount(2);
        rows.SetCells(0, 1, other);
        rows.MoveCurrent(0, 1);
        archive->OkButton->click();
    });
    user.then(wizard.get(), [&] {
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, "This document is already linked. Proceed anyway?");
        EXPECT_TRUE(archive->sheet(ArchivePage::Persons)->TabVisible());
        EXPECT_EQ(wizard->Edit2->text(), QString::fromStdString("id: " + other));
        // Linked to another appointment: Finish links it anew.
        EXPECT_EQ(focused(), wizard->FinishButton);
        screenshot(*wizard, "wizard-4-appointment");
        QTest::keyClick(wizard.get(), Qt::Key_Escape);
    });
    EXPECT_EQ(runWizard(w, user), mrIgnore);
    // Opened again, the wizard keeps the appointment picked over the document's.
    user.then(wizard.get(), [&] {
        EXPECT_EQ(wizard->Edit2->text(), QString::fromStdString("id: " + other));
        EXPECT_EQ(focused(), wizard->FinishButton);
        wizard->FinishButton->click();
    });
    user.then(complete.get(), [&] { complete->OkButton->click(); });
    EXPECT_EQ(runWizard(w, user), mrOk);
    EXPECT_EQ(otherCount("select count(*) from entries"), 0);
    EXPECT_EQ(docField("linked.odt", "APP_ID"), other);
    EXPECT_NE(docField("linked.odt", "PLANNED_DATE"), "");
}

TEST_P(PlannerScheduleTest, ACellTakenByAnotherWorkstationBeforeFinishIsRefusedWith83) {
    const std::string doc = pendingDocument("race.odt", "", app);
    TFmain1& w = startProgram();
    ModalUser user;
    pickDocument(user, doc);
    user.then(wizard.get(), [&] { wizard->selectEntries->click(); });
    EXPECT_EQ(runWizard(w, user), mrOk);
    markFiveHours(w);
    // The other workstation blocks bert's 10:00 and commits.
    {
        Query q;
        QueryLink link(second(), q);
        Entry entry{staff[1], planDay(8, 10), planDay(8, 11), 1.0 / 24, "", false, "", ""};
        insertEntry(q, entry);
        second().commit();
    }
    DialogAnswerer boxes({Button::Ok});
    user.then(wizard.get(), [&] {
        EXPECT_EQ(wizard->Entries->text(), "Entries: 5");
        wizard->FinishButton->click();
        // Refused: the wizard stays open with its document.
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(wizard->state().docId, doc);
        QTest::keyClick(wizard.get(), Qt::Key_Escape);
    });
    EXPECT_EQ(runWizard(w, user), mrIgnore);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "New data is available. Check your selection and retry.");
    EXPECT_EQ(entriesOf(app), 0);
    EXPECT_EQ(otherCount("select count(*) from entries"), 1);
    EXPECT_EQ(docField("race.odt", "PLANNED_DATE"), "");
    EXPECT_FALSE(w.isChanged());
}

VELKORA_INSTANTIATE_ENGINES(PlannerScheduleTest);
