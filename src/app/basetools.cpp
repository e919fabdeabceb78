/*
 * Converts texts to minutes or integers and back, moves dates onto working days and tidies folder
 * paths. The functions share no state. textToMinutes passes both halves to strToInt, so a
 * malformed time raises the same Exception as a malformed number.
 */
#include "app/basetools.h"

#include "platform/exceptions.h"

#include <cmath>
#include <cstdio>
#include <limits>

std::string minutesToText(int minutes) {
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    char text[32];
    std::snprintf(text, sizeof text, hours >= 100 ? "%d:%02d" : "%02d:%02d", hours, rest);
    return text;
}

int strToInt(const std::string& text) {
    auto invalid = [&] { return Exception("'" + text + "' is not a valid integer value"); };
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        throw invalid();
    // The wider type and the check after each digit keep long input from overflowing. The bound is
    // one above the int maximum so that -2147483648 passes; 2147483648 without a minus is refused
    // below.
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw invalid();
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            throw invalid();
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        throw invalid();
    return static_cast<int>(value);
}

int textToMinutes(const std::string& text) {
    const auto colon = text.find(':');
    // Without a colon hours stays empty, which strToInt refuses, so "90" raises.
    const std::string hours = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const std::string minutes = colon == std::string::npos ? text : text.substr(colon + 1);
    return strToInt(minutes) + strToInt(hours) * 60;
}

double snapToWorkingDay(double date, double previous, int weekStart, int weekStop, double first,
                        double last) {
    const double day = std::floor(date);
    // 1899-12-30 was a Saturday: day 0 has index 5 with Monday = 0.
    const int weekday = static_cast<int>(std::fmod(std::fmod(day + 5, 7) + 7, 7));
    const bool forward = date > previous;
    // With weekStart 0 and weekStop 5, Saturday (5) becomes 7, next Monday, going forward, or 4,
    // Friday, going back.
    int d = weekday;
    if (d < weekStart)
        d = forward ? weekStart : weekStop - 8;
    else if (d > weekStop - 1)
        d = forward ? weekStart + 7 : weekStop - 1;
    double result = day - weekday + d;
    // The limits are applied last and win, even if they fall on a non-working day.
    if (result < first)
        result = first;
    if (result > last)
        result = last;
    return result;
}

std::string cleanPath(const std::string& path) {
    if (path.empty())
        return path;
    std::string result(1, path[0]);
    for (std::size_t i = 1; i < path.size(); ++i) {
        // Skipping starts at the third character, so "//a//b/" ends as "//a/b".
        if (path[i] == '/' && result.size() > 1 && result.back() == '/')
            continue;
        result += path[i];
    }
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

void reconnectDrive(const std::string&) {}
