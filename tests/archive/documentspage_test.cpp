// The documents page of the archive on a real database of each engine with
// real files in a documents folder and a second workstation: adding from a
// template (unique names, sizes, the month folder, the file's time), a copy
// that fails, Duplicate, Delete with its file and folder, Details moving a
// file below schedule, the comment, the refusals with message 83, drawing,
// printing and, with the real office on a virtual display, Open.

#include "archivetest.h"

#include "archive/documentspage.h"
#include "controls/fixedcheckbox.h"
#include "platform/docfiles.h"
#include "platform/office/wordprocessor.h"
#include "platform/shell.h"
#include "records/tracks.h"
#include "support/foreignlock.h"
#include "support/officehome.h"
#include "support/officeuser.h"
#include "support/pdftext.h"
#include "support/savedproperty.h"
#include "support/standinprogram.h"
#include "support/xvfbdisplay.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDate>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Runs the documents page inside a really shown archive and compares three views of one result:
// the grid while the archive is open, the docs table, and the files below the documents folder. A
// test seeds rows and files with addDoc, then hands openDocs a function that runs while the
// archive is modal. A command that opens a dialog blocks until that dialog closes, so its answer
// must be set up before the command starts. The second workstation is a separate connection, which
// sees only what has been committed. Settings such as config and schedulingMode are global, so
// what a test sets there reaches the page directly.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new OfficeHomeEnvironment);

// Takes the local date at the moment of the call; a day in March 2031 gives "2031-03". The result
// serves both as a folder name on disk and as the first part of an expected DOC_DATA.
std::string thisMonth() {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM")).toStdString();
}

// A file that cannot be opened yields an empty string and no error. Comparing with a non-empty
// text therefore also proves that the file exists. Binary mode keeps the bytes as they are, which
// matters for comparing whole .odt files.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture for one person whose documents the tests seed, list and change. The helpers that take a
// document name look only at this person's rows, except the update in addDoc, which goes by name
// alone.
class DocumentsPageTest : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be asked for
        // here. Without this check addPerson would run although the base had given up its
        // preparation.
        if (IsSkipped())
            return;
        templateFile = letterTemplate();
        // Highlighting is off so that only the drawing test, which turns it on itself, depends on
        // it. Reviews are on, which is why a document sent to schedule is later expected with
        // PENDING_REVIEW set.
        config.highlightUnsigned = false;
        config.review = true;
        config.signedScheduled = false;
        anna = addPerson("anna");
    }

    TDocumentsPage& page() { return *archive->Documents; }
    TDataRows& docGrid() { return *archive->Documents->Rows; }
    // The function runs while the archive is shown, with the grid focused first so that keys and
    // row moves go there. The return value is the archive's modal result, which tests compare with
    // mrAbort or mrOk. Grid checks belong inside the function; checks of the table and the files
    // can follow the call.
    int openDocs(const std::function<void()>& whileShown) {
        return open(
            ArchivePage::Documents,
            [&] {
                docGrid().setFocus();
                whileShown();
            },
            anna);
    }
    // Row 0 is the heading, so the search starts at 1 and 0 is free to mean "not listed". For the
    // same reason a RowCount of 1 stands for an empty list in these tests.
    int docRow(const std::string& name) {
        const std::string id = makeDocId(anna, name);
        for (int r = 1; r < docGrid().RowCount(); ++r)
            if (docGrid().getId(r) == id)
                return r;
        return 0;
    }
    void selectDoc(const std::string& name) {
        const int row = docRow(name);
        // A failed assertion returns from this helper only. The calling test goes on with whatever
        // row was current before, so later failures in the same test may merely follow from this
        // one.
        ASSERT_NE(row, 0) << name << " not listed";
        docGrid().MoveCurrent(0, row);
    }
    // The column goes into the statement as it is, while the name is quoted. Pass a plain column
    // name or SQL expression here, never text that needs quoting.
    std::string docColumn(const std::string& name, const std::string& column) {
        return scalar("select " + column + " from docs where PERSONAL_ID=" + anna +
                      " and DOC_NAME=" + db().dialect().quote(name));
    }
    // Reads DOC_DATA afresh on each call, so after a move it gives the new place. To check that
    // the old file is gone, a test has to build the old path itself.
    std::string docPath(const std::string& name) {
        return config.documentsPath + "/" + slashed(docColumn(name, "DOC_DATA"));
    }
    // Stored paths use backslashes and the disk uses slashes: "2024-05\7\a.odt" becomes
    // "2024-05/7/a.odt". Characters are replaced one for one, so a doubled backslash becomes a
    // doubled slash and is not joined.
    static std::string slashed(std::string path) {
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
    // A document of anna stored at docData (below the documents folder) with
    // a file of text there unless text is empty; assignments set more columns.
    void addDoc(const std::string& name, const std::string& docData, const std::string& text,
                const std::string& assignments = {}) {
        // The size stored in the row is the length of text, so a test can predict it: "the letter"
        // gives 10. An empty text gives a row of size 0 with no file behind it, which is how tests
        // make a missing file.
        insertDoc(q, makeDocId(anna, name), static_cast<int>(text.size()), anna + "\\" + name,
                  user(), name);
        // Extra assignments are appended after a comma, so "SIGNED=1" yields "set
        // DOC_DATA=...,SIGNED=1" and needs no comma of its own. The row is found by name alone, so
        // a name should belong to one person within a test.
        q.execSQL("update docs set DOC_DATA=" + db().dialect().quote(docData) +
                  (assignments.empty() ? "" : "," + assignments) +
                  " where DOC_NAME=" + db().dialect().quote(name));
        // Committed before the archive opens, so that the second connection can see the row and no
        // open change of this connection stands in its way.
        db().commit();
        if (!text.empty()) {
            const std::string path = config.documentsPath + "/" + slashed(docData);
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path, std::ios::binary) << text;
            // The output stream above is a temporary and is closed at the end of its statement.
            // The time has to be set after that, since writing would renew it. It is taken from
            // the row, so that file and row agree as they do after a real add.
            setDocFileTime(path, stampOf(name));
        }
    }
    // Gives the UTC stamp as a TDateTime, which counts in days. Differences between stamps are
    // therefore fractions of a day, and one second is 1/86400.
    TDateTime stampOf(const std::string& name) {
        TDateTime stamp = 0;
        DateTime::tryParseDb(docColumn(name, "LAST_UPDATE_UTC"), stamp);
        return stamp;
    }
    TDateTime fileTime(const std::string& path) {
        return fileTimeToDateTime(findFile(path).lastWrite);
    }

