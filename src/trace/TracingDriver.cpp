#include "trace/TracingDriver.h"

#include "trace/TraceText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace zelk::trace {
namespace {

using std::chrono::microseconds;

constexpr int kTimeWidth = 6; // the whole milliseconds: up to 16 minutes

std::string call(std::string_view name, std::initializer_list<std::string> args) {
    std::string text(name);
    text += '(';
    std::string_view separator;
    for (const std::string& arg : args) {
        text += separator;
        text += arg;
        separator = ", ";
    }
    text += ')';
    return text;
}

std::string number(long value) {
    return std::to_string(value);
}

std::string quoted(std::string_view bytes) {
    return '"' + escapeBytes(bytes) + '"';
}

std::string bytesOf(const void* data, long count) {
    if (data == nullptr || count <= 0) {
        return {};
    }
    return {static_cast<const char*>(data), static_cast<std::size_t>(count)};
}

// Milliseconds with three decimals; at the start of a line right-aligned, so that the calls
// line up.
std::string millis(microseconds at, int width = 0) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%*lld.%03lld", width,
                  static_cast<long long>(at.count() / 1000),
                  static_cast<long long>(at.count() % 1000));
    return text.data();
}

TracingDriver::Elapsed since(std::chrono::steady_clock::time_point start) {
    return [start] {
        return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
    };
}

} // namespace

TracingDriver::TracingDriver(gpib::GpibDriver& inner, std::unique_ptr<TraceSink> sink,
                             Elapsed elapsed)
    : inner_(inner), sink_(std::move(sink)),
      elapsed_(elapsed ? std::move(elapsed) : since(std::chrono::steady_clock::now())) {}

std::unique_ptr<gpib::GpibDriver> TracingDriver::toFile(std::string_view program,
                                                        const std::string& path,
                                                        gpib::GpibDriver& inner,
                                                        std::ostream& diagnostics) {
    auto sink = FileSink::open(program, path, diagnostics);
    if (!sink) {
        return nullptr;
    }
    // The time origin, on the steady clock that times the calls and on the wall clock.
    const auto start = std::chrono::steady_clock::now();
    sink->writeLine(millis(microseconds{0}, kTimeWidth) + " trace begins " +
                    wallClockText(std::chrono::system_clock::now()));
    return std::make_unique<TracingDriver>(inner, std::move(sink), since(start));
}

TracingDriver::~TracingDriver() {
    endRun();
}

std::string TracingDriver::outcome(int status) {
    std::string text = statusText(status);
    if ((status & gpib::kErr) != 0) {
        text += " iberr " + errorName(inner_.threadIberr());
    }
    return text;
}

std::string TracingDriver::descriptorOutcome(int ud) {
    return number(ud) + " ibsta " + outcome(inner_.threadIbsta());
}

void TracingDriver::write(microseconds at, const std::string& text) {
    endRun();
    sink_->writeLine(millis(at, kTimeWidth) + " " + text);
}

void TracingDriver::endRun() {
    if (!run_) {
        return;
    }
    std::string line = millis(run_->first, kTimeWidth) + " " + run_->text;
    if (run_->count > 1) {
        line += ", " + number(run_->count) + " times until " + millis(run_->last);
    }
    run_.reset();
    sink_->writeLine(line);
}

int TracingDriver::ibfind(const char* name) {
    const int ud = inner_.ibfind(name);
    const microseconds at = elapsed_();
    write(at, call("ibfind", {name != nullptr ? quoted(name) : "null"}) + " = " +
                  descriptorOutcome(ud));
    return ud;
}

int TracingDriver::ibconfig(int ud, int option, int value) {
    const int status = inner_.ibconfig(ud, option, value);
    const microseconds at = elapsed_();
    write(at,
          call("ibconfig", {number(ud), number(option), number(value)}) + " = " + outcome(status));
    return status;
}

