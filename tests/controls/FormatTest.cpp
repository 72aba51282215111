// Display formats of grids and formatted boxes.
#include "grid/FlexGrid.h"

#include <gtest/gtest.h>

using ferrow::formatDateText;
using ferrow::formatNumber;
using ferrow::readNumber;

namespace {

struct Case {
    const char* text;
    const char* format;
    const char* shown;
};

TEST(FormatNumber, CaseTable)
{
    const Case cases[] = {
        // money in grids and boxes
        {"1234.5", "$#,##0.00", "$1,234.50"},
        {"1234567.891", "$#,##0.00", "$1,234,567.89"},
        {"0", "$#,##0.00", "$0.00"},
        {".5", "$#,##0.00", "$0.50"},
        {"-1234.5", "$#,##0.00", "-$1,234.50"},
        {"-1234.5", "$#,##0.00;($#,##0.00)", "($1,234.50)"},
        {"1234.5", "$#,##0.00;($#,##0.00)", "$1,234.50"},
        // a negative that rounds to nothing shows as zero, without a sign
        {"-0.001", "$#,##0.00;($#,##0.00)", "$0.00"},
        {"-0.004", "#,##0.00", "0.00"},
        // rounding: half away from zero on the number as written, carrying into the whole part
        {"2.675", "#,##0.00", "2.68"},
        {"-2.675", "#,##0.00", "-2.68"},
        {"1.005", "$#,##0.00", "$1.01"},
        {"999.995", "#,##0.00", "1,000.00"},
        {"0.125", "#,##0.00", "0.13"},
        {"7.5", "#,##0", "8"},
        {"-.5", "#,##0", "-1"},
        // beyond the digits a double holds exactly, and far below a cent: no exponent shown
        {"100000000000000000000", "#,##0", "100,000,000,000,000,000,000"},
        {"0.0000001", "0.0000000", "0.0000001"},
        {"0.00000049", "#,##0.00", "0.00"},
        {"1.5", "0.000000000000000000000000000000000000000000000000000000000000000000000000",
         "1.500000000000000000000000000000000000000000000000000000000000000000000000"},
        // the billing navigator's optional decimals
        {"150", "$#,###.##", "$150"},
        {"1234.5", "$#,###.##", "$1,234.5"},
        {"12.345", "$#,###.##", "$12.35"},
        {"0", "$#,###.##", "$0"},
        // literal text around the digits, and a digit mask
        {"1234.567", "#,##0K", "1,235K"},
        {"0", "#,##0K", "0K"},
        {"5551234567", "(###) ###-####", "(555) 123-4567"},
        {"0551234567", "(###) ###-####", "(055) 123-4567"},
        // text that reads as a number: blanks, a currency sign, separators, brackets, exponent
        {"  42 ", "#,##0.00", "42.00"},
        {"$1,234.50", "#,##0.00", "1,234.50"},
        {"(12.5)", "#,##0.00", "-12.50"},
        {"-$3", "$#,##0.00;($#,##0.00)", "($3.00)"},
        {"1e3", "#,##0", "1,000"},
        // not numbers: shown as they are
        {"", "$#,##0.00", ""},
        {"   ", "$#,##0.00", "   "},
        {"abc", "$#,##0.00", "abc"},
        {"12abc", "$#,##0.00", "12abc"},
        {"1.2.3", "#,##0.00", "1.2.3"},
        {"True", "#,##0.00", "True"},
        {"--5", "#,##0.00", "--5"},
        {"(-5)", "#,##0.00", "(-5)"},
        {",5", "#,##0.00", ",5"},
        {"inf", "#,##0.00", "inf"},
        // no format: the text itself
        {"1234.5", "", "1234.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.text, c.format).toStdString(), c.shown)
            << "text \"" << c.text << "\" format \"" << c.format << "\"";
}

TEST(FormatNumber, ReadNumberGivesTheValue)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1,234.5", 1234.5}, {"$ 12", 12}, {"(7)", -7}, {"-$0.25", -0.25}, {"+3", 3}, {"2.5E-1", 0.25}};
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_TRUE(readNumber(c.text, &v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(FormatNumber, CommasGroupThreeDigitsOrTheTextIsNoNumber)
{
    const struct {
        const char* text;
        bool number;
    } cases[] = {{"1,250.50", true}, {"12,345,678", true}, {"999,999", true}, {"12,50", false},
                 {"1,5", false},     {"1,2345", false},    {"1234,567", false}, {"1,", false},
                 {"1,,000", false},  {"1,000,00", false},  {",100", false}};
    for (const auto& c : cases)
        EXPECT_EQ(readNumber(c.text), c.number) << c.text;
}

TEST(FormatNumber, AmountsStayBelowABillion)
{
    double v = 0;
    EXPECT_TRUE(ferrow::readAmount("999,999,999.99", &v));
    EXPECT_DOUBLE_EQ(v, 999999999.99);
    EXPECT_TRUE(ferrow::readAmount("(5.00)", &v));
    EXPECT_DOUBLE_EQ(v, -5);
    for (const char* text : {"1,000,000,000", "-1e9", "9.3e14", "1e308", "12,50"})
        EXPECT_FALSE(ferrow::readAmount(text, &v)) << text;
}

TEST(FormatDate, CaseTable)
{
    const Case cases[] = {
        {"12/2/2010", "mm/dd/yyyy", "12/02/2010"},
        {"12/2/2010 3:04:05 PM", "mm/dd/yyyy", "12/02/2010"},
        {"2010-12-02", "mm/dd/yyyy", "12/02/2010"},
        {"2010-12-02 15:04:05", "m/d/yyyy h:nn AM/PM", "12/2/2010 3:04 PM"},
        {"12/2/2010 12:30:00 AM", "hh:mm", "00:30"},
        {"12/1/2010", "MMMM yyyy", "December 2010"},
        {"2/30/2010", "mm/dd/yyyy", "2/30/2010"},
        {"12/2/2010 25:00:00", "mm/dd/yyyy", "12/2/2010 25:00:00"},
        {"not a date", "mm/dd/yyyy", "not a date"},
        {"", "mm/dd/yyyy", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDateText(c.text, c.format).toStdString(), c.shown)
            << "text \"" << c.text << "\" format \"" << c.format << "\"";
}

} // namespace
