// The appointments list's rules without a window: prices, the extra rows,
// the total of a range, the sign of a charge cancelled in time and the week
// numbers shown beside dates.

#include "archive/apprules.h"

#include <gtest/gtest.h>

TEST(AppRules, PriceIsChargeTimesMinutesOverSixtyTruncated) {
    struct Case {
        const char* charge;
        const char* minutes;
        const char* price;
    };
    const Case cases[] = {
        {"45", "90", "67.5"},   {"45.00", "90", "67.5"}, {"10", "1", "0.1666"},
        {"-45", "90", "-67.5"}, {"-10", "1", "-0.1666"}, {"45", "", "0"},
        {"", "90", "0"},        {"30", "60", "30"},      {"45", "90.0", "67.5"},
        {"none", "90", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppRules::priceData(c.charge, c.minutes), c.price)
            << c.charge << " x " << c.minutes;
}

TEST(AppRules, TheTwoExtraRowsFollowTheDataRows) {
    // Three data rows: rows 4 and 5 are the separator and the total.
    EXPECT_FALSE(AppRules::isExtraRow(3, 6));
    EXPECT_TRUE(AppRules::isExtraRow(4, 6));
    EXPECT_TRUE(AppRules::isExtraRow(5, 6));
    EXPECT_FALSE(AppRules::isExtraRow(6, 6));
    // An empty list has none.
    EXPECT_FALSE(AppRules::isExtraRow(0, 1));
}

TEST(AppRules, TheTotalAddsWhatIsOutstandingInTheRangeClippedAtTheLastDataRow) {
    // Rows 1..3 hold data, 4 the separator, 5 the total: RowCount 6.
    const std::vector<AppRules::PricedRow> grid = {
        {"0", "67.50"}, {"0", "30.00"}, {"1", "20.00"}, {"", ""}, {"", "97.50"}};
    auto total = [&](int first, int count) {
        const int clipped = AppRules::summaryCount(first, count, 6);
        std::vector<AppRules::PricedRow> range;
        for (int row = first; row < first + clipped; ++row)
            range.push_back(grid[static_cast<std::size_t>(row - 1)]);
        return AppRules::summaryTotal(range).text(2);
    };
    struct Case {
        int first, count;
        const char* total;
    };
    const Case cases[] = {
        {1, 3, "97.50"}, // unpaid 67.50 + 30.00; the paid 20.00 is settled
        {1, 5, "97.50"}, // a selection of every row is clipped at the last data row
        {2, 1, "30.00"}, {3, 1, "0.00"}, {4, 1, "0.00"}, // the separator alone
        {5, 1, "0.00"},                                  // the total alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(total(c.first, c.count), c.total) << c.first << "+" << c.count;
    EXPECT_EQ(AppRules::summaryCount(4, 1, 6), 0);
    EXPECT_EQ(AppRules::summaryCount(5, 1, 6), -1);

    // A credit paid out counts, an unpaid negative price does not.
    EXPECT_EQ(AppRules::summaryTotal({{"1", "-20.00"}, {"0", "-5.00"}, {"0", "10.00"}}).text(2),
              "-10.00");
    // Totals are exact: many small prices add up to the cent.
    std::vector<AppRules::PricedRow> cents(1000, {"0", "0.10"});
    EXPECT_EQ(AppRules::summaryTotal(cents).text(2), "100.00");
}

TEST(AppRules, TheChargeOfAnAppointmentCancelledInTimeIsNegative) {
    using Currency::Amount;
    struct Case {
        const char* charge;
        bool inTime;
        const char* signedCharge;
    };
    const Case cases[] = {{"45", true, "-45"}, {"-45", true, "-45"}, {"-45", false, "45"},
                          {"45", false, "45"}, {"0", true, "0"},     {"0", false, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(AppRules::signedCharge(*Currency::parse(c.charge), c.inTime).plain(),
                  c.signedCharge)
            << c.charge << (c.inTime ? " in time" : "");
}

TEST(AppRules, DatesShowTheirIsoWeek) {
    EXPECT_EQ(AppRules::weekSuffix("2024-01-08 09:00:00"), "/2");
    EXPECT_EQ(AppRules::weekSuffix("2021-01-03"), "/53");
    EXPECT_EQ(AppRules::weekSuffix(""), "");
    EXPECT_EQ(AppRules::weekSuffix("soon"), "");
}
