#pragma once
// The application object of a test program whose windows run the office:
// the settings live in a home folder of the test program's own, the office's
// profiles and locks in user folders of its own, and the office ends before
// the application does.

#include "app/fbase.h"
#include "support/widgetsenvironment.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <string>

class OfficeHomeEnvironment : public WidgetsEnvironment {
public:
    void SetUp() override {
        const std::string home = home_.path().toStdString();
        setenv("VELKORA_HOME", home.c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        WidgetsEnvironment::SetUp();
    }
    void TearDown() override {
        TFbase1::wordApp.reset();
        WidgetsEnvironment::TearDown();
    }

private:
    QTemporaryDir home_;
};
