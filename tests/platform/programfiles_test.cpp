// Where the program keeps its files: the program's folder when it can write
// there, else the user's configuration folder; VELKORA_HOME overrides both.
// An installed program finds its shipped data in share/velkora and keeps the
// user's files in the configuration folder; a build folder holds both.

#include "platform/programfiles.h"
#include "support/scopedenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a copy that was not made fails the comparison with its expected text.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own empty folder under /tmp, so that a file or folder found there can only
// come from the test itself.
class ProgramFilesTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velkora-files-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and root can only be taken from it afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // Entries of a folder without write permission cannot be deleted, so the permission is
        // given back before remove_all. The error code keeps this quiet in the tests that never
        // create the folder.
        fs::permissions(root / "readonly", fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }

    fs::path root;
};

TEST_F(ProgramFilesTest, TheProgramsFolderWhenItIsWritable) {
    ScopedEnv home("VELKORA_HOME", std::nullopt);
    // Points into the temporary folder, so that a wrong choice of the configuration folder would
    // leave a trace there for the last check to find.
    ScopedEnv xdg("XDG_CONFIG_HOME", (root / "config").string());
    const fs::path program = root / "bin";
    fs::create_directories(program);
    EXPECT_EQ(ProgramFiles::homeFolderFor(program.string()), program.string());
    // Choosing the program's folder must not create the other candidate on the way.
    EXPECT_FALSE(fs::exists(root / "config"));
}

