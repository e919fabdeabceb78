/*
 * Builds iCalendar text from the plan's entries with libical and writes it to files. run reads the
 * entries of all wanted employees once, then has calendarText make one calendar for the common
 * file and one per employee from filtered copies. Within a calendar, Zone settles how times are
 * written, Shared keeps values that many events repeat, and eventOf turns one entry into one
 * event. A calendar must pass validate before writeFile replaces its target, so one that fails
 * leaves the existing file as it was.
 */
#include "planner/icsexport.h"

#include "platform/exceptions.h"

#include <libical/ical.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QUuid>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>

namespace IcsExport {

namespace {

// Freeing a component also frees what was added to it. Hold only roots in a Component, and release
// a child when a parent takes it over.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// A text libical made with its _r functions.
std::string takeText(char* text) {
    // The _r functions hand their buffer to the caller, who must free it. Null gives an empty
    // text.
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// The colour of a block on the grid (0x00BBGGRR).
constexpr int blockColor = 0xA56E3A;

// The zone's name after ".../zoneinfo/" in a path, else "".
std::string zoneFromPath(const std::string& path) {
    // "/usr/share/zoneinfo/Europe/Amsterdam" gives "Europe/Amsterdam".
    const std::string marker = "zoneinfo/";
    const std::size_t at = path.find(marker);
    return at == std::string::npos ? std::string() : path.substr(at + marker.size());
}

// Labels the value with the zone and does not convert it, so value must already be a time of that
// zone. The rounding keeps binary fractions from losing a second: 0.499999999 of a day is
// 43199.9999 seconds, which would decode as 11:59:59 and becomes 12:00:00.
icaltimetype timeOf(TDateTime value, icaltimezone* zone) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    // Whole seconds: the database keeps no fractions.
    value = std::round(value * 86400.0) / 86400.0;
    DateTime::decodeDate(value, year, month, day);
    DateTime::decodeTime(value, hour, minute, second, msec);
    icaltimetype t = icaltime_null_time();
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return icaltime_set_timezone(&t, zone);
}

icaltimetype utcTime(TDateTime utc) {
    return timeOf(utc, icaltimezone_get_utc_timezone());
}

// A local wall-clock time in UTC, through the C library's zone rules.
TDateTime localToUtc(TDateTime local) {
    // setTimeSpec keeps the clock reading and only declares it local; toUTC does the shift. With
    // the machine in Amsterdam, 12:00 in July becomes 10:00.
    QDateTime value = DateTime::toQDateTime(local);
    value.setTimeSpec(Qt::LocalTime);
    return DateTime::fromQDateTime(value.toUTC());
}

// The zone events are written in: the machine's zone from libical's zone
// data, its VTIMEZONE named plainly (Europe/Amsterdam) as calendars expect.
struct Zone {
    icaltimezone* zone = nullptr; // null: times in UTC
    std::string tzid;
    Component definition;

    explicit Zone(TDateTime since) {
        // Each early return below leaves zone null and definition empty. Times are then written in
        // UTC and calendarText adds no VTIMEZONE.
        const std::string name = localZoneName();
        if (name.empty())
            return;
        icaltimezone* builtin = icaltimezone_get_builtin_timezone(name.c_str());
        if (!builtin || builtin == icaltimezone_get_utc_timezone())
            return;
        icalcomponent* source = icaltimezone_get_component(builtin);
        if (!source)
            return;
        zone = builtin;
        tzid = name;
        // A clone, because the source belongs to libical's built-in zone and the steps below
        // shorten and rename it.
        definition.reset(icalcomponent_new_clone(source));
        // The rules from a day before the first event on are enough.
        icaltimezone_truncate_vtimezone(definition.get(), utcTime(localToUtc(since) - 1),
                                        icaltime_null_time(), 0);
        // The definition's TZID has to equal the parameter that timeProperty writes, or a reader
        // cannot match the times to their rules.
        if (icalproperty* id =
                icalcomponent_get_first_property(definition.get(), ICAL_TZID_PROPERTY))
            icalproperty_set_tzid(id, tzid.c_str());
    }

