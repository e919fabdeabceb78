// The installation: `cmake --install` into a scratch root puts the program,
// its shipped data, the desktop entry, the icon and the AppStream metadata in
// their places, and the desktop tools accept the entry and the metadata. The
// installed program, started offscreen for a new user in an empty folder,
// takes its default settings from the installation, seeds the new SQLite
// database in the user's data folder and ends cleanly when the session ends
// (SIGTERM); started again from another folder it opens the same database.

#include "app/configfile.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#ifndef VELKORA_CMAKE_COMMAND
#error "VELKORA_CMAKE_COMMAND names cmake"
#endif

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] testing::Environment* const application =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string appId = VELKORA_APP_ID;

struct Outcome {
    int exitCode = -1;
    std::string output;
};

Outcome run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Outcome result;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.output = process.readAll().toStdString();
    return result;
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstallTest : public testing::Test {
protected:
    // One installation for every test of the program.
    static void SetUpTestSuite() {
        scratch = new QTemporaryDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", root());
        install = new Outcome(
            run(VELKORA_CMAKE_COMMAND, {"--install", VELKORA_BINARY_DIR, "--prefix", "/usr"}, env));
    }
    static void TearDownTestSuite() {
        delete install;
        delete scratch;
    }
    void SetUp() override {
        ASSERT_TRUE(scratch->isValid());
        ASSERT_EQ(install->exitCode, 0) << install->output;
    }

    static QString root() { return scratch->path() + "/root"; }
    static fs::path installed(const std::string& path) { return root().toStdString() + path; }

    static QTemporaryDir* scratch;
    static Outcome* install;
};

QTemporaryDir* InstallTest::scratch = nullptr;
Outcome* InstallTest::install = nullptr;

TEST_F(InstallTest, EveryFileGoesToItsPlace) {
    const std::string places[] = {
        "/usr/bin/velkora",
        "/usr/share/velkora/velkora.cfg",
        "/usr/share/velkora/templates/letter.odt",
        "/usr/share/velkora/templates/invoice.odt",
        "/usr/share/velkora/macros/Velkora/Macros.bas",
        "/usr/share/velkora/help/index.html",
        "/usr/share/applications/" + appId + ".desktop",
        "/usr/share/icons/hicolor/scalable/apps/" + appId + ".svg",
        "/usr/share/metainfo/" + appId + ".metainfo.xml",
        "/usr/share/velkora/screenshots/planner.png",
        "/usr/share/velkora/screenshots/archive.png",
    };
    for (const std::string& place : places)
        EXPECT_TRUE(fs::is_regular_file(installed(place))) << place;
    // The icon in the sizes a desktop asks for, beside the scalable one.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon =
            installed("/usr/share/icons/hicolor/" + folder + "/apps/" + appId + ".png");
        const QImage image(QString::fromStdString(icon.string()));
        EXPECT_EQ(image.size(), QSize(size, size)) << icon;
    }
    EXPECT_EQ(fs::file_size(installed("/usr/share/velkora/velkora.cfg")), ConfigLayout::size);
    EXPECT_NE(fs::status(installed("/usr/bin/velkora")).permissions() & fs::perms::others_exec,
              fs::perms::none);
    // Nothing of the build or the tests comes along.
    int programs = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(installed("/usr/bin")))
        ++programs;
    EXPECT_EQ(programs, 1);
}

// What a software centre shows: the licence, the web site, the developer and
// screenshots, the same files the package ships.
TEST_F(InstallTest, TheMetadataNamesLicenceWebSiteDeveloperAndShippedScreenshots) {
    const std::string metadata =
        fileBytes(installed("/usr/share/metainfo/" + appId + ".metainfo.xml"));
    EXPECT_NE(metadata.find("<project_license>" VELKORA_LICENSE "</project_license>"),
              std::string::npos);
    EXPECT_NE(metadata.find("<url type=\"homepage\">" VELKORA_HOMEPAGE "</url>"),
              std::string::npos);
    EXPECT_NE(metadata.find("<developer_name>Velkora</developer_name>"), std::string::npos);
    for (const char* name : {"planner.png", "archive.png"}) {
        EXPECT_NE(metadata.find(std::string(VELKORA_HOMEPAGE "screenshots/") + name),
                  std::string::npos)
            << name;
        const QImage shipped(QString::fromStdString(
            installed(std::string("/usr/share/velkora/screenshots/") + name).string()));
        EXPECT_FALSE(shipped.isNull()) << name;
        const std::string size = "width=\"" + std::to_string(shipped.width()) + "\" height=\"" +
                                 std::to_string(shipped.height()) + "\">" VELKORA_HOMEPAGE +
                                 "screenshots/" + name;
        EXPECT_NE(metadata.find(size), std::string::npos) << size;
    }
}

