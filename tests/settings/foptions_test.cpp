// The settings window under the offscreen platform, on real configuration
// files in a temporary home folder.

#include "settings/foptions.h"

#include "app/configfile.h"
#include "controls/fixedcheckbox.h"
#include "records/codes.h"
#include "support/foreignlock.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Initialised before main() runs, so the environment is registered by the time the tests start.
// GoogleTest takes ownership and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

ConfigRecord readRecord(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    // Zero-filled, and the copy stops at the shorter of the two lengths. A missing or short file
    // therefore fails the size check but still decodes without reading out of bounds.
    ConfigBytes record{};
    EXPECT_EQ(bytes.size(), record.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
    return decodeConfig(record);
}

// Stands in for the planner: it only records that it was asked to refresh.
class PlannerStandIn : public TFbase1 {
public:
    PlannerStandIn() { setObjectName("Fmain1"); }
    void Refresh() override { ++refreshes; }
    // A count rather than a flag, so that tests can tell one refresh from two.
    int refreshes = 0;
};

// config, generalSettings, codes and codesChangedForOptions are globals shared with the window, so
// each test starts by setting them up afresh and ends by closing and clearing them.
class OptionsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // Set before the first configuration path is asked for, so that the files land in the
        // temporary folder and not in the user's own.
        setenv("VELKORA_HOME", home.path().toLocal8Bit().constData(), 1);
        ConfigRecord global = defaultConfig();
        global.rows = 10;
        global.telephoneLength = 10;
        global.copies = 2;
        global.postcodeMode = "ccccaa";
        global.remember = false;
        global.alternate = false;
        global.scheduleId = 42; // the default schedule
        global.newCodeColor = 255;
        ASSERT_TRUE(writeConfigFile(globalConfigPath(), global));
        // After both calls generalSettings holds the installation's settings and config the record
        // of schedule 7. The tests check the two copies separately.
        openConfig("");
        openConfig("7");
        codes.clear();
        codesChangedForOptions = false;
        window = std::make_unique<TFoptions1>();
        // Discounts a refresh asked for while the window was being built.
        planner.refreshes = 0;
    }
    void TearDown() override {
        // The window goes first, while the configuration and the codes it works on still exist.
        window.reset();
        closeConfig();
        codes.clear();
        unsetenv("VELKORA_HOME");
    }

    // Shows the window through view() and runs action inside its modal loop,
    // then closes it with Escape; returns the modal result.
    int viewAnd(std::function<void()> action) {
        // The timer is queued here but fires only once view() runs its event loop, which is how
        // the action gets inside the modal window. With the window as context, the call is dropped
        // if the window is gone.
        QTimer::singleShot(0, window.get(), [this, action] {
            action();
            // Sent even after a failed ASSERT in the action, since that returns from the action
            // alone. Without the key view() would not return and the test would hang.
            QTest::keyClick(window.get(), Qt::Key_Escape);
        });
        return window->view();
    }

    void click(QWidget* box) {
        // Aims near the left edge, where the box itself is drawn; the middle of a wide widget can
        // lie beyond the end of its label.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // Plays leaving an edit: it gets the focus, then exitFirst() is called directly. Only after
    // this do the tests expect the typed text to be checked, rewritten and stored.
    void leave(QWidget* edit) {
        edit->setFocus();
        window->exitFirst();
    }

    QTemporaryDir home;
    PlannerStandIn planner; // created first, like the planner
    std::unique_ptr<TFoptions1> window;
};