int TracingDriver::ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    const int ud = inner_.ibdev(board, pad, sad, tmo, eot, eos);
    const microseconds at = elapsed_();
    if (ud >= 0) {
        eos_[ud] = eos;
    }
    write(at, call("ibdev", {number(board), number(pad), number(sad), number(tmo), number(eot),
                             number(eos)}) +
                  " = " + descriptorOutcome(ud));
    return ud;
}

int TracingDriver::ibln(int ud, int pad, int sad, short* listener) {
    const int status = inner_.ibln(ud, pad, sad, listener);
    const microseconds at = elapsed_();
    std::string text =
        call("ibln", {number(ud), number(pad), number(sad)}) + " = " + outcome(status);
    if (listener != nullptr) {
        text += ", listener " + number(*listener);
    }
    write(at, text);
    return status;
}

int TracingDriver::ibonl(int ud, int online) {
    const int status = inner_.ibonl(ud, online);
    const microseconds at = elapsed_();
    if (online == 0) {
        eos_.erase(ud);
    }
    write(at, call("ibonl", {number(ud), number(online)}) + " = " + outcome(status));
    return status;
}

int TracingDriver::ibwrt(int ud, const void* data, long count) {
    const int status = inner_.ibwrt(ud, data, count);
    const microseconds at = elapsed_();
    write(at, call("ibwrt", {number(ud), quoted(bytesOf(data, count)), number(count)}) + " = " +
                  outcome(status));
    return status;
}

int TracingDriver::ibrd(int ud, void* buffer, long count) {
    const auto size = buffer != nullptr && count > 0 ? static_cast<std::size_t>(count) : 0;
    auto* const bytes = static_cast<unsigned char*>(buffer);
    before_.assign(bytes, bytes + size);
    const int status = inner_.ibrd(ud, buffer, count);
    const microseconds at = elapsed_();
    const std::size_t length = readLength(ud, status, size, bytes);
    write(at, call("ibrd", {number(ud), number(count)}) + " = " + outcome(status) + ", read " +
                  quoted({reinterpret_cast<const char*>(bytes), length}));
    return status;
}

// The seam gives no byte count, so it is taken from the bytes: a read without END or ERR
// filled the count; one with END on a device that ends reads at an end-of-string byte ended
// at the first such byte; any other ended at the last byte it changed.
std::size_t TracingDriver::readLength(int ud, int status, std::size_t count,
                                      const unsigned char* after) const {
    if ((status & (gpib::kErr | gpib::kEnd)) == 0) {
        return count;
    }
    const auto eos = eos_.find(ud);
    if ((status & gpib::kEnd) != 0 && eos != eos_.end()) {
        const auto* end = std::find_if(after, after + count, [&](unsigned char byte) {
            return gpib::endsRead(eos->second, byte);
        });
        if (end != after + count) {
            return static_cast<std::size_t>(end - after) + 1;
        }
    }
    std::size_t length = count;
    while (length > 0 && before_[length - 1] == after[length - 1]) {
        --length;
    }
    return length;
}

int TracingDriver::ibrsp(int ud, char* statusByte) {
    const int status = inner_.ibrsp(ud, statusByte);
    const microseconds at = elapsed_();
    std::string text = call("ibrsp", {number(ud)}) + " = " + outcome(status);
    if (statusByte != nullptr) {
        std::array<char, 8> hex{};
        std::snprintf(hex.data(), hex.size(), "0x%02X", static_cast<unsigned char>(*statusByte));
        text += ", status byte ";
        text += hex.data();
    }
    write(at, text);
    return status;
}

int TracingDriver::ibwait(int ud, int mask) {
    const int status = inner_.ibwait(ud, mask);
    const microseconds at = elapsed_();
    std::string text = call("ibwait", {number(ud), number(mask)}) + " = " + outcome(status);
    if (run_ && run_->text == text) {
        ++run_->count;
        run_->last = at;
    } else {
        endRun();
        run_ = Run{std::move(text), at, at, 1};
    }
    return status;
}

} // namespace zelk::trace