public:
    // Answers the details dialog: toggles the boxes asked for and presses OK.
    void answerDetails(bool toggleSigned, bool toggleSchedule) {
        // Call this before the command that opens the dialog: the zero timer fires once an event
        // loop runs, which is the dialog's own loop when the command blocks in it. The clicks
        // toggle the boxes and do not set them, so the outcome depends on the state the dialog
        // loaded. With both arguments false the dialog is confirmed unchanged.
        QTimer::singleShot(0, [this, toggleSigned, toggleSchedule] {
            if (toggleSigned)
                details->AttributeBox1->click();
            if (toggleSchedule)
                details->AttributeBox2->click();
            details->OkButton->click();
        });
    }

    // Presses OK in the details dialog as soon as it shows; what it showed.
    struct DetailsSeen {
        // The first three values start as the opposite of what the tests expect, so a dialog that
        // never appeared cannot pass for a correct one. scheduleChecked is expected false in one
        // test and true in another, so shown has to be checked along with it.
        bool shown = false;
        bool cancelEnabled = true;
        bool signedChecked = true;
        bool scheduleChecked = false;
    };
    void answerDetailsWhenShown(DetailsSeen& seen) {
        // Polls instead of firing once, because with Open the dialog comes only after the program
        // editing the document has ended. The timer belongs to the archive and goes with it. It
        // writes into seen by reference, so the caller's variable has to live as long as the timer
        // may fire.
        auto* timer = new QTimer(archive.get());
        QObject::connect(timer, &QTimer::timeout, [this, timer, &seen] {
            if (!details->isVisible())
                return;
            seen.shown = true;
            seen.cancelEnabled = details->CancelButton->isEnabled();
            seen.signedChecked = details->AttributeBox1->isChecked();
            seen.scheduleChecked = details->AttributeBox2->isChecked();
            // Stopped before the click, so that a later showing of the dialog is neither answered
            // nor recorded over the first one. The boxes are read before this, while they still
            // show what the page put there.
            timer->stop();
            details->OkButton->click();
        });
        timer->start(20);
    }

protected:
    std::string templateFile;
    // Holds the person's id, not the name. It is used as a number in SQL and as a folder name in
    // paths.
    std::string anna;
};

} // namespace

TEST_P(DocumentsPageTest, AddingATemplateTwiceGivesTwoNumberedCopiesInTheMonthFolder) {
    const auto templateSize = static_cast<long long>(fs::file_size(templateFile));
    const int result = openDocs([&] {
        EXPECT_EQ(docGrid().RowCount(), 1);
        page().docsInsert(templateFile, anna, "letter.odt");
        // Cancel is disabled once a command has stored something, since the change is already
        // committed and cannot be taken back. Other tests use the same button the other way round:
        // still enabled means that nothing was stored.
        EXPECT_FALSE(archive->CancelButton->isEnabled());
        // New: the open dialog starts in the templates folder.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "OpenDialog");
            EXPECT_EQ(dialog->directory().absolutePath().toStdString(), config.templatesPath);
            dialog->selectFile(QString::fromStdString(templateFile));
            // The slot is called by name because QFileDialog's accept is protected and cannot be
            // called from here.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        page().docsNew1->trigger();
        // The heading and two documents. The direct insert took letter0.odt and the one through
        // New took letter1.odt, the number going in before the extension.
        ASSERT_EQ(docGrid().RowCount(), 3);
        EXPECT_EQ(page().rowId(), makeDocId(anna, "letter1.odt")) << "the new one is selected";
        EXPECT_EQ(page().cell("DOC_SIZE"), std::to_string(templateSize));
        EXPECT_EQ(page().cell("AVAILABLE"), "1");
        EXPECT_TRUE(page().ProgressBar1->isHidden());
        // The next New starts with an empty file name; Cancel adds nothing.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text().toStdString(), "");
            dialog->reject();
        });
        page().docsNew1->trigger();
        EXPECT_EQ(docGrid().RowCount(), 3);
    });
    EXPECT_NE(result, mrAbort);
    // Committed at once: the other workstation sees both.
    Query other;
    QueryLink link(second(), other);
    other.execSQL("select DOC_NAME,DOC_SIZE,COMMENT,DOC_DATA,SIGNED,PENDING_REVIEW from docs "
                  "order by DOC_NAME");
    for (const char* name : {"letter0.odt", "letter1.odt"}) {
        ASSERT_TRUE(other.next());
        EXPECT_EQ(other.text("DOC_NAME"), name);
        EXPECT_EQ(other.text("DOC_SIZE"), std::to_string(templateSize));
        EXPECT_EQ(other.text("COMMENT"), name);
        EXPECT_EQ(other.text("DOC_DATA"), thisMonth() + "\\" + anna + "\\" + name);
        EXPECT_EQ(other.text("SIGNED"), "0");
        EXPECT_EQ(other.text("PENDING_REVIEW"), "0");
        const std::string path = docPath(name);
        EXPECT_EQ(fileText(path), fileText(templateFile));
        // The copy's time is the row's stamp.
        EXPECT_NEAR(fileTime(path), stampOf(name), 0.5 / 86400);
    }
    EXPECT_FALSE(other.next());
    // Ends the second connection's read transaction, so that it does not stay open beyond this
    // check.
    second().commit();
}

// The names the open dialog lists in its folder.
std::vector<std::string> listedNames(QFileDialog& dialog) {
    std::vector<std::string> names;
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    // Without the list view the result is empty, and the caller's check for letter.odt fails.
    // Checking only that the database is not listed would pass on an empty list.
    if (!view)
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names.push_back(view->model()->index(row, 0, root).data().toString().toStdString());
    return names;
}

