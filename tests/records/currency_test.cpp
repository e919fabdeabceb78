// Exact currency amounts: reading texts of every form the engines and users
// give, the rounding of the shown decimals, the plain form of statements,
// sums that stay exact, and the price of minutes truncated in two steps.

#include "records/currency.h"

#include <gtest/gtest.h>

#include <climits>

using Currency::Amount;

// Checks amounts held as whole numbers of ten-thousandths, from reading a text through sums and
// prices to writing it out. Reading, adding and pricing return an optional that is empty when
// there is no valid result, so the tests look at it before using the value. The constant below
// marks the texts in the reading table that must give no amount.
constexpr long long none = LLONG_MIN;

TEST(Currency, ReadsTextsExactlyToTheFourthDecimal) {
    struct Case {
        const char* text;
        long long units; // none: no amount
    };
    // Half a unit rounds away from zero: 0.00005 gives 1 and -0.00005 gives -1, while 0.00004
    // gives 0. The last two rows sit at the limit of a 64-bit integer, where one unit more gives
    // no amount instead of wrapping around.
    const Case cases[] = {
        {"45", 450000},
        {"45.25", 452500},
        {"1.2500", 12500},
        {"-45.25", -452500},
        {".5", 5000},
        {"0.00005", 1},
        {"0.00004", 0},
        {"-0.00005", -1},
        {"0.123456", 1235},
        {"1e-05", 0},
        {"1.5E2", 1500000},
        {"+3", 30000},
        {" 7 ", 70000},
        {"0.1", 1000},
        {"", none},
        {"abc", none},
        {"1e20", none},
        {"inf", none},
        {"nan", none},
        {"12.5x", none},
        {"922337203685477.5807", 9223372036854775807LL},
        {"922337203685477.5808", none},
    };
    for (const Case& c : cases) {
        const auto amount = Currency::parse(c.text);
        if (c.units == none) {
            EXPECT_FALSE(amount.has_value()) << c.text;
            continue;
        }
        // Stops the test here, since the next line reads the value and an empty optional has none.
        ASSERT_TRUE(amount.has_value()) << c.text;
        EXPECT_EQ(amount->units(), c.units) << c.text;
    }
}

TEST(Currency, ShowsTwoDecimalsRoundedHalfAwayFromZeroAndWritesPlainNumbers) {
    struct Case {
        long long units;
        const char* shown;
        const char* plain;
    };
    // 675050 units are 67.505 and show as 67.51, one unit less shows as 67.50. An amount that
    // rounds to zero loses its minus sign when shown but keeps it in the plain form.
    const Case cases[] = {
        {675000, "67.50", "67.5"},      {675050, "67.51", "67.505"}, {675049, "67.50", "67.5049"},
        {-675050, "-67.51", "-67.505"}, {-40, "0.00", "-0.004"},     {0, "0.00", "0"},
        {10000, "1.00", "1"},           {5, "0.00", "0.0005"},
    };
    for (const Case& c : cases) {
        const Amount amount = Amount::fromUnits(c.units);
        EXPECT_EQ(amount.text(2), c.shown) << c.units;
        EXPECT_EQ(amount.plain(), c.plain) << c.units;
    }
    EXPECT_EQ(Amount::fromUnits(12345).text(4), "1.2345");
    EXPECT_EQ(Amount::fromUnits(15000).text(0), "2");
}

TEST(Currency, SumsStayExact) {
    Amount total;
    for (int i = 0; i < 10; ++i)
        total = *total.plus(*Currency::parse("0.1"));
    // Ten times 1000 units are exactly 10000; binary fractions would miss 1 slightly.
    EXPECT_EQ(total, *Currency::parse("1"));
    EXPECT_EQ(Currency::parse("0.1")->plus(*Currency::parse("0.2")), Currency::parse("0.3"));
    EXPECT_FALSE(Amount::fromUnits(Amount::maxUnits).plus(Amount::fromUnits(1)).has_value());
}

TEST(Currency, ThePriceOfMinutesIsTruncatedTowardsZeroInTwoSteps) {
    struct Case {
        const char* charge;
        long long minutes;
        const char* price; // four decimals
    };
    // The charge is per 60 minutes. For 33.3333 and 7 minutes, 333333 x 7 / 60 is 38888.85 and
    // gives 3.8888; dividing first would give 5555 x 7 = 38885.
    const Case cases[] = {
        {"45", 90, "67.5000"},    {"45", 0, "0.0000"},      {"10", 1, "0.1666"},
        {"-10", 1, "-0.1666"},    {"0.0001", 59, "0.0000"}, {"0.0001", 60, "0.0001"},
        {"33.3333", 7, "3.8888"}, {"-45", 90, "-67.5000"},  {"12.3456", 125, "25.7200"},
    };
    for (const Case& c : cases) {
        const auto price = Currency::price(*Currency::parse(c.charge), c.minutes);
        ASSERT_TRUE(price.has_value()) << c.charge;
        EXPECT_EQ(price->text(4), c.price) << c.charge << " x " << c.minutes;
    }
    // The price itself would fit, but doubling the largest amount before the division does not.
    EXPECT_FALSE(Currency::price(Amount::fromUnits(Amount::maxUnits), 2).has_value());
}