TEST_F(OptionsWindowTest, FillingTheWindowFiresNoHandlersAndShowsTheRecord) {
    viewAnd([&] {
        EXPECT_FALSE(window->save1->isEnabled());
        EXPECT_EQ(window->RowsEdit->text(), "10");
        EXPECT_EQ(window->CopiesEdit->text(), "2");
        EXPECT_EQ(window->TelephoneEdit->text(), "10");
        EXPECT_EQ(window->PostcodeEdit->text(), "ccccaa");
        EXPECT_FALSE(window->RememberBox->isChecked());
        // Compared with the record instead of a fixed value, because SetUp leaves autoRefresh at
        // its default.
        EXPECT_EQ(window->RefreshBox->isChecked(), config.autoRefresh);
    });
    // Checked again after closing, so that neither filling nor closing the window counts as a
    // change.
    EXPECT_FALSE(window->save1->isEnabled());
    EXPECT_FALSE(window->viewChanged);
}

TEST_F(OptionsWindowTest, SaveIsEnabledExactlyWhileThereAreUnsavedChanges) {
    EXPECT_EQ(viewAnd([&] {
                  EXPECT_FALSE(window->save1->isEnabled());
                  click(window->RememberBox);
                  EXPECT_TRUE(window->save1->isEnabled());
                  window->save1->trigger();
                  EXPECT_FALSE(window->save1->isEnabled());
                  // Typing alone has to enable Save, before the edit is left and its value
                  // checked.
                  QTest::keyClicks(window->TelephoneEdit, "8");
                  EXPECT_TRUE(window->save1->isEnabled());
              }),
              mrIgnore);
    // The click went to the record, the installation's settings and, through
    // Save, to both files.
    EXPECT_TRUE(config.remember);
    EXPECT_TRUE(generalSettings.remember);
    EXPECT_TRUE(readRecord(scheduleConfigPath("7")).remember);
    EXPECT_TRUE(readRecord(globalConfigPath()).remember);
    // The edit after the save stays unsaved until the next Save.
    EXPECT_TRUE(window->save1->isEnabled());
}

TEST_F(OptionsWindowTest, NumberEditsKeepTheirRules) {
    viewAnd([&] {
        struct Case {
            QLineEdit* edit;
            const char* typed;
            const char* shown;
        };
        // The cases run in order on one window and build on each other: telephone length 17 falls
        // back to the 10 from SetUp, then 16 is accepted and stays. That places the upper limit at
        // 16.
        const Case cases[] = {
            {window->RowsEdit, "0", "10"},       // rows 0: the previous number
            {window->TelephoneEdit, "17", "10"}, // telephone length 17: kept
            {window->TelephoneEdit, "16", "16"}, //
            {window->CopiesEdit, "", "2"},       // empty: shown again
            {window->DaysEdit, "05", "5"},       // canonical form
        };
        for (const Case& c : cases) {
            c.edit->setText(c.typed);
            leave(c.edit);
            EXPECT_EQ(c.edit->text(), c.shown) << c.edit->objectName().toStdString();
        }
        window->PostcodeEdit->setText("  AbcdE ");
        leave(window->PostcodeEdit);
        // Outer spaces are trimmed and letters lowered, so "  AbcdE " becomes "abcde".
        EXPECT_EQ(window->PostcodeEdit->text(), "abcde");
    });
    // The record has to agree with the text shown: a refused entry leaves the old number in both
    // places.
    EXPECT_EQ(config.rows, 10);
    EXPECT_EQ(config.telephoneLength, 16);
    EXPECT_EQ(config.copies, 2);
    EXPECT_EQ(config.days, 5);
    EXPECT_EQ(config.postcodeMode, "abcde");
}

TEST_F(OptionsWindowTest, MakingTheScheduleDefaultDisablesTheBox) {
    viewAnd([&] {
        // The default is schedule 42 from SetUp while schedule 7 is open, so the box starts
        // unchecked.
        EXPECT_FALSE(window->ScheduleBox->isChecked());
        EXPECT_TRUE(window->ScheduleBox->isEnabled());
        click(window->ScheduleBox);
        EXPECT_TRUE(window->ScheduleBox->isChecked());
        EXPECT_FALSE(window->ScheduleBox->isEnabled());
    });
    EXPECT_EQ(generalSettings.scheduleId, 7);

    // Reopened on the default schedule: checked and disabled.
    viewAnd([&] {
        EXPECT_TRUE(window->ScheduleBox->isChecked());
        EXPECT_FALSE(window->ScheduleBox->isEnabled());
    });
    // On another schedule: unchecked and enabled.
    openConfig("8");
    viewAnd([&] {
        EXPECT_FALSE(window->ScheduleBox->isChecked());
        EXPECT_TRUE(window->ScheduleBox->isEnabled());
    });
}

