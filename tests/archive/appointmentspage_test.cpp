// The appointments page of the archive on a real database of each engine
// with a second workstation: the list with its aggregates, prices and total,
// the schedule filter, the code menu, New, Duplicate, Delete, Details, the
// info text, Select and the picks of the scheduling wizard, the refusals
// with messages 83 and 84, the printed list and a screenshot of a code being
// chosen.

#include "archivetest.h"

#include "archive/appointmentspage.h"
#include "controls/fixedcheckbox.h"
#include "lists/rowmemo.h"
#include "records/currency.h"
#include "records/tracks.h"
#include "support/pdftext.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>

#include <chrono>

namespace {

// Whether the window's focus is in widget (a grid passes it to its table).
bool focusIn(const QWidget& widget) {
    // The window's own focusWidget() is asked, not QApplication's, so the answer does not depend
    // on the window being the active one. It is null while no child has taken focus, which counts
    // as not focused.
    const QWidget* focus = widget.window()->focusWidget();
    return focus && (focus == &widget || widget.isAncestorOf(focus));
}

// Registered during static initialisation because googletest wants its environments before
// RUN_ALL_TESTS; it also takes ownership, so nothing here deletes the object. The variable exists
// only to make the call happen.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// The colour doubles as the key of a code: an appointment stores COLOR, and its code name is found
// through it. These values must stay distinct, and uncodedColor must never get a row in codes, or
// the expected empty CODE_NAME would change.
constexpr int consultColor = 255;  // code "consult", 45.00 an hour
constexpr int shortColor = 65280;  // code "short", 30.00 an hour
constexpr int uncodedColor = 4242; // no code

// Fixture for the page on one engine. SetUp leaves two codes and two people committed; a test then
// adds appointments and entries, opens the window through openApps and works on the grid inside
// the callback. What was stored is checked afterwards with appColumn, money and count, which look
// at the database and not at the grid.
class AppointmentsPageTest : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this test the
        // inserts below would still run.
        if (IsSkipped())
            return;
        q.execSQL("insert into codes values('consult'," + std::to_string(consultColor) + ",45)");
        q.execSQL("insert into codes values('short'," + std::to_string(shortColor) + ",30)");
        // Committed so that other connections see the codes too. The list of codes is read only
        // now that both rows exist.
        db().commit();
        readCodes(q);
        staff = addPerson("anna");
        client = addPerson("Smith");
    }

    TAppointmentsPage& apps() { return *archive->Appointments; }
    TDataRows& rows() { return *apps().Rows; }

    // Adds an appointment for client and returns the id that insertApp fills in. The charge is a
    // rate per hour and not a price: 45 with entries of 90 minutes is listed as 67.50. The commit
    // makes the row visible to the second workstation and leaves no open change behind.
    std::string addApp(int color, const std::string& charge, const std::string& info = {},
                       bool paid = false) {
        std::string id;
        insertApp(q, paid, color, id, user(), info, client, client, charge);
        db().commit();
        return id;
    }
    // An entry of minutes from 09:00 on a day of January 2024.
    void addEntry(const std::string& app, int day, int minutes, const std::string& employee = {}) {
        Entry entry;
        // Without an employee the entry goes to staff, which matters to the schedule filter, since
        // that goes by the employee.
        entry.EMPLOYEE_ID = employee.empty() ? staff : employee;
        entry.DATE_FROM = DateTime::encodeDateTime(2024, 1, day, 9, 0, 0);
        // Durations are fractions of a day: 90 minutes is 90 / 1440.0 = 0.0625, which puts
        // DATE_UNTIL at 10:30. The divisor has to be floating point, as an integer division would
        // give 0 for anything under a day.
        entry.DATE_DIFF = minutes / 1440.0;
        entry.DATE_UNTIL = entry.DATE_FROM + entry.DATE_DIFF;
        entry.APP_ID = app;
        insertEntry(q, entry);
        db().commit();
    }
    // The stored text of one column, unformatted. Both arguments go into the statement as they
    // are, so id has to be a number and name a column of apps.
    std::string appColumn(const std::string& id, const std::string& name) {
        return scalar("select " + name + " from apps where APP_ID=" + id);
    }
    // Amounts are compared in the form of a cell, with two decimals, so that a charge saved as 30
    // matches "30.00". Where more decimals matter, use appColumn.
    std::string money(const std::string& id, const std::string& name) {
        return Currency::toCell(appColumn(id, name));
    }

    // Opens the page for the current client, runs steps while the window is up and returns the
    // window's result. A non-empty appId is the remembered appointment that should be selected on
    // opening. Because client is read at each call, a test can switch to another person between
    // two calls.
    int openApps(const std::function<void()>& steps, const std::string& appId = {}) {
        return open(
            ArchivePage::Appointments,
            [&] {
                // Every test starts with the focus in the grid, so that moving it to the info text
                // and back is a real focus change.
                rows().setFocus();
                steps();
            },
            client, appId);
    }
    // Row 0 is the header, so the search starts at 1 and 0 is free to mean "not listed". Tests
    // rely on that to check that an appointment is gone.
    int rowOfApp(const std::string& id) {
        for (int r = 1; r < rows().RowCount(); ++r)
            if (rows().getId(r) == id)
                return r;
        return 0;
    }
    void selectApp(const std::string& id) {
        const int row = rowOfApp(id);
        // The assertion ends only this helper, not the calling test: after a failure the caller
        // goes on with the row that was current before.
        ASSERT_NE(row, 0) << "appointment " << id << " not listed";
        rows().MoveCurrent(0, row);
    }
    // Row 0, the header, stands for "the current row" here, so header texts cannot be read this
    // way. This is the plain cell text; shown() gives the text with its on-screen additions.
    std::string text(const char* column, int row = 0) {
        return apps().cell(column, row ? row : rows().Row());
    }
    // A cell as the screen draws it.
    std::string shown(const char* column, int row) {
        return apps().cellLook(apps().col(column), row, 0).text.toStdString();
    }
    // The total is the last row of the grid, in the price column. It needs a list with at least
    // one appointment, since an empty one has no total row.
    std::string total() { return text("PRICE", rows().RowCount() - 1); }
    QAction* codeItem(const QString& name) {
        for (QAction* item : archive->CodePopup->actions())
            if (item->text() == name)
                return item;
        // ADD_FAILURE is used because the ASSERT macros cannot be used in a function that returns
        // a value.
        ADD_FAILURE() << "no code " << name.toStdString();
        return nullptr;
    }

    // Person ids: staff is the default employee of entries, client the person whose appointments
    // are listed and who owns new ones.
    std::string staff, client;
};

} // namespace

