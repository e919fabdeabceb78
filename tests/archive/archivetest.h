#pragma once
// The archive on a real database of each engine under the offscreen
// platform: the details dialog and the archive made as the program makes
// them, the settings of the persons page, persons written through the
// record layer, and a second workstation that changes rows meanwhile.

#include "app/configfile.h"
#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "archive/personspage.h"
#include "controls/rowcontrol.h"
#include "platform/messages.h"
#include "records/clients.h"
#include "records/codes.h"
#include "records/recordstest.h"
#include "support/dialoganswerer.h"
#include "support/plannerstandin.h"
#include "support/widgetsenvironment.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// Makes the database refuse a last name in an update: a failure that is no
// conflict (a check on PostgreSQL, a trigger on SQLite).
inline void refuseName(Query& q, const std::string& name) {
    const std::string quoted = q.dialect().quote(name);
    if (q.dialect().isPostgreSQL())
        q.execSQL("alter table personal add constraint refused check (LASTNAME<>" + quoted + ")");
    else
        q.execSQL("create trigger refused before update on personal when new.LASTNAME=" + quoted +
                  " begin select raise(ABORT,'refused'); end");
}

class ArchiveTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        if (IsSkipped())
            return;
        savedConfig = config;
        config.postcodeMode = "ccccaa";
        config.telephoneLength = 4;
        config.search = true;
        config.documentsPath = folder() + "/documents";
        QDir().mkpath(QString::fromStdString(config.documentsPath));
        administrator = false;
        currentSchedule = Schedule{};
        codes.clear();
        planner = std::make_unique<PlannerStandIn>();
        details = std::make_unique<TFdetails1>();
        Fdetails1 = details.get();
        archive = std::make_unique<TFarchive1>();
        Farchive1 = archive.get();
    }
    void TearDown() override {
        archive.reset();
        details.reset();
        planner.reset();
        config = savedConfig;
        administrator = false;
        currentSchedule = Schedule{};
        RecordsTest::TearDown();
    }

    std::string user() { return db().userName(); }

    // The shipped letter template, copied into a templates folder of the
    // test's own that the settings name; its path.
    std::string letterTemplate() {
        namespace fs = std::filesystem;
        config.templatesPath = folder() + "/templates";
        fs::create_directories(config.templatesPath);
        const std::string file = config.templatesPath + "/letter.odt";
        fs::copy_file(fs::path(VELKORA_BINARY_DIR) / "templates" / "letter.odt", file);
        return file;
    }

    std::string addPerson(const std::string& lastname, const std::string& postcode = "1234AB",
                          const std::string& address = "Main street 1",
                          const std::string& createdBy = {}, bool hidden = false) {
        Person p;
        p.LASTNAME = lastname;
        p.POSTCODE = postcode;
        p.ADDRESS = address;
        p.CITY = "Town";
        p.TELEPHONE = "0501";
        p.HIDDEN = hidden;
        p.CREATED_BY = createdBy.empty() ? user() : createdBy;
        insertPerson(q, p);
        db().commit();
        return p.PERSONAL_ID;
    }

    // Runs sql on the second workstation and commits it.
    void onSecond(const std::string& sql) {
        Query other;
        QueryLink link(second(), other);
        other.execSQL(sql);
        second().commit();
    }

    // Opens the archive on page; whileShown runs in the shown window, which
    // is closed with Escape's result when it is still open afterwards.
    // appId names the appointment to open at; what the archive hands back
    // is kept in lastPersonId, lastAppId, lastFilter and lastSelect.
    int open(ArchivePage page, const std::function<void()>& whileShown, std::string personId = {},
             std::string appId = {}) {
        std::string docId;
        bool filter = false;
        bool select = false;
        // The steps run once the archive's own loop runs (not inside a box
        // that its showing opened).
        QTimer start;
        bool started = false;
        QObject::connect(&start, &QTimer::timeout, [&] {
            if (started || QApplication::activeModalWidget() != archive.get())
                return;
            started = true;
            start.stop();
            archive->activateWindow();
            QApplication::setActiveWindow(archive.get());
            whileShown();
            if (archive->isVisible())
                archive->setModalResult(mrIgnore);
        });
        start.start(5);
        const int result =
            archive->view(personId, appId, filter, select, archive->sheet(page), docId);
        lastPersonId = personId;
        lastAppId = appId;
        lastFilter = filter;
        lastSelect = select;
        // As the planner does after the archive closes.
        if (result != mrAbort)
            db().commit();
        return result;
    }

    TPersonsPage& persons() { return *archive->Persons; }
    TDataRows& grid() { return *archive->Persons->Rows; }
    // The data row showing the person, 0 when it is not listed.
    int rowOf(const std::string& id) {
        for (int r = 1; r < grid().RowCount(); ++r)
            if (grid().getId(r) == id)
                return r;
        return 0;
    }
    std::string cell(const char* column, int row = 0) {
        return persons().cell(column, row ? row : grid().Row());
    }
    void select(const std::string& id) {
        const int row = rowOf(id);
        ASSERT_NE(row, 0) << "person " << id << " not listed";
        grid().MoveCurrent(0, row);
    }
    std::string column(const std::string& id, const std::string& name) {
        return scalar("select " + name + " from personal where PERSONAL_ID=" + id);
    }

    ConfigRecord savedConfig;
    std::unique_ptr<PlannerStandIn> planner;
    std::unique_ptr<TFdetails1> details;
    std::unique_ptr<TFarchive1> archive;
    std::string lastPersonId;
    std::string lastAppId;
    bool lastFilter = false;
    bool lastSelect = false;
};
