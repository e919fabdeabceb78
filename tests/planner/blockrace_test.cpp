// Two workstations, two processes, racing to block the same free hour, round
// after round, on both engines: each round ends with exactly one entry for the
// hour, the other workstation refused with message 83 or 84, and nothing else
// written. The same two racing to block, undo and redo over one hour: never
// two entries there, never one lost. And a workstation whose connection string
// sets no lock wait of its own is refused within seconds while the other
// carries a move. The second
// workstation is this test program started again in the role of
// BlockRaceChild.Serve; the two talk over its standard input and output.

#include "planworkstation.h"

#include "planner/planundo.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

constexpr int rounds = 200;
constexpr const char* childRole = "VELKORA_RACE_CONNECTION";

// Round r races for one hour of a Monday-Friday 08:00-18:00 schedule: fifty
// hours a week, week after week.
int weekOf(int round) {
    return round / 50;
}
int unitOf(int round) {
    return round % 50;
}
TDateTime mondayOf(int round) {
    return planDay(8) + 7 * weekOf(round);
}

// Marks the round's hour and blocks it; 0 for success, else the message.
struct Racer {
    explicit Racer(Odbc& db) : ws(db), history(ws.edit) {}
    void prepare(const Schedule& schedule, int round) {
        ws.edit.deselectAll(false);
        ws.show(schedule, mondayOf(round));
        ws.markRange(0, unitOf(round), 1);
    }
    int block() {
        std::string locate;
        return refusal([&] { ws.edit.entriesNew(false, locate); });
    }
    // Marks Monday 09:00-10:00 on the first row, also on top of an entry.
    void mark(const Schedule& schedule) {
        ws.edit.deselectAll(false);
        ws.show(schedule, planDay(8));
        ws.markRange(0, 1, 1, Qt::AltModifier);
    }
    // 0 when the last step was undone (redone), -1 when there is none, else
    // the message of the refusal.
    int undoOrRedo(bool undoing) {
        const PlanHistory& steps = ws.edit.history;
        if (!(undoing ? steps.canUndo() : steps.canRedo()) || !history.ready())
            return -1;
        return refusal([&] { undoing ? history.undo() : history.redo(); });
    }
    int run(const std::string& op) { return op == "block" ? block() : undoOrRedo(op == "undo"); }
    PlanWorkstation ws;
    PlanUndo history;
};

// The operations of the undo race, by round and workstation: blocks, undos
// and redos in an order fixed by a small generator.
std::string raceOperation(int round, int side) {
    unsigned value = 2654435761u * static_cast<unsigned>(2 * round + side + 1);
    value ^= value >> 13;
    const unsigned pick = value % 10;
    return pick < 4 ? "block" : pick < 7 ? "undo" : "redo";
}

Schedule raceSchedule(const std::string& id) {
    Schedule schedule;
    schedule.SCHEDULE_ID = id;
    schedule.SCHEDULE_NAME = "race";
    schedule.WEEK_STOP = 5;
    schedule.DAY_START = 8;
    schedule.DAY_STOP = 18;
    schedule.DAY_UNITS = 24;
    schedule.HIDDEN = false;
    return schedule;
}

void setVisibleDates() {
    firstVisibleDate = DateTime::encodeDate(2000, 1, 3);
    lastVisibleDate = DateTime::encodeDate(2999, 12, 31);
}

// The second workstation: "prepare r" marks round r's hour and answers
// "race:ready", "go" blocks it and answers "race:result <message>"; "carry"
// takes the first row's entry of Monday 09:00 for a move and answers
// "race:carrying", "escape" puts it back and answers "race:escaped"; "quit" ends.
TEST(BlockRaceChild, Serve) {
    const QByteArray connection = qgetenv(childRole);
    if (connection.isEmpty())
        GTEST_SKIP() << "started by BlockRaceTest only";
    Odbc db;
    db.connect(connection.toStdString());
    db.setIsolation(1);
    db.setAutocommit(false);
    database = &db;
    setVisibleDates();
    const Schedule schedule = raceSchedule(qgetenv("VELKORA_RACE_SCHEDULE").toStdString());
    {
        Racer racer(db);
        std::string command;
        while (std::getline(std::cin, command) && command != "quit") {
            if (command.rfind("prepare ", 0) == 0) {
                racer.prepare(schedule, std::stoi(command.substr(8)));
                std::cout << "race:ready" << std::endl;
            } else if (command == "go") {
                std::cout << "race:result " << racer.block() << std::endl;
            } else if (command == "mark") {
                racer.mark(schedule);
                std::cout << "race:ready" << std::endl;
            } else if (command == "block" || command == "undo" || command == "redo") {
                std::cout << "race:result " << racer.run(command) << std::endl;
            } else if (command == "carry") {
                racer.ws.show(schedule, planDay(8));
                racer.ws.press(Qt::LeftButton, racer.ws.at(0, 1));
                std::cout << "race:" << (racer.ws.grid.DragState() == dsMove ? "carrying" : "idle")
                          << std::endl;
            } else if (command == "escape") {
                racer.ws.escape();
                std::cout << "race:escaped" << std::endl;
            }
        }
    }
    database = nullptr;
}

