/*
 * Turns one line of text into a command or an error, ending at the first check that fails.
 * parseLine() checks the bytes, splits header from parameter at the first blank, looks the header
 * up in kRules through findRule() and reads the parameter with integer(). What a header allows is
 * data in kRules, so the parsing code has no case per header. makeError() adds the standard text
 * to a code, and errorLine() writes the result as a reply.
 */
#include "scpi/Parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

namespace zelk::scpi {
namespace {

// A keyword matches its short form or its long form, in any case.
struct Keyword {
    std::string_view longForm;
    std::string_view shortForm;
};

enum class Form { QueryOnly, CommandOnly, Both };

struct HeaderRule {
    Header header;
    std::array<Keyword, 2> path; // the second keyword empty for a one-keyword header
    Form form;
    bool takesValue; // the command form takes one integer
};

constexpr Keyword kNone{};
constexpr Keyword kSpeed{"SPEED", "SPE"};
constexpr Keyword kMove{"MOVE", "MOVE"};

// The count has to equal the number of rows: a row left zero-filled has empty keywords and would
// match an empty header. No two rows fit the same header, so their order is free.
constexpr std::array<HeaderRule, 15> kRules{{
    {Header::Idn, {Keyword{"*IDN", "*IDN"}, kNone}, Form::QueryOnly, false},
    {Header::Cls, {Keyword{"*CLS", "*CLS"}, kNone}, Form::CommandOnly, false},
    {Header::Opc, {Keyword{"*OPC", "*OPC"}, kNone}, Form::QueryOnly, false},
    {Header::SystemError,
     {Keyword{"SYSTEM", "SYST"}, Keyword{"ERROR", "ERR"}},
     Form::QueryOnly,
     false},
    {Header::Axis, {Keyword{"AXIS", "AXIS"}, kNone}, Form::Both, true},
    {Header::SpeedInitial, {kSpeed, Keyword{"INITIAL", "INIT"}}, Form::Both, true},
    {Header::SpeedRate, {kSpeed, Keyword{"RATE", "RATE"}}, Form::Both, true},
    {Header::SpeedDrive, {kSpeed, Keyword{"DRIVE", "DRIV"}}, Form::Both, true},
    {Header::MoveRelative, {kMove, Keyword{"RELATIVE", "REL"}}, Form::CommandOnly, true},
    {Header::MoveAbsolute, {kMove, Keyword{"ABSOLUTE", "ABS"}}, Form::CommandOnly, true},
    {Header::Home, {Keyword{"HOME", "HOME"}, kNone}, Form::CommandOnly, true},
    {Header::Stop, {Keyword{"STOP", "STOP"}, kNone}, Form::CommandOnly, false},
    {Header::Position, {Keyword{"POSITION", "POS"}, kNone}, Form::Both, true},
    {Header::Status, {Keyword{"STATUS", "STAT"}, kNone}, Form::QueryOnly, false},
    {Header::Moving, {Keyword{"MOVING", "MOV"}, kNone}, Form::QueryOnly, false},
}};

struct Code {
    int code;
    std::string_view text;
};

constexpr std::array<Code, 12> kTexts{{
    {errors::kInvalidCharacter, "Invalid character"},
    {errors::kDataType, "Data type error"},
    {errors::kParameterNotAllowed, "Parameter not allowed"},
    {errors::kMissingParameter, "Missing parameter"},
    {errors::kUndefinedHeader, "Undefined header"},
    {errors::kExecution, "Execution error"},
    {errors::kProtected, "Command protected"},
    {errors::kSettingsConflict, "Settings conflict"},
    {errors::kOutOfRange, "Data out of range"},
    {errors::kTooMuchData, "Too much data"},
    {errors::kHardware, "Hardware error"},
    {errors::kQueueOverflow, "Queue overflow"},
}};

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The sizes are compared first because std::equal reads b as far as a goes. The casts keep
// std::toupper() from getting a negative char, which is undefined.
bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Just the two exact spellings count: SPE and speed match kSpeed, SPEE does not.
bool matches(const Keyword& keyword, std::string_view word) {
    return sameLetters(word, keyword.longForm) || sameLetters(word, keyword.shortForm);
}

// The header's keywords, split at the colons; a leading colon names the root.
const HeaderRule* findRule(std::string_view header) {
    if (!header.empty() && header.front() == ':') {
        header.remove_prefix(1);
    }
    const auto colon = header.find(':');
    const std::string_view first = header.substr(0, colon);
    const std::string_view second =
        colon == std::string_view::npos ? std::string_view{} : header.substr(colon + 1);
    // A second keyword must follow a colon and there is no third: SPEED: and SPEED:RATE:X are
    // refused here.
    if (colon != std::string_view::npos && (second.empty() || second.find(':') != second.npos)) {
        return nullptr;
    }
    for (const HeaderRule& rule : kRules) {
        // The colon has to agree with the rule too, so SPEED alone and AXIS:RATE both fail.
        const bool secondMatches =
            rule.path[1].longForm.empty()
                ? colon == std::string_view::npos
                : colon != std::string_view::npos && matches(rule.path[1], second);
        if (matches(rule.path[0], first) && secondMatches) {
            return &rule;
        }
    }
    return nullptr;
}

// An optionally signed decimal integer and nothing else.
std::variant<std::int32_t, Error> integer(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        i = 1;
    }
    if (i == text.size()) {
        return makeError(errors::kDataType, "an integer is expected");
    }
    std::int64_t value = 0;
    // One above the largest value, 2147483648, so that -2147483648 gets through the loop; without
    // the minus sign the same digits are refused after it.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return makeError(errors::kDataType, "an integer is expected");
        }
        // Once too large, the value stops growing and cannot overflow, but the scan goes on:
        // 99999999999x is a data type error, not a number out of range.
        if (!tooLarge) {
            value = value * 10 + (c - '0');
            tooLarge = value > kLimit;
        }
    }
    value = negative ? -value : value;
    if (tooLarge || value > std::numeric_limits<std::int32_t>::max()) {
        return makeError(errors::kOutOfRange, "the number does not fit in 32 bits");
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

Error makeError(int code, std::string_view detail) {
    const auto known = std::find_if(kTexts.begin(), kTexts.end(),
                                    [code](const Code& entry) { return entry.code == code; });
    // A code without a row in kTexts still gets a text. With a detail, -104 reads: Data type
    // error; an integer is expected.
    std::string text(known == kTexts.end() ? std::string_view("Error") : known->text);
    if (!detail.empty()) {
        text.append("; ").append(detail);
    }
    return {code, std::move(text)};
}

std::string errorLine(const Error& error) {
    return std::to_string(error.code) + ",\"" + error.text + "\"";
}

bool isBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), blank);
}