TEST_F(ProgramFilesTest, TheUsersConfigurationFolderWhenTheProgramsFolderIsNotWritable) {
    ScopedEnv home("VELKORA_HOME", std::nullopt);
    {
        // A folder that is not there cannot be written.
        ScopedEnv xdg("XDG_CONFIG_HOME", (root / "config").string());
        const std::string folder = ProgramFiles::homeFolderFor((root / "missing").string());
        EXPECT_EQ(folder, (root / "config" / "velkora").string());
        EXPECT_TRUE(fs::is_directory(folder)); // created on first use
    }
    {
        // Without XDG_CONFIG_HOME the configuration folder is under the user's home.
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        // The expected path adds .config to this folder, the place the lookup falls back to when
        // XDG_CONFIG_HOME is not set.
        ScopedEnv user("HOME", (root / "user").string());
        EXPECT_EQ(ProgramFiles::homeFolderFor("/nonexistent/velkora/bin"),
                  (root / "user" / ".config" / "velkora").string());
    }
    if (geteuid() != 0) {
        // A folder without write permission (the superuser writes everywhere).
        ScopedEnv xdg("XDG_CONFIG_HOME", (root / "config").string());
        fs::create_directories(root / "readonly");
        // Read and execute stay set, so the folder can still be listed and entered and only the
        // missing write permission decides the outcome.
        fs::permissions(root / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(ProgramFiles::homeFolderFor((root / "readonly").string()),
                  (root / "config" / "velkora").string());
    }
}

TEST_F(ProgramFilesTest, VelkoraHomeOverridesBothAndIsCreated) {
    // Neither of the two levels exists yet, so the is_directory check below also shows that the
    // missing parent is created.
    const fs::path chosen = root / "practice" / "velkora";
    ScopedEnv home("VELKORA_HOME", chosen.string());
    ScopedEnv xdg("XDG_CONFIG_HOME", (root / "config").string());
    const fs::path program = root / "bin";
    // The program's folder exists and can be written, so it would be chosen if the override did
    // not come first. The second call passes a missing folder, where the configuration folder
    // would otherwise be the answer.
    fs::create_directories(program);
    EXPECT_EQ(ProgramFiles::homeFolderFor(program.string()), chosen.string());
    EXPECT_EQ(ProgramFiles::homeFolderFor((root / "missing").string()), chosen.string());
    EXPECT_TRUE(fs::is_directory(chosen));

    // Every file of the program is "velkora" + its extension in that folder.
    EXPECT_EQ(ProgramFiles::homeFolder(), chosen.string());
    EXPECT_EQ(ProgramFiles::programPath(".cfg"), (chosen / "velkora.cfg").string());
    // The extension is appended as it is given, dot included, and may be a number.
    EXPECT_EQ(ProgramFiles::programPath(".12"), (chosen / "velkora.12").string());
    EXPECT_EQ(ProgramFiles::programPath(".log"), (chosen / "velkora.log").string());
}

TEST_F(ProgramFilesTest, WithoutOverrideTheRunningProgramUsesItsOwnWritableFolder) {
    ScopedEnv home("VELKORA_HOME", std::nullopt);
    const std::string folder = ProgramFiles::executableFolder();
    ASSERT_TRUE(fs::is_directory(folder));
    // The program's own folder is the right answer only where it can be written. In a read-only
    // folder the choice would fall on the configuration folder, so nothing is compared there.
    if (access(folder.c_str(), W_OK) == 0) {
        EXPECT_EQ(ProgramFiles::homeFolder(), folder);
    }
}

TEST_F(ProgramFilesTest, AnInstalledProgramShipsInShareAndWritesOnlyToTheUsersFolder) {
    ScopedEnv home("VELKORA_HOME", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", (root / "config").string());
    // Writable, as for the superuser or an installation in the user's folders.
    const fs::path bin = root / "usr" / "bin";
    fs::create_directories(bin);
    // This folder beside bin makes the difference: the first test uses a writable bin without it
    // and gets bin itself as the home folder. For usr/bin the shipped data is looked up in
    // usr/share/velkora.
    fs::create_directories(root / "usr" / "share" / "velkora");
    EXPECT_TRUE(ProgramFiles::installedAt(bin.string()));
    EXPECT_EQ(ProgramFiles::shippedFolderFor(bin.string()),
              (root / "usr" / "share" / "velkora").string());
    // Being writable is not enough here: an installed program's folder is passed over in favour of
    // the configuration folder.
    EXPECT_EQ(ProgramFiles::homeFolderFor(bin.string()), (root / "config" / "velkora").string());
}

TEST_F(ProgramFilesTest, ABuildFolderHoldsTheShippedDataBesideTheProgram) {
    ScopedEnv home("VELKORA_HOME", std::nullopt);
    // No share/velkora lies beside this folder, so it does not count as installed and serves as
    // both shipped folder and home folder.
    const fs::path build = root / "build";
    fs::create_directories(build);
    EXPECT_FALSE(ProgramFiles::installedAt(build.string()));
    EXPECT_EQ(ProgramFiles::shippedFolderFor(build.string()), build.string());
    EXPECT_EQ(ProgramFiles::homeFolderFor(build.string()), build.string());

    // The running test program lies in a build folder too.
    const fs::path self = ProgramFiles::executableFolder();
    EXPECT_EQ(ProgramFiles::shippedPath("velkora.cfg"), (self / "velkora.cfg").string());
    EXPECT_EQ(ProgramFiles::shippedPath("templates"), (self / "templates").string());
}

TEST_F(ProgramFilesTest, TheShippedTemplatesGoIntoAMissingOrEmptyTemplatesFolderOnly) {
    const fs::path shipped = root / "share" / "templates";
    // The subfolder is there to be left out: only the two files are copied, so the expected count
    // is 2 and not 3.
    fs::create_directories(shipped / "sub");
    // Each file holds its own name as content, so reading a copy back shows that it came from the
    // right source.
    for (const char* name : {"letter.odt", "invoice.odt"})
        std::ofstream(shipped / name) << name;
    struct Case {
        // Also names the case's folder under root, which keeps the cases from seeing each other's
        // files.
        const char* name;
        // Brings the target folder into its starting state before the call. For "missing" it does
        // nothing, so even the parent folder is absent.
        std::function<void(const fs::path&)> prepare;
        // The expected return value; a value other than 0 also selects the checks on the copied
        // files.
        int copied;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, 2},
        {"empty", [](const fs::path& f) { fs::create_directories(f); }, 2},
        {"used",
         [](const fs::path& f) {
             fs::create_directories(f);
             // A single file of the user's is enough to make the folder count as used, and then
             // not even templates with other names are added.
             std::ofstream(f / "own.odt") << "own";
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root / c.name / "templates";
        c.prepare(folder);
        EXPECT_EQ(ProgramFiles::installShippedTemplates(folder.string(), shipped.string()),
                  c.copied);
        if (c.copied) {
            EXPECT_EQ(readAll(folder / "letter.odt"), "letter.odt");
            EXPECT_EQ(readAll(folder / "invoice.odt"), "invoice.odt");
            EXPECT_FALSE(fs::exists(folder / "sub"));
        } else {
            EXPECT_FALSE(fs::exists(folder / "letter.odt"));
        }
    }
    // Nothing shipped, or the shipped folder itself: nothing happens.
    EXPECT_EQ(
        ProgramFiles::installShippedTemplates((root / "other").string(), (root / "none").string()),
        0);
    // A missing source must not leave an empty target folder behind.
    EXPECT_FALSE(fs::exists(root / "other"));
    EXPECT_EQ(ProgramFiles::installShippedTemplates(shipped.string(), shipped.string()), 0);
}

} // namespace
