// The parser alone: which header a line names, and the error a line makes. The session tests
// show what the errors do; these show the reading.
#include "scpi/LineBuffer.h"
#include "scpi/Parser.h"

#include <gtest/gtest.h>

using namespace zelk::scpi;

namespace {

// An empty value means the line carried no number, which the cases keep apart from a number such
// as 3.
struct HeaderCase {
    const char* line;
    Header header;
    bool query;
    std::optional<std::int32_t> value;
};

// The table covers short and long keywords, lower case, a tab as separator, signed numbers and
// both ends of the 32-bit range. Since the query flag is compared too, AXIS 3 and AXIS? share one
// header and differ in that flag and the value.
TEST(ParserTest, HeadersInTheirFormsWithTheirValues) {
    const HeaderCase cases[] = {
        {"*IDN?", Header::Idn, true, {}},
        {"*cls", Header::Cls, false, {}},
        {"SYSTEM:ERROR?", Header::SystemError, true, {}},
        {"AXIS 3", Header::Axis, false, 3},
        {"AXIS?", Header::Axis, true, {}},
        {"SPE:INIT +10", Header::SpeedInitial, false, 10},
        {"SPEED:INITIAL?", Header::SpeedInitial, true, {}},
        {"speed:drive\t999", Header::SpeedDrive, false, 999},
        {"MOVE:RELATIVE -2147483648", Header::MoveRelative, false, INT32_MIN},
        {"MOVE:ABS 2147483647", Header::MoveAbsolute, false, INT32_MAX},
        {"HOME 6", Header::Home, false, 6},
        {"STOP", Header::Stop, false, {}},
        {"POS -5", Header::Position, false, -5},
        {"STAT?", Header::Status, true, {}},
        {"MOV?", Header::Moving, true, {}},
        {"MOVING?", Header::Moving, true, {}},
    };
    for (const HeaderCase& c : cases) {
        const auto parsed = parseLine(c.line);
        const auto* command = std::get_if<Command>(&parsed);
        // get_if gives null when the line parsed to an Error, so this has to be an ASSERT: the
        // checks below dereference the pointer.
        ASSERT_NE(command, nullptr) << c.line;
        EXPECT_EQ(command->header, c.header) << c.line;
        EXPECT_EQ(command->query, c.query) << c.line;
        EXPECT_EQ(command->value, c.value) << c.line;
    }
}

// A keyword matches in its short or its long form and nothing between: SPE and SPEED are taken,
// SPEE and SP are not. Empty keywords and doubled marks fail the same way.
TEST(ParserTest, ANearlyRightKeywordIsNoKeyword) {
    for (const char* line : {"SPEE:INIT 1", "SP:INIT 1", "MOVE:RELA 1", "POSI?", ":", "?",
                             "AXIS:", "::AXIS?", "*IDN??"}) {
        const auto parsed = parseLine(line);
        ASSERT_TRUE(std::holds_alternative<Error>(parsed)) << line;
        EXPECT_EQ(std::get<Error>(parsed).code, errors::kUndefinedHeader) << line;
    }
}

TEST(LineBufferTest, AnOverlongLineComesOutOnceAndWhatItHoldsStaysBounded) {
    LineBuffer buffer(8);
    // Eight characters just fit the limit, with the line ending not counted. The nine after them
    // exceed it before their newline has come.
    buffer.append("12345678\r\n123456789");
    EXPECT_EQ(buffer.next()->text, "12345678");
    for (int i = 0; i < 1000; ++i) {
        buffer.append("xxxxxxxxxxxxxxxx");
    }
    // After 16000 more bytes the buffer may hold one byte over the limit at most, so a client that
    // sends no newline cannot make it grow.
    EXPECT_LE(buffer.size(), 9U);
    EXPECT_FALSE(buffer.next());
    buffer.append("\nok\n");
    // The newline ends the overlong line, which comes out once, flagged and without its text. The
    // next line then reads normally.
    const auto overlong = buffer.next();
    EXPECT_TRUE(overlong->overlong);
    EXPECT_EQ(overlong->text, "");
    EXPECT_EQ(buffer.next()->text, "ok");
    EXPECT_EQ(buffer.size(), 0U);
}

} // namespace