TEST_F(OptionsWindowTest, AlternateColoursRefreshThePlannerOnCloseWithoutSaving) {
    viewAnd([&] { click(window->AlternateBox); });
    EXPECT_TRUE(config.alternate);
    EXPECT_EQ(planner.refreshes, 1);
    // Cleared once the refresh is done; if it stayed set, the next close would refresh the planner
    // again.
    EXPECT_FALSE(window->viewChanged);
    // Nothing here saved the schedule's file, yet it has to exist: readRecord() checks its size.
    // Opening schedule 7 in SetUp is what creates it.
    EXPECT_FALSE(readRecord(scheduleConfigPath("7")).alternate); // not saved

    // A setting that does not change the view asks no refresh.
    viewAnd([&] { click(window->SearchBox); });
    // Still 1 from the first round, so the second close added nothing.
    EXPECT_EQ(planner.refreshes, 1);
}

TEST_F(OptionsWindowTest, TheColourListIsFilledFromTheCodesOnce) {
    codes["255"] = Code{"req attention", "255", "10"};
    codes["8454016"] = Code{"appointment", "8454016", "10"};
    // Asks the window to fill its list from the codes; it is expected to be false again
    // afterwards.
    codesChangedForOptions = true;
    viewAnd([&] {
        ASSERT_EQ(window->ColorBox->count(), 2);
        EXPECT_TRUE(window->ColorBox->isEnabled());
        // By colour value 255 would come before 8454016, so this order shows that the list is
        // sorted by name.
        EXPECT_EQ(window->ColorBox->itemText(0), "appointment");     // by name
        EXPECT_EQ(window->ColorBox->currentText(), "req attention"); // newCodeColor 255
        window->ColorBox->setFocus();
        window->ColorBox->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated, which Qt reserves for a choice by the user,
        // so the test emits it itself.
        window->ColorBox->activated(0);
        EXPECT_TRUE(window->save1->isEnabled());
        window->exitFirst();
    });
    EXPECT_FALSE(codesChangedForOptions);
    EXPECT_EQ(config.newCodeColor, 8454016);
}

TEST_F(OptionsWindowTest, EscapeClosesWithIgnoreAndTheOwnerIsThePlanner) {
    EXPECT_EQ(viewAnd([] {}), mrIgnore);
    EXPECT_EQ(window->ownerForm(), &planner);
    EXPECT_EQ(window->windowTitle(), "Settings");
}

