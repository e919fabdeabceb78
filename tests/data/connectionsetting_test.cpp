/*
 * Checks how the connection string is chosen, read and edited: the command line comes before
 * VELKORA_CONNECT, and that before the fallback. The environment is shared by the whole process,
 * so the tests that change it put it back, through EnvConnect's scope or by hand. The password
 * test needs writable arguments laid out as a process gets them, because takeConnectionOption
 * shortens them in place. It takes the option first and asks connectionString afterwards, which
 * must still give the whole string.
 */
#include "data/connectionsetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

using namespace ConnectionSetting;

namespace {

// Sets or clears VELKORA_CONNECT for one test.
class EnvConnect {
public:
    // A null value clears the variable and an empty one sets it to nothing; the tests use both.
    // The old value is copied, since the pointer from getenv may not survive setenv or unsetenv.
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
    // Tells a variable that was unset from one that was set but empty, which old_ alone cannot do.
    bool hadOld_ = false;
};

} // namespace

TEST(ConnectionSetting, OptionBeatsEnvironmentBeatsFallback) {
    const char* withOption[] = {"velkora", "--connect", "Driver=SQLite3;Database=x.db"};
    const char* withInlineOption[] = {"velkora", "--connect=DSN=other"};
    const char* plain[] = {"velkora"};
    // The option comes last with no value after it, so it counts as not given and the environment
    // decides.
    const char* dangling[] = {"velkora", "--connect"};
    {
        EnvConnect env("Driver=SQLite3;Database=env.db");
        EXPECT_EQ(connectionString(3, withOption, "fallback"), "Driver=SQLite3;Database=x.db");
        // The value is everything after the first equals sign, including the one inside
        // "DSN=other".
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
        // The folder name holds a semicolon, which otherwise separates pairs, and must still be
        // read back whole.
        EXPECT_EQ(connectionValue(defaultConnection("/data/a;b"), "Database"),
                  "/data/a;b/Velkora.db");
    }
    {
        // Set but empty is treated like unset: the fallback is used.
        EnvConnect env("");
        EXPECT_EQ(connectionString(1, plain, "fallback"), "fallback");
    }
}

TEST(ConnectionSetting, ReadsAndReplacesConnectionValues) {
    const std::string pg =
        "Driver={PostgreSQL "
        "Unicode};Servername=/tmp/pg;Port=54329;Database=postgres;Username=postgres";
    // Keys are matched whatever their case, and the braces around a value are not part of it.
    EXPECT_EQ(connectionValue(pg, "driver"), "PostgreSQL Unicode");
    EXPECT_EQ(connectionValue(pg, "DATABASE"), "postgres");
    EXPECT_EQ(connectionValue(pg, "Password"), "");
    // The pair keeps its place and the spelling "Database", although the key was asked for in
    // lower case. A key that is missing is added at the end, as the next check shows.
    EXPECT_EQ(withConnectionValue(pg, "database", "velkora"),
              "Driver={PostgreSQL Unicode};Servername=/tmp/pg;Port=54329;Database=velkora;"
              "Username=postgres");
    EXPECT_EQ(withConnectionValue("Driver=SQLite3", "Database", "a.db"),
              "Driver=SQLite3;Database=a.db");
    // A semicolon inside braces does not end the value, so X is still found as a pair of its own.
    EXPECT_EQ(connectionValue("Driver={A;B};X=1", "X"), "1");
}

TEST(ConnectionSetting, TheDefaultDatabaseLivesInTheDataFolderWhereverTheProgramStarts) {
    const char* saved = std::getenv("VELKORA_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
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
    // rmdir removes a directory only when it is empty, so a folder with anything in it would stay.
    rmdir("/tmp/velkora-data-folder-test");
}

// Lays out arguments as a process gets them: one block of memory, each
// argument ended by a NUL, and argv pointing into it.
static void shownArguments(const std::vector<std::string>& given, std::vector<char>& memory,
                           std::vector<char*>& argv) {
    // The block is filled completely before a pointer into it is taken, because a growing vector
    // may move its memory. The + 1 copies the closing NUL as well.
    memory.clear();
    for (const std::string& argument : given)
        memory.insert(memory.end(), argument.c_str(), argument.c_str() + argument.size() + 1);
    argv.clear();
    // Steps from one NUL to the next: "velkora" and "--other" take 8 bytes each, so the pointers
    // are at offsets 0 and 8.
    for (std::size_t at = 0; at < memory.size(); at += std::strlen(&memory[at]) + 1)
        argv.push_back(&memory[at]);
}

TEST(ConnectionSetting, APasswordGivenOnTheCommandLineLeavesTheArgumentsAndStaysInTheString) {
    struct Case {
        std::vector<std::string> arguments;
        std::string taken; // what the program connects with
        std::string shown; // what the arguments show afterwards
    };
    // Covers a password in the middle, a braced one holding a semicolon, a lower-case key at the
    // end, and a string with no password, which must stay unchanged.
    const Case cases[] = {
        {{"velkora", "--connect",
          "Driver={PostgreSQL Unicode};Username=ann;Password=Secret7;Port=5"},
         "Driver={PostgreSQL Unicode};Username=ann;Password=Secret7;Port=5",
         "Driver={PostgreSQL Unicode};Username=ann;Port=5"},
        {{"velkora", "--connect=DSN=practice;PWD={a;b}"},
         "DSN=practice;PWD={a;b}",
         "--connect=DSN=practice"},
        {{"velkora", "--connect", "DSN=practice;pwd=x"}, "DSN=practice;pwd=x", "DSN=practice"},
        {{"velkora", "--connect", "Driver=SQLite3;Database=a.db"},
         "Driver=SQLite3;Database=a.db",
         "Driver=SQLite3;Database=a.db"},
    };
    for (const Case& c : cases) {
        std::vector<char> memory;
        std::vector<char*> argv;
        shownArguments(c.arguments, memory, argv);
        const auto taken = takeConnectionOption(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(taken.has_value()) << c.taken;
        EXPECT_EQ(*taken, c.taken);
        // The last argument holds the string in both forms, as a separate value and behind
        // "--connect=".
        EXPECT_EQ(std::string(argv.back()), c.shown) << c.taken;
        // Whoever asks for the connection later still gets the whole string.
        EXPECT_EQ(connectionString(static_cast<int>(argv.size()), argv.data(), "fallback"),
                  c.taken);
        // Nothing of the password is left anywhere in the arguments' memory.
        const std::string bytes(memory.begin(), memory.end());
        // Searches the whole block, not just the strings argv shows, because a shortened argument
        // could leave old bytes behind its new NUL.
        for (const char* secret : {"Secret7", "{a;b}", "pwd=x"})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << c.taken;
    }
    std::vector<char> memory;
    std::vector<char*> argv;
    shownArguments({"velkora", "--other"}, memory, argv);
    EXPECT_FALSE(takeConnectionOption(static_cast<int>(argv.size()), argv.data()).has_value());
}

TEST(ConnectionSetting, APasswordPairLeavesTheShownString) {
    // Both key spellings go, from the middle and from the end, and no stray semicolon remains.
    EXPECT_EQ(withoutPassword("Driver=x;PWD=1;Database=y;Password={2}"), "Driver=x;Database=y");
}
