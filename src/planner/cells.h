#pragma once
// Reading planner cells from the database: the entries of a span with their
// appointment and client, and the appointment data of one cell.

#include "planner/cell.h"

#include <string>

class Query;

namespace Cells {

// The select list and joins shared by every read of entries: the entry, its
// appointment (none for a block) and the appointment's client, in the column
// order read by readEntryRow. The client's post code and telephone numbers,
// which only the printout of the plan shows, are not among them: the
// printout reads them (PlanCells::readContacts), not every fill.
std::string entrySelect();
// The ordering of such reads: employee, start, end, cancelled first.
std::string entryOrder();

// The entry's columns and the appointment's and client's columns of the
// current row of an entrySelect statement.
void readEntryColumns(const Query& q, Entry& entry);
void readDataColumns(const Query& q, Data& data);

// Reads the current row of an entrySelect statement: the entry's columns
// into cell.entry (schedule kept) and, unless dataToo is false, the
// appointment's and client's columns into cell.data (post code and
// telephones kept).
void readEntryRow(const Query& q, Cell& cell, bool dataToo = true);

// Re-reads the entry a cell stands for: a cell that showed an entry keeps its
// cancelled state (or its own entry), a free cell picks up the first
// non-cancelled entry overlapping its span; without a match it becomes an
// empty range (Found false) with its span unchanged.
void readCell(Query& q, Cell& cell);

// Re-reads the appointment's and client's columns of a cell with an
// appointment; Found tells whether the appointment still exists.
void readData(Query& q, Cell& cell);

} // namespace Cells