class BlockRaceTest : public PlannerDatabaseTest {
protected:
    void TearDown() override {
        database = nullptr;
        PlannerDatabaseTest::TearDown();
    }

    // Starts the second workstation on a connection string and a schedule.
    void startChild(QProcess& child, const std::string& connection, const Schedule& schedule) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(childRole, QString::fromStdString(connection));
        environment.insert("VELKORA_RACE_SCHEDULE", QString::fromStdString(schedule.SCHEDULE_ID));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=BlockRaceChild.Serve"});
        ASSERT_TRUE(child.waitForStarted(10000));
    }

    // The next protocol line of the child ("" when it does not answer).
    std::string childSays(QProcess& child) {
        for (;;) {
            while (child.canReadLine()) {
                const std::string line = child.readLine().trimmed().toStdString();
                if (line.rfind("race:", 0) == 0)
                    return line.substr(5);
            }
            if (!child.waitForReadyRead(30000))
                return {};
        }
    }
    void tell(QProcess& child, const std::string& line) {
        child.write(QByteArray::fromStdString(line + "\n"));
        child.waitForBytesWritten(5000);
    }
    int entriesOfRound(int round) {
        const TDateTime from =
            mondayOf(round) + (unitOf(round) / 10) + (8 + unitOf(round) % 10) / 24.0;
        return std::stoi(
            scalar("select count(*) from entries where DATE_FROM=" + dialect().dateTime(from) +
                   " and DATE_UNTIL=" + dialect().dateTime(from + 1.0 / 24)));
    }
};

TEST_P(BlockRaceTest, ExactlyOneOfTwoWorkstationsBlocksTheSameHour) {
    const Schedule schedule = addSchedule("race", 0, 5, 8, 18, 24);
    const std::string anna = addPerson("anna");
    insertEmployee(writer, schedule.SCHEDULE_ID, anna);
    db().commit();
    const int persons = count("personal");
    setVisibleDates();
    database = &db();

    QProcess child;
    startChild(child, testDatabase().connectionString(), schedule);

    std::map<std::string, int> outcomes; // who won, how the other was refused
    Racer racer(db());
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        tell(child, "prepare " + std::to_string(round));
        racer.prepare(schedule, round);
        ASSERT_EQ(childSays(child), "ready") << round;
        tell(child, "go");
        const int mine = racer.block();
        const std::string theirs = childSays(child);
        ASSERT_EQ(theirs.rfind("result ", 0), 0u) << round << ": " << theirs;
        const int other = std::stoi(theirs.substr(7));
        ASSERT_TRUE((mine == 0) != (other == 0)) << round << ": " << mine << " / " << other;
        const int refused = mine == 0 ? other : mine;
        ASSERT_TRUE(refused == 83 || refused == 84) << round << ": " << refused;
        ++outcomes[std::string(mine == 0 ? "this" : "other") + " won, refused " +
                   std::to_string(refused)];
        ASSERT_EQ(entriesOfRound(round), 1) << round;
        db().commit();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tell(child, "quit");
    EXPECT_TRUE(child.waitForFinished(30000));

    EXPECT_EQ(count("entries"), rounds);
    EXPECT_EQ(count("personal"), persons);
    EXPECT_EQ(count("apps"), 0);
    db().commit();
    std::printf("%s: %d rounds, %.1f ms per round\n",
                TestDatabase::engineName({GetParam(), 0}).c_str(), rounds,
                1000.0 * seconds / rounds);
    for (const auto& [outcome, n] : outcomes)
        std::printf("  %s: %d\n", outcome.c_str(), n);
}