TEST_P(DocumentsPageTest, TheOpenDialogOnTheDatabaseFolderLeavesItsLocksAndFilesAlone) {
    if (!db().dialect().isSQLite())
        GTEST_SKIP() << "the embedded database only";
    const std::string database = folder() + "/velkora.db";
    // New opens its dialog in the templates folder, so this leads the dialog to the folder of the
    // live database. The letter copied there next is the control that proves the list was really
    // filled.
    config.templatesPath = folder();
    fs::copy_file(templateFile, folder() + "/letter.odt");
    // Set at the end of the checks in the timer. A failed assertion in there returns early, and
    // this flag shows that the checks did not run to the end.
    bool checked = false;
    openDocs([&] {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The program holds the write lock while the dialog shows the
            // database's folder, and files of that folder change meanwhile.
            db().beginChange();
            // The update makes this connection hold the write lock until the rollback. On POSIX
            // systems, closing any descriptor of a file drops the process's record locks on it, so
            // a dialog that merely opened and closed the database file would release SQLite's
            // lock. The lock has to be tried from another process, since a process does not
            // conflict with its own record locks.
            q.execSQL("update personal set ADDRESS='held' where PERSONAL_ID=" + anna);
            // Three new files, spaced apart, give the dialog several occasions to read the folder
            // again while the lock is held.
            for (int i = 0; i < 3; ++i) {
                std::ofstream(folder() + "/note" + std::to_string(i) + ".txt") << i;
                QTest::qWait(400);
            }
            EXPECT_FALSE(ForeignLock::otherProcessGetsWriteLock(database));
            EXPECT_TRUE(ForeignLock::walFilesThere(database));
            const auto names = listedNames(*dialog);
            EXPECT_THAT(names, testing::Contains("letter.odt"));
            // The prefix also covers SQLite's companion files, such as velkora.db-wal, which lie
            // in the same folder while the change is open.
            EXPECT_THAT(names, testing::Not(testing::Contains(testing::StartsWith("velkora.db"))));
            // Nor does the completion of a typed name offer it.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("velk"));
            QTest::qWait(300);
            EXPECT_FALSE(edit->completer()->popup()->isVisible());
            // Together with the keys before, the field now reads "velkora.d", one letter short of
            // the file's name, and still nothing may be offered.
            QTest::keyClicks(edit, QStringLiteral("ora.d"));
            QTest::qWait(300);
            EXPECT_FALSE(edit->completer()->popup()->isVisible());
            checked = true;
            dialog->reject();
        });
        page().docsNew1->trigger();
        db().rollback();
        // Between questions no dialog watches the folder either.
        EXPECT_EQ(archive->findChild<QFileDialog*>(), nullptr);
        std::ofstream(folder() + "/after.txt") << "changed";
        QTest::qWait(400);
        // The same lock test once more, now with no dialog open and after a change in the folder.
        // It would fail if something left over from the closed dialog still touched the database
        // file.
        db().beginChange();
        q.execSQL("update personal set ADDRESS='held' where PERSONAL_ID=" + anna);
        EXPECT_FALSE(ForeignLock::otherProcessGetsWriteLock(database));
        EXPECT_TRUE(ForeignLock::walFilesThere(database));
        db().rollback();
    });
    EXPECT_TRUE(checked);
}

// Types name into the open dialog's file name, waits for the completion
// list and presses Enter where the toolkit sends keys (the list first).
void typeWithCompletionAndEnter(const QString& name) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    QTest::qWait(300); // the folder is read
    edit->setFocus();
    QTest::keyClicks(edit, name);
    QWidget* list = edit->completer() ? edit->completer()->popup() : nullptr;
    ASSERT_NE(list, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 5000);
    // While a popup is open the toolkit gives it the keys first. Sending Enter straight to the
    // edit field would bypass the list and miss the very case tested; the field is only the
    // fallback when no popup is active.
    QWidget* target = QApplication::activePopupWidget();
    EXPECT_EQ(target, list);
    QTest::keyClick(target ? target : edit, Qt::Key_Return);
}

// No window of the kind that takes every key is left showing.
void expectNoPopupShowing() {
    // Two checks, because a popup can be visible without being the active one. The first asks the
    // application which popup takes the keys, the second looks through the top-level windows for
    // one that was left behind.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->windowType() == Qt::Popup)
            << window->metaObject()->className() << " left showing";
}

TEST_P(DocumentsPageTest, EnterOnTheCompletionListLeavesNoPopupThatTakesTheKeys) {
    if (!db().dialect().isSQLite())
        GTEST_SKIP() << "a matter of the window, the engine plays no part";
    openDocs([&] {
        // The whole name: the dialog takes it and the list goes with it.
        QTimer::singleShot(0, [] { typeWithCompletionAndEnter(QStringLiteral("letter.odt")); });
        page().docsNew1->trigger();
        QTest::qWait(100);
        expectNoPopupShowing();
        EXPECT_EQ(docGrid().RowCount(), 2) << "letter.odt was added";

        // A part of a name: the dialog's own "not found" shows, and no list over it.
        bool notFoundSeen = false;
        QTimer notFound;
        // Polling is needed because the box opens while the simulated Enter key is still being
        // handled, so the code that sent the key cannot go on to answer it.
        QObject::connect(&notFound, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            notFound.stop();
            notFoundSeen = true;
            expectNoPopupShowing();
            box->accept();
            // With the box closed, the file dialog is the active modal window again and still
            // waits for a name. It has to be rejected here, or the trigger below would not return.
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        QTimer::singleShot(0, [&] {
            notFound.start(20);
            typeWithCompletionAndEnter(QStringLiteral("let"));
        });
        page().docsNew1->trigger();
        QTest::qWait(100);
        EXPECT_TRUE(notFoundSeen);
        expectNoPopupShowing();
        EXPECT_EQ(docGrid().RowCount(), 2) << "nothing more added";
    });
}

TEST_P(DocumentsPageTest, DuplicateCopiesTheFileUnderTheNextNameAndEditsTheComment) {
    addDoc("letter0.odt", thisMonth() + "\\" + anna + "\\letter0.odt", "the letter");
    openDocs([&] {
        selectDoc("letter0.odt");
        page().docsDuplicate1->trigger();
        // The next name is made from the whole base name: "letter0" gets a 0 of its own and
        // becomes "letter00.odt", not "letter1.odt".
        EXPECT_EQ(page().rowId(), makeDocId(anna, "letter00.odt"));
        EXPECT_EQ(docGrid().RowState(), rsEditing);
        // Duplicate leaves the new row in edit mode on its comment, so the keys typed below go
        // into that field. The 70 characters are cut to the 60 that the check after closing
        // expects.
        EXPECT_EQ(docGrid().Meta[docGrid().Col()], "COMMENT");
        QLineEdit* editor = docGrid().InplaceEditor();
        editor->selectAll();
        QTest::keyClicks(editor, QString(70, QLatin1Char('x')));
        docGrid().storeRow();
        EXPECT_FALSE(archive->CancelButton->isEnabled());
    });
    EXPECT_EQ(fileText(docPath("letter00.odt")), "the letter");
    EXPECT_EQ(docColumn("letter00.odt", "COMMENT"), std::string(60, 'x')) << "cut to 60";
    EXPECT_EQ(docColumn("letter00.odt", "DOC_SIZE"), "10");
}

TEST_P(DocumentsPageTest, AFailedCopyLeavesNoRowAndNoFileAndAbortsTheArchive) {
    // A plain file stands where the copy's folder would be.
    const std::string blocked = config.documentsPath + "/" + thisMonth() + "/" + anna;
    fs::create_directories(fs::path(blocked).parent_path());
    std::ofstream(blocked) << "no folder";
    {
        DialogAnswerer answers({QMessageBox::Ok});
        const int result = openDocs([&] {
            // docsInsert is called directly here and not through its action, so the call goes
            // through guarded. The failure is then expected as one message and the result mrAbort,
            // not as an exception leaving the function.
            archive->guarded([&] { page().docsInsert(templateFile, anna, "letter.odt"); });
        });
        EXPECT_EQ(result, mrAbort);
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_THAT(answers.seen[0].text, HasSubstr("letter0.odt"));
        EXPECT_THAT(answers.seen[0].text, HasSubstr(anna + " is not a folder"));
        EXPECT_EQ(count("docs"), 0);
        EXPECT_EQ(fileText(blocked), "no folder") << "what stood there stays as it was";
        // Counts the entries of the month folder. The one expected is the plain file that blocks
        // the way, so a partial or staged copy beside it would make two.
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(blocked).parent_path()),
                                fs::directory_iterator()),
                  1)
            << "no partial copy is left";
    }
    // A template that is gone: message 42 and no row.
    DialogAnswerer missing({QMessageBox::Ok});
    // The plain file still stands where the folder should be. Getting message 42 and not the one
    // about the folder shows that the template is looked for before the copy's place is prepared.
    openDocs([&] {
        archive->guarded([&] { page().docsInsert(folder() + "/gone.odt", anna, "gone.odt"); });
    });
    ASSERT_EQ(missing.seen.size(), 1u);
    EXPECT_THAT(missing.seen[0].text, HasSubstr(loadStr(42)));
    EXPECT_EQ(count("docs"), 0);
}