    // make is a libical constructor such as icalproperty_new_dtstart, so start and end take the
    // same path. With a zone, 09:00 is written as 09:00 plus a TZID; without one it is converted
    // and gets no TZID. The caller owns the result.
    icalproperty* timeProperty(icalproperty* (*make)(icaltimetype), TDateTime local) const {
        if (!zone)
            return make(utcTime(localToUtc(local)));
        icalproperty* property = make(timeOf(local, zone));
        icalproperty_add_parameter(property, icalparameter_new_tzid(tzid.c_str()));
        return property;
    }
};

// The CSS colour name (RFC 7986 COLOR) nearest to a toolkit colour 0x00BBGGRR.
std::string colorName(int color) {
    // Red is the lowest byte. The block colour 0xA56E3A splits into red 58, green 110 and blue
    // 165.
    const int red = color & 0xFF;
    const int green = (color >> 8) & 0xFF;
    const int blue = (color >> 16) & 0xFF;
    // Built on the first call and kept for later ones. "transparent" is left out because Qt gives
    // it the channels of black.
    static const std::vector<std::pair<std::string, QColor>> names = [] {
        std::vector<std::pair<std::string, QColor>> out;
        for (const QString& name : QColor::colorNames())
            if (name != QLatin1String("transparent"))
                out.emplace_back(name.toStdString(), QColor(name));
        return out;
    }();
    std::string best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const auto& [name, value] : names) {
        const int dr = value.red() - red;
        const int dg = value.green() - green;
        const int db = value.blue() - blue;
        // Squared distance is enough for comparing. Steelblue (70, 130, 180) lies 144 + 400 + 225
        // = 769 from the block colour. The strict comparison keeps the first of equal names, such
        // as aqua and cyan.
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}

// Empty parts bring no separator: "" and "Delft" joined by ", " give "Delft".
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& part : parts)
        if (!part.empty())
            out += (out.empty() ? "" : separator) + part;
    return out;
}

std::string summaryOf(const CalendarEntries::Entry& entry, bool busyOnly) {
    // Decided before the entry is looked at, so no client or code name can reach a busy-only
    // summary.
    if (busyOnly)
        return "Busy";
    if (entry.isBlock())
        return "Block";
    const std::string text = joined({entry.clientName, entry.codeName}, " - ");
    return text.empty() ? "Appointment" : text;
}

// What many events of a calendar share, made once per calendar: the colour
// names and the employees' addresses.
class Shared {
public:
    explicit Shared(const std::string& identity)
        : space_(QUuid::fromString(QString::fromStdString(identity))) {}

    // The returned reference stays valid while this object lives, as a std::map does not move its
    // elements when others are added. The same holds for address().
    const std::string& color(int value) {
        auto found = colors_.find(value);
        if (found == colors_.end())
            found = colors_.emplace(value, colorName(value)).first;
        return found->second;
    }

    // The employee's calendar address: a name-based UUID of the database and
    // the person, as the practice's persons have no e-mail address.
    const std::string& address(const std::string& employeeId) {
        // A version 5 UUID is computed from the namespace and the name, so the same database
        // identity and employee id give the same address in each file and each run.
        auto found = addresses_.find(employeeId);
        if (found == addresses_.end()) {
            const QUuid person =
                QUuid::createUuidV5(space_, QString::fromStdString("employee " + employeeId));
            found = addresses_
                        .emplace(employeeId,
                                 "urn:uuid:" + person.toString(QUuid::WithoutBraces).toStdString())
                        .first;
        }
        return found->second;
    }

private:
    QUuid space_;
    std::map<int, std::string> colors_;
    std::map<std::string, std::string> addresses_;
};

