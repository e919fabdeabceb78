// The codes editor on a real database of each engine, under the offscreen
// platform: new codes from the colour dialog, renaming and re-pricing in
// place, re-colouring, deleting, the refusals with messages 83, 84 and 85
// against a second workstation, and the reload of the shared code cache.

#include "settings/fcodes.h"

#include "platform/messages.h"
#include "records/codes.h"
#include "records/recordstest.h"
#include "support/dialoganswerer.h"
#include "support/plannerstandin.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace {

// Initialised before main runs, which is early enough for the environment to be set up ahead of
// the first test. GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Plays the user of the colour dialog: picks the colours given, in turn.
class ColorAnswerer {
public:
    // The colour dialog runs its own modal event loop inside the menu action, so the test body
    // cannot reach it. This timer keeps firing in that loop, finds the dialog as the active modal
    // widget and answers it. Message boxes fail the cast and are left alone.
    explicit ColorAnswerer(std::vector<QColor> colors) : colors_(std::move(colors)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog == answered_)
                return;
            answered_ = dialog;
            shown.push_back(dialog->currentColor());
            // Read while the dialog is open, because the custom colours are static and shared by
            // all colour dialogs; a later look could see other values.
            customAtOpen.push_back(QColorDialog::customColor(0));
            // Once the list is used up the dialog is rejected, so an unexpected extra dialog ends
            // instead of blocking the test.
            if (next_ < colors_.size()) {
                dialog->setCurrentColor(colors_[next_++]);
                dialog->accept();
            } else {
                dialog->reject();
            }
            // A later dialog may be created at the same address, so the pointer is forgotten on
            // the next pass of the event loop. Until then it keeps one dialog from taking two
            // colours.
            QTimer::singleShot(0, [this] { answered_ = nullptr; });
        });
        timer_.start(5);
    }
    std::vector<QColor> shown;
    std::vector<QColor> customAtOpen;

private:
    std::vector<QColor> colors_;
    std::size_t next_ = 0;
    QColorDialog* answered_ = nullptr;
    QTimer timer_;
};

class CodesEditorTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // A skip in the base class only leaves the base SetUp, so it has to be checked here before
        // the connection is used.
        if (IsSkipped())
            return;
        // Colours are stored as decimal 0x00BBGGRR: 8453888 is 0x80FF00, which is blue 128, green
        // 255, red 0. The name, colour and charge of these rows are what the expected values below
        // rest on.
        q.execSQL("insert into codes values('appointment',8453888,10)");
        q.execSQL("insert into codes values('charge 12.50',16711808,12.5)");
        q.execSQL("insert into codes values('not available',8454143,0)");
        // Without the commit the second connection could not see these rows, and the tests with
        // two workstations need it to.
        db().commit();
        // Emptied before the window is created, so that entries found afterwards must come from
        // its creation.
        codes.clear();
        window = std::make_unique<TFcodes1>();
    }
    void TearDown() override {
        // The window goes before the base class cleans up; left to the fixture's destructor, it
        // would outlive that.
        window.reset();
        RecordsTest::TearDown();
    }

    // Row 0 holds the headings, so the search starts at 1 and 0 can mean that the name was not
    // found.
    int rowOf(TFcodes1& w, const std::string& name) {
        for (int r = 1; r < w.CodeRows->RowCount(); ++r)
            if (w.CodeRows->Cells(w.nameCol, r) == name)
                return r;
        return 0;
    }
    void showWindow(TFcodes1& w) {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
    }
    // Edits the cell of the current row in place and stores the row.
    void editCell(TFcodes1& w, int col, const QString& text) {
        w.CodeRows->editCol(col);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_EQ(w.CodeRows->RowState(), rsEditing);
        QLineEdit* editor = w.CodeRows->InplaceEditor();
        editor->selectAll();
        // Typing an empty text would send no key and leave the old contents, so the selected text
        // is removed with Delete.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // The call is queued before exec() and runs inside the modal loop. If whileShown leaves the
    // window open, also by a failed ASSERT, the window is closed with mrIgnore so that exec()
    // returns.
    int viewAnd(const std::function<void()>& whileShown) {
        QTimer::singleShot(0, [&] {
            whileShown();
            if (window->isVisible())
                window->setModalResult(mrIgnore);
        });
        return window->exec();
    }

    PlannerStandIn planner;
    std::unique_ptr<TFcodes1> window;
};

} // namespace