TEST_P(DocumentsPageTest, DeleteAsksThenRemovesTheRowTheFileAndItsEmptiedFolder) {
    const std::string folderPath = config.documentsPath + "/2024-05/" + anna;
    addDoc("a.odt", "2024-05\\" + anna + "\\a.odt", "a");
    addDoc("b.odt", "2024-05\\" + anna + "\\b.odt", "b");
    {
        DialogAnswerer no({QMessageBox::No});
        openDocs([&] {
            selectDoc("a.odt");
            page().docsDelete1->trigger();
            // After No the button is still enabled, so the refusal is known to have stored nothing
            // even before the table is counted.
            EXPECT_TRUE(archive->CancelButton->isEnabled());
        });
        ASSERT_EQ(no.seen.size(), 1u);
        EXPECT_EQ(no.seen[0].text, loadStr(33));
        EXPECT_EQ(count("docs"), 2);
    }

    DialogAnswerer yes({QMessageBox::Yes, QMessageBox::Yes});
    openDocs([&] {
        selectDoc("a.odt");
        page().docsDelete1->trigger();
        EXPECT_FALSE(archive->CancelButton->isEnabled());
        EXPECT_TRUE(fs::is_directory(folderPath)) << "b.odt is still in it";
        selectDoc("b.odt");
        page().docsDelete1->trigger();
        EXPECT_EQ(docGrid().RowCount(), 1);
    });
    EXPECT_EQ(yes.seen.size(), 2u);
    EXPECT_EQ(count("docs"), 0);
    EXPECT_FALSE(fs::exists(folderPath));
    // Only the person's emptied folder goes. The month folder above it stays, even though it is
    // empty now too.
    EXPECT_TRUE(fs::is_directory(config.documentsPath + "/2024-05"));
}

TEST_P(DocumentsPageTest, DetailsRouteTheDocumentAndMoveItsFileBelowSchedule) {
    addDoc("a.odt", "2024-05\\" + anna + "\\a.odt", "a");
    // Nothing changed in the dialog: nothing stored.
    openDocs([&] {
        selectDoc("a.odt");
        // Confirms the dialog without touching a box. An unchanged answer must neither move the
        // file to this month's folder nor disable Cancel.
        answerDetails(false, false);
        page().docsDetails1->trigger();
        EXPECT_TRUE(archive->CancelButton->isEnabled());
    });
    EXPECT_EQ(docColumn("a.odt", "DOC_DATA"), "2024-05\\" + anna + "\\a.odt");

    openDocs([&] {
        selectDoc("a.odt");
        answerDetails(false, true);
        page().docsDetails1->trigger();
        EXPECT_FALSE(archive->CancelButton->isEnabled());
        // Two things change in the path at once: the month becomes the current one, and "schedule"
        // is put between month and person. This reads the grid's row; the later checks read the
        // table.
        EXPECT_EQ(page().data("DOC_DATA"), thisMonth() + "\\schedule\\" + anna + "\\a.odt");
    });
    // Reviews asked for and none done: the box went to the review list.
    EXPECT_EQ(docColumn("a.odt", "PENDING_REVIEW"), "1");
    EXPECT_EQ(docColumn("a.odt", "PENDING_SCHEDULE"), "0");
    EXPECT_EQ(fileText(docPath("a.odt")), "a");
    EXPECT_FALSE(fs::exists(config.documentsPath + "/2024-05/" + anna));
}

