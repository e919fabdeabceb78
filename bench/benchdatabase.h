#pragma once
// A fresh database for a benchmark: a SQLite file in a temporary folder, or a
// new PostgreSQL database on the server named by VELKORA_TEST_PG, dropped
// again at the end; with the program's tables, and on request one schedule
// "week" of ten employees so that the planner starts without a first run.

#include "data/connectionsetting.h"
#include "data/odbc.h"
#include "data/query.h"
#include "data/schema.h"
#include "records/clients.h"
#include "records/tracks.h"

#include <QTemporaryDir>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

class BenchDatabase {
public:
    // The PostgreSQL server of the tests ("" when none is named).
    static std::string postgresServer() {
        const char* server = std::getenv("VELKORA_TEST_PG");
        return server ? server : "";
    }

    explicit BenchDatabase(Engine engine) : engine_(engine) {
        if (engine == Engine::SQLite) {
            connection_ = "Driver=SQLite3;Database=" + dir_.path().toStdString() +
                          "/bench.db;Timeout=1500;JournalMode=WAL";
        } else {
            static int counter = 0;
            name_ = "velkora_bench_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
            admin("DROP DATABASE IF EXISTS " + name_);
            admin("CREATE DATABASE " + name_);
            connection_ =
                ConnectionSetting::withConnectionValue(postgresServer(), "Database", name_);
        }
        Schema::ensureSchema(*connect());
    }
    ~BenchDatabase() {
        if (!name_.empty())
            admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    const std::string& connectionString() const { return connection_; }
    std::string folder() const { return dir_.path().toStdString(); }
    const char* engineName() const { return engine_ == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

    // A connection set up as the planner sets up its own.
    std::unique_ptr<Odbc> connect() const {
        auto db = std::make_unique<Odbc>();
        db->connect(connection_);
        db->setIsolation(1);
        db->setAutocommit(false);
        return db;
    }

    // One schedule "week" (Monday-Friday, 08:00-18:00 in hours) with ten employees.
    void seedWeek() const {
        auto db = connect();
        Query q;
        db->link(&q);
        Schedule week;
        week.SCHEDULE_NAME = "week";
        week.WEEK_STOP = 5;
        week.DAY_START = 8;
        week.DAY_STOP = 18;
        week.DAY_UNITS = 24;
        week.HIDDEN = false;
        insertSchedule(q, week);
        for (int i = 0; i < 10; ++i) {
            Person person;
            person.LASTNAME = "employee" + std::to_string(i);
            insertPerson(q, person);
            insertEmployee(q, week.SCHEDULE_ID, person.PERSONAL_ID);
        }
        db->commit();
        db->unlink(&q);
    }

    // Runs a statement on a connection of its own and commits it.
    void execute(Odbc& db, const std::string& sql) const {
        Query q;
        db.link(&q);
        q.execSQL(sql, 25);
        db.unlink(&q);
    }

private:
    void admin(const std::string& sql) const {
        Odbc server;
        server.connect(postgresServer());
        // create/drop database cannot run inside a transaction
        server.setAutocommit(true);
        execute(server, sql);
    }

    Engine engine_;
    QTemporaryDir dir_;
    std::string connection_;
    std::string name_;
};
