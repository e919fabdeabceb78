/*
 * Computes what the appointments list derives from database texts: prices, the clipped range and
 * sum of the total row, a charge's sign and the week suffix. Texts become exact amounts for the
 * arithmetic, and input that cannot be read ends as 0 minutes, an empty text or a skipped row, not
 * as an error.
 */
#include "archive/apprules.h"

#include "platform/datetime.h"

namespace AppRules {

namespace {

// Minutes as the list holds them ("90"; an engine may write "90.0").
long long wholeMinutes(const std::string& minutes) {
    const auto value = Currency::parse(minutes);
    return value ? value->units() / Currency::Amount::unitsPerOne : 0;
}

} // namespace

std::string priceData(const std::string& charge, const std::string& minutes) {
    const auto amount = charge.empty() ? Currency::Amount() : Currency::parse(charge);
    if (!amount)
        return {};
    const auto price = Currency::price(*amount, wholeMinutes(minutes));
    return price ? price->plain() : std::string();
}

bool isExtraRow(int row, int rowCount) {
    // Label row, at least one data row, separator, total.
    return rowCount >= 4 && row >= rowCount - 2 && row < rowCount;
}

int summaryCount(int first, int count, int rowCount) {
    // With 6 rows, data rows are 1 to 3; first 2 and count 5 pass the limit 4, so 4 - 2 = 2 rows
    // remain.
    return first + count > rowCount - 2 ? rowCount - 2 - first : count;
}

Currency::Amount summaryTotal(const std::vector<PricedRow>& rows) {
    Currency::Amount total;
    for (const PricedRow& row : rows) {
        const auto price = Currency::parse(row.price);
        if (!price)
            continue;
        const bool paid = !row.paid.empty() && row.paid != "0";
        // A sum beyond the currency range leaves the total as it was.
        if ((!paid && price->sign() > 0) || (paid && price->sign() < 0))
            total = total.plus(*price).value_or(total);
    }
    return total;
}

Currency::Amount signedCharge(Currency::Amount charge, bool inTime) {
    const bool negative = charge.sign() < 0;
    // Charge 50 in time becomes -50; -50 in time stays, so repeating the call changes nothing.
    return negative != inTime ? charge.negated() : charge;
}

std::string weekSuffix(const std::string& dateText) {
    TDateTime date = 0;
    if (dateText.empty() || !DateTime::tryParseDb(dateText, date))
        return {};
    return "/" + std::to_string(DateTime::weekOfYear(date));
}

} // namespace AppRules