// Runs in busy-only calendars as well, so these still carry the employee's name. The property has
// no owner until the caller adds it to an event.
icalproperty* attendeeOf(const CalendarEntries::Entry& entry, Shared& shared) {
    icalproperty* attendee = icalproperty_new_attendee(shared.address(entry.employeeId).c_str());
    icalproperty_add_parameter(attendee, icalparameter_new_cn(entry.employeeName.c_str()));
    icalproperty_add_parameter(attendee, icalparameter_new_cutype(ICAL_CUTYPE_INDIVIDUAL));
    icalproperty_add_parameter(attendee, icalparameter_new_partstat(ICAL_PARTSTAT_ACCEPTED));
    return attendee;
}

// The event returned belongs to nobody until calendarText adds it to the calendar.
icalcomponent* eventOf(const CalendarEntries::Entry& entry, Shared& shared, const Zone& zone,
                       bool busyOnly) {
    icalcomponent* event = icalcomponent_new_vevent();
    auto add = [event](icalproperty* property) { icalcomponent_add_property(event, property); };
    add(icalproperty_new_uid(entry.uid.c_str()));
    // A published calendar's DTSTAMP is the time its event last changed, so
    // that an unchanged plan gives the same file.
    add(icalproperty_new_dtstamp(utcTime(entry.modifiedUtc)));
    add(icalproperty_new_lastmodified(utcTime(entry.modifiedUtc)));
    add(icalproperty_new_sequence(entry.sequence));
    add(zone.timeProperty(icalproperty_new_dtstart, entry.from));
    add(zone.timeProperty(icalproperty_new_dtend, entry.until));
    add(icalproperty_new_summary(summaryOf(entry, busyOnly).c_str()));
    add(attendeeOf(entry, shared));
    // A cancelled entry stays in the calendar, marked as cancelled and as not taking up time.
    add(icalproperty_new_transp(entry.cancelled ? ICAL_TRANSP_TRANSPARENT : ICAL_TRANSP_OPAQUE));
    add(icalproperty_new_status(entry.cancelled ? ICAL_STATUS_CANCELLED : ICAL_STATUS_CONFIRMED));
    // The fields below tell about the client or the appointment. A new property of that kind
    // belongs after this return, or busy-only calendars will show it.
    if (busyOnly)
        return event;
    if (!entry.infoText.empty())
        add(icalproperty_new_description(entry.infoText.c_str()));
    // Address, postcode and city give "Street 1, 1234 AB Delft"; without a postcode it is "Street
    // 1, Delft", and with all three empty no LOCATION is written.
    const std::string location =
        joined({entry.address, joined({entry.postcode, entry.city}, " ")}, ", ");
    if (!location.empty())
        add(icalproperty_new_location(location.c_str()));
    if (!entry.codeName.empty())
        add(icalproperty_new_categories(entry.codeName.c_str()));
    // Blocks use the fixed colour whatever the entry holds. Other entries hold the number as
    // decimal text: "255" has only the red byte set and gives "red".
    if (entry.isBlock())
        add(icalproperty_new_color(shared.color(blockColor).c_str()));
    else if (!entry.color.empty())
        add(icalproperty_new_color(shared.color(std::atoi(entry.color.c_str())).c_str()));
    return event;
}

// libical's own checks: the component's restrictions, and the written text
// parsed back without an error.
void validate(icalcomponent* calendar, const std::string& text) {
    if (!icalrestriction_check(calendar))
        throw PROG_EXCEPTION("The calendar does not meet iCalendar's restrictions");
    // The parser can return a component even for faulty text and records the problems inside it,
    // so the error count is tested as well as null.
    const Component parsed(icalparser_parse_string(text.c_str()));
    if (!parsed || icalcomponent_count_errors(parsed.get()) != 0)
        throw PROG_EXCEPTION("The calendar written does not parse back");
}

CalendarEntries::Identified ofEmployee(const CalendarEntries::Identified& all,
                                       const std::string& employeeId) {
    // The identity goes along, so an employee has the same address in the own calendar as in the
    // common one.
    CalendarEntries::Identified out{all.identity, {}};
    for (const CalendarEntries::Entry& entry : all.entries)
        if (entry.employeeId == employeeId)
            out.entries.push_back(entry);
    return out;
}

} // namespace