std::variant<Command, Error> parseLine(std::string_view line) {
    // The whole line is checked before it is split, so a bad byte in the parameter wins over an
    // unknown header. The cast makes bytes from 0x80 up compare right where char is signed.
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || (byte < 0x20 && c != '\t') || byte == 0x7F) {
            return makeError(errors::kInvalidCharacter, "only printable ASCII is taken");
        }
    }
    line = trimmed(line);
    // Without a blank the header is the whole line and the parameter is empty. The question mark
    // has to touch the header: AXIS ? is a command with the parameter ?, which integer() refuses.
    const auto space = std::find_if(line.begin(), line.end(), blank);
    std::string_view header = line.substr(0, static_cast<std::size_t>(space - line.begin()));
    const std::string_view parameter =
        trimmed(line.substr(static_cast<std::size_t>(space - line.begin())));
    const bool query = !header.empty() && header.back() == '?';
    if (query) {
        header.remove_suffix(1);
    }
    const HeaderRule* rule = findRule(header);
    // A known header in the wrong form, such as STOP? or *IDN, gets the same error as an unknown
    // one.
    if (rule == nullptr || (query && rule->form == Form::CommandOnly) ||
        (!query && rule->form == Form::QueryOnly)) {
        return makeError(errors::kUndefinedHeader);
    }
    Command command{rule->header, query, std::nullopt};
    if (query || !rule->takesValue) {
        if (!parameter.empty()) {
            return makeError(errors::kParameterNotAllowed);
        }
        return command;
    }
    if (parameter.empty()) {
        return makeError(errors::kMissingParameter);
    }
    // Caught before integer(), which would call 1,2 a data type error.
    if (parameter.find(',') != std::string_view::npos) {
        return makeError(errors::kParameterNotAllowed, "one number is taken");
    }
    auto value = integer(parameter);
    if (auto* error = std::get_if<Error>(&value)) {
        return std::move(*error);
    }
    command.value = std::get<std::int32_t>(value);
    return command;
}

} // namespace zelk::scpi