TEST_P(DocumentsPageTest,
       DetailsNeverDeleteTheOnlyCopyWhenTheMoveHappenedOrThePathIsSpeltOtherwise) {
    // The file already where the row is about to say (a move whose commit
    // never came), and the file named with slashes or a doubled backslash.
    struct Case {
        // stored is the DOC_DATA the row starts with and file is where the only copy really lies.
        // In each case the path the row is about to get names that same file, so a move that
        // copied and then removed the old path could destroy it.
        const char* name;
        std::string stored;
        std::string file;
    };
    const std::string here = thisMonth() + "/" + anna + "/";
    const std::vector<Case> cases = {
        {"moved already", "2024-05\\" + anna + "\\a.odt", here + "a.odt"},
        {"slashes", thisMonth() + "/" + anna + "/b.odt", here + "b.odt"},
        {"doubled backslash", thisMonth() + "\\\\" + anna + "\\c.odt", here + "c.odt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = fs::path(c.file).filename().string();
        // The empty text makes a row without a file. The file is then written by hand, because its
        // place may differ from the one the row names.
        addDoc(name, c.stored, "");
        const fs::path file = fs::path(config.documentsPath) / c.file;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "only copy";
        DialogAnswerer none({});
        openDocs([&] {
            selectDoc(name);
            answerDetails(true, false); // signed ticked, the folder stays
            page().docsDetails1->trigger();
        });
        // The message is evaluated only when the check fails, that is when seen has an element.
        // That is why front() may be used here although the list is normally empty.
        EXPECT_TRUE(none.seen.empty()) << none.seen.front().text;
        EXPECT_EQ(docColumn(name, "SIGNED"), "1");
        // The row ends with the standard spelling, single backslashes, whichever of the three
        // spellings it started from.
        EXPECT_EQ(docColumn(name, "DOC_DATA"), thisMonth() + "\\" + anna + "\\" + name);
        EXPECT_EQ(fileText(file.string()), "only copy");
    }
}

TEST_P(DocumentsPageTest, ALeftoverFileTakesNoNameForEver) {
    // A file whose row is gone: the next add goes to the next number and
    // leaves the file as it is.
    const fs::path folderPath = fs::path(config.documentsPath) / thisMonth() / anna;
    fs::create_directories(folderPath);
    std::ofstream(folderPath / "letter0.odt") << "left over";
    // No row uses letter0.odt, only a file does. The number must therefore be chosen by looking at
    // the disk as well as the table, which gives letter1.odt.
    const int result = openDocs([&] { page().docsInsert(templateFile, anna, "letter.odt"); });
    EXPECT_NE(result, mrAbort);
    EXPECT_EQ(count("docs"), 1);
    EXPECT_EQ(docColumn("letter1.odt", "DOC_NAME"), "letter1.odt");
    EXPECT_EQ(fileText((folderPath / "letter0.odt").string()), "left over");
    EXPECT_TRUE(fs::exists(folderPath / "letter1.odt"));
}

TEST_P(DocumentsPageTest, ASizeTheColumnCannotHoldIsRefusedBeforeAnythingIsCopied) {
    // A sparse template of 3 GiB.
    const std::string big = config.templatesPath + "/big.odt";
    std::ofstream(big).close();
    // 3221225472 bytes, more than a signed 32-bit integer holds (2147483647), so the shift has to
    // be done in 64 bits. Resizing an empty file to this length writes no data on file systems
    // with sparse files.
    const std::int64_t size = std::int64_t{3} << 30;
    fs::resize_file(big, static_cast<std::uintmax_t>(size));
    if (db().dialect().integerMaximum() >= size) {
        // SQLite's column holds it: stored as it is (without copying 3 GiB here).
        insertDoc(q, makeDocId(anna, "big0.odt"), size, anna + "\\big0.odt", user(), "big");
        db().commit();
        EXPECT_EQ(docColumn("big0.odt", "DOC_SIZE"), "3221225472");
        return;
    }
    DialogAnswerer refused({QMessageBox::Ok});
    openDocs([&] { archive->guarded([&] { page().docsInsert(big, anna, "big.odt"); }); });
    ASSERT_EQ(refused.seen.size(), 1u);
    EXPECT_THAT(refused.seen[0].text, HasSubstr("too large for the database"));
    EXPECT_THAT(refused.seen[0].text, HasSubstr("big0.odt"));
    EXPECT_EQ(count("docs"), 0);
    // Even the month folder is absent, so the size was refused before any folder was made for the
    // copy.
    EXPECT_FALSE(fs::exists(config.documentsPath + "/" + thisMonth())) << "nothing was copied";
}

TEST_P(DocumentsPageTest, TheCopyShowsItsFileAndPercentAndCancelLeavesNoFileAndNoRow) {
    const std::string big = config.templatesPath + "/big.odt";
    std::ofstream(big).close();
    // 64 MiB, so that the copy lasts long enough for the timer to find it between its start and
    // its end.
    fs::resize_file(big, 64u << 20);
    QString shown;
    bool cancelVisible = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // A value above 0 means that the copy is under way. The empty text makes this happen once,
        // so the buttons are clicked a single time.
        if (page().ProgressBar1->isVisible() && page().ProgressBar1->value() > 0 &&
            shown.isEmpty()) {
            shown = page().ProgressBar1->text();
            cancelVisible = page().CopyCancel->isVisible();
            // Another window's button takes no click meanwhile.
            QTest::mouseClick(archive->OkButton, Qt::LeftButton);
            QTest::mouseClick(page().CopyCancel, Qt::LeftButton);
        }
    });
    DialogAnswerer none({});
    const int result = openDocs([&] {
        watch.start(1);
        archive->guarded([&] { page().docsInsert(big, anna, "big.odt"); });
        watch.stop();
        EXPECT_TRUE(archive->isVisible()) << "the archive stays open";
        EXPECT_TRUE(page().ProgressBar1->isHidden());
        EXPECT_TRUE(page().CopyCancel->isHidden());
    });
    // Cancelling is a choice and not a failure: no message is shown and the archive does not end
    // with mrAbort, unlike after a copy that fails.
    EXPECT_NE(result, mrAbort);
    EXPECT_TRUE(none.seen.empty());
    EXPECT_THAT(shown.toStdString(), testing::MatchesRegex("big0\\.odt: [0-9]+%"));
    EXPECT_TRUE(cancelVisible);
    EXPECT_EQ(count("docs"), 0);
    const fs::path month = fs::path(config.documentsPath) / thisMonth();
    // Looks for files only, so empty folders made for the copy may stay. The iterator throws if
    // the month folder itself is missing.
    for (const auto& item : fs::recursive_directory_iterator(month))
        EXPECT_FALSE(item.is_regular_file()) << item.path() << " is left";
}

TEST_P(DocumentsPageTest, ADuplicateRefusedFor42HoldsNoLockOnTheRow) {
    addDoc("a.odt", "2024-05\\" + anna + "\\a.odt", "");
    DialogAnswerer missing({QMessageBox::Ok});
    openDocs([&] {
        selectDoc("a.odt");
        archive->guarded([&] { page().docsDuplicate1Click(); });
        // The other workstation writes the row (and, on SQLite, the
        // database) while the archive stays open.
        EXPECT_NO_THROW(onSecond("update docs set COMMENT='elsewhere' where DOC_NAME='a.odt'"));
        EXPECT_TRUE(archive->isVisible());
    });
    ASSERT_EQ(missing.seen.size(), 1u);
    EXPECT_THAT(missing.seen[0].text, HasSubstr(loadStr(42)));
    EXPECT_EQ(docColumn("a.odt", "COMMENT"), "elsewhere");
    EXPECT_EQ(count("docs"), 1);
}

