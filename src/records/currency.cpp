#include "records/currency.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cctype>

namespace {

using Wide = __int128;

constexpr int unitDecimals = 4;

bool inRange(Wide units) {
    return units <= Currency::Amount::maxUnits && units >= -Currency::Amount::maxUnits;
}

// A number in the C form: [sign] digits [. digits] [e [sign] digits], with
// at least one digit before the exponent. Its value is digits x 10^exponent.
struct DecimalText {
    bool negative = false;
    std::string digits; // without leading zeros
    long exponent = 0;
};

std::optional<DecimalText> scan(const std::string& text) {
    DecimalText number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number.negative = text[i++] == '-';
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            anyDigit = true;
            if (!(number.digits.empty() && c == '0'))
                number.digits += c;
            if (point)
                --number.exponent;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (i == text.size())
            return std::nullopt;
        long exponent = 0;
        for (; i < text.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                return std::nullopt;
            // Far beyond any amount either way; the value is decided already.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        number.exponent += negativeExponent ? -exponent : exponent;
    }
    if (i != text.size())
        return std::nullopt;
    return number;
}

// The number in ten-thousandths, rounded half away from zero.
std::optional<Currency::Amount> toAmount(const DecimalText& number) {
    if (number.digits.empty())
        return Currency::Amount();
    const long shift = number.exponent + unitDecimals;
    const long length = static_cast<long>(number.digits.size());
    const long kept = shift >= 0 ? length : length + shift;
    if (kept + std::max(shift, 0L) > 19)
        return std::nullopt;
    Wide units = 0;
    for (long k = 0; k < kept; ++k)
        units = units * 10 + (number.digits[static_cast<std::size_t>(k)] - '0');
    for (long k = 0; k < shift; ++k)
        units *= 10;
    if (kept >= 0 && kept < length && number.digits[static_cast<std::size_t>(kept)] >= '5')
        ++units;
    if (number.negative)
        units = -units;
    if (!inRange(units))
        return std::nullopt;
    return Currency::Amount::fromUnits(static_cast<std::int64_t>(units));
}

// The text in the C form when the system writes numbers otherwise
// ("1.234,5" -> "1234.5" where "," is the decimal point).
std::string cForm(const QString& text) {
    const QLocale system = QLocale::system();
    QString c = text;
    c.remove(system.groupSeparator());
    c.replace(system.decimalPoint(), QStringLiteral("."));
    return c.toStdString();
}

std::string unitsText(std::int64_t units, int decimals) {
    const bool negative = units < 0;
    // The magnitude fits: the range is symmetric.
    std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-units) : static_cast<std::uint64_t>(units);
    std::uint64_t divisor = 1;
    for (int k = decimals; k < unitDecimals; ++k)
        divisor *= 10;
    magnitude = magnitude / divisor + (magnitude % divisor * 2 >= divisor ? 1 : 0);
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    return negative && magnitude != 0 ? "-" + digits : digits;
}

} // namespace

namespace Currency {

std::string Amount::text(int decimals) const {
    return unitsText(units_, std::clamp(decimals, 0, unitDecimals));
}

std::string Amount::plain() const {
    std::string text = unitsText(units_, unitDecimals);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::optional<Amount> Amount::plus(Amount other) const {
    const Wide sum = Wide(units_) + Wide(other.units_);
    if (!inRange(sum))
        return std::nullopt;
    return Amount(static_cast<std::int64_t>(sum));
}

std::optional<Amount> parse(const std::string& text) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    auto number = scan(trimmed.toStdString());
    if (!number)
        number = scan(cForm(trimmed));
    if (!number)
        return std::nullopt;
    return toAmount(*number);
}

std::optional<Amount> price(Amount charge, long long minutes) {
    // Both steps truncate towards zero, as integer division does.
    const Wide product = Wide(charge.units()) * Wide(minutes);
    if (!inRange(product))
        return std::nullopt;
    return Amount::fromUnits(static_cast<std::int64_t>(product / 60));
}

std::string toCell(const std::string& data) {
    const auto value = parse(data);
    return value ? value->text(2) : data;
}

std::string toData(const std::string& cell) {
    const auto value = parse(cell);
    return value ? value->plain() : "0";
}

} // namespace Currency
