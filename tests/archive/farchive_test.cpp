// The archive window's shared rules on the real window and a real database
// of each engine: its place, the opening, the page rules with the pointer on
// and off the tabs, the carry-over of the selection between appointments and
// documents, Escape, the keys a memo keeps, Cancel, the context menus, the
// code list and the colours.

#include "archivetest.h"

#include "records/tracks.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTabBar>

namespace {

// Constructed during static initialisation, so the environment is registered before the test
// runner starts. GoogleTest takes ownership of the pointer, so it must not be deleted here; the
// variable exists only to make the call run.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class ArchiveWindowTest : public ArchiveTest {
protected:
    QTabBar* tabs() { return archive->RowControl->tabBar(); }
    // The page's enum value doubles as its tab index, so the order of ArchivePage must stay the
    // order of the tabs. The point is in the tab bar's own coordinates and has to be mapped before
    // it can place the cursor.
    QPoint tabCentre(ArchivePage page) { return tabs()->tabRect(static_cast<int>(page)).center(); }
    // The pages still to be built show their tabs for the rules' sake.
    void showAllTabs() {
        for (ArchivePage page :
             {ArchivePage::Appointments, ArchivePage::Documents, ArchivePage::Schedules})
            archive->sheet(page)->SetTabVisible(true);
    }
    void clickTab(ArchivePage page) {
        // The cursor is really moved as well, because a synthetic click only delivers events to
        // the widget, while the page rules look at where the pointer is. Afterwards the pointer
        // stays on the tab until pointerAway moves it.
        QCursor::setPos(tabs()->mapToGlobal(tabCentre(page)));
        QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabCentre(page));
    }
    // Puts the pointer over the grid, so that a following key is judged with the pointer off the
    // tabs. Call it after clickTab and before a key that should turn the page.
    void pointerAway() { QCursor::setPos(grid().mapToGlobal(QPoint(300, 100))); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The focus is looked up anew on each call, so a sequence of keys follows the focus as it
        // moves, as a real keyboard would. With no focus widget the key goes to the window itself.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : archive.get(), static_cast<Qt::Key>(k), modifiers);
    }
    QWidget* focus() { return QApplication::focusWidget(); }
};

} // namespace