namespace {

// One command of the page with the questions it asks before it can be refused. The tests add an Ok
// for the refusal itself, so Delete expects two dialogs, Yes and then Ok, and the others one.
struct DocumentCommand {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers; // before the refusal
    std::function<void(TDocumentsPage&, DocumentsPageTest&)> run;
};

} // namespace

TEST_P(DocumentsPageTest, EveryCommandStopsWith83BeforeWritingOrOpeningWhenTheRowChangedElsewhere) {
    const std::vector<DocumentCommand> commands = {
        {"Modify", {}, [](TDocumentsPage& p, DocumentsPageTest&) { p.modify1->trigger(); }},
        {"Delete",
         {QMessageBox::Yes},
         [](TDocumentsPage& p, DocumentsPageTest&) { p.docsDelete1->trigger(); }},
        {"Duplicate",
         {},
         [](TDocumentsPage& p, DocumentsPageTest&) { p.docsDuplicate1->trigger(); }},
        {"Details",
         {},
         [](TDocumentsPage& p, DocumentsPageTest& t) {
             // The function reaches the fixture through a base reference, and C++ does not let a
             // derived test use protected members that way. This is why answerDetails is public.
             t.answerDetails(false, true);
             p.docsDetails1->trigger();
         }},
        {"Open", {}, [](TDocumentsPage& p, DocumentsPageTest&) { p.docsModify1->trigger(); }},
    };
    const std::string stored = "2024-05\\" + anna + "\\a.odt";
    for (const bool deleted : {false, true}) {
        for (const DocumentCommand& command : commands) {
            SCOPED_TRACE(std::string(command.name) + (deleted ? ", deleted" : ", changed"));
            addDoc("a.odt", stored, "a");
            auto answers = command.answers;
            answers.push_back(QMessageBox::Ok);
            DialogAnswerer answerer(answers);
            openDocs([&] {
                selectDoc("a.odt");
                const std::string where = " where DOC_NAME='a.odt'";
                // The change comes after the row was selected, so the grid still shows the old
                // state and the command has to notice the difference itself. Changed and deleted
                // rows are both tried with the five commands, ten runs in all.
                onSecond(deleted ? "delete from docs" + where
                                 : "update docs set COMMENT='elsewhere'" + where);
                command.run(page(), *this);
                EXPECT_NE(docGrid().RowState(), rsEditing);
            });
            // An assertion, because back() below needs a non-empty list. Equal sizes also show
            // that no further question followed the refusal.
            ASSERT_EQ(answerer.seen.size(), answers.size());
            EXPECT_EQ(answerer.seen.back().text, loadStr(83));
            EXPECT_EQ(answerer.unexpected, 0);
            // The table keeps what the other workstation did. The file is expected in both cases,
            // since deleting a row from elsewhere gives this command no right to remove it.
            EXPECT_EQ(count("docs"), deleted ? 0 : 1);
            if (!deleted) {
                EXPECT_EQ(docColumn("a.odt", "COMMENT"), "elsewhere");
                EXPECT_EQ(docColumn("a.odt", "DOC_DATA"), stored);
            }
            // Nothing was copied, moved or removed.
            EXPECT_EQ(fileText(config.documentsPath + "/2024-05/" + anna + "/a.odt"), "a");
            EXPECT_EQ(
                std::distance(fs::directory_iterator(config.documentsPath + "/2024-05/" + anna),
                              fs::directory_iterator()),
                1);
            // The next round adds the same document again under the same id, so the row and the
            // folder must be gone first. addDoc makes the folders it needs.
            onSecond("delete from docs");
            fs::remove_all(config.documentsPath);
        }
    }
}

TEST_P(DocumentsPageTest, ARowOrTableHeldByTheOtherWorkstationGives84AndTouchesNothing) {
    const std::vector<DocumentCommand> commands = {
        {"Modify", {}, [](TDocumentsPage& p, DocumentsPageTest&) { p.modify1->trigger(); }},
        {"Delete",
         {QMessageBox::Yes},
         [](TDocumentsPage& p, DocumentsPageTest&) { p.docsDelete1->trigger(); }},
        {"Duplicate",
         {},
         [](TDocumentsPage& p, DocumentsPageTest&) { p.docsDuplicate1->trigger(); }},
        {"Details",
         {},
         [](TDocumentsPage& p, DocumentsPageTest& t) {
             t.answerDetails(false, true);
             p.docsDetails1->trigger();
         }},
        {"Open", {}, [](TDocumentsPage& p, DocumentsPageTest&) { p.docsModify1->trigger(); }},
    };
    const std::string stored = "2024-05\\" + anna + "\\a.odt";
    // Added once for the whole loop. No command may change anything here, so the rounds can share
    // the document, and damage done by one would show in its own checks.
    addDoc("a.odt", stored, "a");
    const std::string comment = docColumn("a.odt", "COMMENT");
    for (const DocumentCommand& command : commands) {
        SCOPED_TRACE(command.name);
        // The other workstation holds the row in an open change; inserts
        // wait for the table.
        auto held = testDatabase().connect();
        Query holder;
        QueryLink link(*held, holder);
        holder.execSQL("update docs set SIGNED=1 where DOC_NAME='a.odt'");
        // On PostgreSQL the update above locks only its row, and Duplicate's insert would pass.
        // Share mode conflicts with inserts and makes it wait. On SQLite the open update already
        // blocks other writers of the whole database.
        if (db().engine() == Engine::PostgreSQL)
            holder.execSQL("lock table docs in share mode");
        auto answers = command.answers;
        answers.push_back(QMessageBox::Ok);
        DialogAnswerer answerer(answers);
        openDocs([&] {
            selectDoc("a.odt");
            command.run(page(), *this); // waits, then gives up
            EXPECT_NE(docGrid().RowState(), rsEditing);
        });
        // Gives up the holder's change before the table is read. SIGNED must therefore be 0 again
        // below, and neither the holder nor the refused command has left a trace.
        held->rollback();
        ASSERT_EQ(answerer.seen.size(), answers.size());
        EXPECT_EQ(answerer.seen.back().text, loadStr(84));
        EXPECT_EQ(count("docs"), 1);
        EXPECT_EQ(docColumn("a.odt", "DOC_DATA"), stored);
        EXPECT_EQ(docColumn("a.odt", "COMMENT"), comment);
        EXPECT_EQ(docColumn("a.odt", "SIGNED"), "0");
        // Nothing was copied, moved or removed.
        EXPECT_EQ(fileText(config.documentsPath + "/2024-05/" + anna + "/a.odt"), "a");
        EXPECT_EQ(std::distance(fs::directory_iterator(config.documentsPath + "/2024-05/" + anna),
                                fs::directory_iterator()),
                  1);
    }
}

