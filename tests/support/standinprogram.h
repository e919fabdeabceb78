#pragma once
// A stand-in for the program the desktop associates with documents: a small
// script, registered for the given MIME types in private XDG folders for as
// long as the object lives. It records every call, lives a moment like a
// program with an open window, and on request changes the file it was given
// as a user saving the document would.

#include "support/scopedenv.h"

#include <QTemporaryDir>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class StandinProgram {
public:
    explicit StandinProgram(const std::vector<std::string>& mimeTypes, double seconds = 0.6)
        : data_("XDG_DATA_HOME", folder("data")), config_("XDG_CONFIG_HOME", folder("config")),
          desktop_("XDG_CURRENT_DESKTOP", std::nullopt) {
        namespace fs = std::filesystem;
        fs::create_directories(folder("data") + "/applications");
        fs::create_directories(folder("config"));
        std::ofstream(script()) << "#!/bin/sh\n"
                                << "printf '%s\\n' \"$*\" >> '" << folder("calls") << "'\n"
                                << "sleep " << seconds << "\n"
                                << "if [ \"$(cat '" << folder("mode")
                                << "' 2>/dev/null)\" = change ]; "
                                << "then printf ' changed' >> \"$1\"; fi\n";
        ::chmod(script().c_str(), 0755);
        std::ofstream entry(desktopFile());
        entry << "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" << script() << " %f\n";
        std::ofstream list(folder("config") + "/mimeapps.list");
        list << "[Default Applications]\n";
        for (const std::string& type : mimeTypes)
            list << type << "=velkora-standin.desktop\n";
    }

    std::string desktopFile() const {
        return folder("data") + "/applications/velkora-standin.desktop";
    }
    std::string script() const { return folder("standin.sh"); }

    // The next calls append to the file they open.
    void changeFiles(bool change) const {
        std::ofstream(folder("mode")) << (change ? "change" : "keep");
    }

    // The arguments of every call so far, one line per call.
    std::vector<std::string> calls() const {
        std::ifstream in(folder("calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool waitForCalls(std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (calls().size() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    std::string folder(const std::string& name) const {
        return dir_.path().toStdString() + "/" + name;
    }

    QTemporaryDir dir_;
    ScopedEnv data_;
    ScopedEnv config_;
    ScopedEnv desktop_;
};
