// Every document command killed at each of its steps, on both engines: a
// real program process (this test program started again as the child below)
// runs one command on the real archive against the test's database and
// documents folder and is killed with SIGKILL at the named step. The start
// that follows recovers what was begun; then every row's file is there under
// one name, no file the program made is left without its row, no staged copy
// is left, a person's own files in the documents folder are untouched, and no
// record of a begun operation is left. The table of outcomes is written to
// documentcrash.txt in the test output folder.

#include "archivetest.h"

#include "app/docrecovery.h"
#include "archive/documentspage.h"
#include "archive/personspage.h"
#include "controls/fixedcheckbox.h"
#include "platform/docfiles.h"
#include "platform/docjournal.h"
#include "records/tracks.h"
#include "support/standinprogram.h"

#include <QDate>

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

extern char** environ;

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string thisMonth() {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM")).toStdString();
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string slashed(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

struct Case {
    const char* command;
    const char* step;
};

const Case cases[] = {
    {"add", "add: copied"},
    {"add", "add: inserted"},
    {"add", "add: in place"},
    {"add", "add: committed"},
    {"duplicate", "add: copied"},
    {"duplicate", "add: inserted"},
    {"duplicate", "add: in place"},
    {"duplicate", "add: committed"},
    {"details", "move: updated"},
    {"details", "move: linked"},
    {"details", "move: committed"},
    {"open", "move: updated"},
    {"open", "move: linked"},
    {"open", "move: committed"},
    {"delete", "delete: row removed"},
    {"delete", "delete: committed"},
    {"delete", "delete: file deleted"},
    {"person delete", "person delete: rows removed"},
    {"person delete", "person delete: committed"},
    {"person delete", "person delete: file deleted"},
};

// ---------------------------------------------------------------- the child

// Shows the archive on page and runs command once its loop runs.
void inArchive(TFarchive1& archive, ArchivePage page, const std::string& person,
               const std::function<void()>& command) {
    QTimer start;
    bool started = false;
    QObject::connect(&start, &QTimer::timeout, [&] {
        if (started || QApplication::activeModalWidget() != &archive)
            return;
        started = true;
        start.stop();
        archive.activateWindow();
        command();
        if (archive.isVisible())
            archive.setModalResult(mrIgnore);
    });
    start.start(5);
    std::string personId = person, appId, docId;
    bool filter = false, select = false;
    archive.view(personId, appId, filter, select, archive.sheet(page), docId);
}

void selectRow(TDataRows& grid, const std::string& id) {
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.getId(r) == id)
            grid.MoveCurrent(0, r);
}

// The command of VELKORA_CRASH_COMMAND through the real windows; the step
// hook ends the process at VELKORA_CRASH_AT.
void runChild() {
    const std::string at = env("VELKORA_CRASH_AT");
    DocJournal::setStepHook([at](const char* name) {
        if (at == name)
            ::raise(SIGKILL);
    });
    Odbc db;
    db.connect(env("VELKORA_CRASH_CONNECT"));
    db.setIsolation(1);
    db.setAutocommit(false);
    database = &db;
    config.documentsPath = env("VELKORA_CRASH_DOCUMENTS");
    config.review = true;
    PlannerStandIn planner;
    TFdetails1 details;
    Fdetails1 = &details;
    TFarchive1 archive;
    Farchive1 = &archive;
    const std::string command = env("VELKORA_CRASH_COMMAND");
    const std::string person = env("VELKORA_CRASH_PERSON");
    const std::string docId = makeDocId(person, "letter0.odt");
    // The details dialog: the schedule box ticked for Details, OK.
    QTimer detailsAnswer;
    QObject::connect(&detailsAnswer, &QTimer::timeout, [&] {
        if (!details.isVisible())
            return;
        if (command == "details" && !details.AttributeBox2->isChecked())
            details.AttributeBox2->click();
        details.OkButton->click();
    });
    detailsAnswer.start(20);
    DialogAnswerer answers({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Ok});
    TDocumentsPage& docs = *archive.Documents;
    if (command == "person delete") {
        inArchive(archive, ArchivePage::Persons, person, [&] {
            selectRow(*archive.Persons->Rows, person);
            archive.Persons->Rows->setFocus();
            archive.guarded([&] { archive.Persons->personsDelete1Click(); });
        });
    } else {
        inArchive(archive, ArchivePage::Documents, person, [&] {
            docs.Rows->setFocus();
            selectRow(*docs.Rows, docId);
            archive.guarded([&] {
                if (command == "add")
                    docs.docsInsert(env("VELKORA_CRASH_TEMPLATE"), person, "letter.odt");
                else if (command == "duplicate")
                    docs.docsDuplicate1Click();
                else if (command == "details")
                    docs.docsDetails1Click();
                else if (command == "open")
                    docs.docsModify1Click();
                else if (command == "delete")
                    docs.docsDelete1Click();
            });
        });
    }
    database = nullptr;
    Farchive1 = nullptr;
    Fdetails1 = nullptr;
}

// ---------------------------------------------------------------- the parent

class DocumentCrashTest : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        if (IsSkipped())
            return;
        // The records of begun operations live where the child finds them.
        state_ = std::make_unique<ScopedEnv>("XDG_STATE_HOME", folder() + "/state");
        templateFile = folder() + "/letter.odt";
        fs::copy_file(fs::path(VELKORA_BINARY_DIR) / "templates" / "letter.odt", templateFile);
    }
    void TearDown() override {
        state_.reset();
        ArchiveTest::TearDown();
    }

    fs::path documents() const { return config.documentsPath; }

    // A document of person at docData with a file whose time is the row's.
    void seedDocument(const std::string& person, const std::string& name,
                      const std::string& docData) {
        insertDoc(q, makeDocId(person, name), 5, person + "\\" + name, user(), name);
        q.execSQL("update docs set DOC_DATA=" + db().dialect().quote(docData) +
                  " where PERSONAL_ID=" + person + " and DOC_NAME=" + db().dialect().quote(name));
        db().commit();
        const fs::path path = documents() / slashed(docData);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "text of " << name;
        TDateTime stamp = 0;
        DateTime::tryParseDb(scalar("select LAST_UPDATE_UTC from docs where PERSONAL_ID=" + person +
                                    " and DOC_NAME=" + db().dialect().quote(name)),
                             stamp);
        setDocFileTime(path.string(), stamp);
    }

    // A fresh person with two documents in earlier months and files of
    // their own beside them; the files there before the command.
    std::string seed() {
        q.execSQL("delete from docs");
        db().commit();
        fs::remove_all(documents());
        fs::create_directories(documents());
        const std::string person = addPerson("crash");
        seedDocument(person, "letter0.odt", "2026-11\\" + person + "\\letter0.odt");
        seedDocument(person, "invoice0.odt", "2026-10\\" + person + "\\invoice0.odt");
        for (const std::string& folder : {std::string("2026-11"), thisMonth()}) {
            fs::create_directories(documents() / folder / person);
            std::ofstream(documents() / folder / person / "own notes.txt") << "the person's own";
        }
        return person;
    }

    // Starts this program as the child and waits for it; true when it was
    // killed by SIGKILL.
    bool runKilled(const Case& c, const std::string& person) {
        const std::map<std::string, std::string> settings{
            {"VELKORA_CRASH_CONNECT", testDatabase().connectionString()},
            {"VELKORA_CRASH_DOCUMENTS", config.documentsPath},
            {"VELKORA_CRASH_TEMPLATE", templateFile},
            {"VELKORA_CRASH_COMMAND", c.command},
            {"VELKORA_CRASH_AT", c.step},
            {"VELKORA_CRASH_PERSON", person}};
        std::vector<std::unique_ptr<ScopedEnv>> scoped;
        for (const auto& [name, value] : settings)
            scoped.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=DocumentCrashChild.*";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0)
            return false;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // What recovery left: the rows, and whether they and the files are
    // together. Failures name the case.
    struct Outcome {
        int rows = 0;
        bool together = true;
    };
    Outcome check(const std::string& person, const std::string& label) {
        Outcome outcome;
        std::set<std::string> rowFiles;
        {
            Query rows;
            QueryLink link(db(), rows);
            rows.execSQL("select DOC_DATA from docs", 25);
            while (rows.next()) {
                ++outcome.rows;
                const fs::path path = documents() / normalDocPath(rows.text("DOC_DATA"));
                rowFiles.insert(path.string());
                struct stat st {};
                const bool plain = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
                EXPECT_TRUE(plain) << label << ": the row's file " << path << " is missing";
                EXPECT_TRUE(!plain || st.st_nlink == 1)
                    << label << ": " << path << " has a second name";
                outcome.together = outcome.together && plain && st.st_nlink == 1;
            }
            db().commit();
        }
        for (const auto& item : fs::recursive_directory_iterator(documents())) {
            if (!item.is_regular_file())
                continue;
            const std::string path = item.path().string();
            const bool own = item.path().filename() == "own notes.txt";
            if (own) {
                EXPECT_EQ(fileText(item.path()), "the person's own") << label;
            }
            const bool known = own || rowFiles.count(path) > 0;
            EXPECT_TRUE(known) << label << ": " << path << " is left without its row";
            outcome.together = outcome.together && known;
        }
        for (const std::string& folder : {std::string("2026-11"), thisMonth()}) {
            const bool kept = fs::exists(documents() / folder / person / "own notes.txt");
            EXPECT_TRUE(kept) << label << ": a person's own file went";
            outcome.together = outcome.together && kept;
        }
        std::size_t records = 0;
        for (const auto& item : fs::directory_iterator(DocJournal::folder()))
            records += item.path().extension() == ".record";
        EXPECT_EQ(records, 0u) << label << ": a record is left";
        return outcome;
    }

    std::string templateFile;
    std::unique_ptr<ScopedEnv> state_;
};

} // namespace

