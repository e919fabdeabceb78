// Columns as data: every conversion both ways in one table, the layout that
// puts the shown columns first, and the column index that refuses a name it
// does not know.

#include "lists/listcolumns.h"

#include "platform/exceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct ConversionCase {
    Conversion conversion;
    const char* data; // from the database
    const char* cell; // as shown
    const char* back; // the shown cell in database form again
};

// Database text -> cell text -> database text.
const ConversionCase conversions[] = {
    {Conversion::Plain, "abc", "abc", "abc"},
    {Conversion::Plain, "", "", ""},
    {Conversion::YesNo, "1", "Y", "1"},
    {Conversion::YesNo, "0", "N", "0"},
    {Conversion::YesNo, "-1", "Y", "1"},  // any number but 0 is set
    {Conversion::YesNo, "0.0", "N", "0"}, // a flag read as a decimal
    {Conversion::YesNo, "", "", "0"},     // nothing shown for nothing
    {Conversion::EmptyZero, "", "", "0"},
    {Conversion::EmptyZero, "5", "5", "5"},
    {Conversion::EmptyCancelled, "", "1", "1"}, // no appointment: counts as cancelled
    {Conversion::EmptyCancelled, "0", "0", "0"},
    {Conversion::QuotedName, "letter.doc", "letter.doc", "'letter.doc'"},
    {Conversion::QuotedName, "it's.doc", "it's.doc", "'it''s.doc'"},
    {Conversion::Minutes, "90", "01:30", "90"},
    {Conversion::Minutes, "485", "08:05", "485"},
    {Conversion::Minutes, "6000", "100:00", "6000"},
    {Conversion::Minutes, "90.0", "01:30", "90"}, // a sum read as a decimal
    {Conversion::Minutes, "", "", "0"},
    {Conversion::Currency, "12.5", "12.50", "12.5"},
    {Conversion::Currency, "1.2500", "1.25", "1.25"}, // PostgreSQL's numeric form
    {Conversion::Currency, "0", "0.00", "0"},
    {Conversion::Currency, "", "", "0"},
};

} // namespace

TEST(ListColumns, EveryConversionBothWays) {
    for (const ConversionCase& c : conversions) {
        SCOPED_TRACE(std::string(c.data) + " -> " + c.cell);
        EXPECT_EQ(dataToCell(c.conversion, c.data), c.cell);
        EXPECT_EQ(cellToData(c.conversion, c.cell), c.back);
    }
    // Cells typed by the user.
    EXPECT_EQ(cellToData(Conversion::YesNo, "y"), "0"); // only the shown "Y" is set
    EXPECT_EQ(cellToData(Conversion::Currency, "abc"), "0");
    EXPECT_EQ(cellToData(Conversion::Minutes, "2:5"), "125");
    EXPECT_THROW(cellToData(Conversion::Minutes, "two hours"), Exception);
}

TEST(ListColumns, TheLayoutShowsItsLabelledColumnsFirst) {
    const ListLayout layout({{"APP_ID", ""},
                             {"CODE_NAME", "CODE", 90},
                             {"CANCELLED", "", 0, Conversion::EmptyCancelled},
                             {"DOC_DATE", "LAST MODIFIED", 171, Conversion::Plain, Align::Right}},
                            "APP_ID", "CODE_NAME");
    EXPECT_EQ(layout.shown(), 2);
    EXPECT_EQ(layout.metaData(), "CODE_NAME,DOC_DATE,APP_ID,CANCELLED");
    EXPECT_EQ(layout.metaLabels(), "CODE,\"LAST MODIFIED\"");
    EXPECT_EQ(layout.col("APP_ID"), 2);
    EXPECT_EQ(layout.col("cancelled"), 3); // names compare without regard to case
    EXPECT_EQ(layout[1].align, Align::Right);
    EXPECT_EQ(layout.indexOf("PRICE"), -1);
}

TEST(ListColumns, AnUnknownColumnIsAProgrammingError) {
    const ListLayout layout({{"NAME", "NAME", 100}}, "NAME");
    try {
        layout.col("PRICE");
        ADD_FAILURE() << "no ProgException";
    } catch (const ProgException& e) {
        EXPECT_THAT(e.message(), testing::HasSubstr("listcolumns"));
        EXPECT_THAT(e.message(), testing::EndsWith("unknown column PRICE"));
    }
    // A row id or an editable column that is no column is refused when the layout is made.
    EXPECT_THROW(ListLayout({{"NAME", "NAME", 100}}, "ID"), ProgException);
    EXPECT_THROW(ListLayout({{"NAME", "NAME", 100}}, "NAME", "NAME,CITY"), ProgException);
}