TEST(ArchivePlace, CentredOnTheWorkAreaRoundedTowardsZero) {
    struct Case {
        QSize area, window;
        QPoint place;
    };
    // Half the difference on each axis: (1920 - 800) / 2 = 560 and (1050 - 577) / 2 = 236.5, cut
    // to 236. The last case tells rounding towards zero from rounding down: (500 - 577) / 2 =
    // -38.5 must give -38, not -39.
    const Case cases[] = {
        {{1920, 1050}, {800, 577}, {560, 236}},
        {{1024, 768}, {800, 577}, {112, 95}},
        {{801, 578}, {800, 577}, {0, 0}},
        {{700, 500}, {800, 577}, {-50, -38}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFarchive1::creationPlace(c.area, c.window), c.place)
            << c.area.width() << "x" << c.area.height();
}

TEST_P(ArchiveWindowTest, OpensOnThePersonsPageWithEmptySearchFieldsAndThePostcodeMask) {
    // Text left in a search field before the opening has to be gone once the window shows.
    persons().Lastname->setText("left over");
    const std::string anna = addPerson("anna");
    const int result = open(ArchivePage::Persons, [&] {
        EXPECT_EQ(archive->windowTitle(), "Archive");
        EXPECT_EQ(archive->RowControl->currentIndex(), 0);
        EXPECT_EQ(focus(), persons().Postcode);
        EXPECT_TRUE(persons().Lastname->text().isEmpty());
        EXPECT_FALSE(persons().Postcode->inputMask().isEmpty());
        // Row 0 is the heading, so one person makes two rows and an empty list makes one.
        EXPECT_EQ(grid().RowCount(), 2);
        EXPECT_TRUE(archive->CancelButton->isEnabled());
        for (ArchivePage page :
             {ArchivePage::Appointments, ArchivePage::Documents, ArchivePage::Schedules})
            EXPECT_TRUE(archive->sheet(page)->TabVisible());
    });
    // Closing without a change gives mrIgnore, and the listed person is still remembered although
    // the test never selected her.
    EXPECT_EQ(result, mrIgnore);
    EXPECT_EQ(lastPersonId, anna);

    // Without a mode the field takes up to twelve characters.
    config.postcodeMode.clear();
    // The mask follows the configuration at the time of opening, so clearing the mode takes effect
    // on the next open of the same window.
    open(ArchivePage::Persons, [&] {
        EXPECT_TRUE(persons().Postcode->inputMask().isEmpty());
        EXPECT_EQ(persons().Postcode->maxLength(), 12);
    });
    // A page whose tab is hidden (as a picking window hides them) is not shown.
    archive->sheet(ArchivePage::Documents)->SetTabVisible(false);
    std::string person, app, doc;
    bool filter = false, select = false;
    // Calls view directly to see its own result: 0 for a hidden page, which differs from the
    // mrIgnore of a window that was shown and closed.
    EXPECT_EQ(
        archive->view(person, app, filter, select, archive->sheet(ArchivePage::Documents), doc), 0);
    // Puts the tab back, so the hidden state does not outlast this check.
    archive->sheet(ArchivePage::Documents)->SetTabVisible(true);
}

TEST_P(ArchiveWindowTest, OtherTabsNeedAPersonSchedulesAlwaysOpenAndTheKeyboardPassesNoTab) {
    showAllTabs();
    open(ArchivePage::Persons, [&] {
        ASSERT_EQ(grid().RowCount(), 1); // nobody listed, nobody selected
        // Appointments and documents belong to a person. With none selected the click must leave
        // the window on page 0.
        clickTab(ArchivePage::Appointments);
        EXPECT_EQ(archive->RowControl->currentIndex(), 0);
        clickTab(ArchivePage::Documents);
        EXPECT_EQ(archive->RowControl->currentIndex(), 0);
        // The clicks above left the pointer on a tab, so it has to move away before Return can be
        // tested as a page-turning key.
        pointerAway();
        key(Qt::Key_Return);
        EXPECT_EQ(archive->RowControl->currentIndex(), 0);
        // Schedules opens without a person, and the title then ends after its colon because there
        // is no name to add.
        clickTab(ArchivePage::Schedules);
        EXPECT_EQ(archive->RowControl->currentIndex(), 3);
        EXPECT_EQ(archive->windowTitle(), "Archive: ");
        clickTab(ArchivePage::Persons);
        EXPECT_EQ(archive->RowControl->currentIndex(), 0);
    });
    const std::string anna = addPerson("anna");
    open(ArchivePage::Persons, [&] {
        ASSERT_EQ(grid().RowCount(), 2);
        pointerAway();
        key(Qt::Key_Return); // a person is selected: the next page opens
        EXPECT_EQ(archive->RowControl->currentIndex(), 1);
        EXPECT_EQ(archive->windowTitle(), "Archive: anna (0501/)");
        EXPECT_EQ(archive->rememberedId(ArchivePage::Persons), anna);
    });
}

TEST_P(ArchiveWindowTest, ASelectionCarriesOverBetweenAppointmentsAndDocuments) {
    const std::string anna = addPerson("anna");
    std::string withDoc, without;
    // Two appointments for the same person that differ only in the order of insertion. The list
    // shows the newest first, so "without" lands in row 1 and "withDoc" in row 2.
    insertApp(q, false, 255, withDoc, user(), "", anna, anna, "10");
    insertApp(q, false, 255, without, user(), "", anna, anna, "10");
    const std::string docId = makeDocId(anna, "letter0.odt");
    insertDoc(q, docId, 10, anna + "\\letter0.odt", user(), "");
    // The update has no where clause and reaches each row of docs; that is enough here because the
    // test inserts a single document.
    q.execSQL("update docs set APP_ID=" + withDoc);
    db().commit();
    showAllTabs();
    TDataRows& appRows = *archive->pageRows[1]; // newest first
    TDataRows& docRows = *archive->pageRows[2];
    open(ArchivePage::Persons, [&] {
        clickTab(ArchivePage::Appointments);
        ASSERT_EQ(archive->RowControl->currentIndex(), 1);
        appRows.MoveCurrent(0, 2); // the appointment with the document
        clickTab(ArchivePage::Documents);
        EXPECT_EQ(archive->rememberedId(ArchivePage::Documents), docId);
        EXPECT_EQ(docRows.getId(docRows.Row()), docId);
        // Back with the document selected: its appointment.
        archive->rememberedId(ArchivePage::Appointments) = without;
        // The remembered appointment was just set to the wrong one on purpose. Finding withDoc
        // afterwards proves that the selected document decided, not the old memory.
        clickTab(ArchivePage::Appointments);
        EXPECT_EQ(archive->rememberedId(ArchivePage::Appointments), withDoc);
        // An appointment without a document selects none.
        appRows.MoveCurrent(0, 1);
        clickTab(ArchivePage::Documents);
        EXPECT_EQ(archive->rememberedId(ArchivePage::Documents), "");
    });
}

TEST_P(ArchiveWindowTest, EscapeWhileEditingStoresThroughThePostcodeAndASecondEscapeCloses) {
    const std::string anna = addPerson("anna");
    const int result = open(ArchivePage::Persons, [&] {
        grid().setFocus();
        // Editing has to begin before a cell is chosen, and the in-place editor is fetched only
        // after editCol has placed it on LASTNAME.
        persons().modify1->trigger();
        ASSERT_EQ(grid().RowState(), rsEditing);
        grid().editCol(persons().col("LASTNAME"));
        QLineEdit* editor = grid().InplaceEditor();
        editor->selectAll();
        QTest::keyClicks(editor, "annie");
        // The first Escape goes to the cell editor: it ends the editing, stores the row and moves
        // the focus to the postcode, but the window stays open.
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(archive->isVisible());
        EXPECT_EQ(focus(), persons().Postcode);
        EXPECT_NE(grid().RowState(), rsEditing);
        EXPECT_EQ(column(anna, "LASTNAME"), "annie");
        EXPECT_TRUE(archive->planChanged);
        EXPECT_TRUE(archive->isChanged());
        // This Escape goes through key and so reaches the postcode field, which now has the focus;
        // from there it closes the window.
        key(Qt::Key_Escape);
        EXPECT_FALSE(archive->isVisible());
    });
    // The result is mrIgnore even though isChanged was true; leaving by Escape does not discard
    // the stored name.
    EXPECT_EQ(result, mrIgnore);
}

TEST_P(ArchiveWindowTest, AMemoKeepsItsKeysEscapeLeavesItAndTheWheelMovesTheListFromTheSearch) {
    addPerson("first");
    const std::string second = addPerson("second");
    open(ArchivePage::Persons, [&] {
        ASSERT_EQ(grid().Row(), 1); // newest first
        persons().Memo->setFocus();
        ASSERT_EQ(focus(), persons().Memo);
        QTest::keyClicks(persons().Memo, "line");
        // Outside a memo these keys act on the list or the page. Here Return must add a line and
        // the other two must leave the current row alone.
        for (int k : {Qt::Key_Return, Qt::Key_Down, Qt::Key_PageDown})
            key(k);
        EXPECT_EQ(grid().Row(), 1);
        EXPECT_EQ(persons().Memo->toPlainText().count('\n'), 1); // Enter made a line
        key(Qt::Key_Escape);                                     // leaves the memo, which stores it
        EXPECT_EQ(focus(), persons().Postcode);
        // The memo held "line" and a line break, yet the column holds "line": the trailing break
        // is not stored.
        EXPECT_EQ(column(second, "MEMOTEXT"), "line");
        // From the search field the wheel and the arrows move the list.
        QWheelEvent down(QPointF(5, 5), persons().Postcode->mapToGlobal(QPointF(5, 5)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // An angle of -120 is one wheel notch towards the user, which moves the list one row down.
        // sendEvent delivers at once, so the row can be checked on the next line.
        QApplication::sendEvent(persons().Postcode, &down);
        EXPECT_EQ(grid().Row(), 2);
        EXPECT_EQ(focus(), persons().Postcode);
        key(Qt::Key_Up);
        EXPECT_EQ(grid().Row(), 1);
    });
}

TEST_P(ArchiveWindowTest, CancelClosesWithoutChangesAndAsksBeforeItDiscardsThem) {
    const std::string anna = addPerson("anna");
    int result = open(ArchivePage::Persons, [&] { archive->CancelButton->click(); });
    EXPECT_EQ(result, mrIgnore);

    // Answers are used in order: No keeps the window open after the first Cancel, Yes lets the
    // second one discard. The answerer is created after the first open, which is expected to ask
    // nothing.
    DialogAnswerer answers({QMessageBox::No, QMessageBox::Yes});
    result = open(ArchivePage::Persons, [&] {
        persons().Memo->setFocus();
        QTest::keyClicks(persons().Memo, "kept?");
        // Cancel stores the memo first, then asks.
        archive->CancelButton->click();
        EXPECT_TRUE(archive->isVisible());
        // The memo's text is already in the database although the question was answered with No; a
        // discard therefore has to undo stored rows, not just typed text.
        EXPECT_EQ(column(anna, "MEMOTEXT"), "kept?");
        archive->CancelButton->click();
    });
    // A discard is told apart from a plain close by its result: mrAbort here, mrIgnore above.
    EXPECT_EQ(result, mrAbort);
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[0].text, loadStr(86));
    EXPECT_EQ(column(anna, "MEMOTEXT"), "");
    EXPECT_EQ(lastPersonId, ""); // a discard forgets the rows
}

TEST_P(ArchiveWindowTest, NoMenuWhileEditingAndThePagesOwnMenuOtherwise) {
    addPerson("anna");
    open(ArchivePage::Persons, [&] {
        grid().setFocus();
        bool handled = false;
        // The handler is called directly, and (-1, -1) stands for a request without a mouse
        // position.
        archive->DataRowsContextPopup(persons(), QPoint(-1, -1), handled);
        EXPECT_TRUE(handled);
        ASSERT_EQ(grid().PopupMenu, persons().Popup);
        EXPECT_TRUE(persons().Popup->isVisible());
        // A menu asked for by the keyboard opens at the current cell's centre.
        const QRect cell = grid().CellRect(grid().Col(), grid().Row());
        EXPECT_EQ(persons().Popup->pos(), grid().mapToGlobal(cell.center()));
        // Hidden again so that the visibility check during editing speaks about the second call.
        persons().Popup->hide();

        persons().modify1->trigger();
        ASSERT_EQ(grid().RowState(), rsEditing);
        // Reset so that true can only come from the next call. While a row is edited the request
        // still counts as handled, but the grid is left without a menu.
        handled = false;
        archive->DataRowsContextPopup(persons(), QPoint(20, 20), handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(grid().PopupMenu, nullptr);
        EXPECT_FALSE(persons().Popup->isVisible());
        // Storing the row ends the editing, after which the page's own menu must come back.
        grid().storeRow();
        archive->DataRowsContextPopup(persons(), QPoint(20, 20), handled);
        EXPECT_EQ(grid().PopupMenu, persons().Popup);
        persons().Popup->hide();
    });
}

TEST_P(ArchiveWindowTest, TheCodeListIsRebuiltOnActivationAfterTheCodesWereReloaded) {
    // Inserted with zeta first, while the menu is expected to start with alpha, so the order of
    // insertion is not the order shown.
    q.execSQL("insert into codes values('zeta',255,1)");
    q.execSQL("insert into codes values('alpha',65280,2)");
    db().commit();
    readCodes(q);
    std::vector<std::string> chosen;
    archive->CodeChosen = [&](const Code& code) { chosen.push_back(code.name); };
    open(ArchivePage::Persons, [&] {
        const auto items = archive->CodePopup->actions();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0]->text(), "alpha");
        EXPECT_EQ(items[1]->text(), "zeta");
        // Triggering the second entry must pass zeta to CodeChosen, which shows that each entry
        // carries its own code after the rebuild.
        items[1]->trigger();
    });
    // The flag must be down after the window was active; left up, it would still announce a
    // rebuild that has already happened.
    EXPECT_FALSE(codesChangedForArchive);
    EXPECT_EQ(chosen, std::vector<std::string>{"zeta"});
}

TEST_P(ArchiveWindowTest, HiddenPersonsAreRedAndCellsChangedElsewhereGetARedBackground) {
    const std::string hidden = addPerson("hidden", "1234AB", "Main 1", {}, true);
    const std::string shown = addPerson("shown");
    DialogAnswerer answers({QMessageBox::Ok});
    open(ArchivePage::Persons, [&] {
        const int col = persons().col("LASTNAME");
        // The look is asked for directly instead of read from the screen; 0 means a cell that is
        // neither selected nor fixed.
        EXPECT_EQ(persons().cellLook(col, rowOf(hidden), 0).textColor, alertColour());
        EXPECT_EQ(persons().cellLook(col, rowOf(shown), 0).textColor, QColor(Qt::black));
        // Selected and fixed cells keep their colours.
        EXPECT_EQ(persons().cellLook(col, rowOf(hidden), gdSelected).textColor, alertColour());
        EXPECT_EQ(persons().cellLook(col, 0, gdFixed).textColor, QColor(Qt::black));

        select(shown);
        // Changes the row in the database after the window has read it, so the list now shows an
        // outdated city.
        onSecond("update personal set CITY='Elsewhere' where PERSONAL_ID=" + shown);
        // Modify notices the difference, reports it with message 83 and does not start editing. Of
        // the two cells checked, the changed CITY turns red and LASTNAME stays white.
        persons().modify1->trigger();
        EXPECT_NE(grid().RowState(), rsEditing);
        const CellLook city = persons().cellLook(persons().col("CITY"), rowOf(shown), 0);
        EXPECT_EQ(city.background, alertColour());
        EXPECT_EQ(persons().cellLook(col, rowOf(shown), 0).background, QColor(Qt::white));
    });
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, loadStr(83));
}

TEST_P(ArchiveWindowTest, SelectAllSelectsEveryRowAndModifyEditsTheCurrentOne) {
    addPerson("first");
    addPerson("second");
    addPerson("third");
    open(ArchivePage::Persons, [&] {
        persons().selectAll1->trigger();
        const auto selection = grid().Selection();
        // The selection starts at row 1 because row 0 is the heading; three persons end it at row
        // 3.
        EXPECT_EQ(selection.Top, 1);
        EXPECT_EQ(selection.Bottom, 3);
        // A command acts on one row: the selection shrinks to the current row.
        persons().modify1->trigger();
        EXPECT_EQ(grid().RowState(), rsEditing);
        EXPECT_EQ(grid().Selection().Top, grid().Selection().Bottom);
        grid().storeRow();
    });
}

// A TEST_P suite runs nothing by itself; this line creates its tests for the engines.
VELKORA_INSTANTIATE_ENGINES(ArchiveWindowTest);
