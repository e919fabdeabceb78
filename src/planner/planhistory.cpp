/*
 * Keeps a stack of plan steps to undo, another to redo, and a pending step that gathers a change
 * while it is written. A commit moves the pending step onto the undo stack and empties the redo
 * stack; a rollback drops it. undone and redone carry the newest step to the other stack, so the
 * caller must have seen canUndo or canRedo true first.
 */
#include "planner/planhistory.h"

#include <algorithm>

std::string PlanStep::name() const {
    // The longer list counts, so a block that took out 3 entries and put in 3 reads "block of 3
    // entries", not 6.
    const std::size_t entries = std::max(removed.size(), inserted.size());
    auto counted = [&](const char* noun) {
        return std::string(noun) +
               (entries > 1 ? " of " + std::to_string(entries) + " entries" : "");
    };
    switch (kind) {
    case Kind::Move:
        return "move";
    case Kind::Copy:
        return "copy";
    case Kind::Resize:
        return "resize";
    case Kind::Swap:
        return "swap";
    case Kind::Block:
        return counted("block");
    case Kind::Schedule:
        return counted("scheduling");
    case Kind::Delete:
        return counted("delete");
    case Kind::Split:
        // Counts the entries that were cut, not the pieces: one removed and two inserted reads
        // plain "split".
        return std::string("split") +
               (removed.size() > 1 ? " of " + std::to_string(removed.size()) + " entries" : "");
    case Kind::Reorder:
        return "employee order";
    }
    return {};
}

bool PlanStep::empty() const {
    return removed.empty() && inserted.empty() && ordersBefore == ordersAfter;
}

void PlanHistory::begin(PlanStep::Kind kind, const std::string& scheduleId,
                        const std::string& scheduleName) {
    Pending = PlanStep{};
    Pending.kind = kind;
    Pending.scheduleId = scheduleId;
    Pending.scheduleName = scheduleName;
}

void PlanHistory::orders(std::vector<StepStatements::EmployeeOrderRow> before,
                         std::vector<StepStatements::EmployeeOrderRow> after) {
    Pending.ordersBefore = std::move(before);
    Pending.ordersAfter = std::move(after);
}

void PlanHistory::committed() {
    PlanStep step = std::move(Pending);
    // A moved-from step holds unspecified contents, so it is reset before the next change records
    // into it.
    Pending = PlanStep{};
    // Returning here leaves the redo stack alone: a change that did nothing does not cost the
    // steps still to be redone.
    if (step.empty())
        return;
    push(Undo, std::move(step));
    Redo.clear();
    changed();
}

void PlanHistory::discard() {
    Pending = PlanStep{};
}

void PlanHistory::undone() {
    PlanStep step = std::move(Undo.back());
    Undo.pop_back();
    push(Redo, std::move(step));
    changed();
}

void PlanHistory::redone() {
    PlanStep step = std::move(Redo.back());
    Redo.pop_back();
    push(Undo, std::move(step));
    changed();
}

void PlanHistory::dropUndo() {
    Undo.pop_back();
    changed();
}

void PlanHistory::dropRedo() {
    Redo.pop_back();
    changed();
}

void PlanHistory::clear() {
    Pending = PlanStep{};
    Undo.clear();
    Redo.clear();
    changed();
}

std::string PlanHistory::undoCaption() const {
    return canUndo() ? "&Undo " + nextUndo().name() : "&Undo";
}

std::string PlanHistory::redoCaption() const {
    return canRedo() ? "&Redo " + nextRedo().name() : "&Redo";
}

void PlanHistory::changed() const {
    if (onChange)
        onChange();
}

void PlanHistory::push(std::deque<PlanStep>& steps, PlanStep step) {
    steps.push_back(std::move(step));
    // The oldest steps go first: at 101 steps the front one is dropped.
    while (steps.size() > limit)
        steps.pop_front();
}