TEST_P(DocumentsPageTest, RowsShowUnsignedReviewedTooLateAndMissingFilesAndPrint) {
    config.highlightUnsigned = true;
    const std::string month = "2024-05\\" + anna + "\\";
    addDoc("signed.odt", month + "signed.odt", "signed", "SIGNED=1");
    addDoc("unsigned.odt", month + "unsigned.odt", "unsigned");
    // The review date, 17 May, lies after the last update of 1 May, and a review is still pending.
    // That combination is expected in the alert colour. SIGNED is set so that the missing
    // signature does not colour the row as well.
    addDoc("outdated.odt", month + "outdated.odt", "outdated",
           "PENDING_REVIEW=1,LAST_UPDATE=" + db().dialect().dateTimeText("2024-05-01 08:00:00") +
               ",REVIEWED_DATE=" + db().dialect().dateTimeText("2024-05-17 09:30:00") +
               ",SIGNED=1");
    addDoc("missing.odt", month + "missing.odt", "", "SIGNED=1");
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    QTemporaryDir printFolder;
    const QString pdf = printFolder.filePath("documents.pdf");
    qputenv("VELKORA_PRINT_TO", pdf.toLocal8Bit());
    DialogAnswerer printed({QMessageBox::Ok});
    openDocs([&] {
        ASSERT_EQ(docGrid().RowCount(), 5);
        TDocumentsPage& p = page();
        // Taken from the grid's own palette and not written as a fixed colour, so the check holds
        // under different styles.
        const QColor grey = docGrid().palette().color(QPalette::Disabled, QPalette::Text);
        struct Case {
            const char* doc;
            const char* column;
            QColor background, text;
        };
        const Case cases[] = {
            {"signed.odt", "SIGNED", white, black},
            {"signed.odt", "DOC_NAME", white, black},
            {"unsigned.odt", "SIGNED", alertColour(), black},
            {"unsigned.odt", "DOC_NAME", white, black},
            {"outdated.odt", "DOC_NAME", white, alertColour()},
            {"missing.odt", "DOC_NAME", white, grey},
            {"missing.odt", "AVAILABLE", white, grey},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.doc) + " " + c.column);
            const int row = docRow(c.doc);
            ASSERT_NE(row, 0);
            const CellLook look = p.cellLook(p.col(c.column), row, 0);
            EXPECT_EQ(look.background, c.background);
            EXPECT_EQ(look.textColor, c.text);
        }
        // Selection changes the text to white but leaves the alert background, so an unsigned
        // document still stands out in the selected row.
        const CellLook selected = p.cellLook(p.col("SIGNED"), docRow("unsigned.odt"), gdSelected);
        EXPECT_EQ(selected.background, alertColour());
        EXPECT_EQ(selected.textColor, white);
        EXPECT_EQ(p.cellLook(p.col("DOC_SIZE"), 1, 0).align, Align::Right);
        EXPECT_EQ(p.cellLook(p.col("SIGNED"), 1, 0).align, Align::Center);
        EXPECT_EQ(p.cell("SIGNED", docRow("signed.odt")), "Y");
        EXPECT_EQ(p.cell("SIGNED", docRow("unsigned.odt")), "N");
        selectDoc("unsigned.odt");
        if (const QString out = qEnvironmentVariable("VELKORA_TEST_OUTPUT");
            !out.isEmpty() && QDir().mkpath(out))
            archive->grab().save(out + "/archive-documents-" +
                                 QString::fromStdString(db().dialect().name()) + ".png");
        // The whole list is selected before printing, so the printout is expected to hold the four
        // documents and not only the current one.
        archive->selectAll1Click();
        p.print1->trigger();
    });
    qunsetenv("VELKORA_PRINT_TO");
    ASSERT_EQ(printed.seen.size(), 1u);
    keepPrintout(pdf,
                 QString::fromStdString("archive-documents-" + db().dialect().name() + ".pdf"));
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const std::string& text = pages[0];
    EXPECT_THAT(text, testing::StartsWith("Archive: anna"));
    EXPECT_THAT(text, HasSubstr("Documents"));
    EXPECT_THAT(text, HasSubstr("LAST MODIFIED"));
    // The size tells the two names apart, since "signed.odt" is also the end of "unsigned.odt".
    // The texts written to the files are "signed" with 6 bytes and "unsigned" with 8.
    EXPECT_THAT(text, testing::ContainsRegex("signed.odt +6 +signed.odt +Y"));
    EXPECT_THAT(text, testing::ContainsRegex("unsigned.odt +8 +unsigned.odt +N"));
    // Four documents with two mentions each, since addDoc stores the name as the comment too.
    EXPECT_EQ(occurrences(text, ".odt"), 8);
}

TEST_P(DocumentsPageTest, LocateOpensTheFoldersOfTheFileAndAnUnchangedOpenStoresNothing) {
    StandinProgram standin({"application/vnd.oasis.opendocument.text", "inode/directory"}, 0.2);
    const std::string stored = "2024-05\\" + anna + "\\a.odt";
    addDoc("a.odt", stored, "a");
    const std::string before = docColumn("a.odt", "LAST_UPDATE");
    DetailsSeen seen;
    openDocs([&] {
        selectDoc("a.odt");
        page().docsLocate1->trigger();
        EXPECT_TRUE(archive->CancelButton->isEnabled());
        answerDetailsWhenShown(seen);
        page().docsModify1->trigger();
        // Open disables Cancel even when nothing was changed, unlike an unchanged Details. The
        // checks on DOC_DATA and LAST_UPDATE show that the row was left alone all the same.
        EXPECT_FALSE(archive->CancelButton->isEnabled());
    });
    ASSERT_TRUE(standin.waitForCalls(2));
    EXPECT_EQ(standin.calls()[0], config.documentsPath + "/2024-05/" + anna);
    EXPECT_EQ(standin.calls()[1], config.documentsPath + "/2024-05/" + anna + "/a.odt");
    EXPECT_TRUE(seen.shown);
    EXPECT_FALSE(seen.cancelEnabled);
    EXPECT_FALSE(seen.scheduleChecked) << "nothing pending, nothing planned";
    // Nothing changed: the document stays where and as it was.
    EXPECT_EQ(docColumn("a.odt", "DOC_DATA"), stored);
    EXPECT_EQ(docColumn("a.odt", "LAST_UPDATE"), before);
    EXPECT_EQ(fileText(config.documentsPath + "/2024-05/" + anna + "/a.odt"), "a");
}

