#pragma once
// The application object of a test program whose windows run the office:
// the office's profile and the settings live in a home folder of the test
// program's own, and the office ends before the application does.

#include "app/fbase.h"
#include "support/widgetsenvironment.h"

#include <QTemporaryDir>

#include <cstdlib>

class OfficeHomeEnvironment : public WidgetsEnvironment {
public:
    void SetUp() override {
        setenv("VELKORA_HOME", home_.path().toLocal8Bit().constData(), 1);
        WidgetsEnvironment::SetUp();
    }
    void TearDown() override {
        TFbase1::wordApp.reset();
        WidgetsEnvironment::TearDown();
    }

private:
    QTemporaryDir home_;
};
