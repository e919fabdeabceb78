#pragma once
// Mapping between date-times (days since 1899-12-30) and the units of the
// planner grid for one schedule, one current date and one set of date limits.

namespace UnitMapping {

// Monday-based day of the week of a date-time: 0 = Monday ... 6 = Sunday.
int weekday(double date);

// The whole-day value of the Monday that starts the week of date.
double weekStart(double date);

} // namespace UnitMapping

class UnitMap {
public:
    // The five integers of a schedule: shown weekdays [weekStart, weekStop),
    // shown units [dayStart, dayStop) of dayUnits units a day.
    struct Geometry {
        int weekStart = 0;
        int weekStop = 7;
        int dayStart = 8;
        int dayStop = 18;
        int dayUnits = 24;
    };

    UnitMap() = default;
    // currentDate is the first shown day; the limits are the earliest and the
    // latest day the plan can show.
    UnitMap(Geometry geometry, double currentDate, double firstVisibleDate, double lastVisibleDate);

    // The unit that contains x (isStart) or the last unit ending at or before x.
    // Raises UserException 15 when x lies in hidden hours or on a hidden day.
    int dateToUnit(bool isStart, double x) const;

    // The start of unit (or its end with isEnd), clamped into the date limits.
    double unitToDate(int unit, bool isEnd) const;

    int shownUnitsPerDay() const { return G.dayStop - G.dayStart; }
    int shownDaysPerWeek() const { return G.weekStop - G.weekStart; }
    const Geometry& geometry() const { return G; }
    double weekOrigin() const { return W0; }
    int daysFromWeekOrigin() const { return Span; }

private:
    Geometry G;
    double W0 = 0;
    int Span = 0;
    double FirstVisible = 0;
    double LastVisible = 0;
};