// Four appointments cover the cases of a price: consult has 60 + 30 minutes at 45 = 67.50, brief
// 60 minutes at 30 = 30.00, paid 60 minutes at 20 = 20.00, and empty has no entries. Unpaid
// appointments count towards the total even when cancelled; paid ones do not.
TEST_P(AppointmentsPageTest, ListsAppointmentsWithTheirEntriesPricesAndTheOutstandingTotal) {
    const std::string consult = addApp(consultColor, "45", "first visit");
    addEntry(consult, 8, 60);
    addEntry(consult, 9, 30);
    const std::string brief = addApp(shortColor, "30");
    addEntry(brief, 10, 60);
    const std::string paid = addApp(uncodedColor, "20", "", true);
    addEntry(paid, 11, 60);
    const std::string empty = addApp(consultColor, "45");
    // Cancelled by statement, so the charge keeps its positive sign and brief still adds 30.00 to
    // the total.
    q.execSQL("update apps set CANCELLED=1 where APP_ID=" + brief);
    db().commit();
    openApps([&] {
        EXPECT_EQ(archive->windowTitle(), "Archive: Smith (0501/)");
        // Newest first, then the separator and the total.
        ASSERT_EQ(rows().RowCount(), 7);
        // The seven rows are the header at 0, then empty, paid, brief and consult at 1 to 4, the
        // separator at 5 and the total at 6. The fixed row numbers below depend on the order in
        // which the appointments were added.
        EXPECT_EQ(rows().getId(1), empty);
        EXPECT_EQ(rows().getId(4), consult);
        const int c = rowOfApp(consult);
        EXPECT_EQ(text("CODE_NAME", c), "consult");
        EXPECT_EQ(text("min_entries_date_from", c), "2024-01-08 09:00:00");
        // First start and last end over all entries: the second one begins on 9 January at 09:00
        // and lasts 30 minutes.
        EXPECT_EQ(text("max_entries_date_until", c), "2024-01-09 09:30:00");
        EXPECT_EQ(text("sum_entries_date_diff", c), "01:30");
        EXPECT_EQ(text("PAID", c), "N");
        EXPECT_EQ(text("PRICE", c), "67.50");
        // On screen only: the week numbers and the number of entries.
        EXPECT_EQ(shown("min_entries_date_from", c), "2024-01-08 09:00:00/2");
        // The same "/2" has another meaning here: two entries, whereas in the date column above it
        // is week 2, which begins on Monday 8 January 2024.
        EXPECT_EQ(shown("sum_entries_date_diff", c), "01:30/2");
        // Without entries: no dates, no hours, no price.
        const int e = rowOfApp(empty);
        EXPECT_EQ(text("min_entries_date_from", e), "");
        EXPECT_EQ(shown("sum_entries_date_diff", e), "");
        EXPECT_EQ(text("PRICE", e), "0.00");
        const int p = rowOfApp(paid);
        EXPECT_EQ(text("CODE_NAME", p), "");
        EXPECT_EQ(text("PAID", p), "Y");
        EXPECT_EQ(text("PRICE", p), "20.00");
        // The cancelled appointment is red; the extra rows never are.
        const int col = apps().col("CODE_NAME");
        EXPECT_EQ(apps().cellLook(col, rowOfApp(brief), 0).textColor, alertColour());
        EXPECT_EQ(apps().cellLook(col, c, 0).textColor, QColor(Qt::black));
        EXPECT_EQ(apps().cellLook(col, 6, 0).textColor, QColor(Qt::black));
        // The total row carries its label in the PAID column, beside the amount in PRICE.
        EXPECT_EQ(text("PAID", 6), loadStr(40));
        EXPECT_EQ(text("CODE_NAME", 5), "");

        // The total follows the selection: one row, a range, everything.
        selectApp(consult);
        EXPECT_EQ(total(), "67.50");
        EXPECT_EQ(apps().Info->toPlainText(), "first visit");
        selectApp(paid);
        // The row itself shows a price of 20.00, but it is paid, so nothing is outstanding.
        EXPECT_EQ(total(), "0.00");
        EXPECT_EQ(apps().Info->toPlainText(), "");
        apps().selectAll1->trigger();
        // 67.50 + 30.00; the paid 20.00 is left out and the appointment without entries adds
        // nothing.
        EXPECT_EQ(total(), "97.50");
        rows().MoveCurrent(0, 2);
        // The third argument extends the selection from row 2 to row 4: paid, brief and consult,
        // again 0 + 30.00 + 67.50. The mouse-up handler is called by hand in place of the release
        // that ends a drag.
        rows().MoveCurrent(0, 4, true);
        rows().OnMouseUp(rows(), Qt::LeftButton, {}, 0, 0);
        EXPECT_EQ(total(), "97.50");
        // The separator or the total alone hold no appointment.
        rows().MoveCurrent(0, 5);
        EXPECT_EQ(total(), "0.00");
        rows().MoveCurrent(0, 6);
        EXPECT_EQ(total(), "0.00");
        // F2 there does nothing.
        apps().modify1->trigger();
        // The current row is still the total, which is no appointment, so neither editing nor the
        // menu of codes may start.
        EXPECT_NE(rows().RowState(), rsEditing);
        EXPECT_FALSE(archive->CodePopup->isVisible());
    });

    // A person without appointments: no rows, and the info disabled.
    client = addPerson("Jones");
    openApps([&] {
        // Only the header is left: the separator and the total are absent too, so total() must not
        // be used here.
        EXPECT_EQ(rows().RowCount(), 1);
        EXPECT_FALSE(apps().Info->isEnabled());
        // The info box is not blank for an empty list but shows a fixed text.
        EXPECT_EQ(apps().Info->toPlainText().toStdString(), loadStr(26));
    });
}