TEST(DocumentCrashChild, RunsOneCommandUntilItIsKilled) {
    if (env("VELKORA_CRASH_COMMAND").empty())
        GTEST_SKIP() << "started by DocumentCrashTest only";
    runChild();
    ADD_FAILURE() << "the step " << env("VELKORA_CRASH_AT") << " was never reached";
}

TEST_P(DocumentCrashTest, EveryCommandKilledAtEachStepLeavesRowsAndFilesTogether) {
    // Open edits through a stand-in that saves a change.
    StandinProgram office({"application/vnd.oasis.opendocument.text"}, 0.2);
    office.changeFiles(true);
    const std::string engine = db().dialect().isSQLite() ? "SQLite" : "PostgreSQL";
    std::ofstream table(env("VELKORA_TEST_OUTPUT").empty()
                            ? folder() + "/documentcrash.txt"
                            : env("VELKORA_TEST_OUTPUT") + "/documentcrash-" + engine + ".txt");
    table << "command | killed at | rows after | row and file together\n";
    for (const Case& c : cases) {
        const std::string person = seed();
        const std::string label = std::string(c.command) + " killed at " + c.step;
        ASSERT_TRUE(runKilled(c, person)) << label << ": the child was not killed there";
        // The next start (VELKORA_CRASH_WITHOUT_RECOVERY shows what a kill
        // leaves without it).
        if (env("VELKORA_CRASH_WITHOUT_RECOVERY").empty())
            DocRecovery::recoverAbandoned(q);
        db().commit();
        const Outcome outcome = check(person, label);
        table << c.command << " | " << c.step << " | " << outcome.rows << " | "
              << (outcome.together ? "yes" : "NO") << "\n";
    }
}

VELKORA_INSTANTIATE_ENGINES(DocumentCrashTest);
