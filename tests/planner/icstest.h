/*
 * Turns an exported file into plain structures and checks it on the way. readCalendar gives the
 * text to libical within the process and the path to a Python script in a child process; each
 * yields a ParsedCalendar, and the two are compared field by field before libical's is returned.
 * Disagreement is reported as a test failure and doesn't stop the caller. ZoneScope stands apart
 * from the reading: a test holds one while it exports, so that local times are taken in a known
 * zone.
 */
#pragma once
// Reading exported calendars back in the tests, with two independent
// parsers: libical, and Debian's python3-icalendar in a small script. Both
// give the events with their times in UTC, so that a test states the instant
// every entry must fall on in the zone it was exported in.

#include "support/scopedenv.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The order of the members matters: pythonCalendar fills them by position. A new field also has to
// go into libicalCalendar, the script, the comparison and the printing, or the parsers will seem
// to agree on something never compared.
struct CalendarEvent {
    std::string uid;
    std::string summary;
    std::string description;
    std::string location;
    std::string categories; // joined with "|"
    std::string color;
    std::string status;
    std::string attendee; // CN
    int sequence = 0;
    // Kept as text of fixed form, so that both parsers' results and a test's literals compare
    // directly.
    std::string start; // UTC, yyyymmddThhmmssZ
    std::string end;
    std::string stamp;
};

// Also built by position when reading fails, with empty name and events and the reason last.
struct ParsedCalendar {
    std::string name; // X-WR-CALNAME
    std::vector<CalendarEvent> events;
    std::string error; // "" when it parsed cleanly
};

// The process's time zone for the scope (TZ, as a user's session sets it).
class ZoneScope {
public:
    // The C library keeps the zone it read before, so changing TZ has no sure effect on local time
    // until tzset is called.
    explicit ZoneScope(const std::string& zone) {
        env_.emplace("TZ", zone);
        tzset();
    }
    // The old value must be back before tzset reads it. Left to the member's own destruction,
    // which comes after this body, tzset would read the scope's zone once more.
    ~ZoneScope() {
        env_.reset();
        tzset();
    }

private:
    // Optional so that the destructor can end it early, ahead of tzset.
    std::optional<ScopedEnv> env_;
};

namespace icstest {

// The Z is written whatever the value's zone, so callers must convert to UTC first. A result such
// as 20240331T000000Z takes 16 characters and the closing null.
inline std::string utcText(icaltimetype t) {
    char text[20];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

// A date-time property in UTC through the calendar's own VTIMEZONE.
inline std::string utcOf(icalcomponent* calendar, icalproperty* property) {
    // A missing property gives "", the same as the script's utc function, so both readings agree
    // on it.
    if (!property)
        return {};
    icaltimetype t = icalproperty_get_datetime_with_component(property, nullptr);
    // Stays in force for a time without a TZID, such as one written with a Z.
    icaltimezone* zone = icaltimezone_get_utc_timezone();
    if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
        zone = icalcomponent_get_timezone(calendar, icalparameter_get_tzid(tzid));
        // The message takes the place of the time, so a missing zone definition shows up in the
        // comparison of the events.
        if (!zone)
            return "no VTIMEZONE for " + std::string(icalparameter_get_tzid(tzid));
    }
    // Setting the zone just labels the time; the conversion on the next line shifts it. 09:00 on 2
    // April labelled Amsterdam stays 09:00 here and becomes 07:00Z there.
    t = icaltime_set_timezone(&t, zone);
    return utcText(icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone()));
}

// Reads the first property of the kind and copies it, so the result outlives the parsed tree. A
// missing one gives "".
inline std::string textOf(icalcomponent* event, icalproperty_kind kind) {
    icalproperty* property = icalcomponent_get_first_property(event, kind);
    if (!property)
        return {};
    // Serves the values that aren't plain text, such as the status, which libical holds as an
    // enumeration.
    const char* text = icalproperty_get_value_as_string(property);
    // Text values come back escaped; the value itself is wanted.
    icalvalue* value = icalproperty_get_value(property);
    if (icalvalue_isa(value) == ICAL_TEXT_VALUE)
        text = icalvalue_get_text(value);
    // A std::string must not be built from a null pointer.
    return text ? text : "";
}

} // namespace icstest