// staff is on both schedules, bert only on the other one. With the filter on, entries of people
// outside the current schedule are not counted, an appointment having only such entries
// disappears, and one without any entries stays.
TEST_P(AppointmentsPageTest, TheScheduleFilterCountsOnlyEntriesOnTheCurrentSchedule) {
    Schedule week, other;
    week.SCHEDULE_NAME = "week";
    other.SCHEDULE_NAME = "other";
    insertSchedule(q, week);
    insertSchedule(q, other);
    const std::string bert = addPerson("bert");
    insertEmployee(q, week.SCHEDULE_ID, staff);
    insertEmployee(q, other.SCHEDULE_ID, staff);
    insertEmployee(q, other.SCHEDULE_ID, bert);
    db().commit();
    // Copied after the inserts because the test never sets SCHEDULE_ID itself, and before the page
    // is opened.
    currentSchedule = week;
    const std::string here = addApp(consultColor, "45");
    addEntry(here, 8, 60);
    addEntry(here, 9, 60, bert); // not on this schedule: not counted
    const std::string elsewhere = addApp(consultColor, "45");
    addEntry(elsewhere, 8, 60, bert);
    const std::string none = addApp(consultColor, "45");
    openApps([&] {
        // Three appointments plus the header, the separator and the total; the other row counts
        // written as "+ 3" add the same three.
        EXPECT_EQ(rows().RowCount(), 3 + 3);
        EXPECT_EQ(text("sum_entries_date_diff", rowOfApp(here)), "02:00");
        QTest::mouseClick(apps().ScheduleBox, Qt::LeftButton);
        EXPECT_TRUE(apps().ScheduleBox->isChecked());
        EXPECT_EQ(rows().RowCount(), 2 + 3);
        EXPECT_EQ(rowOfApp(elsewhere), 0);
        EXPECT_NE(rowOfApp(none), 0);
        // Only the hour of staff is left of the two, and the price is worked out from the filtered
        // hours: 1 x 45.
        EXPECT_EQ(text("sum_entries_date_diff", rowOfApp(here)), "01:00");
        EXPECT_EQ(text("PRICE", rowOfApp(here)), "45.00");
        // Clicking the box hands the focus back to the grid, so the keyboard goes on working on
        // the rows.
        EXPECT_TRUE(focusIn(rows()));
    });
    // The choice outlives the window in lastFilter.
    EXPECT_TRUE(lastFilter);
}

