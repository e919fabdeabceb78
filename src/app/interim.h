#pragma once
// A plain main window that stands in for the planner until the planner
// window takes its place: it opens the configuration and the database
// connection as the planner does, and shows which connection it opened.

#include "app/fbase.h"

#include <functional>
#include <memory>
#include <string>

class QLabel;

class TFinterim1 : public TFbase1 {
    Q_OBJECT
public:
    // Opens the log, the installation-wide configuration and the connection.
    // When the connection cannot be opened the application is asked to end
    // (after showing the error when connecting raised one).
    explicit TFinterim1(const std::string& connectionString);
    // Closes the connection, the configuration and the reporting.
    ~TFinterim1() override;

    // "Velkora v4.05" for version 4.0.5.
    static std::string versionText();

    // "DBMS: ..., database: ..., user: ..." of the open connection.
    std::string connectionText() const;

    // The "&Settings..." command (the settings window belongs to a layer above).
    std::function<void()> options1Click;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectDatabase(const std::string& connectionString);
    void buildLayout();

    std::unique_ptr<Odbc> connection_;
    QLabel* connectionLabel_ = nullptr;
};
