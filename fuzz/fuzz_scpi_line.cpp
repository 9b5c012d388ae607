// The SCPI line buffer and parser on any bytes, cut into pieces the input chooses: what the
// buffer holds stays bounded, every line comes out as it arrived or as one overlong line, and
// every line parses to a command or to one of the known errors.
#include "FuzzInput.h"
#include "scpi/LineBuffer.h"
#include "scpi/Parser.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

using zelk::fuzz::require;
namespace scpi = zelk::scpi;

constexpr std::array<int, 6> kLineErrors{
    scpi::errors::kInvalidCharacter,    scpi::errors::kDataType,
    scpi::errors::kParameterNotAllowed, scpi::errors::kMissingParameter,
    scpi::errors::kUndefinedHeader,     scpi::errors::kOutOfRange};

bool printable(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return c == '\t' || (b >= 0x20 && b < 0x7F);
    });
}

void checkLine(const scpi::LineBuffer::Line& line, const std::string& expected,
               std::size_t maxLine) {
    std::string_view raw = expected;
    if (!raw.empty() && raw.back() == '\r') {
        raw.remove_suffix(1);
    }
    require(line.overlong == (raw.size() > maxLine), "overlong exactly when too long");
    if (line.overlong) {
        require(line.text.empty(), "an overlong line keeps nothing");
        return;
    }
    require(line.text == raw, "a line comes out as it arrived");
    const auto parsed = scpi::parseLine(line.text);
    if (const auto* error = std::get_if<scpi::Error>(&parsed)) {
        require(std::find(kLineErrors.begin(), kLineErrors.end(), error->code) != kLineErrors.end(),
                "a line makes only the errors of a line");
        require(printable(line.text) || error->code == scpi::errors::kInvalidCharacter,
                "a byte that is not printable ASCII is an invalid character");
        require(printable(scpi::errorLine(*error)), "an error line is printable ASCII");
    } else {
        require(printable(line.text), "only printable ASCII makes a command");
        const auto& command = std::get<scpi::Command>(parsed);
        require(!(command.query && command.value), "a query carries no value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::Input in(data, size);
    // A bound the input chooses lets short inputs reach it; the session's is kMaxLine.
    const std::size_t maxLine = in.byte() % 64 + 1;
    const std::string stream = in.rest();
    std::vector<std::string> expected;
    std::string current;
    for (const char c : stream) {
        if (c == '\n') {
            expected.push_back(std::exchange(current, {}));
        } else {
            current.push_back(c);
        }
    }

    scpi::LineBuffer buffer(maxLine);
    std::size_t taken = 0;
    std::size_t at = 0;
    std::size_t piece = 1;
    while (at < stream.size()) {
        const std::size_t n = std::min(piece, stream.size() - at);
        buffer.append(std::string_view(stream).substr(at, n));
        at += n;
        piece = piece * 3 % 1024 + 1; // pieces of many sizes, the same for the same input
        while (auto line = buffer.next()) {
            require(taken < expected.size(), "no line comes out before its LF");
            checkLine(*line, expected[taken++], maxLine);
        }
        require(buffer.size() <= maxLine + 1, "the buffer holds at most one line");
    }
    require(taken == expected.size(), "every line that ended came out");
    return 0;
}