TEST_F(OptionsWindowTest, EntryFontRoundTrip) {
    ConfigRecord record = defaultConfig();
    QFont font("DejaVu Serif");
    font.setPointSize(12);
    font.setBold(true);
    font.setUnderline(true);
    storeConfigFont(record, font, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(record.fontName, "DejaVu Serif");
    EXPECT_EQ(record.fontSize, 12);
    // Bold is 1, italic 2 and underline 4, so bold with underline gives 5.
    EXPECT_EQ(record.fontStyle, 1 | 4);
    EXPECT_EQ(record.fontColor, 0x563412); // 0x00BBGGRR
    const QFont back = configFont(record);
    // QFont::family() returns the requested name, so this holds even where the font is not
    // installed.
    EXPECT_EQ(back.family(), "DejaVu Serif");
    EXPECT_TRUE(back.bold());
    EXPECT_FALSE(back.italic());
    EXPECT_TRUE(back.underline());
    EXPECT_EQ(colorFromValue(record.fontColor), QColor(0x12, 0x34, 0x56));
}

TEST_F(OptionsWindowTest, Screenshot) {
    const char* output = std::getenv("VELKORA_TEST_OUTPUT");
    if (!output)
        GTEST_SKIP() << "VELKORA_TEST_OUTPUT not set";
    viewAnd([&] {
        const std::string path = std::string(output) + "/foptions.png";
        // Taken inside the modal loop, while the window is shown and filled. Saving does not
        // create the output folder, so it has to exist.
        EXPECT_TRUE(window->grab().save(QString::fromStdString(path)));
    });
}

// Accepts every font, colour and folder dialog that shows up, after letting
// prepare adjust it.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(QDialog*)> prepare = {})
        : prepare(std::move(prepare)) {
        // Polling by timer works because the dialog's own event loop keeps timers running while
        // the code that opened it is blocked. The answerer must therefore exist before the dialog
        // opens.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The settings window is itself modal during viewAnd(), so without this filter the
            // timer would accept and close it.
            if (!dialog ||
                (!qobject_cast<QFontDialog*>(dialog) && !qobject_cast<QColorDialog*>(dialog) &&
                 !qobject_cast<QFileDialog*>(dialog)))
                return;
            seen.push_back(dialog->metaObject()->className());
            // this-> is needed: the plain name means the constructor's parameter, which has
            // already been moved from.
            if (this->prepare)
                this->prepare(dialog);
            dialog->accept();
        });
        timer.start(20);
    }
    std::vector<std::string> seen;

private:
    std::function<void(QDialog*)> prepare;
    QTimer timer;
};

TEST_F(OptionsWindowTest, EntryFontIsStoredAndRefreshesTheOtherWindowsAtOnce) {
    DialogAnswerer answerer([](QDialog* dialog) {
        if (auto* fonts = qobject_cast<QFontDialog*>(dialog)) {
            QFont font("DejaVu Serif");
            font.setPointSize(14);
            font.setItalic(true);
            fonts->setCurrentFont(font);
        } else if (auto* colours = qobject_cast<QColorDialog*>(dialog)) {
            colours->setCurrentColor(QColor(0, 0, 255));
        }
    });
    viewAnd([&] {
        // Returns only after both dialogs have been answered, so the checks below see the finished
        // change.
        window->Entryfont1->trigger();
        EXPECT_TRUE(window->save1->isEnabled());
        // Checked inside the loop, before the window closes: the entry font refreshes at once,
        // unlike the alternate colours.
        EXPECT_EQ(planner.refreshes, 1);
    });
    EXPECT_EQ(answerer.seen, (std::vector<std::string>{"QFontDialog", "QColorDialog"}));
    EXPECT_EQ(config.fontSize, 14);
    EXPECT_EQ(config.fontStyle, 2);
    EXPECT_EQ(config.fontColor, 0xFF0000); // blue as 0x00BBGGRR
    // Only checked for being filled, since the font dialog can offer just the fonts installed on
    // the machine.
    EXPECT_FALSE(config.fontName.empty());
}

