#include "controller/Commands.h"

#include "controller/Numbers.h"

namespace zelk::controller::commands {
namespace {

std::string join(std::initializer_list<std::string_view> parts) {
    std::string line;
    std::size_t size = 0;
    for (const auto part : parts) {
        size += part.size();
    }
    line.reserve(size);
    for (const auto part : parts) {
        line += part;
    }
    return line;
}

} // namespace

std::string axisPrefix(std::int32_t axisNumber) {
    return "A" + plainDecimal(axisNumber);
}

std::string jog(std::string_view prefix, const Speeds& s, int buttonIndex) {
    return step(prefix, s, kJogPulses, buttonIndex);
}

std::string step(std::string_view prefix, const Speeds& s, std::int32_t pulses, int buttonIndex) {
    return join({prefix, "#L", plainDecimal(s.initial), "R", plainDecimal(s.rate), "F",
                 plainDecimal(s.drive), "P", plainDecimal(pulses), direction(buttonIndex)});
}

std::string originMode(std::string_view prefix, std::int32_t mode) {
    return join({prefix, "*M1", plainDecimal(mode)});
}

std::string originReturn(std::string_view prefix, const Speeds& s) {
    return join({prefix, "#L", plainDecimal(s.initial), "R", plainDecimal(s.rate), "F",
                 plainDecimal(s.drive), "OG"});
}

std::string axisQuery(std::string_view prefix) {
    return join({prefix, "?IB"});
}
std::string statusQuery(std::string_view prefix) {
    return join({prefix, "?IA"});
}
std::string positionQuery(std::string_view prefix) {
    return join({prefix, "?S"});
}

std::string positionSet(std::string_view prefix, std::int32_t position) {
    return join({prefix, "#S", plainDecimal(position)});
}

} // namespace zelk::controller::commands
