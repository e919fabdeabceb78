#pragma once
// The history of the changes made on the plan, for undo and redo. A step
// records what one committed change did to the database, not the gesture
// that made it: the entries it deleted, as they were (every column), the
// entries it inserted, as written, and for a reordering the order numbers of
// the schedule's employees before and after. The change under way is
// recorded as it writes and becomes a step when it is committed; a rollback
// forgets it. The history keeps the last 100 steps in memory only.

#include "records/stepstatements.h"
#include "records/tracks.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct PlanStep {
    enum class Kind { Move, Copy, Resize, Swap, Block, Schedule, Delete, Split, Reorder };
    Kind kind = Kind::Move;
    std::vector<Entry> removed;
    std::vector<Entry> inserted;
    // The schedule shown when the change was made; for a reordering, the
    // schedule whose employees moved.
    std::string scheduleId;
    std::string scheduleName;
    std::vector<StepStatements::EmployeeOrderRow> ordersBefore;
    std::vector<StepStatements::EmployeeOrderRow> ordersAfter;

    // What the captions call it: "move", "delete of 3 entries".
    std::string name() const;
    // Nothing of the database changed.
    bool empty() const;
};

class PlanHistory {
public:
    static constexpr std::size_t limit = 100;

    // ---- the change under way
    // A change of this kind begins in the schedule shown; whatever an
    // earlier change left unfinished is forgotten.
    void begin(PlanStep::Kind kind, const std::string& scheduleId, const std::string& scheduleName);
    // The second cell of a gesture makes it a swap.
    void setKind(PlanStep::Kind kind) { Pending.kind = kind; }
    void removed(const Entry& entry) { Pending.removed.push_back(entry); }
    void inserted(const Entry& entry) { Pending.inserted.push_back(entry); }
    void orders(std::vector<StepStatements::EmployeeOrderRow> before,
                std::vector<StepStatements::EmployeeOrderRow> after);
    // The change was committed: it becomes the step to undo (unless it
    // changed nothing), and what was undone before can no longer be redone.
    void committed();
    // The change was rolled back.
    void discard();

    // ---- undo and redo
    bool canUndo() const { return !Undo.empty(); }
    bool canRedo() const { return !Redo.empty(); }
    const PlanStep& nextUndo() const { return Undo.back(); }
    const PlanStep& nextRedo() const { return Redo.back(); }
    // An undo or redo succeeded: the step changes sides.
    void undone();
    void redone();
    // An undo or redo was refused for good: the step is dropped.
    void dropUndo();
    void dropRedo();
    void clear();
    std::size_t undoCount() const { return Undo.size(); }
    std::size_t redoCount() const { return Redo.size(); }

    // "&Undo move", "&Redo delete of 3 entries"; "&Undo" and "&Redo" when
    // there is nothing.
    std::string undoCaption() const;
    std::string redoCaption() const;

    // Called whenever what can be undone or redone changed.
    std::function<void()> onChange;

private:
    void changed() const;
    static void push(std::deque<PlanStep>& steps, PlanStep step);

    PlanStep Pending;
    std::deque<PlanStep> Undo;
    std::deque<PlanStep> Redo;
};
