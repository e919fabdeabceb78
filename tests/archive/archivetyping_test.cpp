// Nothing typed in the archive is lost and nothing cancelled is saved, on a
// real database of each engine with real mouse and key events: Cancel while
// a row is edited asks before it discards, a click on a filter box stores
// the memo or the edited row before the list is read again, a page command
// run from the menu or its shortcut stores the memo first, a long memo is
// never shortened by typing, a page change by key follows the rule of the
// page it goes to, and a postcode is typed into an empty masked cell.

#include "archivetest.h"

#include "archive/appointmentspage.h"
#include "archive/schedulespage.h"
#include "controls/fixedcheckbox.h"
#include "records/currency.h"
#include "records/tracks.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTabBar>

#include <functional>
#include <string>
#include <utility>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

using Button = QMessageBox::StandardButton;

class ArchiveTypingTest : public ArchiveTest {
protected:
    std::string addSchedule(const std::string& name) {
        Schedule s;
        s.SCHEDULE_NAME = name;
        s.WEEK_START = 0;
        s.WEEK_STOP = 5;
        s.DAY_START = 8;
        s.DAY_STOP = 18;
        s.DAY_UNITS = 24;
        s.CREATED_BY = user();
        insertSchedule(q, s);
        db().commit();
        return s.SCHEDULE_ID;
    }
    std::string addApp(const std::string& person, int color, const std::string& charge) {
        std::string id;
        insertApp(q, false, color, id, user(), "", person, person, charge);
        db().commit();
        return id;
    }
    // The in-place editor of the current row's column gets text typed.
    void typeInto(TDataRows& rows, int col, const QString& text) {
        rows.editCol(col);
        ASSERT_EQ(rows.RowState(), rsEditing);
        QLineEdit* editor = rows.InplaceEditor();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
    }
    void clickCancel() { QTest::mouseClick(archive->CancelButton, Qt::LeftButton); }
    // What the other workstation sees.
    std::string committed(const std::string& sql) {
        Query other;
        QueryLink link(second(), other);
        other.execSQL(sql, 25);
        const std::string value = other.next() ? other.asText(other.fieldByColumn(1)) : "(none)";
        other.closeSQL();
        second().commit();
        return value;
    }
    QTabBar* tabs() { return archive->RowControl->tabBar(); }
    void pointerOnTab(ArchivePage page) {
        QCursor::setPos(tabs()->mapToGlobal(tabs()->tabRect(static_cast<int>(page)).center()));
    }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : archive.get(), static_cast<Qt::Key>(k), modifiers);
    }
};

} // namespace