TEST_P(DocumentsPageTest, ADoubleClickPicksTheDocumentWhileScheduling) {
    addDoc("a.odt", "2024-05\\" + anna + "\\a.odt", "a");
    schedulingMode = true;
    const int result = openDocs([&] {
        selectDoc("a.odt");
        // The handler is called directly, without a mouse event. In scheduling mode it picks the
        // document and closes the archive with mrOk at once, so the grid should not be used after
        // it.
        docGrid().OnDblClick(docGrid());
        EXPECT_FALSE(archive->isVisible());
    });
    // The mode is global and would otherwise change what a double click does in the tests that
    // follow.
    schedulingMode = false;
    EXPECT_EQ(result, mrOk);
}

// ---------------------------------------------------------------- Open in the real office

namespace {

// Adds what editing in the real office needs and skips the test when a part is absent. It is a
// class of its own so that the tests above still run on a machine without an office.
class OpenDocumentTest : public DocumentsPageTest {
protected:
    void SetUp() override {
        DocumentsPageTest::SetUp();
        if (IsSkipped())
            return;
        if (!WordProcessor::available())
            GTEST_SKIP() << "word processor not available: LibreOffice or its SDK is not installed";
        // The display is started before the later checks and kept as a member, so it lasts as long
        // as the test and the office window has somewhere to appear.
        display = std::make_unique<XvfbDisplay>();
        if (!display->running())
            GTEST_SKIP() << "Xvfb is not installed: no display for editing in the office";
        const std::optional<Shell::Program> program = Shell::associatedProgram(templateFile);
        if (!program || !program->office())
            GTEST_SKIP() << "the desktop does not open .odt files with LibreOffice";
        if (!OfficeUsers::keysToolAvailable())
            GTEST_SKIP() << "xdotool is not installed: no keys to play into the office window";
    }
    static std::string profiles() {
        // XDG_CACHE_HOME must be set by then, since a string cannot be built from a null pointer.
        // The path has to match the profiles the program uses, because the helpers find its office
        // processes by it.
        return std::string(std::getenv("XDG_CACHE_HOME")) + "/velkora/office";
    }
    std::unique_ptr<XvfbDisplay> display;
};

} // namespace

TEST_P(OpenDocumentTest, ASignedDocumentToReviewAsks32RunsDocPendingAndMovesToThisMonth) {
    const std::string old = "2020-01\\" + anna + "\\letter.odt";
    // The content is that of the real template, since the office has to open and save it; the
    // short texts of the other tests are not documents.
    addDoc("letter.odt", old, fileText(templateFile), "SIGNED=1,PENDING_REVIEW=1");
    const std::string oldPath = config.documentsPath + "/2020-01/" + anna + "/letter.odt";
    const std::string before = docColumn("letter.odt", "LAST_UPDATE");
    {
        DialogAnswerer no({QMessageBox::No});
        openDocs([&] {
            selectDoc("letter.odt");
            page().docsModify1->trigger();
        });
        ASSERT_EQ(no.seen.size(), 1u);
        EXPECT_EQ(no.seen[0].text, loadStr(32));
        EXPECT_TRUE(fs::exists(oldPath));
    }

    // More than a whole second passes, so LAST_UPDATE differs from the earlier value even when it
    // is stored to the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // a new stamp differs
    DialogAnswerer yes({QMessageBox::Yes});
    DetailsSeen seen;
    bool sawOpen = false;
    bool saved = false;
    openDocs([&] {
        selectDoc("letter.odt");
        answerDetailsWhenShown(seen);
        // Set up before the command, because Open blocks while the office runs and the keys have
        // to be played meanwhile. What the helper saw is copied out below, as it goes out of scope
        // with this function.
        OfficeUser user(oldPath, profiles(), [&] { saved = OfficeUsers::saveWithKeys(oldPath); });
        page().docsModify1->trigger();
        sawOpen = user.sawDocumentOpen;
        EXPECT_FALSE(archive->CancelButton->isEnabled());
    });
    EXPECT_TRUE(sawOpen);
    // Without a save the document counts as unchanged and the checks below would fail for a reason
    // of their own, so the test stops here.
    ASSERT_TRUE(saved) << "the office did not save on Ctrl+S";
    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(seen.cancelEnabled);
    EXPECT_FALSE(seen.signedChecked) << "a changed document must be signed again";
    EXPECT_TRUE(seen.scheduleChecked);
    EXPECT_EQ(docColumn("letter.odt", "SIGNED"), "0");
    EXPECT_EQ(docColumn("letter.odt", "PENDING_REVIEW"), "1");
    const std::string moved = docColumn("letter.odt", "DOC_DATA");
    EXPECT_EQ(moved, thisMonth() + "\\schedule\\" + anna + "\\letter.odt");
    const std::string newPath = docPath("letter.odt");
    EXPECT_THAT(savedDocumentProperty(newPath, "DocPending"), testing::StartsWith("20"))
        << "a document to review is opened with DocPending, and its mark is saved";
    // The size is compared with the file as the office wrote it, not with the template, since
    // saving changes the length and the row has to follow.
    EXPECT_EQ(docColumn("letter.odt", "DOC_SIZE"), std::to_string(fs::file_size(newPath)));
    EXPECT_NE(docColumn("letter.odt", "LAST_UPDATE"), before);
    EXPECT_NEAR(fileTime(newPath), stampOf("letter.odt"), 0.5 / 86400);
    EXPECT_FALSE(fs::exists(oldPath));
    // The office was ended, not closed; its lock file goes all the same, and
    // with it the emptied folder.
    EXPECT_FALSE(fs::exists(config.documentsPath + "/2020-01/" + anna));
    EXPECT_TRUE(OfficeUsers::editingOffices(profiles()).empty());
}

VELKORA_INSTANTIATE_ENGINES(DocumentsPageTest);
// A second instantiation is needed because parameters go to a suite by its name. The derived
// fixture shares the helpers of DocumentsPageTest but does not run its tests again.
VELKORA_INSTANTIATE_ENGINES(OpenDocumentTest);
