#include "planner/unitmap.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <cmath>

namespace {

// The toolkit's Round: to the nearest integer, halves to even.
long long roundEven(double x) {
    return std::llround(std::nearbyint(x));
}

long long floorDiv(long long a, long long b) {
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

long long floorMod(long long a, long long b) {
    return a - floorDiv(a, b) * b;
}

} // namespace

namespace UnitMapping {

int weekday(double date) {
    // Day 0 (1899-12-30) was a Saturday, index 5 counting from Monday.
    long long day = static_cast<long long>(std::floor(date));
    long long m = (day + 5) % 7;
    return static_cast<int>(m < 0 ? m + 7 : m);
}

double weekStart(double date) {
    return std::floor(date) - weekday(date);
}

} // namespace UnitMapping

UnitMap::UnitMap(Geometry geometry, double currentDate, double firstVisibleDate,
                 double lastVisibleDate)
    : G(geometry), W0(UnitMapping::weekStart(currentDate)),
      Span(static_cast<int>(std::floor(currentDate) - W0)), FirstVisible(firstVisibleDate),
      LastVisible(lastVisibleDate) {}

int UnitMap::dateToUnit(bool isStart, double x) const {
    const long long units = G.dayUnits;
    // A schedule without units per day cannot place anything.
    if (units <= 0)
        throw UserException(15);
    const double f = static_cast<double>(units) * (x - W0);
    const long long g = isStart ? roundEven(f - 0.499999) : roundEven(f + 0.499999) - 1;
    // The unit of its day and the weekday, counted with floor division so
    // that a midnight before the first shown week falls on the right day.
    const long long l = floorMod(g, units);
    const long long m = floorMod(floorDiv(g, units), 7);
    if (l < G.dayStart || l >= G.dayStop || m < G.weekStart || m >= G.weekStop)
        throw UserException(15);
    const long long s = shownUnitsPerDay();
    const long long t = shownDaysPerWeek();
    const long long o = g / units;
    const long long r = g / (7 * units);
    const long long u = g >= 0 ? G.weekStart : G.weekStop - 7;
    const long long v = g >= 0 ? G.dayStart : G.dayStop - units;
    const long long result =
        g - (units - s) * o - s * (u + (7 - t) * r) - v - (Span - G.weekStart) * s;
    return static_cast<int>(result);
}

double UnitMap::unitToDate(int unit, bool isEnd) const {
    const long long units = G.dayUnits;
    const long long s = shownUnitsPerDay();
    const long long t = shownDaysPerWeek();
    const double low = FirstVisible + static_cast<double>(G.dayStart) / std::max(1LL, units);
    const double high = LastVisible + static_cast<double>(G.dayStop) / std::max(1LL, units);
    // Without shown units or days there is no unit to convert.
    if (units <= 0 || s <= 0 || t <= 0)
        return std::clamp(W0, low, std::max(low, high));
    const long long m = (Span - G.weekStart) * s + unit;
    const long long w0 = m >= 0 ? G.weekStart : G.weekStop - 7;
    const long long base = m >= 0 ? G.dayStart : G.dayStop - units;
    const long long tt = m >= 0 ? m : m + 1;
    const long long shifted =
        m + (units - s) * (tt / s) + units * (w0 + (7 - t) * (tt / (s * t))) + base;
    double date = W0 + static_cast<double>(shifted) / static_cast<double>(units);
    if (isEnd)
        date += 1.0 / static_cast<double>(units);
    if (date < low)
        date = low;
    if (date > high)
        date = high;
    return date;
}