// The calendar as libical reads it.
inline ParsedCalendar libicalCalendar(const std::string& text) {
    ParsedCalendar out;
    // Frees the whole tree on each way out. The components and properties used below are borrowed
    // from it.
    std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> calendar(
        icalparser_parse_string(text.c_str()), icalcomponent_free);
    if (!calendar)
        return {{}, {}, "no calendar"};
    // libical carries on past a bad line and records the error in the tree, so a non-null result
    // alone doesn't mean a clean parse.
    if (icalcomponent_count_errors(calendar.get()) != 0)
        out.error = "libical found errors";
    icalcomponent* cal = calendar.get();
    using icstest::textOf;
    // libical files all X- properties under one kind, so the name has to be looked for among them.
    for (icalproperty* p = icalcomponent_get_first_property(cal, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(cal, ICAL_X_PROPERTY))
        if (std::string(icalproperty_get_x_name(p)) == "X-WR-CALNAME")
            out.name = icalproperty_get_x(p);
    for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        CalendarEvent event;
        event.uid = textOf(e, ICAL_UID_PROPERTY);
        event.summary = textOf(e, ICAL_SUMMARY_PROPERTY);
        event.description = textOf(e, ICAL_DESCRIPTION_PROPERTY);
        event.location = textOf(e, ICAL_LOCATION_PROPERTY);
        event.categories = textOf(e, ICAL_CATEGORIES_PROPERTY);
        event.color = textOf(e, ICAL_COLOR_PROPERTY);
        event.status = textOf(e, ICAL_STATUS_PROPERTY);
        if (icalproperty* a = icalcomponent_get_first_property(e, ICAL_ATTENDEE_PROPERTY))
            if (icalparameter* cn = icalproperty_get_first_parameter(a, ICAL_CN_PARAMETER))
                event.attendee = icalparameter_get_cn(cn);
        // Without the property the sequence stays 0, the default the script uses too.
        if (icalproperty* s = icalcomponent_get_first_property(e, ICAL_SEQUENCE_PROPERTY))
            event.sequence = icalproperty_get_sequence(s);
        event.start =
            icstest::utcOf(cal, icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY));
        event.end = icstest::utcOf(cal, icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY));
        event.stamp =
            icstest::utcOf(cal, icalcomponent_get_first_property(e, ICAL_DTSTAMP_PROPERTY));
        out.events.push_back(event);
    }
    return out;
}

