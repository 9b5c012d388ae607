/*
 * Checks three conversions between text and numbers, each on its own with literal cases. The
 * lenient reader takes what number it can from the start of a text and gives 0 when there is none.
 * The rounding step yields a 32-bit integer or nothing, and the entry check accepts only a whole
 * plain integer within its bounds.
 */
#include "controller/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace zelk::controller;

namespace {

TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
    // Spaces, tabs and line feeds are skipped even between digits, so "\t7\n8" gives 78, while a
    // carriage return ends the number, so "3\r4" gives 3. An exponent without digits is dropped:
    // "1e" is 1. Hexadecimal, "inf" and "nan", which strtod would accept, give 0.
    const std::pair<std::string_view, double> cases[] = {
        {"-250\r\n", -250}, {"  +42\r\n", 42}, {"1 2 3\r\n", 123}, {"\t7\n8", 78}, {"12.5", 12.5},
        {"X100", 0},        {"", 0},           {"\r\n", 0},        {"1.2.3", 1.2}, {".5", 0.5},
        {"-", 0},           {"1e3x", 1000},    {"1e", 1},          {"2E-1", 0.2},  {"0x10", 0},
        {"inf", 0},         {"nan", 0},        {"12a", 12},        {"--1", 0},     {"3\r4", 3},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_DOUBLE_EQ(leadingNumber(text), value) << '"' << text << '"';
    }
}

TEST(LeadingNumber, ReadsAPointWhateverTheProgramsLocale) {
    // Copied at once, because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    }
    const double value = leadingNumber("13.5\r\n");
    // The locale belongs to the whole process, so it is put back before the check and later tests
    // do not inherit the decimal comma.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_DOUBLE_EQ(value, 13.5);
}

TEST(NearestInt, HalfwayGoesToEvenAndOutOfRangeIsEmpty) {
    EXPECT_EQ(nearestInt32(12.5), 12);
    EXPECT_EQ(nearestInt32(13.5), 14);
    EXPECT_EQ(nearestInt32(-2.5), -2);
    EXPECT_EQ(nearestInt32(-2.6), -3);
    EXPECT_EQ(nearestInt32(2147483647.0), 2147483647);
    EXPECT_EQ(nearestInt32(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    // One past the largest 32-bit value; a plain cast of it would be undefined behaviour, so the
    // result is empty instead.
    EXPECT_EQ(nearestInt32(2147483648.0), std::nullopt);
    EXPECT_EQ(nearestInt32(-2147483649.0), std::nullopt);
    EXPECT_EQ(nearestInt32(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(nearestInt32(std::nan("")), std::nullopt);
}

struct EntryCase {
    std::string_view text;
    std::int32_t low;
    std::int32_t high;
    bool passes;
};

TEST(EntryCheck, BoundsAreInclusiveAndOnlyPlainNumbersPass) {
    // Blanks around the number, a plus sign and leading zeros pass; a blank inside, a point, an
    // exponent, full-width digits or a trailing line feed fail. "12a" fails here although
    // leadingNumber reads 12 from it.
    const EntryCase cases[] = {
        {"10", 10, 9999, true},
        {"9999", 10, 9999, true},
        {"9", 10, 9999, false},
        {"10000", 10, 9999, false},
        {"-8000000", -8000000, 8000000, true},
        {"8000000", -8000000, 8000000, true},
        {"8000001", -8000000, 8000000, false},
        {"-8000001", -8000000, 8000000, false},
        {"", 0, 8000000, false},
        {"12a", 0, 8000000, false},
        {"1.0", 0, 8000000, false},
        {"100.", 0, 8000000, false},
        {".5", 0, 8000000, false},
        {"-1", 0, 8000000, false},
        {" 100 ", 10, 9999, true},
        {"+100", 10, 9999, true},
        {"0100", 10, 9999, true},
        {"1 00", 10, 9999, false},
        {"1e3", 1, 9999, false},
        {"0x10", 0, 9999, false},
        {"-", 0, 10, false},
        {" ", 0, 10, false},
        {"１００", 10, 9999, false},
        {"100\n", 10, 9999, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entryPasses(c.text, c.low, c.high), c.passes) << '"' << c.text << '"';
    }
}

} // namespace
