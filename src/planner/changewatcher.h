#pragma once
// Shows other workstations' changes within a fifth of a second: ten times a second the
// watcher asks the database whether another workstation committed
// (ChangeWatch) and then runs the plan's refresh, the one the 60-second timer
// runs. It never refreshes under the user: not while a change is open, a
// gesture runs, a dialog, a menu or another window of the program is up, or
// the window is disabled; such a refresh waits and runs as soon as the user
// is done. With the autorefresh setting off it neither asks nor refreshes.
//
// A look that finds the database gone (the connection lost, the SQLite file
// removed or replaced) puts a plain notice on the planner's status panel
// instead of a box; while the connection is lost and the user is idle it
// tries every few seconds to connect again, and once back it takes the
// notice away and refreshes the plan.

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

class ChangeWatch;
class QLabel;
class TFmain1;

// What the planner is doing, as far as a refresh under the user matters.
struct PlannerActivity {
    bool connected = false;
    bool autoRefresh = false;
    bool enabled = false;       // the window is enabled
    bool changeOpen = false;    // unsaved changes or an open transaction
    bool gesture = false;       // a drag of the grid or the names, a button held
    bool otherWindowUp = false; // a dialog, a menu or another window is active
    bool refreshing = false;    // a refresh runs (and shows a message)
};

// Whether the database is asked at all.
bool watchesChanges(const PlannerActivity& activity);
// Whether a refresh may run now.
bool mayRefresh(const PlannerActivity& activity);

class ChangeWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMs = 100;
    // Looks between two tries to connect again while the connection is lost
    // (every two seconds).
    static constexpr int looksPerReconnect = 2000 / intervalMs;

    // Watches for the planner from now on; a child of the planner.
    explicit ChangeWatcher(TFmain1& planner);
    ~ChangeWatcher() override;

    // One look: asks the database unless a refresh already waits, then
    // refreshes when the user allows it.
    void look();
    // Another workstation's change waits for the user to be done.
    bool refreshWaiting() const { return waiting_; }
    // Refreshes run so far.
    int refreshes() const { return refreshes_; }
    QTimer& timer() { return timer_; }
    // The notice shown while the database is gone ("" when none).
    std::string notice() const;

    // The planner's activity now.
    PlannerActivity activity() const;

private:
    bool othersChanged();
    void tryReconnect(const PlannerActivity& now);
    void showNotice(const std::string& text);

    TFmain1& planner_;
    QTimer timer_;
    std::unique_ptr<ChangeWatch> watch_;
    bool waiting_ = false;
    int refreshes_ = 0;
    int looksLost_ = 0;
    QLabel* notice_ = nullptr;
};