// The calendar as python3-icalendar reads it. The times are converted twice,
// through the zone database by the TZID's name and through the file's own
// VTIMEZONE; a difference is reported as an error. Version 4 of the library
// predates RFC 6868, so the script decodes ^n ^' ^^ in parameters itself.
inline ParsedCalendar pythonCalendar(const std::string& path) {
    // Prints one JSON object whose keys are read by name below. A Python exception, for instance a
    // TZID without its VTIMEZONE, ends the script with a non-zero code and its trace on standard
    // error.
    static const char* const script = R"(
import json, sys
import icalendar, pytz, dateutil.rrule
# Version 4 hands the UTC UNTIL of a zone's rules to dateutil together with
# a naive start, which newer dateutil refuses; a naive UNTIL moves the end of
# a rule by the zone's offset only, far from the days tested.
parse_rule = dateutil.rrule.rrulestr
dateutil.rrule.rrulestr = lambda text, **options: parse_rule(text, ignoretz=True, **options)
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
zones = {str(z['TZID']): z.to_tz() for z in cal.walk('VTIMEZONE')}
errors = []
def utc(prop):
    if prop is None:
        return ''
    value = prop.dt
    text = value.astimezone(pytz.utc).strftime('%Y%m%dT%H%M%SZ')
    tzid = prop.params.get('TZID')
    if tzid:
        own = zones[tzid].localize(value.replace(tzinfo=None)).astimezone(pytz.utc)
        if own.strftime('%Y%m%dT%H%M%SZ') != text:
            errors.append('VTIMEZONE gives %s for %s' % (own, text))
    return text
def param(text):
    out, i = '', 0
    while i < len(text):
        if text[i] == '^' and i + 1 < len(text) and text[i + 1] in "n'^":
            out += {'n': '\n', "'": '"', '^': '^'}[text[i + 1]]
            i += 2
        else:
            out += text[i]
            i += 1
    return out
events = []
for e in cal.walk('VEVENT'):
    cats = e.get('CATEGORIES')
    attendee = e.get('ATTENDEE')
    events.append({
        'uid': str(e.get('UID', '')), 'summary': str(e.get('SUMMARY', '')),
        'description': str(e.get('DESCRIPTION', '')), 'location': str(e.get('LOCATION', '')),
        'categories': '|'.join(str(c) for c in cats.cats) if cats is not None else '',
        'color': str(e.get('COLOR', '')), 'status': str(e.get('STATUS', '')),
        'attendee': param(attendee.params.get('CN', '')) if attendee is not None else '',
        'sequence': int(e.get('SEQUENCE', 0)),
        'start': utc(e.get('DTSTART')), 'end': utc(e.get('DTEND')), 'stamp': utc(e.get('DTSTAMP'))})
print(json.dumps({'name': str(cal.get('X-WR-CALNAME', '')), 'events': events, 'error': '; '.join(errors)}))
)";
    QProcess python;
    // The full path picks the system's interpreter, for which Debian installs the module. The
    // arguments go without a shell, so script and path need no quoting; the path arrives as
    // sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), QString::fromStdString(path)});
    // Also true when Python can't be started or takes over a minute. The fixed prefix keeps the
    // error non-empty even if nothing was printed.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {{}, {}, "python3-icalendar: " + python.readAllStandardError().toStdString()};
    // Output that isn't JSON gives an empty object, thus no name and no events, which then differs
    // from libical's reading.
    const QJsonObject root = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    ParsedCalendar out;
    out.name = root["name"].toString().toStdString();
    out.error = root["error"].toString().toStdString();
    for (const QJsonValue& value : root["events"].toArray()) {
        const QJsonObject e = value.toObject();
        auto text = [&e](const char* key) { return e[key].toString().toStdString(); };
        // By position, in the order in which CalendarEvent declares its members.
        out.events.push_back({text("uid"), text("summary"), text("description"), text("location"),
                              text("categories"), text("color"), text("status"), text("attendee"),
                              e["sequence"].toInt(), text("start"), text("end"), text("stamp")});
    }
    return out;
}

// Needed for comparing whole vectors of events in readCalendar; each field counts, stamp and
// sequence included.
inline bool operator==(const CalendarEvent& a, const CalendarEvent& b) {
    return a.uid == b.uid && a.summary == b.summary && a.description == b.description &&
           a.location == b.location && a.categories == b.categories && a.color == b.color &&
           a.status == b.status && a.attendee == b.attendee && a.sequence == b.sequence &&
           a.start == b.start && a.end == b.end && a.stamp == b.stamp;
}

// GoogleTest uses this to print events when a comparison fails, in place of raw bytes.
inline std::ostream& operator<<(std::ostream& out, const CalendarEvent& e) {
    return out << "{" << e.uid << " '" << e.summary << "' " << e.start << "-" << e.end << " "
               << e.status << " seq " << e.sequence << " cn '" << e.attendee << "' stamp "
               << e.stamp << " '" << e.location << "' '" << e.categories << "' " << e.color << " '"
               << e.description << "'}";
}

// Both parsers' reading of a calendar file, which must agree and be clean.
inline ParsedCalendar readCalendar(const std::string& path, const std::string& text) {
    ParsedCalendar ours = libicalCalendar(text);
    const ParsedCalendar second = pythonCalendar(path);
    // EXPECT and not ASSERT, which can't be used in a function that returns a value. The caller
    // gets the calendar even after a failure.
    EXPECT_EQ(ours.error, "") << path;
    EXPECT_EQ(second.error, "") << path;
    EXPECT_EQ(ours.name, second.name);
    // Compares vectors, so both parsers must also give the events in the same order.
    EXPECT_EQ(ours.events, second.events) << path;
    return ours;
}