TEST_P(CodesEditorTest, CreationFillsTheCodeCacheAndShowingListsTheCodes) {
    EXPECT_EQ(codes.size(), 3u);
    // No code has colour 255 yet, and looking it up gives a code with an empty name.
    EXPECT_EQ(codeByColor("255").name, "");
    showWindow(*window);
    EXPECT_EQ(window->windowTitle(), "Codes");
    // Three codes and the heading row.
    EXPECT_EQ(window->CodeRows->RowCount(), 4);
    EXPECT_EQ(window->CodeRows->Cells(0, 0), "CODE");
    EXPECT_EQ(window->CodeRows->Cells(window->chargeCol, rowOf(*window, "appointment")), "10.00");
    EXPECT_EQ(window->CodeRows->Cells(window->chargeCol, rowOf(*window, "charge 12.50")), "12.50");
    EXPECT_EQ(window->CodeRows->ColWidths(2), 133);
    EXPECT_FALSE(window->isChanged());
}

TEST_P(CodesEditorTest, ANewCodeIsNamedAfterItsColourAndASecondOneIsRefused) {
    showWindow(*window);
    ColorAnswerer colours({QColor(255, 0, 0), QColor(255, 0, 0)});
    window->new1->trigger();
    // Red is 255 as 0x00BBGGRR, and the name is that number in six hexadecimal digits, blue first:
    // 0000FF.
    EXPECT_EQ(scalar("select CODE_COLOR from codes where CODE_NAME='0000FF'"), "255");
    EXPECT_EQ(scalar("select APP_CHARGE from codes where CODE_NAME='0000FF'"), "0");
    EXPECT_TRUE(window->isChanged());
    EXPECT_EQ(window->CodeRows->getId(window->CodeRows->Row()), "0000FF");

    // The same colour again: the name is taken.
    DialogAnswerer answerer({QMessageBox::Ok});
    window->new1->trigger();
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, loadStr(85));
    // The three codes of SetUp and the first new one; the refused one left nothing behind.
    EXPECT_EQ(scalar("select count(*) from codes"), "4");
    EXPECT_TRUE(window->isVisible());
    // The dialog opened with the colour it returned last.
    ASSERT_EQ(colours.shown.size(), 2u);
    EXPECT_EQ(colours.shown[1], QColor(255, 0, 0));
}

TEST_P(CodesEditorTest, NamesAreCutClearedNamesKeptAndChargesThatAreNoNumbersStoredAsZero) {
    showWindow(*window);
    window->CodeRows->MoveCurrent(0, rowOf(*window, "appointment"));
    // Twenty characters are typed and the first sixteen are kept, which drops " chr". The renamed
    // row stays current, so the edits that follow work on it.
    editCell(*window, window->nameCol, "a name of twenty chr");
    EXPECT_EQ(scalar("select count(*) from codes where CODE_NAME='a name of twenty'"), "1");
    EXPECT_EQ(window->CodeRows->Cells(window->nameCol, window->CodeRows->Row()),
              "a name of twenty");
    EXPECT_TRUE(window->isChanged());

    editCell(*window, window->nameCol, "");
    EXPECT_EQ(scalar("select count(*) from codes where CODE_NAME='a name of twenty'"), "1");
    EXPECT_EQ(window->CodeRows->Cells(window->nameCol, window->CodeRows->Row()),
              "a name of twenty");

    // A charge that cannot be read as a number becomes 0 and shows as 0.00; it is neither refused
    // nor restored like an empty name.
    editCell(*window, window->chargeCol, "abc");
    EXPECT_EQ(scalar("select APP_CHARGE from codes where CODE_NAME='a name of twenty'"), "0");
    EXPECT_EQ(window->CodeRows->Cells(window->chargeCol, window->CodeRows->Row()), "0.00");
    editCell(*window, window->chargeCol, "7.5");
    EXPECT_EQ(scalar("select APP_CHARGE from codes where CODE_NAME='a name of twenty'"), "7.5");
    EXPECT_EQ(window->CodeRows->Cells(window->chargeCol, window->CodeRows->Row()), "7.50");
}

