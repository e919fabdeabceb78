/*
 * Opens the log, the configuration and the database connection, then builds a window with a
 * connection label and a settings button. The connection is owned here and shared through the
 * global database pointer, which is cleared whenever the connection is dropped. A failed
 * connection asks the application to end, yet the constructor runs on and still builds the layout.
 */
#include "app/interim.h"

#include "app/configfile.h"
#include "data/schema.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

std::string TFinterim1::versionText() {
    return "Velkora v" + std::to_string(VELKORA_VERSION_MAJOR) + "." +
           std::to_string(VELKORA_VERSION_MINOR) + std::to_string(VELKORA_VERSION_PATCH);
}

TFinterim1::TFinterim1(const std::string& connectionString) {
    setObjectName(QStringLiteral("Fmain1"));
    setWindowTitle(QString::fromStdString(versionText()));
    openLog(versionText());
    openConfig("");
    connectDatabase(connectionString);
    // Comes last because the label takes its text from connectionText() just once; after a failed
    // connection it reads "not connected".
    buildLayout();
}

TFinterim1::~TFinterim1() {
    // Cleared before the connection is freed, so the global never points at a destroyed object.
    database = nullptr;
    connection_.reset();
    closeConfig();
    closeReporting();
}

void TFinterim1::connectDatabase(const std::string& connectionString) {
    try {
        connection_ = std::make_unique<Odbc>();
        // Set before connect() runs, so both failure paths below have to clear it again.
        database = connection_.get();
        connection_->connect(connectionString);
    } catch (const std::exception& e) {
        database = nullptr;
        connection_.reset();
        QMessageBox::critical(nullptr, QApplication::applicationName(),
                              QString::fromStdString(Exceptions::withoutSecrets(e.what())));
        Exceptions::terminateApplication();
        return;
    }
    if (!connection_->connected()) {
        database = nullptr;
        connection_.reset();
        Exceptions::terminateApplication();
        return;
    }
    administrator = connection_->userName() == administratorName();
    initMail();
    connection_->setIsolation(1);
    connection_->setAutocommit(false);
    Schema::ensureSchema(*connection_);
}

std::string TFinterim1::connectionText() const {
    if (!connection_ || !connection_->connected())
        return "not connected";
    return "DBMS: " + connection_->dbmsName() + ", database: " + connection_->databaseName() +
           ", user: " + connection_->userName() + (administrator ? " (administrator)" : "");
}

void TFinterim1::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    connectionLabel_ = new QLabel(QString::fromStdString(connectionText()), this);
    connectionLabel_->setObjectName(QStringLiteral("ConnectionLabel"));
    connectionLabel_->setWordWrap(true);
    layout->addWidget(connectionLabel_);
    auto* settings = new QPushButton(QStringLiteral("&Settings..."), this);
    settings->setObjectName(QStringLiteral("options1"));
    connect(settings, &QPushButton::clicked, this, [this] {
        // Tested at the click, so the handler can be set after the window is built.
        if (options1Click)
            options1Click();
    });
    layout->addWidget(settings, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

void TFinterim1::closeEvent(QCloseEvent* event) {
    TFbase1::closeEvent(event);
    // The base class may refuse the close; the application must then keep running.
    if (event->isAccepted())
        QApplication::quit();
}
