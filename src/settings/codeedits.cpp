/*
 * Builds the statements that read and change one code, and converts charges between the form shown
 * in the grid and the form kept in the database. Both directions go through currencyValue, so grid
 * and database agree on what counts as an amount. updateStatement falls back on chargeToData for a
 * charge that is not yet a plain decimal.
 */
#include "settings/codeedits.h"

#include "data/dialect.h"
#include "records/recordsql.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// The currency type holds about 9.2e14 either way, four decimals.
constexpr double currencyLimit = 922337203685477.0;

std::optional<double> currencyValue(const std::string& text) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale comes first, so 12.5 is read alike on every machine; the system locale gets
    // only what that one refuses.
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::system().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > currencyLimit)
        return std::nullopt;
    return std::round(value * 10000.0) / 10000.0;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

namespace CodeEdits {

std::string fittedName(const std::string& name) {
    return RecordSql::cutText(name, nameLength);
}

std::string provisionalName(int color) {
    char text[16];
    // The mask keeps the name at six digits even for a negative colour: -1 gives FFFFFF.
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(color) & 0xFFFFFFu);
    return text;
}

std::string chargeToCell(const std::string& data) {
    const auto value = currencyValue(data);
    return value ? fixed(*value, 2) : data;
}

std::string chargeToData(const std::string& cell) {
    const auto value = currencyValue(cell);
    if (!value)
        return "0";
    // Four decimals guarantee a point, so trimming zeros cannot reach the whole part: 100.0000
    // becomes "100." and then "100". An amount like -0.00001 rounds to minus zero, and the
    // comparison with 0 makes it "0" instead of "-0".
    std::string text = fixed(*value == 0 ? 0.0 : *value, 4);
    // The plain decimal form: no trailing zeros, no trailing point.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string readStatement(const Dialect& d, const std::string& id) {
    return "select * from codes "
           "where CODE_NAME=" +
           d.quote(fittedName(id));
}

std::string updateStatement(const Dialect& d, const std::string& id, const std::string& name,
                            const std::string& charge) {
    // The charge goes in unquoted: only a number produced here may.
    const std::string number = RecordSql::isDecimal(charge) ? charge : chargeToData(charge);
    return "update codes "
           "set "
           "CODE_NAME=" +
           d.quote(fittedName(name)) + "," + "APP_CHARGE=" + number + " " +
           "where CODE_NAME=" + d.quote(id);
}

std::string colorStatement(const Dialect& d, const std::string& name, int color) {
    return "update codes "
           "set CODE_COLOR=" +
           std::to_string(color & 0xFFFFFF) + " where CODE_NAME=" + d.quote(name);
}

} // namespace CodeEdits