TEST_P(BlockRaceTest, BlockingUndoingAndRedoingTheSameHourNeverBooksItTwiceNorLosesIt) {
    const Schedule schedule = addSchedule("race", 0, 5, 8, 18, 24);
    const std::string anna = addPerson("anna");
    insertEmployee(writer, schedule.SCHEDULE_ID, anna);
    db().commit();
    setVisibleDates();
    database = &db();

    QProcess child;
    startChild(child, testDatabase().connectionString(), schedule);

    // Every success changes the hour by one entry: a block and a redo (of a
    // block) add it, an undo takes it away.
    auto delta = [](const std::string& op) { return op == "undo" ? -1 : 1; };
    std::map<std::string, int> outcomes;
    int expected = 0;
    Racer racer(db());
    for (int round = 0; round < rounds; ++round) {
        const std::string mine = raceOperation(round, 0);
        const std::string theirs = raceOperation(round, 1);
        tell(child, "mark");
        racer.mark(schedule);
        ASSERT_EQ(childSays(child), "ready") << round;
        tell(child, theirs);
        const int myResult = racer.run(mine);
        const std::string answer = childSays(child);
        ASSERT_EQ(answer.rfind("result ", 0), 0u) << round << ": " << answer;
        const int theirResult = std::stoi(answer.substr(7));
        for (const auto& [op, result] :
             {std::pair{mine, myResult}, std::pair{theirs, theirResult}}) {
            ASSERT_TRUE(result == 0 || result == -1 || result == 83 || result == 84)
                << round << ": " << op << " " << result;
            if (result == 0)
                expected += delta(op);
            ++outcomes[op + (result == 0 ? " done" : result == -1 ? " nothing to do" : " refused")];
        }
        ASSERT_EQ(entriesOfRound(1), expected) // Monday 09:00-10:00
            << round << ": " << mine << " " << myResult << " / " << theirs << " " << theirResult;
        ASSERT_LE(expected, 1) << round;
        ASSERT_GE(expected, 0) << round;
        db().commit();
    }
    tell(child, "quit");
    EXPECT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(count("entries"), expected);
    db().commit();
    std::printf("%s: %d rounds of block, undo and redo\n",
                TestDatabase::engineName({GetParam(), 0}).c_str(), rounds);
    for (const auto& [outcome, n] : outcomes)
        std::printf("  %s: %d\n", outcome.c_str(), n);
    EXPECT_GT(outcomes["undo done"], 0);
    EXPECT_GT(outcomes["redo done"], 0);
}

// The connection string without its Timeout, as a user may write it
// ("Driver=SQLite3;Database=...").
std::string withoutTimeout(const std::string& connection) {
    std::string out;
    std::size_t at = 0;
    while (at < connection.size()) {
        const std::size_t end = std::min(connection.find(';', at), connection.size());
        const std::string pair = connection.substr(at, end - at);
        if (pair.rfind("Timeout=", 0) != 0)
            out += (out.empty() ? "" : ";") + pair;
        at = end + 1;
    }
    return out;
}

TEST_P(BlockRaceTest, ABlockMeetingACarriedMoveIsRefusedWithinSeconds) {
    const Schedule schedule = addSchedule("race", 0, 5, 8, 18, 24);
    const std::string anna = addPerson("anna");
    insertEmployee(writer, schedule.SCHEDULE_ID, anna);
    Entry entry{anna, planDay(8, 9), planDay(8, 10), 1.0 / 24, "", false, "", ""};
    insertEntry(writer, entry);
    db().commit();
    setVisibleDates();
    const std::string connection = withoutTimeout(testDatabase().connectionString());
    ASSERT_EQ(connection.find("Timeout"), std::string::npos);

    QProcess child;
    startChild(child, connection, schedule);
    tell(child, "carry");
    ASSERT_EQ(childSays(child), "carrying");

    // This workstation blocks another hour of the same employee meanwhile.
    Odbc mine;
    mine.connect(connection);
    mine.setIsolation(1);
    mine.setAutocommit(false);
    database = &mine;
    int refused = 0;
    double seconds = 0;
    {
        Racer racer(mine);
        racer.ws.show(schedule, planDay(8));
        racer.ws.markRange(0, 3, 1); // Monday 11:00-12:00
        const auto start = std::chrono::steady_clock::now();
        refused = racer.block();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(mine.inChange());
        tell(child, "escape");
        EXPECT_EQ(childSays(child), "escaped");
        // Once the other let go, the same Block goes through.
        EXPECT_EQ(racer.block(), 0);
    }
    database = &db();
    tell(child, "quit");
    EXPECT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(refused, 84);
    EXPECT_LT(seconds, 5.0);
    std::printf("%s: Block refused after %.2f s\n",
                TestDatabase::engineName({GetParam(), 0}).c_str(), seconds);
    EXPECT_EQ(count("entries"), 2) << "the carried entry back, the block made";
}

VELKORA_INSTANTIATE_ENGINES(BlockRaceTest);

} // namespace
