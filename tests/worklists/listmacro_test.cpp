// The texts of the work lists' macro run and of their day, without a window:
// the question, the one quoted argument, the short date with the time of
// day only when there is one, and the long date of the caption.

#include "worklists/listdates.h"
#include "worklists/listmacro.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

TEST(ListMacro, QuestionAndArgument) {
    EXPECT_EQ(ListMacro::question("HandleActive", "2024-05-17"),
              "HandleActive(\"2024-05-17\") will be executed. Continue?");
    EXPECT_EQ(ListMacro::question("CreatedDocument", "CREATED ON"),
              "CreatedDocument(\"CREATED ON\") will be executed. Continue?");
    const std::pair<const char*, const char*> arguments[] = {
        {"2024-05-17", "'2024-05-17'"},
        {"2024-05-17 09:30:00", "'2024-05-17 09:30:00'"},
        {"it's, a", "'it''s, a'"},
        {"", "''"},
    };
    for (const auto& [text, argument] : arguments)
        EXPECT_EQ(ListMacro::argument(text), argument) << text;
}

TEST(ListDates, ShortAndLongDates) {
    const TDateTime day = DateTime::encodeDate(2024, 5, 17);
    EXPECT_EQ(ListDates::shortDateTime(day), "2024-05-17");
    EXPECT_EQ(ListDates::shortDateTime(day + 0.5), "2024-05-17 12:00:00");
    EXPECT_EQ(ListDates::shortDateTime(DateTime::encodeDateTime(2024, 5, 17, 9, 30, 5)),
              "2024-05-17 09:30:05");
    EXPECT_EQ(ListDates::longDate(day + 0.75),
              QLocale::system().toString(QDate(2024, 5, 17), QLocale::LongFormat).toStdString());
}
