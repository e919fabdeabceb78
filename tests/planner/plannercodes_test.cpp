// The planner opens the codes editor from its menu on a real database of
// each engine: what the editor changed is committed when it closes, and the
// shared code cache holds the new names.

#include "planner/fmain.h"
#include "records/codes.h"
#include "settings/fcodes.h"

#include "plannertest.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class PlannerCodesTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        PlannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        const Schedule week = addSchedule("week", 0, 5, 8, 18, 24);
        insertEmployee(writer, week.SCHEDULE_ID, addPerson("anna"));
        writer.execSQL("insert into codes values('appointment',8453888,10)");
        db().commit();
    }
    void TearDown() override {
        codesWindow.reset();
        PlannerWindowFixture::TearDown();
    }
    std::string committedName() {
        Query other;
        QueryLink link(second(), other);
        other.execSQL("select CODE_NAME from codes where CODE_COLOR=8453888");
        std::string name = other.next() ? other.text("CODE_NAME") : "";
        other.closeSQL();
        second().commit();
        return name;
    }

    std::unique_ptr<TFcodes1> codesWindow;
};

} // namespace

TEST_P(PlannerCodesTest, WhatTheEditorChangedIsCommittedWhenItCloses) {
    startPlanner();
    // Created after the planner, on its connection, as at start-up.
    codesWindow = std::make_unique<TFcodes1>();
    Fcodes1 = codesWindow.get();
    ASSERT_TRUE(window->codes1->isEnabled());

    bool edited = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != Fcodes1 || edited)
            return;
        edited = true;
        TDataRows* grid = Fcodes1->CodeRows;
        ASSERT_EQ(grid->RowCount(), 2);
        grid->editCol(Fcodes1->nameCol);
        grid->InplaceEditor()->selectAll();
        QTest::keyClicks(grid->InplaceEditor(), "visit");
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
        QTest::keyClick(grid->Table(), Qt::Key_Escape); // closes the editor window
    });
    user.start(10);
    window->codes1->trigger();
    Fcodes1 = nullptr;
    EXPECT_TRUE(edited);
    EXPECT_EQ(committedName(), "visit");
    EXPECT_FALSE(window->isChanged());
    EXPECT_EQ(codeByColor("8453888").name, "visit");
}

VELKORA_INSTANTIATE_ENGINES(PlannerCodesTest);
