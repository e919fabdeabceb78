// The interim main window: it opens the configuration and the connection as
// the planner does, and ends the application when no connection opens.

#include "app/interim.h"

#include "app/configfile.h"
#include "data/query.h"
#include "data/schema.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// QApplication keeps using the argc and argv it was given, so both are members declared before
// app_ and outlive it. TearDown destroys the application explicitly once the tests have run.
class WidgetsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // A platform chosen from outside is kept. The default has to be set before QApplication is
        // constructed, because the constructor loads the platform plugin.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setApplicationName("Velkora");
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class InterimWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        setenv("VELKORA_HOME", home.path().toLocal8Bit().constData(), 1);
        // The terminating flag outlives a window, and the failed connection below sets it.
        // Clearing it before and after each test keeps one test's result out of the next.
        Exceptions::setApplicationTerminating(false);
    }
    void TearDown() override {
        Exceptions::setApplicationTerminating(false);
        unsetenv("VELKORA_HOME");
    }

    std::string sqlite() const {
        return "Driver=SQLite3;Database=" + home.path().toStdString() +
               "/velkora.db;Timeout=1500;JournalMode=WAL";
    }

    QTemporaryDir home;
};

TEST(InterimVersion, VersionTextFollowsTheProjectVersion) {
    EXPECT_EQ(TFinterim1::versionText(), "Velkora v4.05");
}

// The inner block makes the window's destruction part of the test: after it, the global database
// pointer is null and the current configuration path is empty.
TEST_F(InterimWindowTest, OpensTheConfigurationAndTheConnection) {
    {
        TFinterim1 main(sqlite());
        EXPECT_FALSE(Exceptions::applicationTerminating());
        ASSERT_NE(database, nullptr);
        EXPECT_TRUE(database->connected());
        EXPECT_EQ(TFbase1::findForm("Fmain1"), &main);
        EXPECT_NE(main.connectionText().find("SQLite"), std::string::npos);
        EXPECT_NE(main.connectionText().find(database->userName()), std::string::npos);
        EXPECT_EQ(currentConfigPath(), globalConfigPath());
        EXPECT_TRUE(std::filesystem::exists(globalConfigPath()));
        Query q;
        database->link(&q);
        EXPECT_TRUE(Schema::tableExists(q, "schedules"));
        database->unlink(&q);
    }
    EXPECT_EQ(database, nullptr);
    EXPECT_EQ(currentConfigPath(), "");
}

TEST_F(InterimWindowTest, AConnectionErrorIsShownAndEndsTheApplication) {
    std::string shown;
    // The constructor below blocks in the message box's own event loop. The zero timer, armed
    // beforehand, fires inside that loop, copies the text and accepts the box, so the constructor
    // can return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text().toStdString();
            box->accept();
        }
    });
    TFinterim1 main("Driver=NoSuchDriver;PWD=secret");
    EXPECT_TRUE(Exceptions::applicationTerminating());
    EXPECT_EQ(database, nullptr);
    EXPECT_FALSE(shown.empty());
    // The connection text carries a password, which must not turn up in the message.
    EXPECT_EQ(shown.find("secret"), std::string::npos);
}

} // namespace