TEST_F(InstallTest, TheDesktopToolsAcceptTheEntryAndTheMetadata) {
    const QString desktopValidate = QStandardPaths::findExecutable("desktop-file-validate");
    const QString appstream = QStandardPaths::findExecutable("appstreamcli");
    if (desktopValidate.isEmpty() && appstream.isEmpty())
        GTEST_SKIP() << "desktop-file-validate and appstreamcli are not installed";
    if (!desktopValidate.isEmpty()) {
        const Outcome entry = run(
            desktopValidate,
            {QString::fromStdString(installed("/usr/share/applications/" + appId + ".desktop"))});
        EXPECT_EQ(entry.exitCode, 0) << entry.output;
        EXPECT_EQ(entry.output, "") << "hints";
    }
    if (!appstream.isEmpty()) {
        const Outcome metadata = run(
            appstream,
            {"validate", "--no-net",
             QString::fromStdString(installed("/usr/share/metainfo/" + appId + ".metainfo.xml"))});
        EXPECT_EQ(metadata.exitCode, 0) << metadata.output;
    }
}

TEST_F(InstallTest, TheInstalledProgramSeedsANewDatabaseAndEndsCleanly) {
    // The practice's own defaults in the installation: 13 rows shown.
    ConfigRecord shipped = defaultConfig();
    shipped.rows = 13;
    const fs::path shippedConfig = installed("/usr/share/velkora/velkora.cfg");
    ASSERT_TRUE(writeConfigFile(shippedConfig.string(), shipped));

    const QString home = scratch->path() + "/home";
    const QString work = scratch->path() + "/work";
    fs::create_directories(work.toStdString());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "VELKORA_HOME", "VELKORA_CONNECT"})
        env.remove(name);
    // The run ends by a signal's hand-over: leaks of the toolkit are no concern here.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");

    // The practice's data lives in the user's data folder, whatever folder
    // the program starts in.
    const std::string dataFolder = home.toStdString() + "/.local/share/velkora";
    const std::string database = dataFolder + "/Velkora.db";
    auto scalar = [&](const std::string& sql) {
        if (!fs::exists(database))
            return 0;
        try {
            Odbc db;
            db.connect("Driver=SQLite3;Database=" + database + ";Timeout=1500");
            Query q;
            QueryLink link(db, q);
            q.execSQL(sql, 25);
            return q.next() ? std::stoi(q.asText(q.fieldByColumn(1))) : 0;
        } catch (const std::exception&) {
            return 0; // not made yet
        }
    };
    auto seededEmployees = [&] { return scalar("select count(*) from employees"); };
    // One start in folder until its database is seeded; ended as a session ends.
    auto startIn = [&](const QString& folder, const std::function<bool()>& ready) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QString::fromStdString(installed("/usr/bin/velkora")), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        const auto deadline = Clock::now() + 90s;
        while (!ready() && program.state() == QProcess::Running && Clock::now() < deadline)
            QThread::msleep(250);
        EXPECT_TRUE(ready());
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
        // The session ends: the program leaves its question and ends in order.
        QThread::msleep(500);
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(30000)) << "still running";
        const std::string output = program.readAll().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(program.exitCode(), 0) << output;
    };
    // The first run seeds the new database.
    startIn(work, [&] { return seededEmployees() >= 10; });
    EXPECT_EQ(seededEmployees(), 10);
    // Started again from the home folder (as the desktop menu starts it), the
    // program opens the same database (its -wal appears there while it
    // runs; none is left by the first run) and seeds nothing again.
    const std::string wal = database + "-wal";
    EXPECT_FALSE(fs::exists(wal));
    startIn(home, [&] { return fs::exists(wal); });
    EXPECT_EQ(seededEmployees(), 10);
    for (const QString& folder : {work, home})
        EXPECT_FALSE(fs::exists(folder.toStdString() + "/Velkora.db")) << folder.toStdString();

    // The user's settings came from the installation, into the user's own
    // configuration folder; nothing was written beside the program.
    const fs::path userConfig = home.toStdString() + "/.config/velkora/velkora.cfg";
    ASSERT_TRUE(fs::exists(userConfig));
    const std::string bytes = fileBytes(userConfig);
    ASSERT_EQ(bytes.size(), ConfigLayout::size);
    ConfigBytes record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    EXPECT_EQ(decodeConfig(record).rows, 13);
    EXPECT_EQ(fileBytes(shippedConfig), fileBytes(userConfig));
    // The shipped templates are the user's templates from the first run on,
    // in the data folder beside the database.
    for (const char* name : {"letter.odt", "invoice.odt"})
        EXPECT_EQ(fileBytes(dataFolder + "/templates/" + name),
                  fileBytes(installed(std::string("/usr/share/velkora/templates/") + name)))
            << name;
    int besideTheProgram = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(installed("/usr/bin")))
        ++besideTheProgram;
    EXPECT_EQ(besideTheProgram, 1);
}

} // namespace
