// The modes of what the program makes: private in an ordinary folder, the
// group's as well in a set-group-id folder, on real files in a temporary
// folder.

#include "platform/filemodes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class FileModesTest : public testing::Test {
protected:
    void SetUp() override {
        saved = ::umask(022);
        ASSERT_TRUE(scratch.isValid());
        root = scratch.path().toStdString();
    }
    void TearDown() override { ::umask(saved); }

    // A file and a folder made as the program makes them (asking for 0666 and 0777).
    void make(const std::string& folder) {
        std::ofstream(folder + "/file") << "persons";
        ASSERT_EQ(::mkdir((folder + "/folder").c_str(), 0777), 0);
    }

    QTemporaryDir scratch;
    std::string root;
    mode_t saved = 0;
};

TEST_F(FileModesTest, AnOrdinaryFolderGetsFilesAndFoldersForTheOwnerOnly) {
    EXPECT_FALSE(FileModes::sharedGroupFolder(root));
    EXPECT_FALSE(FileModes::useModesFor({root, ""}));
    make(root);
    EXPECT_EQ(modeOf(root + "/file"), 0600u);
    EXPECT_EQ(modeOf(root + "/folder"), 0700u);
}

TEST_F(FileModesTest, ASetGroupIdFolderSharesWithItsGroup) {
    const std::string shared = root + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0770), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
    EXPECT_TRUE(FileModes::sharedGroupFolder(shared));
    EXPECT_FALSE(FileModes::sharedGroupFolder(root + "/missing"));
    // Either folder of the practice may be the shared one.
    EXPECT_TRUE(FileModes::useModesFor({root, shared}));
    make(shared);
    EXPECT_EQ(modeOf(shared + "/file"), 0660u);
    EXPECT_EQ(modeOf(shared + "/folder"), 02770u) << "set-group-id goes on";
    FileModes::usePrivateModes();
    std::ofstream(shared + "/later") << "x";
    EXPECT_EQ(modeOf(shared + "/later"), 0600u);
}

} // namespace
