#pragma once

#include "trace/TraceSink.h"
#include "trace/TracingDriver.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::test {

// Keeps the lines of a trace for the test.
class LinesSink final : public trace::TraceSink {
  public:
    explicit LinesSink(std::vector<std::string>& lines) : lines_(lines) {}
    void writeLine(std::string_view line) override { lines_.emplace_back(line); }

  private:
    std::vector<std::string>& lines_;
};

// A trace of `inner` into `lines` on a clock that moves 0.25 ms on every reading.
struct Traced {
    explicit Traced(gpib::GpibDriver& inner)
        : driver(inner, std::make_unique<LinesSink>(lines), [this] {
              now += std::chrono::microseconds(250);
              return now;
          }) {}
    // Forgets the lines so far and starts the clock again at 0.
    void restart() {
        lines.clear();
        now = {};
    }

    std::vector<std::string> lines;
    std::chrono::microseconds now{};
    trace::TracingDriver driver;
};

} // namespace zelk::test
