#pragma once
// One application object for a whole test program, on the offscreen platform
// unless the caller chose another, so that real widgets and dialogs run.

#include <gtest/gtest.h>

#include <QApplication>

#include <csignal>
#include <memory>

template <class Application = QApplication>
class ApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Tests talk to offices and child programs through pipes: a write to
        // one whose reader has gone fails the test, it does not end the
        // test program.
        std::signal(SIGPIPE, SIG_IGN);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<Application>(argc_, argv_);
        QApplication::setApplicationName("Velkora");
        current = app_.get();
    }
    void TearDown() override {
        current = nullptr;
        app_.reset();
    }

    // The running application, for tests that use its own members.
    static inline Application* current = nullptr;

private:
    int argc_ = 1;
    char name_[8] = "velkora";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<Application> app_;
};

using WidgetsEnvironment = ApplicationEnvironment<QApplication>;
