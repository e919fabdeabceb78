#pragma once
// Small helpers beside the window base: time-of-day texts, integer parsing,
// snapping a date onto a working day, and folder paths.

#include <string>

// Minutes as "hh:mm" ("%02d:%02d"), or "h:mm" from 100 hours on.
std::string minutesToText(int minutes);

// "h:mm" back to minutes; hours before the first ':' and minutes after it,
// each a strict decimal integer (anything else raises Exception).
int textToMinutes(const std::string& text);

// The toolkit's strict integer conversion: an optional sign and decimal
// digits only; anything else raises Exception "'text' is not a valid integer value".
int strToInt(const std::string& text);

// The whole-day date moved onto a working day [weekStart, weekStop) (0 =
// Monday) in the direction of travel (forward when date > previous), then
// kept between first and last. Dates are days since 1899-12-30.
double snapToWorkingDay(double date, double previous, int weekStart, int weekStop, double first,
                        double last);

// A folder path with runs of '/' made single and no trailing '/' (the
// first character is kept as it is).
std::string cleanPath(const std::string& path);

// Mapped network drives do not exist here: nothing to reconnect.
void reconnectDrive(const std::string& drive);