// Choosing a code works only on a row being edited. It writes the code's colour and replaces the
// charge by the code's own rate, so a negative sign is lost as well: -45 x 1.5 = -67.50 becomes 30
// x 1.5 = 45.00.
TEST_P(AppointmentsPageTest, ChoosingACodeStoresItsColourAndResetsTheCharge) {
    // Cancelled in time: a negative charge.
    const std::string app = addApp(consultColor, "-45");
    addEntry(app, 8, 90);
    openApps([&] {
        EXPECT_EQ(text("PRICE"), "-67.50");
        // Not editing: a code does nothing.
        codeItem("short")->trigger();
        EXPECT_EQ(text("CODE_NAME"), "consult");
        apps().modify1->trigger();
        ASSERT_EQ(rows().RowState(), rsEditing);
        EXPECT_TRUE(archive->CodePopup->isVisible());
        // Triggering an action from code does not close a menu, nor does anything else here, so
        // the tests hide it themselves before going on.
        archive->CodePopup->hide();
        // A right click while editing shows the codes too.
        bool handled = false;
        // The handler is called directly with a position, in place of a real right click; the row
        // is still being edited from modify1.
        archive->DataRowsContextPopup(apps(), QPoint(20, 30), handled);
        EXPECT_EQ(rows().PopupMenu, archive->CodePopup);
        EXPECT_TRUE(archive->CodePopup->isVisible());
        codeItem("short")->trigger();
        archive->CodePopup->hide();
        EXPECT_NE(rows().RowState(), rsEditing);
        EXPECT_EQ(text("CODE_NAME"), "short");
        EXPECT_EQ(text("PRICE"), "45.00");
        EXPECT_EQ(total(), "45.00");
        // Escape while editing stores the row and keeps the window open.
        apps().modify1->trigger();
        archive->CodePopup->hide();
        ASSERT_EQ(rows().RowState(), rsEditing);
        // The key goes to the inplace editor, which has the input while a row is edited. Escape
        // must end the editing only and not close the window.
        QTest::keyClick(rows().InplaceEditor(), Qt::Key_Escape);
        EXPECT_TRUE(archive->isVisible());
        EXPECT_NE(rows().RowState(), rsEditing);
    });
    // Read after the window has closed, so this is what reached the database and not just what the
    // grid showed.
    EXPECT_EQ(appColumn(app, "COLOR"), std::to_string(shortColor));
    EXPECT_EQ(money(app, "CHARGE"), "30.00");
    EXPECT_TRUE(archive->planChanged);
    EXPECT_TRUE(archive->isChanged());
}

// New takes colour and charge from the configured default code. The first info text typed for it
// leaves planChanged alone, and a later change of that text sets it, although the appointment
// still has no entries.
TEST_P(AppointmentsPageTest, NewTakesTheDefaultCodeWithoutEntriesAndItsFirstInfoLeavesThePlan) {
    config.newCodeColor = shortColor;
    const std::string older = addApp(consultColor, "45");
    openApps([&] {
        apps().appsNew1->trigger();
        ASSERT_EQ(rows().RowCount(), 2 + 3);
        EXPECT_NE(rows().getId(rows().Row()), older);
        // The info text has the focus right after New, so the keys below need no click first.
        EXPECT_EQ(QApplication::focusWidget(), apps().Info);
        // The two trailing blanks are typed on purpose. Leaving the field stores the text without
        // them, so the second edit gives "first visit, again" with no gap before the comma.
        QTest::keyClicks(apps().Info, "first visit  ");
        rows().setFocus();
        // The new appointment is not on the plan yet.
        EXPECT_FALSE(archive->planChanged);
        apps().Info->setFocus();
        // Typing goes in at the cursor, so it is moved behind the stored text first.
        apps().Info->moveCursor(QTextCursor::End);
        QTest::keyClicks(apps().Info, ", again");
        rows().setFocus();
        EXPECT_TRUE(archive->planChanged);
    });
    const std::string made = lastAppId;
    // Stops here if lastAppId still names the older appointment; the checks below would otherwise
    // look at the wrong row.
    ASSERT_NE(made, older);
    EXPECT_EQ(appColumn(made, "COLOR"), std::to_string(shortColor));
    EXPECT_EQ(money(made, "CHARGE"), "30.00");
    EXPECT_EQ(appColumn(made, "PAID"), "0");
    EXPECT_EQ(appColumn(made, "CREATED_BY"), user());
    EXPECT_EQ(appColumn(made, "MEMBER_ID"), client);
    EXPECT_EQ(appColumn(made, "CLIENT_ID"), client);
    EXPECT_EQ(appColumn(made, "INFOTEXT"), "first visit, again");
    EXPECT_EQ(count("entries", "APP_ID=" + made), 0);
}

// The source is paid, has an entry and a charge with four decimals. The copy takes code, charge
// and info but is unpaid and has no entries. It is already in the database while its row is being
// edited, which is why the second half can read it before storing.
TEST_P(AppointmentsPageTest, DuplicateCopiesCodeChargeAndInfoButNoEntriesAndOffersTheCodes) {
    const std::string app = addApp(consultColor, "-12.3456", "copied text", true);
    addEntry(app, 8, 60);
    openApps([&] {
        apps().appsDuplicate1->trigger();
        EXPECT_EQ(rows().RowState(), rsEditing);
        EXPECT_TRUE(archive->CodePopup->isVisible());
        archive->CodePopup->hide();
        EXPECT_NE(rows().getId(rows().Row()), app);
        // Ends the editing that Duplicate began and stores the row, as choosing a code would.
        rows().storeRow();
    });
    const std::string copy = lastAppId;
    ASSERT_NE(copy, app);
    // Stored with its own code again: the code's charge.
    EXPECT_EQ(appColumn(copy, "COLOR"), std::to_string(consultColor));
    EXPECT_EQ(appColumn(copy, "INFOTEXT"), "copied text");
    EXPECT_EQ(appColumn(copy, "PAID"), "0");
    EXPECT_EQ(count("entries", "APP_ID=" + copy), 0);
    EXPECT_EQ(count("entries", "APP_ID=" + app), 1);

    // Before storing, the copy carries the charge exactly.
    openApps([&] {
        selectApp(app);
        apps().appsDuplicate1->trigger();
        archive->CodePopup->hide();
        // Compared as raw text, since money() shows two decimals only and would hide a rounded
        // copy.
        EXPECT_EQ(appColumn(rows().getId(rows().Row()), "CHARGE"), "-12.3456");
        // Drops the editing state without storing, so that the charge is not replaced by the
        // code's.
        rows().clearRowState();
    });
}

