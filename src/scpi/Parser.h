#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The SCPI commands the panel takes, read from one line of a client. Free of Qt, and of any
// state: every byte of a line is a client's and may be anything.
namespace zelk::scpi {

// The longest line taken, without its line end.
inline constexpr std::size_t kMaxLine = 4096;

enum class Header {
    Idn,
    Cls,
    Opc,
    SystemError,
    Axis,
    SpeedInitial,
    SpeedRate,
    SpeedDrive,
    MoveRelative,
    MoveAbsolute,
    Home,
    Stop,
    Position,
    Status,
    Moving,
};

struct Command {
    Header header;
    bool query = false;
    std::optional<std::int32_t> value; // the parameter, when the header takes one
};

// An entry of the error queue: a negative SCPI code and its text.
struct Error {
    int code;
    std::string text;
};

// The standard errors a line can make.
namespace errors {
inline constexpr int kInvalidCharacter = -101;
inline constexpr int kDataType = -104;
inline constexpr int kParameterNotAllowed = -108;
inline constexpr int kMissingParameter = -109;
inline constexpr int kUndefinedHeader = -113;
inline constexpr int kExecution = -200;
inline constexpr int kProtected = -203;
inline constexpr int kSettingsConflict = -221;
inline constexpr int kOutOfRange = -222;
inline constexpr int kTooMuchData = -223;
inline constexpr int kHardware = -240;
inline constexpr int kQueueOverflow = -350;
} // namespace errors

// The line's command, or the one error it makes. A blank line is no command: callers skip
// the lines `isBlank` finds.
std::variant<Command, Error> parseLine(std::string_view line);
bool isBlank(std::string_view line);

// "code,\"text\"", as SYSTem:ERRor? answers.
std::string errorLine(const Error& error);
Error makeError(int code, std::string_view detail = {});

} // namespace zelk::scpi