// The dialog must start on the record's own style: a regular face once came up
// as "Oblique", so OK without a change turned the plan italic.
TEST_F(OptionsWindowTest, EntryFontDialogAcceptedUnchangedLeavesTheRecordAsItWas) {
    struct Case {
        const char* family;
        int size;
        std::uint8_t style;
    };
    // Covers regular, bold, italic and, with 1 | 2 | 4 = 7, every style bit together.
    for (const Case c : {Case{"DejaVu Sans", 8, 0}, Case{"DejaVu Sans", 10, 1},
                         Case{"DejaVu Serif", 12, 2}, Case{"DejaVu Serif", 9, 1 | 2 | 4}}) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.style));
        config.fontName = c.family;
        config.fontSize = c.size;
        config.fontStyle = c.style;
        // Three different bytes, so exchanging red and blue on the way through the colour dialog
        // would show up as 0x563412.
        config.fontColor = 0x123456;
        const ConfigRecord before = config;
        // Used only in the failure messages, to tell which face the dialog started on.
        QString shownStyle;
        DialogAnswerer answerer([&](QDialog* dialog) {
            if (auto* fonts = qobject_cast<QFontDialog*>(dialog))
                shownStyle = fonts->currentFont().styleName();
        });
        viewAnd([&] { window->Entryfont1->trigger(); });
        EXPECT_EQ(config.fontName, before.fontName) << shownStyle.toStdString();
        EXPECT_EQ(config.fontSize, before.fontSize);
        EXPECT_EQ(config.fontStyle, before.fontStyle) << shownStyle.toStdString();
        EXPECT_EQ(config.fontPitch, before.fontPitch);
        EXPECT_EQ(config.fontColor, before.fontColor);
    }
}

TEST_F(OptionsWindowTest, ChosenDocumentsFolderGoesIntoBothCopies) {
    // The doubled and the trailing slash are deliberate: the stored path has to come out as
    // /shared/documents below the home folder.
    const QString folder = home.path() + "/shared//documents/";
    // The folder has to exist before the dialog can show and return it.
    QDir().mkpath(folder);
    DialogAnswerer answerer([&](QDialog* dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog))
            files->setDirectory(folder);
    });
    viewAnd([&] {
        window->Documentspath1->trigger();
        EXPECT_TRUE(window->save1->isEnabled());
    });
    const std::string expected = (home.path() + "/shared/documents").toStdString();
    EXPECT_EQ(config.documentsPath, expected);
    EXPECT_EQ(generalSettings.documentsPath, expected);
}

TEST_F(OptionsWindowTest, FolderDialogsOnTheDatabaseFolderLeaveItsLocksAndFilesAlone) {
    // The program's connection holds the write lock on a database in the
    // folder each dialog shows, while files there change.
    const std::string database = home.path().toStdString() + "/Velkora.db";
    Odbc db;
    db.connect("Driver=SQLite3;Database=" + database + ";Timeout=1500;JournalMode=WAL");
    Query q;
    QueryLink link(db, q);
    q.execSQL("create table held (n integer)");
    db.commit();
    // From here the connection keeps the write lock until the rollback at the end, across both
    // dialogs.
    db.beginChange();
    q.execSQL("insert into held values (1)");
    int changed = 0;
    DialogAnswerer answerer([&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files)
            return;
        files->setDirectory(home.path());
        for (int i = 0; i < 3; ++i) {
            // changed runs on across the dialogs, so each file is new: note0 to note2 in the
            // first, note3 to note5 in the second. The pauses give a dialog that watches the
            // folder time to react to each one.
            std::ofstream(home.path().toStdString() + "/note" + std::to_string(changed++)) << i;
            QTest::qWait(400);
        }
        // On POSIX systems, closing any descriptor of a file drops the locks the whole process
        // holds on it. A dialog that merely opened and closed the database would release SQLite's
        // lock unnoticed, and only another process can detect that.
        EXPECT_FALSE(ForeignLock::otherProcessGetsWriteLock(database));
        EXPECT_TRUE(ForeignLock::walFilesThere(database));
    });
    viewAnd([&] {
        window->Documentspath1->trigger();
        window->Templatespath1->trigger();
        // Between questions no dialog is left to watch a folder.
        EXPECT_EQ(window->findChild<QFileDialog*>(), nullptr);
    });
    EXPECT_EQ(answerer.seen, (std::vector<std::string>{"QFileDialog", "QFileDialog"}));
    // Asked again once both dialogs are gone, in case closing them touched the database.
    EXPECT_FALSE(ForeignLock::otherProcessGetsWriteLock(database));
    EXPECT_TRUE(ForeignLock::walFilesThere(database));
    db.rollback();
}

} // namespace
