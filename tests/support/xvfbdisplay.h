/*
 * Looks for a free display number, starts an Xvfb server on it and, once its socket exists, sets
 * DISPLAY through a ScopedEnv. When the program is missing or no number works out, DISPLAY is left
 * alone and running() is false, so callers check that first. The destructor gives DISPLAY back
 * before it ends the server.
 */
#pragma once
// A virtual X display of the test's own, for programs that need a screen
// (the office editing a document in a window). DISPLAY points at it while
// the object lives.

#include "support/scopedenv.h"

#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

class XvfbDisplay {
public:
    XvfbDisplay() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return;
        // Numbers 91 to 199 are tried in turn. A lock file or a socket marks a number as taken.
        for (int number = 91; number < 200 && !display_; ++number) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
                std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
                continue;
            server_.setProgram(program);
            server_.setArguments({QStringLiteral(":%1").arg(number), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp"), QStringLiteral("-screen"),
                                  QStringLiteral("0"), QStringLiteral("1280x1024x24")});
            server_.setStandardOutputFile(QProcess::nullDevice());
            server_.setStandardErrorFile(QProcess::nullDevice());
            server_.start();
            if (!server_.waitForStarted(5000))
                return;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // A started process does not accept clients yet; the socket file shows that it
            // listens. The loop also ends when the server exits early, so the ten seconds are not
            // waited out for nothing.
            while (!std::filesystem::exists(socket) && server_.state() == QProcess::Running &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::filesystem::exists(socket) && server_.state() == QProcess::Running)
                display_ = ":" + std::to_string(number);
            else
                stop();
        }
        if (display_)
            environment_.emplace("DISPLAY", *display_);
    }
    ~XvfbDisplay() {
        environment_.reset();
        stop();
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // Running; false when Xvfb is missing or does not start.
    bool running() const { return display_.has_value(); }

private:
    void stop() {
        if (server_.state() != QProcess::NotRunning) {
            // terminate() lets the server exit in order; kill() is for one that is still there
            // after five seconds.
            server_.terminate();
            if (!server_.waitForFinished(5000)) {
                server_.kill();
                server_.waitForFinished(5000);
            }
        }
    }

    QProcess server_;
    std::optional<std::string> display_;
    std::optional<ScopedEnv> environment_;
};