TEST_P(CodesEditorTest, EscapeWhileEditingStoresAndASecondEscapeCloses) {
    const int result = viewAnd([&] {
        window->CodeRows->MoveCurrent(0, rowOf(*window, "not available"));
        window->modify1->trigger();
        ASSERT_EQ(window->CodeRows->RowState(), rsEditing);
        QLineEdit* editor = window->CodeRows->InplaceEditor();
        editor->selectAll();
        QTest::keyClicks(editor, "busy");
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->CodeRows->RowState(), rsPresent); // stored, then read back
        EXPECT_EQ(scalar("select count(*) from codes where CODE_NAME='busy'"), "1");
        // The first Escape ended the cell editor, so this one goes to the table. The window must
        // be hidden here already, otherwise viewAnd would close it and hide a failure.
        QTest::keyClick(window->CodeRows->Table(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    });
    EXPECT_EQ(result, mrIgnore);
    // Closing reloaded the shared cache.
    EXPECT_EQ(codeByColor("8454143").name, "busy");
}

TEST_P(CodesEditorTest, DeletingTheLastRowSelectsTheOneBeforeAndTheOnlyRowLeavesAnEmptyGrid) {
    showWindow(*window);
    // The answers in turn: row 3 is deleted and row 2 becomes current, No keeps both remaining
    // codes, and two more Yes leave only the heading row. The fifth attempt must ask nothing, so
    // four answers are enough.
    DialogAnswerer answerer(
        {QMessageBox::Yes, QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes});
    window->CodeRows->MoveCurrent(0, 3);
    window->delete1->trigger();
    EXPECT_EQ(answerer.seen[0].text, loadStr(68));
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(window->CodeRows->RowCount(), 3);
    EXPECT_EQ(window->CodeRows->Row(), 2);
    window->delete1->trigger(); // No
    EXPECT_EQ(window->CodeRows->RowCount(), 3);
    window->delete1->trigger();
    window->delete1->trigger();
    EXPECT_EQ(window->CodeRows->RowCount(), 1);
    EXPECT_EQ(scalar("select count(*) from codes"), "0");
    window->delete1->trigger(); // nothing to delete: no question
    EXPECT_EQ(answerer.seen.size(), 4u);
}

TEST_P(CodesEditorTest, ColoursChangeThroughTheDialogWhichOffersTheCurrentOne) {
    showWindow(*window);
    // Slot 3 is filled to show that the editor, which offers the current colour in slot 0, leaves
    // the other custom colours as they were.
    QColorDialog::setCustomColor(3, QColor(1, 2, 3));
    window->CodeRows->MoveCurrent(0, rowOf(*window, "appointment"));
    ColorAnswerer colours({QColor(0, 0, 255)});
    window->colors1->trigger();
    ASSERT_EQ(colours.shown.size(), 1u);
    EXPECT_EQ(colours.shown[0], QColor(0, 255, 128)); // 0x80FF00
    EXPECT_EQ(colours.customAtOpen[0], QColor(0, 255, 128));
    EXPECT_EQ(QColorDialog::customColor(3), QColor(1, 2, 3));
    // Blue is the highest byte, so QColor(0, 0, 255) is stored as 0xFF0000.
    EXPECT_EQ(scalar("select CODE_COLOR from codes where CODE_NAME='appointment'"),
              std::to_string(0xFF0000));
    EXPECT_EQ(window->CodeRows->Cells(window->colorCol, window->CodeRows->Row()),
              std::to_string(0xFF0000));
    EXPECT_TRUE(window->isChanged());
}

TEST_P(CodesEditorTest, ARowAnotherWorkstationChangedIsRefusedWithMessage83) {
    showWindow(*window);
    window->CodeRows->MoveCurrent(0, rowOf(*window, "appointment"));
    {
        Query other;
        QueryLink otherLink(second(), other);
        other.execSQL("update codes set APP_CHARGE=11 where CODE_NAME='appointment'");
        // Committed after the window has read the row, so the grid still holds 10.00 while the
        // table has 11.
        second().commit();
    }
    DialogAnswerer answerer({QMessageBox::Ok});
    window->modify1->trigger();
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, loadStr(83));
    // The refusal comes before editing starts. The row is read again, only the charge is marked as
    // changed, and the grid shows the other workstation's value.
    EXPECT_NE(window->CodeRows->RowState(), rsEditing);
    EXPECT_TRUE(window->CodeRows->changedColumn(window->chargeCol));
    EXPECT_FALSE(window->CodeRows->changedColumn(window->nameCol));
    EXPECT_EQ(window->CodeRows->Cells(window->chargeCol, window->CodeRows->Row()), "11.00");
}

TEST_P(CodesEditorTest, TwoWorkstationsRenamingOneCodeTheSecondGetsMessage84AndStaysOpen) {
    // The first workstation's window works on the second connection.
    database = &second();
    TFcodes1 first;
    database = &db();
    showWindow(first);
    first.CodeRows->MoveCurrent(0, rowOf(first, "charge 12.50"));
    // This rename stays uncommitted on the second connection. That is what the other window runs
    // into, and why message 84 appears here and not 83.
    editCell(first, first.nameCol, "first name");
    ASSERT_TRUE(first.isChanged());

    showWindow(*window);
    window->CodeRows->MoveCurrent(0, rowOf(*window, "charge 12.50"));
    DialogAnswerer answerer({QMessageBox::Ok});
    editCell(*window, window->nameCol, "second name");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, loadStr(84));
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->modalResult(), mrAbort);
    EXPECT_FALSE(window->isChanged());
    // The row shows what is stored under the old name again.
    EXPECT_EQ(window->CodeRows->Cells(window->nameCol, window->CodeRows->Row()), "charge 12.50");
    // Takes back the first window's rename before that window closes, so the code ends up under
    // its old name on both connections.
    second().rollback();
    first.close();
    EXPECT_EQ(scalar("select count(*) from codes where CODE_NAME='charge 12.50'"), "1");
}

