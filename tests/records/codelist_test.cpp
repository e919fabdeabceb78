// The codes list's statements and the currency forms of an amount, as text
// on both dialects.

#include "records/codelist.h"

#include "data/dialect.h"
#include "records/currency.h"

#include <gtest/gtest.h>

#include <utility>

// Compares finished texts and needs no database: a Dialect built from just an engine is enough to
// form a statement. The statement checks run once per engine, and apart from the list's order
// terms, which come from the dialect, the expected text is the same on both. The currency checks
// convert amounts between the form shown in a cell and the form stored.
TEST(CodeList, NamesAndStatementsOnBothDialects) {
    EXPECT_EQ(CodeList::provisionalName(255), "0000FF");
    EXPECT_EQ(CodeList::provisionalName(0x80FF00), "80FF00");
    // Only the low 24 bits count: -1 has all bits set and gives FFFFFF.
    EXPECT_EQ(CodeList::provisionalName(-1), "FFFFFF");
    EXPECT_EQ(CodeList::fittedName("abcdefghijklmnopqrst"), "abcdefghijklmnop");
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const Dialect d(engine);
        EXPECT_EQ(CodeList::listStatement(d), "select * from codes order by " +
                                                  d.caseless("CODE_NAME") + "," +
                                                  d.ordinal("CODE_NAME"));
        // The charge goes in as a bare number, so text that is no number becomes 0, while names
        // are quoted.
        EXPECT_EQ(CodeList::updateStatement(d, "o'ld", "new", "1; drop table codes"),
                  "update codes set CODE_NAME='new',APP_CHARGE=0 where CODE_NAME='o''ld'");
        EXPECT_EQ(CodeList::updateStatement(d, "a", "abcdefghijklmnopqrst", "12.5"),
                  "update codes set CODE_NAME='abcdefghijklmnop',APP_CHARGE=12.5 where "
                  "CODE_NAME='a'");
        EXPECT_EQ(CodeList::colorStatement(d, "a", 0x1FFFFFF),
                  "update codes set CODE_COLOR=16777215 where CODE_NAME='a'");
        EXPECT_EQ(CodeList::rowStatement(d, "abcdefghijklmnopqrst"),
                  "select * from codes where CODE_NAME='abcdefghijklmnop'");
    }
}

TEST(Currency, CellAndDatabaseForms) {
    const std::pair<const char*, const char*> toCell[] = {{"12.5", "12.50"}, {"0", "0.00"},
                                                          {"-3", "-3.00"},   {"", ""},
                                                          {"x", "x"},        {"1.2500", "1.25"}};
    for (const auto& [data, cell] : toCell)
        EXPECT_EQ(Currency::toCell(data), cell) << data;
    // The stored form is rounded to four decimals and loses trailing zeros and the sign of a zero;
    // text, infinity and 1e20 become 0.
    const std::pair<const char*, const char*> toData[] = {
        {"12.50", "12.5"}, {"abc", "0"},           {"", "0"},     {" 7 ", "7"}, {"1e20", "0"},
        {"inf", "0"},      {"0.123456", "0.1235"}, {"-0.00", "0"}};
    for (const auto& [cell, data] : toData)
        EXPECT_EQ(Currency::toData(cell), data) << cell;
}
