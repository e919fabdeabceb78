// The planner with the pending-documents window made after it, as at
// start-up, on a real database of each engine: "&Pending..." is enabled only
// when the database holds a list, opens the window on its active page with
// the planner's document while pendingOpen is set, and commits afterwards;
// the window's Archive command and double click hand the document to the
// planner's archive; in scheduling mode Planned links the wizard's
// appointment.

#include "planner/fmain.h"
#include "support/dialoganswerer.h"
#include "support/pendingdocuments.h"
#include "worklists/fcomplete.h"
#include "worklists/fpending.h"

#include "plannertest.h"

#include "app/configfile.h"
#include "controls/fixedcheckbox.h"
#include "controls/rowcontrol.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

using Button = QMessageBox::StandardButton;

class PlannerWorklistsTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        PlannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        const Schedule week = addSchedule("week", 0, 5, 8, 18, 24);
        anna = addPerson("anna");
        insertEmployee(writer, week.SCHEDULE_ID, anna);
        savedConfig = config;
        schedulingMode = false;
        pendingOpen = false;
    }
    void TearDown() override {
        complete.reset();
        pending.reset();
        Fpending1 = nullptr;
        Fcomplete1 = nullptr;
        schedulingMode = false;
        pendingOpen = false;
        config = savedConfig;
        PlannerWindowFixture::TearDown();
    }
    // The planner, then the pending window and its dialog, as the program starts.
    void startProgram() {
        db().commit();
        startPlanner();
        pending = std::make_unique<TFpending1>();
        Fpending1 = pending.get();
        window->pendingWindowCreated();
        complete = std::make_unique<TFcomplete1>();
        Fcomplete1 = complete.get();
        // The planner read its settings: these lists are reviewed and invoiced.
        config.review = true;
        config.invoice = true;
    }
    // Opens the pending window from the planner's menu; act runs inside.
    void fromTheMenu(const std::function<void()>& act) {
        QTimer::singleShot(0, [&] {
            QApplication::setActiveWindow(pending.get());
            act();
            if (pending->isVisible())
                pending->setModalResult(mrOk);
        });
        window->pending1->trigger();
    }

    std::string anna;
    PendingDocuments docs{writer};
    std::unique_ptr<TFpending1> pending;
    std::unique_ptr<TFcomplete1> complete;
    ConfigRecord savedConfig;
};

} // namespace

TEST_P(PlannerWorklistsTest, PendingIsEnabledOnlyWithAListToShow) {
    startProgram();
    EXPECT_TRUE(window->pending1->isEnabled());
    EXPECT_EQ(window->pending1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    pending.reset();
    Fpending1 = nullptr;
    // A database without any of the lists' columns.
    writer.execSQL("drop table docs");
    writer.execSQL("create table docs (PERSONAL_ID INTEGER NOT NULL, DOC_NAME VARCHAR(255))");
    db().commit();
    pending = std::make_unique<TFpending1>();
    Fpending1 = pending.get();
    window->pendingWindowCreated();
    EXPECT_FALSE(window->pending1->isEnabled());
}

TEST_P(PlannerWorklistsTest, TheMenuOpensTheWindowWithThePlannersDocumentAndCommits) {
    const std::string first = docs.document(anna, "first.odt", "PENDING_SCHEDULE=1");
    const std::string second = docs.document(anna, "second.odt", "PENDING_SCHEDULE=1");
    startProgram();
    pending->RowControl->setCurrentWidget(pending->SCHEDULE);
    bool inside = false;
    fromTheMenu([&] {
        inside = pendingOpen;
        EXPECT_EQ(pending->RowControl->currentWidget(), pending->SCHEDULE);
        // The window moves on to the second document.
        pending->ScheduleRows->MoveCurrent(0, pending->ScheduleRows->Row() == 1 ? 2 : 1);
    });
    EXPECT_TRUE(inside) << "pendingOpen while the window runs";
    EXPECT_FALSE(pendingOpen);
    EXPECT_FALSE(window->isChanged());
    // The schedule list's row comes back as the planner's document.
    EXPECT_TRUE(window->locateDocId == first || window->locateDocId == second);
    const std::string picked = window->locateDocId;
    fromTheMenu([&] { EXPECT_EQ(pending->getRowId(), picked); });
}

TEST_P(PlannerWorklistsTest, ArchiveHandsTheDocumentToThePlanner) {
    const std::string doc = docs.document(anna, "letter0.odt", "PENDING_INVOICE=1");
    startProgram();
    pending->RowControl->setCurrentWidget(pending->INVOICE);
    window->filter = true;
    fromTheMenu([&] {
        ASSERT_EQ(pending->getRowId(), doc);
        pending->menuAction(PendingList::Page::Invoice, PendingCommand::Archive)->trigger();
        // The planner shows the archive with these (it has none yet: nothing opens).
        EXPECT_EQ(window->locatePersonId, anna);
        EXPECT_EQ(window->locateAppId, "");
        EXPECT_EQ(window->locateDocId, doc);
        EXPECT_FALSE(window->filter);
        // The double click does the same.
        window->locatePersonId.clear();
        window->locateDocId.clear();
        pending->InvoiceRows->OnDblClick(*pending->InvoiceRows);
        EXPECT_EQ(window->locatePersonId, anna);
        EXPECT_EQ(window->locateDocId, doc);
        EXPECT_TRUE(pending->isVisible());
    });
    // Without a row the planner's own Archive command runs: nothing located.
    config.remember = false;
    writer.execSQL("update docs set PENDING_INVOICE=0");
    db().commit();
    fromTheMenu([&] {
        ASSERT_EQ(pending->getRowId(), "");
        pending->menuAction(PendingList::Page::Invoice, PendingCommand::Archive)->trigger();
        EXPECT_EQ(window->locatePersonId, "");
        EXPECT_EQ(window->locateDocId, "");
    });
}

TEST_P(PlannerWorklistsTest, InSchedulingModePlannedLinksTheWizardsAppointment) {
    std::string app;
    insertApp(writer, false, 0x80FF00, app, "test", "checkup", anna, anna, "10");
    const std::string doc = docs.document(anna, "letter0.odt", "PENDING_SCHEDULE=1");
    startProgram();
    schedulingMode = true;
    window->locateAppId = app;
    bool cancelEnabled = true;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != Fcomplete1)
            return;
        cancelEnabled = Fcomplete1->CancelButton->isEnabled();
        // The wizard charges the appointment's end.
        EXPECT_TRUE(Fcomplete1->ChargeUntilBox->isChecked());
        Fcomplete1->OkButton->click();
    });
    user.start(5);
    // The wizard opens the window and plans the picked document.
    std::string docId = doc;
    QTimer::singleShot(0, [&] {
        pending->scheduleComplete1Click();
        pending->setModalResult(mrOk);
    });
    EXPECT_EQ(pending->view(nullptr, docId), mrOk);
    EXPECT_EQ(docId, doc);
    EXPECT_FALSE(cancelEnabled) << "the wizard's plan cannot be cancelled";
    EXPECT_EQ(scalar("select APP_ID from docs where DOC_NAME='letter0.odt'"), app);
    EXPECT_EQ(scalar("select PENDING_INVOICE from docs where DOC_NAME='letter0.odt'"), "1");
    EXPECT_EQ(scalar("select CHARGE_DATE from docs where DOC_NAME='letter0.odt'"), "");
}

VELKORA_INSTANTIATE_ENGINES(PlannerWorklistsTest);