// Answering No leaves both appointments. Answering Yes removes the appointment with its entries,
// while its document stays and gets both pending marks.
TEST_P(AppointmentsPageTest, DeleteAsksAndSendsTheDocumentsBackToTheWorkLists) {
    const std::string kept = addApp(consultColor, "45");
    const std::string app = addApp(consultColor, "45");
    addEntry(app, 8, 60);
    addEntry(kept, 9, 60);
    insertDoc(q, makeDocId(client, "letter0.odt"), 4, client + "\\letter0.odt", user(), "");
    q.execSQL("update docs set APP_ID=" + app +
              ",ORDERED_DATE=" + db().dialect().dateTime(DateTime::encodeDate(2024, 1, 2)));
    db().commit();
    {
        // The block ends the life of this answerer before the one that says Yes is created.
        DialogAnswerer no({QMessageBox::No});
        openApps([&] {
            selectApp(app);
            apps().appsDelete1->trigger();
        });
        ASSERT_EQ(no.seen.size(), 1u);
        EXPECT_EQ(no.seen[0].text, loadStr(30));
        EXPECT_EQ(count("apps"), 2);
    }
    DialogAnswerer yes({QMessageBox::Yes});
    openApps([&] {
        selectApp(app);
        apps().appsDelete1->trigger();
        EXPECT_EQ(rowOfApp(app), 0);
        // The selection moves on to a remaining appointment instead of staying on a row that is
        // gone.
        EXPECT_EQ(rows().getId(rows().Row()), kept);
        EXPECT_EQ(rows().RowCount(), 1 + 3);
    });
    EXPECT_EQ(count("apps", "APP_ID=" + app), 0);
    EXPECT_EQ(count("entries", "APP_ID=" + app), 0);
    EXPECT_EQ(count("entries", "APP_ID=" + kept), 1);
    EXPECT_EQ(count("docs", "PENDING_INVOICE=1 and PENDING_REPURCHASE=1"), 1);
    EXPECT_TRUE(archive->planChanged);
}

// Three visits to the dialog, each building on what the one before stored. AttributeBox1 is the
// paid state, AttributeBox2 the cancelled state, and AttributeBox3 decides the sign of the charge:
// checked is negative.
TEST_P(AppointmentsPageTest, DetailsStoreThePaidAndCancelledStatesAndTheSignOfTheCharge) {
    const std::string app = addApp(consultColor, "45");
    addEntry(app, 8, 90);
    insertDoc(q, makeDocId(client, "letter0.odt"), 4, client + "\\letter0.odt", user(), "");
    q.execSQL("update docs set APP_ID=" + app);
    db().commit();
    auto details = [&](const std::function<void()>& inDialog) {
        openApps([&] {
            selectApp(app);
            // trigger() returns only when the dialog is closed, so the work is queued first and
            // runs in the dialog's own event loop. Queued afterwards it would never be reached.
            // Capturing by reference holds because all of it is over before trigger() returns. The
            // lambda hides the fixture's dialog of the same name, hence this->details.
            QTimer::singleShot(0, [&] {
                inDialog();
                if (this->details->isVisible())
                    this->details->OkButton->click();
            });
            apps().appsDetails1->trigger();
        });
    };
    // Nothing changed: nothing stored.
    details([&] {
        EXPECT_EQ(this->details->windowTitle().toStdString(), app);
        EXPECT_EQ(this->details->CreatedBy->text().toStdString(), user());
        EXPECT_FALSE(this->details->AttributeBox3->isEnabled());
    });
    // OK without a change must not mark the archive as changed.
    EXPECT_FALSE(archive->isChanged());

    // Paid, and cancelled in time: the charge turns negative, the document
    // goes back to the work lists.
    details([&] {
        QTest::mouseClick(this->details->AttributeBox1, Qt::LeftButton);
        QTest::mouseClick(this->details->AttributeBox2, Qt::LeftButton);
        // Cancelling ticks this box by itself; it was disabled while the appointment was not
        // cancelled.
        EXPECT_TRUE(this->details->AttributeBox3->isChecked());
    });
    EXPECT_EQ(appColumn(app, "PAID"), "1");
    EXPECT_EQ(appColumn(app, "CANCELLED"), "1");
    EXPECT_EQ(money(app, "CHARGE"), "-45.00");
    EXPECT_EQ(count("docs", "PENDING_INVOICE=1"), 1);
    EXPECT_TRUE(archive->planChanged);

    // Not in time after all: the charge is positive again; a paid credit is
    // no longer outstanding.
    q.execSQL("update docs set PENDING_INVOICE=0");
    db().commit();
    details([&] {
        // A stored cancellation cannot be taken back in the dialog; only its effect on the charge
        // can still be changed.
        EXPECT_FALSE(this->details->AttributeBox2->isEnabled());
        QTest::mouseClick(this->details->AttributeBox3, Qt::LeftButton);
        QTest::mouseClick(this->details->AttributeBox1, Qt::LeftButton);
    });
    EXPECT_EQ(money(app, "CHARGE"), "45.00");
    EXPECT_EQ(appColumn(app, "PAID"), "0");
    EXPECT_EQ(count("docs", "PENDING_INVOICE=1"), 0); // cancelled before: no links cancelled
    openApps([&] {
        selectApp(app);
        EXPECT_EQ(text("PRICE"), "67.50");
        // Unpaid again, so the whole price is outstanding: 45 x 1.5.
        EXPECT_EQ(total(), "67.50");
    });
}

