/*
 * Converts amounts between database text, list cells and statements, with parse deciding for both
 * directions what counts as an amount.
 */
#include "records/currency.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

// The currency type holds about 9.2e14 either way, four decimals.
constexpr double currencyLimit = 922337203685477.0;

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

namespace Currency {

std::optional<double> parse(const std::string& text) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::system().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > currencyLimit)
        return std::nullopt;
    // Four decimals are kept: 12.34567 becomes 12.3457.
    return std::round(value * 10000.0) / 10000.0;
}

std::string toCell(const std::string& data) {
    const auto value = parse(data);
    return value ? fixed(*value, 2) : data;
}

std::string toData(const std::string& cell) {
    const auto value = parse(cell);
    if (!value)
        return "0";
    // A tiny negative amount rounds to minus zero, which would print with its sign, so zero is
    // replaced. The four decimals guarantee a point, so trimming zeros turns 100.0000 into 100 and
    // not into 1.
    std::string text = fixed(*value == 0 ? 0.0 : *value, 4);
    // The plain decimal form: no trailing zeros, no trailing point.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace Currency