std::string localZoneName() {
    // A TZ that is set ends the search, even when no usable name comes out; Zone then falls back
    // to UTC.
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        // A leading colon is dropped: ":Europe/Amsterdam" gives "Europe/Amsterdam". An absolute
        // path counts only if it contains "zoneinfo/".
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        if (!name.empty() && name[0] == '/')
            return zoneFromPath(name);
        return name;
    }
    std::error_code error;
    // The error_code form does not throw when the path is missing or is no link; the search then
    // goes on to /etc/timezone.
    const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", error);
    if (!error)
        if (std::string name = zoneFromPath(target.string()); !name.empty())
            return name;
    std::ifstream file("/etc/timezone");
    std::string name;
    // Without the file the name stays empty, which Zone takes as no zone.
    std::getline(file, name);
    return name;
}

std::string calendarText(const CalendarEntries::Identified& entries, const std::string& name,
                         bool busyOnly, TDateTime since) {
    const Component calendar(icalcomponent_new_vcalendar());
    icalcomponent* cal = calendar.get();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(
        cal, icalproperty_new_prodid("-//Velkora//Velkora " VELKORA_VERSION "//EN"));
    icalcomponent_add_property(cal, icalproperty_new_calscale("GREGORIAN"));
    // The constructor takes only the value; the property's name must be set separately.
    icalproperty* title = icalproperty_new_x(name.c_str());
    icalproperty_set_x_name(title, "X-WR-CALNAME");
    icalcomponent_add_property(cal, title);
    Zone zone(since);
    // release passes the definition to the calendar, which frees it; keeping it in zone too would
    // free it twice. zone.zone and tzid remain usable for the events.
    if (zone.definition)
        icalcomponent_add_component(cal, zone.definition.release());
    Shared shared(entries.identity);
    for (const CalendarEntries::Entry& entry : entries.entries)
        icalcomponent_add_component(cal, eventOf(entry, shared, zone, busyOnly));
    std::string text = takeText(icalcomponent_as_ical_string_r(cal));
    // If this throws, calendar still frees the whole tree and no text reaches writeFile.
    validate(cal, text);
    return text;
}

// Named by id, so two employees with the same name do not overwrite each other's file.
std::string employeeFileName(const Employee& employee) {
    return "employee-" + employee.id + ".ics";
}

void writeFile(const std::string& path, const std::string& text) {
    QSaveFile file(QString::fromStdString(path));
    // QSaveFile writes to a temporary file and replaces the target at commit. The chain stops at
    // the first failure, so a short write is not committed and the old file stays.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(text.data(), static_cast<qint64>(text.size())) ==
                             static_cast<qint64>(text.size()) &&
                         file.commit();
    if (!written)
        throw UserException("Could not write " + path + ": " + file.errorString().toStdString());
}

Result run(Odbc& db, const Job& job) {
    CalendarEntries::Request request;
    for (const Employee& employee : job.employees)
        request.employeeIds.push_back(employee.id);
    request.from = job.from;
    request.until = job.until;
    request.cancelled = job.cancelled;
    // Read once for all files, so the common calendar and those per employee show the same state
    // of the plan.
    const CalendarEntries::Identified all = CalendarEntries::readIdentified(db, request);

    Result result;
    if (!job.file.empty()) {
        writeFile(job.file, calendarText(all, "Velkora plan", job.busyOnly, job.from));
        result.files.push_back(job.file);
        result.events = all.entries.size();
    }
    if (!job.folder.empty()) {
        for (const Employee& employee : job.employees) {
            const CalendarEntries::Identified own = ofEmployee(all, employee.id);
            const std::string path =
                QDir(QString::fromStdString(job.folder))
                    .filePath(QString::fromStdString(employeeFileName(employee)))
                    .toStdString();
            // A failure here ends the run by exception; files committed before it remain.
            writeFile(path, calendarText(own, employee.name, job.busyOnly, job.from));
            result.files.push_back(path);
            // With a common file the entries are already counted. For employees with 3 and 2
            // events the result is 5 either way, not 10.
            if (job.file.empty())
                result.events += own.entries.size();
        }
    }
    return result;
}

} // namespace IcsExport
