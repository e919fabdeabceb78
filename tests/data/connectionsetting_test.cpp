#include "data/connectionsetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

using namespace ConnectionSetting;

namespace {

// Sets or clears VELKORA_CONNECT for one test.
class EnvConnect {
public:
    explicit EnvConnect(const char* value) {
        if (const char* old = std::getenv("VELKORA_CONNECT"))
            old_ = old, hadOld_ = true;
        if (value)
            setenv("VELKORA_CONNECT", value, 1);
        else
            unsetenv("VELKORA_CONNECT");
    }
    ~EnvConnect() {
        if (hadOld_)
            setenv("VELKORA_CONNECT", old_.c_str(), 1);
        else
            unsetenv("VELKORA_CONNECT");
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

} // namespace

TEST(ConnectionSetting, OptionBeatsEnvironmentBeatsFallback) {
    const char* withOption[] = {"velkora", "--connect", "Driver=SQLite3;Database=x.db"};
    const char* withInlineOption[] = {"velkora", "--connect=DSN=other"};
    const char* plain[] = {"velkora"};
    const char* dangling[] = {"velkora", "--connect"};
    {
        EnvConnect env("Driver=SQLite3;Database=env.db");
        EXPECT_EQ(connectionString(3, withOption, "fallback"), "Driver=SQLite3;Database=x.db");
        EXPECT_EQ(connectionString(2, withInlineOption, "fallback"), "DSN=other");
        EXPECT_EQ(connectionString(1, plain, "fallback"), "Driver=SQLite3;Database=env.db");
        EXPECT_EQ(connectionString(2, dangling, "fallback"), "Driver=SQLite3;Database=env.db");
    }
    {
        EnvConnect env(nullptr);
        EXPECT_EQ(connectionString(1, plain, "fallback"), "fallback");
        EXPECT_EQ(connectionString(1, plain, defaultConnection("/data/velkora")),
                  "Driver=SQLite3;Database=/data/velkora/Velkora.db;Timeout=1500;JournalMode=WAL");
        EXPECT_EQ(connectionValue(defaultConnection("/data/velkora"), "Timeout"), defaultTimeout);
        EXPECT_EQ(connectionValue(defaultConnection("/data/a;b"), "Database"),
                  "/data/a;b/Velkora.db");
    }
    {
        EnvConnect env("");
        EXPECT_EQ(connectionString(1, plain, "fallback"), "fallback");
    }
}

TEST(ConnectionSetting, ReadsAndReplacesConnectionValues) {
    const std::string pg =
        "Driver={PostgreSQL "
        "Unicode};Servername=/tmp/pg;Port=54329;Database=postgres;Username=postgres";
    EXPECT_EQ(connectionValue(pg, "driver"), "PostgreSQL Unicode");
    EXPECT_EQ(connectionValue(pg, "DATABASE"), "postgres");
    EXPECT_EQ(connectionValue(pg, "Password"), "");
    EXPECT_EQ(withConnectionValue(pg, "database", "velkora"),
              "Driver={PostgreSQL Unicode};Servername=/tmp/pg;Port=54329;Database=velkora;"
              "Username=postgres");
    EXPECT_EQ(withConnectionValue("Driver=SQLite3", "Database", "a.db"),
              "Driver=SQLite3;Database=a.db");
    EXPECT_EQ(connectionValue("Driver={A;B};X=1", "X"), "1");
}

TEST(ConnectionSetting, TheDefaultDatabaseLivesInTheDataFolderWhereverTheProgramStarts) {
    const char* saved = std::getenv("VELKORA_HOME");
    const std::string savedHome = saved ? saved : "";
    setenv("VELKORA_HOME", "/tmp/velkora-data-folder-test", 1);
    const std::string named = connectionValue(defaultConnection(), "Database");
    EXPECT_EQ(named, "/tmp/velkora-data-folder-test/Velkora.db");
    EXPECT_EQ(connectionValue(defaultConnection(), "Driver"), "SQLite3");
    EXPECT_EQ(connectionValue(defaultConnection(), "JournalMode"), "WAL");
    if (saved)
        setenv("VELKORA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("VELKORA_HOME");
    rmdir("/tmp/velkora-data-folder-test");
}
