#pragma once
// The drop-down calendar of a date picker: ISO week numbers with Monday
// first, opening it from code (Enter acts as F4 does), and whether it is open.

class QDateEdit;

namespace CalendarPopup {

// A picker with a drop-down calendar that shows ISO week numbers, Monday first.
void prepare(QDateEdit* picker);
// Opens the calendar as a press on the picker's arrow does.
void open(QDateEdit* picker);
bool isOpen(const QDateEdit* picker);
// The calendar at its minimum size, at least as wide as the line naming today.
void fitToContents(QDateEdit* picker);

} // namespace CalendarPopup