namespace {

// One command that must be refused, as a row of a table. answers holds the replies to questions
// the command asks itself; the tests append the Ok for the refusal, so the number of answers is
// also the number of dialogs expected.
struct RefusedCommand {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers; // before the refusal
    std::function<void(TAppointmentsPage&, TFdetails1&)> run;
};

// The commands that re-read the row with compare before they write; with
// inserts, also New and Duplicate.
std::vector<RefusedCommand> changeCommands(bool withInserts) {
    std::vector<RefusedCommand> commands = {
        {"Modify", {}, [](TAppointmentsPage& p, TFdetails1&) { p.modify1->trigger(); }},
        {"Delete",
         {QMessageBox::Yes},
         [](TAppointmentsPage& p, TFdetails1&) { p.appsDelete1->trigger(); }},
        {"Details",
         {},
         [](TAppointmentsPage& p, TFdetails1& d) {
             // Queued before the dialog opens, as trigger() blocks while it is up. If the refusal
             // came before the dialog, nothing would be waiting for these clicks.
             QTimer::singleShot(0, [&d] {
                 QTest::mouseClick(d.AttributeBox2, Qt::LeftButton);
                 d.OkButton->click();
             });
             p.appsDetails1->trigger();
         }},
        {"Info",
         {},
         [](TAppointmentsPage& p, TFdetails1&) {
             p.Info->setFocus();
             // Entering the info text is already the start of a change: when refused, the focus
             // goes back to the grid and the row is not marked for editing.
             EXPECT_TRUE(focusIn(*p.Rows));
             EXPECT_FALSE(p.InfoRow->marked());
         }},
    };
    if (withInserts) {
        // These two add a row of their own, so a change to the existing row does not stop them;
        // only a lock on writing to the table does.
        commands.push_back(
            {"New", {}, [](TAppointmentsPage& p, TFdetails1&) { p.appsNew1->trigger(); }});
        commands.push_back({"Duplicate", {}, [](TAppointmentsPage& p, TFdetails1&) {
                                p.appsDuplicate1->trigger();
                            }});
    }
    return commands;
}

} // namespace

// Eight rounds: four commands, each with the row changed and with it deleted. The page has the old
// row in memory when the second workstation writes, so the command must notice the difference,
// show message 83 and leave the other's data as it is.
TEST_P(AppointmentsPageTest, EveryChangeStopsWith83BeforeWritingWhenTheRowChangedOrWentElsewhere) {
    for (const bool deleted : {false, true}) {
        for (const RefusedCommand& command : changeCommands(false)) {
            SCOPED_TRACE(std::string(command.name) + (deleted ? ", deleted" : ", changed"));
            const std::string app = addApp(consultColor, "45");
            addEntry(app, 8, 60);
            insertDoc(q, makeDocId(client, "letter0.odt"), 4, client + "\\letter0.odt", user(), "");
            q.execSQL("update docs set APP_ID=" + app);
            db().commit();
            auto answers = command.answers;
            answers.push_back(QMessageBox::Ok);
            DialogAnswerer answerer(answers);
            openApps([&] {
                // Done after the page has read its list; earlier, the page would simply show the
                // new state. The only appointment is the current row, so none has to be selected.
                onSecond(deleted ? "delete from apps where APP_ID=" + app
                                 : "update apps set PAID=1 where APP_ID=" + app);
                command.run(apps(), *details);
                EXPECT_NE(rows().RowState(), rsEditing);
                EXPECT_FALSE(archive->CodePopup->isVisible());
            });
            ASSERT_EQ(answerer.seen.size(), answers.size());
            EXPECT_EQ(answerer.seen.back().text, loadStr(83));
            EXPECT_FALSE(archive->isChanged());
            EXPECT_EQ(count("entries"), 1);
            EXPECT_EQ(count("docs", "PENDING_INVOICE=1"), 0);
            if (!deleted) {
                EXPECT_EQ(appColumn(app, "CANCELLED"), "0");
                // The 1 comes from the other workstation and must survive the refused command.
                EXPECT_EQ(appColumn(app, "PAID"), "1");
                EXPECT_EQ(appColumn(app, "INFOTEXT"), "");
            }
            // All rounds share one database, and the counts above expect exactly one entry, so
            // each round clears its rows.
            onSecond("delete from entries");
            onSecond("delete from docs");
            onSecond("delete from apps");
        }
    }
}

