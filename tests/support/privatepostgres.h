#pragma once
// A PostgreSQL cluster of the test's own (scripts/postgres.sh in a temporary
// folder, reached through its socket folder only), so that a test may stop
// and start its server without disturbing the other tests. Available when a
// PostgreSQL server is configured for the tests (VELKORA_TEST_PG).

#include "support/testdatabase.h"

#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef VELKORA_SOURCE_DIR
#error "VELKORA_SOURCE_DIR names the project's folder"
#endif

class PrivatePostgres {
public:
    PrivatePostgres() {
        if (TestDatabase::postgresServer().empty() || !dir_.isValid())
            return;
        // The server runs as its own user, who must reach its folder.
        ::chmod(dir_.path().toLocal8Bit().constData(), 0711);
        folder_ = dir_.path().toStdString() + "/pg";
        const std::string out = folder_ + ".start";
        if (run("start", " > '" + out + "'")) {
            std::FILE* f = std::fopen(out.c_str(), "r");
            char line[1024] = {};
            if (f && std::fgets(line, sizeof line, f))
                connection_ = line;
            if (f)
                std::fclose(f);
            while (!connection_.empty() &&
                   (connection_.back() == '\n' || connection_.back() == '\r'))
                connection_.pop_back();
        }
    }
    ~PrivatePostgres() {
        if (!folder_.empty())
            run("stop");
    }
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    bool available() const { return !connection_.empty(); }
    // The connection string of its postgres database.
    const std::string& connectionString() const { return connection_; }
    // Stops the server (fast shutdown: sessions are ended) and keeps its data.
    bool down() { return run("down"); }
    bool up() { return run("up"); }
    bool restart() { return down() && up(); }

private:
    bool run(const std::string& command, const std::string& redirect = " > /dev/null") {
        const std::string line = "VELKORA_PG_PORT=5432 '" + std::string(VELKORA_SOURCE_DIR) +
                                 "/scripts/postgres.sh' " + command + " '" + folder_ + "'" +
                                 redirect + " 2>&1";
        return std::system(line.c_str()) == 0;
    }

    QTemporaryDir dir_;
    std::string folder_;
    std::string connection_;
};