TEST_P(CodesEditorTest, TheColourColumnShowsTheColourNeverItsNumber) {
    showWindow(*window);
    window->CodeRows->MoveCurrent(0, rowOf(*window, "appointment"));
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    const QString folder = qEnvironmentVariable("VELKORA_TEST_OUTPUT");
    if (!folder.isEmpty())
        shot.save(folder + "/codes-editor.png");
    // The middle of the colour cell of "not available" (not the current row).
    const QRect cell =
        window->CodeRows->CellRect(window->colorCol, rowOf(*window, "not available"));
    // The cell is given in the grid's coordinates but the picture is of the whole window, so the
    // point has to be mapped.
    const QPoint centre = window->CodeRows->mapTo(window.get(), cell.center());
    EXPECT_EQ(shot.pixelColor(centre), QColor(255, 255, 128)); // 0x80FFFF
    // Editing: one cell editor over the current cell.
    window->CodeRows->editCol(window->chargeCol);
    QApplication::processEvents();
    EXPECT_EQ(window->CodeRows->InplaceEditor()->text(), "10.00");
    if (!folder.isEmpty())
        window->grab().save(folder + "/codes-editor-editing.png");
    // Ends the editing without Return or Escape, which would store the row.
    window->CodeRows->clearRowState();
}

// The codes editor whose commits are counted.
class CountingCodes : public TFcodes1 {
public:
    void commit() override {
        ++commits;
        TFcodes1::commit();
    }
    int commits = 0;
};

TEST_P(CodesEditorTest, ACodeDeletedElsewhereWhileRenamedIsReportedAndCommittedOnce) {
    CountingCodes codesWindow;
    showWindow(codesWindow);
    codesWindow.CodeRows->MoveCurrent(0, rowOf(codesWindow, "appointment"));
    codesWindow.CodeRows->editCol(codesWindow.nameCol);
    ASSERT_EQ(codesWindow.CodeRows->RowState(), rsEditing);
    {
        Query other;
        QueryLink otherLink(second(), other);
        // The cell editor is already open, so the loss of the row can only come to light when
        // Return stores it.
        other.execSQL("delete from codes where CODE_NAME='appointment'");
        second().commit();
    }
    // One message is expected. The spare answer lets a wrong second one be closed and counted, so
    // the size check fails and the test does not hang.
    DialogAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
    QLineEdit* editor = codesWindow.CodeRows->InplaceEditor();
    editor->selectAll();
    QTest::keyClicks(editor, "renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, loadStr(83));
    EXPECT_EQ(codesWindow.commits, 1);
    EXPECT_TRUE(codesWindow.isVisible());
    EXPECT_EQ(codesWindow.CodeRows->RowState(), rsEmpty);
    // The rename must not bring the deleted code back as a new row.
    EXPECT_EQ(scalar("select count(*) from codes where CODE_NAME='renamed'"), "0");
    codesWindow.close();
}

TEST_P(CodesEditorTest, TheNameColumnHoldsASixteenCharacterNameUncut) {
    showWindow(*window);
    TDataRows* grid = window->CodeRows;
    const QFontMetrics metrics(grid->font());
    // Each name has sixteen characters, the longest the editor stores. The 4 added pixels leave
    // room beside the text, and a row of wide letters is among the samples because widths depend
    // on the font.
    for (const char* name : {"a name of twenty", "abcdefghijklmnop", "nnnnnnnnnnnnnnnn"})
        EXPECT_LE(metrics.horizontalAdvance(QString::fromLatin1(name)) + 4,
                  grid->ColWidths(window->nameCol))
            << name;
    // The name column may grow beyond 133 when the font needs it; the charge column keeps that
    // width.
    EXPECT_GE(grid->ColWidths(window->nameCol), 133);
    EXPECT_EQ(grid->ColWidths(window->chargeCol), 133);
}

// Parameterised tests run only for the parameters a suite is instantiated with; this line supplies
// the engines.
VELKORA_INSTANTIATE_ENGINES(CodesEditorTest);