// Here the row is not changed but locked by an open transaction. Every command, New and Duplicate
// included, has to give up waiting, show message 84 and write nothing.
TEST_P(AppointmentsPageTest, ARowOrTableHeldByTheOtherWorkstationGives84AndWritesNothing) {
    const std::string app = addApp(consultColor, "45", "kept");
    for (const RefusedCommand& command : changeCommands(true)) {
        SCOPED_TRACE(command.name);
        // The other workstation holds the row in an open change; inserts
        // wait for the table.
        auto held = testDatabase().connect();
        Query holder;
        QueryLink link(*held, holder);
        holder.execSQL("update apps set PAID=1 where APP_ID=" + app);
        // On PostgreSQL a row lock does not hold up inserts. Share mode does, as it conflicts with
        // any write to the table while still letting the page read it. SQLite allows one writer at
        // a time for the whole database, so the open update is enough there.
        if (db().engine() == Engine::PostgreSQL)
            holder.execSQL("lock table apps in share mode");
        auto answers = command.answers;
        answers.push_back(QMessageBox::Ok);
        DialogAnswerer answerer(answers);
        openApps([&] {
            command.run(apps(), *details); // waits, then gives up
            EXPECT_NE(rows().RowState(), rsEditing);
            EXPECT_TRUE(archive->isVisible());
        });
        // Gives up the other's PAID=1, so the 0 expected below proves that neither side wrote, and
        // frees the row for the next round.
        held->rollback();
        ASSERT_EQ(answerer.seen.size(), answers.size());
        EXPECT_EQ(answerer.seen.back().text, loadStr(84));
        EXPECT_EQ(count("apps"), 1);
        EXPECT_EQ(appColumn(app, "PAID"), "0");
        EXPECT_EQ(appColumn(app, "CANCELLED"), "0");
        EXPECT_EQ(appColumn(app, "INFOTEXT"), "kept");
    }
}

// The lock is on the document, not on the appointment, so the delete fails part of the way
// through. What it had begun must be undone at once and not only when the window closes.
TEST_P(AppointmentsPageTest, ADeleteRefusedOverAHeldDocumentLeavesTheAppointmentFree) {
    const std::string app = addApp(consultColor, "45");
    insertDoc(q, makeDocId(client, "held.odt"), 1, client + "\\held.odt", user(), "");
    q.execSQL("update docs set APP_ID=" + app);
    db().commit();
    // The other workstation is changing the appointment's document.
    auto held = testDatabase().connect();
    Query holder;
    QueryLink link(*held, holder);
    holder.execSQL("update docs set COMMENT='theirs' where APP_ID=" + app);
    DialogAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    openApps([&] {
        selectApp(app);
        apps().appsDelete1->trigger(); // its documents cannot go back to the lists: 84
        // Released while the page is still open: from here on only a lock left by the page itself
        // could hold up the update below.
        held->rollback();
        // What the refused delete began is over: the appointment is free.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(onSecond("update apps set INFOTEXT='other' where APP_ID=" + app));
        // The time limit catches an update that did succeed, but only after waiting for a lock.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
        EXPECT_FALSE(archive->isChanged());
    });
    ASSERT_EQ(answerer.seen.size(), 2u);
    EXPECT_EQ(answerer.seen[1].text, loadStr(84));
    EXPECT_EQ(count("apps", "APP_ID=" + app), 1);
    EXPECT_EQ(appColumn(app, "INFOTEXT"), "other");
}

// Each way of picking closes the window with mrOk and leaves the id in lastAppId. lastSelect is
// set only outside scheduling mode, where the pick asks the planner to select the appointment.
TEST_P(AppointmentsPageTest, SelectHandsTheAppointmentToThePlannerAndTheWizardPicksWithEnter) {
    const std::string first = addApp(consultColor, "45");
    const std::string second = addApp(consultColor, "45");
    struct Case {
        const char* name;
        bool scheduling;
        std::function<void(TAppointmentsPage&)> pick;
        bool selectRequested;
    };
    const Case cases[] = {
        {"Select", false, [](TAppointmentsPage& p) { p.appsSelect1->trigger(); }, true},
        {"double click", false, [](TAppointmentsPage& p) { p.Rows->OnDblClick(*p.Rows); }, true},
        {"double click while scheduling", true,
         [](TAppointmentsPage& p) { p.Rows->OnDblClick(*p.Rows); }, false},
        {"Enter while scheduling", true,
         [](TAppointmentsPage& p) { QTest::keyClick(p.Rows, Qt::Key_Return); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schedulingMode = c.scheduling;
        // Opened with second remembered and first picked, so lastAppId can equal first only
        // through the pick itself.
        const int result = openApps(
            [&] {
                selectApp(first);
                c.pick(apps());
                EXPECT_FALSE(archive->isVisible());
            },
            second);
        // Reset at once, as the flag outlives the window and would change how the next one
        // behaves.
        schedulingMode = false;
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(lastAppId, first);
        EXPECT_EQ(lastSelect, c.selectRequested);
    }
    // The remembered appointment is selected when the page opens; one
    // deleted elsewhere is reported and the page opens all the same.
    openApps([&] { EXPECT_EQ(rows().getId(rows().Row()), second); }, second);
    onSecond("delete from apps where APP_ID=" + second);
    DialogAnswerer answers({QMessageBox::Ok});
    openApps([&] { EXPECT_EQ(rows().RowCount(), 1 + 3); }, second);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, loadStr(20));
}

// One hour each at 10, 20 and 40, listed newest first as 40.00, 20.00 and 10.00. Printing a
// selection of two must leave out the third row and end with the selection's total, not the
// list's.
TEST_P(AppointmentsPageTest, APrintedSelectionEndsWithABlankLineAndItsTotal) {
    for (const char* charge : {"10", "20", "40"}) {
        const std::string app = addApp(consultColor, charge);
        addEntry(app, 8, 60);
    }
    QTemporaryDir folder;
    const QString pdf = folder.filePath("appointments.pdf");
    // Sends the printout to a PDF file and has to be set before printing. It is removed again
    // below so that later tests are not affected.
    qputenv("VELKORA_PRINT_TO", pdf.toLocal8Bit());
    DialogAnswerer answerer({QMessageBox::Ok}); // where the printout went
    openApps([&] {
        // The two newest: 40.00 and 20.00.
        rows().MoveCurrent(0, 1);
        rows().MoveCurrent(0, 2, true);
        rows().OnMouseUp(rows(), Qt::LeftButton, {}, 0, 0);
        EXPECT_EQ(total(), "60.00");
        apps().print1->trigger();
    });
    qunsetenv("VELKORA_PRINT_TO");
    keepPrintout(pdf, "appointments-selection.pdf");
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const std::string& page = pages[0];
    EXPECT_THAT(page, testing::HasSubstr("40.00"));
    EXPECT_THAT(page, testing::HasSubstr("20.00"));
    // No other printed amount contains this text, so finding it would mean the unselected row was
    // printed.
    EXPECT_THAT(page, testing::Not(testing::HasSubstr("10.00")));
    // Plain texts on paper: no week numbers, no entry counts.
    EXPECT_THAT(page, testing::Not(testing::HasSubstr("/2")));
    // One hour for each selected row.
    EXPECT_EQ(occurrences(page, "01:00"), 2);
    // The last printed lines: the second row, a blank line, the total.
    QStringList lines = QString::fromStdString(page).split('\n');
    // Empty lines at the end of the page are dropped first, so that the last line left is the
    // total.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    ASSERT_GE(lines.size(), 3);
    // simplified() reduces the gap between label and amount to one blank, whatever the layout of
    // the page made of it.
    EXPECT_EQ(lines.takeLast().simplified(), "Total: 60.00");
    int blank = 0;
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) {
        lines.removeLast();
        ++blank;
    }
    // At least one, since the text taken from a PDF may show the same gap as several lines.
    EXPECT_GE(blank, 1);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_THAT(lines.back().toStdString(), testing::HasSubstr("20.00"));
}

