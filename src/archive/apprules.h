#pragma once
// The rules of the appointments list apart from its window: an
// appointment's price from its hourly charge and minutes, the outstanding
// total of a range of rows, where the two extra rows (a blank separator and
// the total) lie, the sign of a charge cancelled in time, and the texts the
// screen appends to dates and hours. Amounts are exact (records/currency.h).

#include "records/currency.h"

#include <string>
#include <vector>

namespace AppRules {

// The price of a row from its CHARGE and minutes (database texts; empty
// counts as 0) in the four-decimal database form: trunc(charge x minutes),
// then trunc(/ 60). "" when the charge is no amount or the price is beyond
// the currency range.
std::string priceData(const std::string& charge, const std::string& minutes);

// Whether row is the separator or the total row of a grid of rowCount rows
// (the label row, the data rows, then the two extra rows when there is data).
bool isExtraRow(int row, int rowCount);

// The number of rows from first that the total adds up: count, clipped so
// that the range ends at the last data row (0 or less when first is one of
// the extra rows).
int summaryCount(int first, int count, int rowCount);

// One row of the total's range: PAID in database form ("1" paid) and the
// PRICE cell as shown.
struct PricedRow {
    std::string paid;
    std::string price;
};
// The outstanding total: the prices of the unpaid rows above 0 and of the
// paid rows below 0 (a credit paid out); other rows add nothing.
Currency::Amount summaryTotal(const std::vector<PricedRow>& rows);

// The charge with the sign the in-time box gives it: negative when it is
// checked, positive when not; zero stays zero.
Currency::Amount signedCharge(Currency::Amount charge, bool inTime);

// What the screen appends to a non-empty date cell: "/" and the ISO week
// number of its date ("" for a text that is no date).
std::string weekSuffix(const std::string& dateText);

} // namespace AppRules