TEST_P(ArchiveTypingTest, CancelWhileASchedulesRowIsEditedAsksBeforeItDiscardsIt) {
    const std::string week = addSchedule("week");
    currentSchedule.SCHEDULE_ID = week;
    TSchedulesPage& page = *archive->Schedules;
    const auto renameAndCancel = [&] {
        page.Rows->setFocus();
        key(Qt::Key_F2); // message 27, then the editor
        typeInto(*page.Rows, page.col("SCHEDULE_NAME"), "renamed");
        clickCancel();
    };
    {
        // Yes discards the rename.
        DialogAnswerer discard({Button::Ok, Button::Yes});
        EXPECT_EQ(open(ArchivePage::Schedules, renameAndCancel), mrAbort);
        ASSERT_EQ(discard.seen.size(), 2u);
        EXPECT_EQ(discard.seen[1].text, loadStr(86));
        EXPECT_EQ(committed("select SCHEDULE_NAME from schedules where SCHEDULE_ID=" + week),
                  "week");
    }

    // No keeps the window open with the rename, which OK then keeps.
    DialogAnswerer keep({Button::Ok, Button::No});
    const int result = open(ArchivePage::Schedules, [&] {
        renameAndCancel();
        EXPECT_TRUE(archive->isVisible());
        EXPECT_NE(page.Rows->RowState(), rsEditing);
        QTest::mouseClick(archive->OkButton, Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    ASSERT_EQ(keep.seen.size(), 2u);
    EXPECT_EQ(keep.seen[1].text, loadStr(86));
    EXPECT_EQ(committed("select SCHEDULE_NAME from schedules where SCHEDULE_ID=" + week),
              "renamed");
}

TEST_P(ArchiveTypingTest, CancelWhileAnAppointmentIsEditedKeepsItsCharge) {
    q.execSQL("insert into codes values('consult',255,45)");
    db().commit();
    readCodes(q);
    const std::string anna = addPerson("anna");
    // Cancelled in time: the code's charge would end the sign.
    const std::string app = addApp(anna, 255, "-45");
    TAppointmentsPage& page = *archive->Appointments;
    DialogAnswerer discard({Button::Yes});
    const int result = open(
        ArchivePage::Appointments,
        [&] {
            page.Rows->setFocus();
            key(Qt::Key_F2);
            ASSERT_EQ(page.Rows->RowState(), rsEditing);
            archive->CodePopup->hide(); // the code list closed without a choice
            clickCancel();
        },
        anna);
    EXPECT_EQ(result, mrAbort);
    ASSERT_EQ(discard.seen.size(), 1u);
    EXPECT_EQ(discard.seen[0].text, loadStr(86));
    EXPECT_EQ(Currency::toCell(committed("select CHARGE from apps where APP_ID=" + app)), "-45.00");
}

TEST_P(ArchiveTypingTest, AClickOnAFilterBoxStoresTheMemoOrTheEditedRowAndFilters) {
    const std::string anna = addPerson("anna");
    DialogAnswerer none({});
    open(ArchivePage::Persons, [&] {
        persons().Memo->setFocus();
        QTest::keyClicks(persons().Memo, "typed");
        QTest::mouseClick(persons().EmployeesBox, Qt::LeftButton);
        EXPECT_EQ(column(anna, "MEMOTEXT"), "typed");
        EXPECT_TRUE(persons().EmployeesBox->isChecked());
        EXPECT_EQ(grid().RowCount(), 1); // no schedule, no employees
        QTest::mouseClick(persons().EmployeesBox, Qt::LeftButton);
        ASSERT_EQ(grid().RowCount(), 2);

        // A row being edited is stored, and the list filtered all the same.
        grid().setFocus();
        key(Qt::Key_F2);
        QLineEdit* editor = grid().InplaceEditor();
        grid().editCol(persons().col("LASTNAME"));
        editor->selectAll();
        QTest::keyClicks(editor, "annie");
        QTest::mouseClick(persons().EmployeesBox, Qt::LeftButton);
        EXPECT_NE(grid().RowState(), rsEditing);
        EXPECT_EQ(column(anna, "LASTNAME"), "annie");
        EXPECT_TRUE(persons().EmployeesBox->isChecked());
        EXPECT_EQ(grid().RowCount(), 1);
        QTest::mouseClick(persons().EmployeesBox, Qt::LeftButton);
    });
    EXPECT_TRUE(none.seen.empty()) << none.seen.front().text;

    // The appointments' info text and their schedule filter.
    const std::string app = addApp(anna, 255, "10");
    TAppointmentsPage& page = *archive->Appointments;
    open(
        ArchivePage::Appointments,
        [&] {
            page.Info->setFocus();
            QTest::keyClicks(page.Info, "info");
            QTest::mouseClick(archive->ScheduleBox, Qt::LeftButton);
            EXPECT_EQ(scalar("select INFOTEXT from apps where APP_ID=" + app), "info");
            EXPECT_TRUE(archive->ScheduleBox->isChecked());
            QTest::mouseClick(archive->ScheduleBox, Qt::LeftButton);
        },
        anna);
    EXPECT_TRUE(none.seen.empty()) << none.seen.front().text;
}

TEST_P(ArchiveTypingTest, APageCommandFromTheMenuOrItsShortcutStoresTheMemoFirst) {
    const std::string anna = addPerson("anna");
    struct Case {
        const char* command;
        std::vector<Button> answers;
        std::function<void()> run;
    };
    const Case cases[] = {
        // Without a search text New refuses with message 28.
        {"New", {Button::Ok}, [&] { persons().personsNew1->trigger(); }},
        {"Search", {}, [&] { persons().personsSearch1->trigger(); }},
        {"Duplicate (Ctrl+U)",
         {},
         [&] { QTest::keyClick(persons().Memo, Qt::Key_U, Qt::ControlModifier); }},
        {"Details",
         {},
         [&] {
             QTimer::singleShot(0, [&] {
                 if (details->isVisible())
                     details->setModalResult(mrIgnore);
             });
             persons().personsDetails1->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        DialogAnswerer answers(c.answers);
        const std::string text = std::string("before ") + c.command;
        open(ArchivePage::Persons, [&] {
            select(anna);
            persons().Memo->setFocus();
            QTest::keyClicks(persons().Memo, QString::fromStdString(text));
            c.run();
            EXPECT_EQ(column(anna, "MEMOTEXT"), text);
        });
        EXPECT_EQ(answers.unexpected, 0);
        // The next case types into an empty memo again.
        q.execSQL("update personal set MEMOTEXT='' where PERSONAL_ID=" + anna);
        q.execSQL("delete from personal where PERSONAL_ID<>" + anna);
        db().commit();
    }
}

TEST_P(ArchiveTypingTest, TypingBoundsAMemoButNeverShortensAStoredLongerText) {
    const std::string anna = addPerson("anna");
    const std::string stored(300, 'm');
    q.execSQL("update personal set MEMOTEXT='" + stored + "' where PERSONAL_ID=" + anna);
    db().commit();
    open(ArchivePage::Persons, [&] {
        QPlainTextEdit& memo = *persons().Memo;
        ASSERT_EQ(memo.toPlainText().size(), 300);
        memo.setFocus();
        memo.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&memo, "ab"); // no room to grow
        EXPECT_EQ(memo.toPlainText().toStdString(), stored);
        QTest::keyClick(&memo, Qt::Key_Delete);
        QTest::keyClicks(&memo, "x"); // still beyond the bound: no room
        EXPECT_EQ(memo.toPlainText().size(), 299);
        // A character typed over a selected one replaces it.
        QTest::keyClick(&memo, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClicks(&memo, "x");
        EXPECT_EQ(memo.toPlainText().toStdString(), "x" + stored.substr(2));
        grid().setFocus(); // leaving stores it whole
        EXPECT_EQ(column(anna, "MEMOTEXT"), "x" + stored.substr(2));

        // A short text grows up to the bound; what was typed beyond goes.
        memo.setFocus();
        memo.selectAll();
        QTest::keyClick(&memo, Qt::Key_Delete);
        QTest::keyClicks(&memo, QString(250, QLatin1Char('s')));
        memo.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&memo, "abcdefgh");
        EXPECT_EQ(memo.toPlainText().toStdString(), "abcde" + std::string(250, 's'));
    });
}

TEST_P(ArchiveTypingTest, AChangeOfPageByKeyFollowsTheRuleOfThePageItGoesTo) {
    for (ArchivePage page : {ArchivePage::Appointments, ArchivePage::Documents})
        archive->sheet(page)->SetTabVisible(true);
    // Nobody is listed, nobody selected.
    open(ArchivePage::Persons, [&] {
        // The pointer rests on a tab that is always allowed.
        pointerOnTab(ArchivePage::Persons);
        key(Qt::Key_Return);
        EXPECT_EQ(archive->RowControl->currentIndex(), 0) << "the appointments opened";
        pointerOnTab(ArchivePage::Schedules);
        key(Qt::Key_Return);
        EXPECT_EQ(archive->RowControl->currentIndex(), 0);
        // From the schedules back to the documents.
        QTest::mouseClick(tabs(), Qt::LeftButton, {},
                          tabs()->tabRect(static_cast<int>(ArchivePage::Schedules)).center());
        ASSERT_EQ(archive->RowControl->currentIndex(), 3);
        pointerOnTab(ArchivePage::Persons);
        key(Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(archive->RowControl->currentIndex(), 3) << "the documents opened";
        key(Qt::Key_Return); // on to the persons, which need nobody
        EXPECT_EQ(archive->RowControl->currentIndex(), 0);
    });
    // A command that needs a person does nothing without one.
    DialogAnswerer none({});
    open(ArchivePage::Schedules, [&] {
        archive->RowControl->setCurrentIndex(static_cast<int>(ArchivePage::Appointments));
        archive->Appointments->appsNew1->trigger();
        EXPECT_EQ(archive->Appointments->Rows->RowCount(), 1);
        EXPECT_FALSE(archive->isChanged());
    });
    EXPECT_TRUE(none.seen.empty()) << none.seen.front().text;
    EXPECT_EQ(count("apps"), 0);
}

TEST_P(ArchiveTypingTest, APostcodeIsTypedIntoAPersonsEmptyMaskedCell) {
    const std::string anna = addPerson("anna", "");
    open(ArchivePage::Persons, [&] {
        select(anna);
        grid().setFocus();
        key(Qt::Key_F2);
        ASSERT_EQ(grid().RowState(), rsEditing);
        ASSERT_EQ(grid().Col(), persons().col("POSTCODE"));
        QTest::keyClicks(grid().InplaceEditor(), "1234ab");
        QTest::keyClick(grid().InplaceEditor(), Qt::Key_Return);
        EXPECT_EQ(column(anna, "POSTCODE"), "1234AB");
    });
}

VELKORA_INSTANTIATE_ENGINES(ArchiveTypingTest);