TEST_P(AppointmentsPageTest, ScreenshotOfACodeChosenFromTheMenu) {
    const std::string app = addApp(consultColor, "45", "Check-up after the treatment");
    addEntry(app, 8, 60);
    addEntry(app, 15, 30);
    const std::string paid = addApp(shortColor, "30", "", true);
    addEntry(paid, 9, 45);
    const std::string cancelled = addApp(consultColor, "-45");
    addEntry(cancelled, 10, 60);
    q.execSQL("update apps set CANCELLED=1 where APP_ID=" + cancelled);
    db().commit();
    const QByteArray out = qgetenv("VELKORA_TEST_OUTPUT");
    // Pictures go to the folder named in the environment, or else to the test's own folder. The
    // engine is part of the file names, so the runs do not overwrite each other.
    const QString folderName = out.isEmpty() ? QString::fromStdString(folder()) : QString(out);
    const QString engine = GetParam() == Engine::SQLite ? "sqlite" : "postgresql";
    openApps([&] {
        selectApp(app);
        apps().modify1->trigger();
        ASSERT_TRUE(archive->CodePopup->isVisible());
        // Highlights the item without choosing it, so the picture shows the menu just before the
        // choice.
        archive->CodePopup->setActiveAction(codeItem("short"));
        QApplication::processEvents();
        // The menu is a window of its own: drawn onto the archive's picture.
        QImage picture = archive->grab().toImage();
        {
            // The inner block ends the painter before the picture is saved. The menu's position is
            // in screen coordinates and is mapped to the archive, so it appears where the user
            // would see it.
            QPainter painter(&picture);
            painter.drawPixmap(archive->mapFromGlobal(archive->CodePopup->pos()),
                               archive->CodePopup->grab());
        }
        const QString path = folderName + "/archive-appointments-code-" + engine + ".png";
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        codeItem("short")->trigger();
        archive->CodePopup->hide();
        QApplication::processEvents();
        EXPECT_TRUE(
            archive->grab().save(folderName + "/archive-appointments-stored-" + engine + ".png"));
    });
    EXPECT_EQ(appColumn(app, "COLOR"), std::to_string(shortColor));
}

// The second workstation deletes the selected appointment together with its entries. The page
// still shows 67.50 until Delete is confirmed and the row is read again; the total must then be
// 0.00, neither the old amount nor the 45.00 of the appointment that was not selected.
TEST_P(AppointmentsPageTest, TheTotalLeavesOutAnAppointmentThatVanishedBeforeMessage83) {
    const std::string gone = addApp(consultColor, "45");
    addEntry(gone, 8, 90); // 67.50
    const std::string kept = addApp(consultColor, "45");
    addEntry(kept, 9, 60); // 45.00
    DialogAnswerer answers({QMessageBox::Yes, QMessageBox::Ok});
    openApps([&] {
        selectApp(gone);
        ASSERT_EQ(total(), "67.50");
        onSecond("delete from entries where APP_ID=" + gone);
        onSecond("delete from apps where APP_ID=" + gone);
        apps().appsDelete1->trigger();
        // Recomputed for the row as it is now, before the message.
        EXPECT_EQ(total(), "0.00");
    });
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].text, loadStr(83));
}

// The tests above run only through this: once for each engine, which GetParam() returns.
VELKORA_INSTANTIATE_ENGINES(AppointmentsPageTest);
