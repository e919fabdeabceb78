#pragma once
// Shared pieces of the pending-documents tests: the program's home folder
// (the office profile) and the documents folder in temporary folders, a
// database of each engine with the program's tables, the window with its
// completion dialog over it, opened modally on a list with a document
// selected, documents with real files, and reads of what another
// workstation sees (the second connection: committed data only).

#include "app/configfile.h"
#include "data/schema.h"
#include "platform/docfiles.h"
#include "platform/messages.h"
#include "support/dialoganswerer.h"
#include "support/pendingdocuments.h"
#include "support/plannerstandin.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"
#include "worklists/fcomplete.h"
#include "worklists/fpending.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

// The office's profile and the settings live in a home folder of the tests' own.
class PendingEnvironment : public WidgetsEnvironment {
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

// Plays the user of the completion dialog: once it shows, act runs on it
// (it presses OK or Cancel, or leaves it to the default: OK).
class CompletionAnswerer {
public:
    explicit CompletionAnswerer(std::function<void(TFcomplete1&)> act = {}) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!Fcomplete1 || QApplication::activeModalWidget() != Fcomplete1 ||
                !Fcomplete1->isVisible())
                return;
            ++shown;
            TFcomplete1& dialog = *Fcomplete1;
            if (act_)
                act_(dialog);
            if (dialog.isVisible())
                dialog.OkButton->click();
        });
        timer_.start(5);
    }
    int shown = 0;

private:
    std::function<void(TFcomplete1&)> act_;
    QTimer timer_;
};

class PendingTest : public DatabaseTest {
protected:
    using Page = PendingList::Page;

    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Schema::ensureSchema(db());
        writerLink_ = std::make_unique<QueryLink>(db(), writer);
        checkLink_ = std::make_unique<QueryLink>(second(), check);
        documents_ = folder() + "/documents";
        std::filesystem::create_directories(documents_);
        savedConfig_ = config;
        config.documentsPath = documents_;
        config.review = true;
        config.highlightUnsigned = true;
        config.repurchase = true;
        config.invoice = true;
        schedulingMode = false;
        pendingOpen = true;
    }
    void TearDown() override {
        window.reset();
        complete.reset();
        checkLink_.reset();
        writerLink_.reset();
        config = savedConfig_;
        schedulingMode = false;
        pendingOpen = false;
        DatabaseTest::TearDown();
    }

    // The window and its dialog, made after the documents are written.
    TFpending1& makeWindow() {
        db().commit();
        window = std::make_unique<TFpending1>();
        Fpending1 = window.get();
        complete = std::make_unique<TFcomplete1>();
        Fcomplete1 = complete.get();
        return *window;
    }

    // Opens the window on page with docId selected; act runs inside and the
    // window closes with OK when act leaves it open. The modal result.
    int viewAnd(Page page, const std::string& docId, const std::function<void()>& act) {
        TPendingPage& list = window->page(page);
        window->pageIds[static_cast<std::size_t>(page)] = docId;
        QTimer::singleShot(0, [&] {
            QApplication::setActiveWindow(window.get());
            act();
            if (window->isVisible())
                window->setModalResult(mrOk);
        });
        std::string locate = docId;
        return window->view(list.Sheet, locate);
    }
    // Runs a command from the page's menu.
    void command(Page page, PendingCommand which) {
        if (QAction* action = window->menuAction(page, which); action && action->isEnabled())
            action->trigger();
        else if (which == PendingCommand::OpenDocument)
            window->guarded([&] { window->openDocument1Click(); });
    }

    // The file of a document, made from the letter template and stamped with
    // the document's LAST_UPDATE_UTC, as the archive leaves it.
    std::string placeFile(const std::string& docId) {
        db().commit();
        const std::string path = filePath(docId);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(std::string(VELKORA_BINARY_DIR) + "/templates/letter.odt", path,
                                   std::filesystem::copy_options::overwrite_existing);
        setDocFileTime(path, storedStamp(committed(docId, "LAST_UPDATE_UTC")));
        return path;
    }
    std::string filePath(const std::string& docId) {
        std::string path = documents_ + "/";
        for (char c : committed(docId, "DOC_DATA"))
            path += c == '\\' ? '/' : c;
        return path;
    }

    // What another workstation sees of the document.
    std::string committed(const std::string& docId, const std::string& column) {
        std::string personId, name;
        splitDocId(docId, personId, name);
        check.execSQL("select " + column + " from docs where PERSONAL_ID=" + personId +
                          " and DOC_NAME=" + second().dialect().quote(name),
                      25);
        std::string value = check.next() ? check.asText(check.fieldByColumn(1)) : "(gone)";
        check.closeSQL();
        second().commit();
        return value;
    }
    std::map<std::string, std::string> committedRow(const std::string& docId) {
        std::map<std::string, std::string> row;
        for (const char* column :
             {"DOC_SIZE", "COMMENT", "LAST_UPDATE", "LAST_UPDATE_UTC", "SIGNED", "APP_ID",
              "PENDING_REVIEW", "PENDING_SCHEDULE", "PENDING_REPURCHASE", "PENDING_INVOICE",
              "REVIEWED_DATE", "PLANNED_DATE", "ORDERED_DATE", "CHARGE_DATE", "INV_HANDLED",
              "CREATED_DATE", "CREATED_BY", "DOC_DATA"})
            row[column] = committed(docId, column);
        return row;
    }
    // The lists another workstation finds the document on.
    std::set<std::string> listsOf(const std::string& docId) {
        std::set<std::string> lists;
        for (const PendingPageKind& kind : pendingPages()) {
            check.execSQL(PendingList::listStatement(second().dialect(), kind.page), 25);
            while (check.next())
                if (makeDocId(check.text("PERSONAL_ID"), check.text("DOC_NAME")) == docId)
                    lists.insert(kind.name);
            check.closeSQL();
        }
        second().commit();
        return lists;
    }
    // The other workstation changes the database and commits.
    void otherWorkstation(const std::string& sql) {
        check.execSQL(sql);
        second().commit();
    }

    PlannerStandIn planner;
    Query writer;
    Query check;
    PendingDocuments docs{writer};
    std::unique_ptr<TFpending1> window;
    std::unique_ptr<TFcomplete1> complete;

private:
    std::unique_ptr<QueryLink> writerLink_;
    std::unique_ptr<QueryLink> checkLink_;
    std::string documents_;
    ConfigRecord savedConfig_;
};

// The texts of the message boxes seen, in order.
inline std::vector<std::string> boxTexts(const DialogAnswerer& user) {
    std::vector<std::string> texts;
    for (const SeenBox& box : user.seen)
        texts.push_back(box.text);
    return texts;
}
