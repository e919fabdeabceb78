#pragma once
// A work-list window on a fresh database of each engine, below a planner
// that stands in through the planner link: the program's tables, a writer
// query for the data, a documents folder of the test's own, and the window
// made after the data. Helpers show the window modally and act in it, read
// a grid's columns, keep pictures, make the files of documents, and watch
// what the office's macros wrote into the documents they ran on.
//
//   class EntriesTest : public ListWindowTest<TFentries1> {};
//   TEST_P(EntriesTest, ...) {
//       makeWindow(Fentries1);
//       viewAnd(window->ACTIVE, [&] { ... });
//   }

#include "app/configfile.h"
#include "app/fbase.h"
#include "controls/datarows.h"
#include "controls/tabsheet.h"
#include "data/schema.h"
#include "support/officeprobe.h"
#include "support/plannerlinkstandin.h"
#include "support/plannerstandin.h"
#include "support/testdatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

template <class Window> class ListWindowTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Schema::ensureSchema(db());
        writerLink_ = std::make_unique<QueryLink>(db(), writer);
        config.documentsPath = documents.path().toStdString();
    }
    void TearDown() override {
        window.reset();
        probe.reset();
        writerLink_.reset();
        DatabaseTest::TearDown();
    }

    // Makes the window, as the program does at start-up.
    void makeWindow(Window*& instance) {
        window = std::make_unique<Window>();
        instance = window.get();
    }

    // Opens the window on page, runs whileShown inside its modal loop (the
    // window closed afterwards unless whileShown closed it) and returns the
    // modal result.
    int viewAnd(TTabSheet* page, const std::function<void()>& whileShown) {
        QTimer::singleShot(0, [&] {
            QApplication::setActiveWindow(window.get());
            window->currentRows()->setFocus();
            whileShown();
            if (window->isVisible())
                window->setModalResult(mrIgnore);
        });
        return window->view(page);
    }

    // The texts of a grid's column, row 1 on.
    static std::vector<std::string> column(const TDataRows& grid, int col) {
        std::vector<std::string> texts;
        for (int row = 1; row < grid.RowCount(); ++row)
            texts.push_back(grid.Cells(col, row));
        return texts;
    }
    // The first row whose column shows text; 0 for none.
    static int rowOf(const TDataRows& grid, int col, const std::string& text) {
        for (int row = 1; row < grid.RowCount(); ++row)
            if (grid.Cells(col, row) == text)
                return row;
        return 0;
    }

    // Saves a picture of the window where a person can look at it.
    void keepPicture(const QString& name) {
        const QString out = qEnvironmentVariable("VELKORA_TEST_OUTPUT");
        if (!out.isEmpty() && GetParam() == Engine::SQLite)
            window->grab().save(out + "/" + name);
    }

    // The file of the document named name (one name per test), made a copy of
    // the letter template with the time the database stamped the document with.
    std::string documentFile(const std::string& name, bool withFile = true) {
        writer.execSQL("select DOC_DATA,LAST_UPDATE_UTC from docs where DOC_NAME=" +
                       writer.dialect().quote(name));
        EXPECT_TRUE(writer.next()) << name;
        const std::string file = TFbase1::docFilePath(writer.text("DOC_DATA"));
        TDateTime stamp = 0;
        DateTime::tryParseDb(writer.text("LAST_UPDATE_UTC"), stamp);
        writer.closeSQL();
        if (withFile) {
            std::filesystem::copy_file(
                std::filesystem::path(VELKORA_BINARY_DIR) / "templates" / "letter.odt", file);
            setDocFileTime(file, stamp);
        }
        return file;
    }

    // Starts the office and watches the documents it closes; false when
    // there is no office here.
    bool startOffice() {
        if (!WordProcessor::available())
            return false;
        if (!TFbase1::wordApp)
            TFbase1::wordApp = std::make_unique<WordProcessor>();
        probe = std::make_unique<OfficeProbe>(TFbase1::wordApp->profile().pipeName());
        probe->watchClosing();
        return true;
    }
    // The texts macro recorded in the document as the office closed it (what
    // follows the date and time), "" when it did not run on it.
    std::string recorded(const std::string& file, const std::string& macro) {
        const std::vector<OfficeProbe::Closed> closed = probe->closed(file);
        if (closed.empty())
            return {};
        EXPECT_EQ(closed.size(), 1u) << file;
        EXPECT_THAT(closed.back().text, testing::HasSubstr(macro + " "));
        const auto property = closed.back().properties.find(macro);
        if (property == closed.back().properties.end() || property->second.size() < 21)
            return {};
        return property->second.substr(21);
    }

    PlannerStandIn mainWindow;
    PlannerLinkStandIn planner;
    Query writer;
    QTemporaryDir documents;
    std::unique_ptr<OfficeProbe> probe;
    std::unique_ptr<Window> window;

private:
    std::unique_ptr<QueryLink> writerLink_;
};

#define SKIP_WITHOUT_OFFICE()                                                                      \
    if (!startOffice())                                                                            \
    GTEST_SKIP() << "word processor not available: LibreOffice or its SDK is not installed"
