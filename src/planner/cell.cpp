/*
 * Decides when two planner cells are the same selection, when a freshly read cell differs from a
 * stored one, and which text a cell shows. Hash and comparison both reduce times to whole minutes,
 * so cells with equal keys hash alike even if their doubles differ in the last digits.
 */
#include "planner/cell.h"

#include <charconv>
#include <cmath>
#include <cstdint>

long long toMinutes(double dateTime) {
    // nearbyint does the rounding, by default halves to even, so 2.5 minutes become 2; llround
    // alone would give 3 and here only converts.
    return std::llround(std::nearbyint(dateTime * 1440.0));
}

unsigned Cell::hashValue() const {
    long long employee = 0;
    const std::string& id = entry.EMPLOYEE_ID;
    // An id that is no number counts as 0, which costs only collisions, since sameKey compares the
    // id's text.
    std::from_chars(id.data(), id.data() + id.size(), employee);
    const long long sum = employee + toMinutes(entry.DATE_FROM) + toMinutes(entry.DATE_UNTIL);
    return static_cast<std::uint32_t>(sum);
}

bool Cell::sameKey(const Cell& other) const {
    return entry.EMPLOYEE_ID == other.entry.EMPLOYEE_ID &&
           toMinutes(entry.DATE_FROM) == toMinutes(other.entry.DATE_FROM) &&
           toMinutes(entry.DATE_UNTIL) == toMinutes(other.entry.DATE_UNTIL);
}

bool Cell::changedAgainst(const Cell& stored) const {
    const bool different = !(sameKey(stored) && Found == stored.Found);
    if (!Found)
        return different;
    // Telephones and post code are not compared: they do not change what the plan means.
    return different || entry.CANCELLED != stored.entry.CANCELLED ||
           entry.APP_ID != stored.entry.APP_ID || data.INFOTEXT != stored.data.INFOTEXT ||
           data.COLOR != stored.data.COLOR || data.PERSONAL_ID != stored.data.PERSONAL_ID ||
           data.LASTNAME != stored.data.LASTNAME || data.ADDRESS != stored.data.ADDRESS ||
           data.CITY != stored.data.CITY;
}

std::string infoText(const Cell& cell, bool cityFirst) {
    if (!cell.isAppointment())
        return {};
    std::string text;
    auto add = [&text](const std::string& part) {
        if (!part.empty())
            text += part + " / ";
    };
    if (cityFirst) {
        add(cell.data.CITY);
        add(cell.data.LASTNAME);
        add(cell.data.ADDRESS);
    } else {
        add(cell.data.LASTNAME);
        add(cell.data.ADDRESS);
        add(cell.data.CITY);
    }
    // Parts "A", "" and "C" with INFOTEXT "x" give "A / C / x"; with an empty INFOTEXT the text
    // ends in the separator.
    return text + cell.data.INFOTEXT;
}
