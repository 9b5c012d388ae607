#pragma once

#include "gpib/GpibDriver.h"
#include "trace/TraceSink.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::trace {

// A driver that hands every call to another and writes one line per call to a sink: the time
// since the trace began in milliseconds, the call with its arguments, the bytes written, the
// result with its status bits, the error code when ERR is set, and what the call handed back
// (the bytes read, the listener flag, the status byte). Consecutive identical service-request
// tests are written as one line with their count when the run of them ends. The queries of the
// calling thread's status and error pass through without a line. Meant for one thread.
class TracingDriver final : public gpib::GpibDriver {
  public:
    // The time since the trace began.
    using Elapsed = std::function<std::chrono::microseconds()>;

    // Without `elapsed`, the time is taken from the steady clock from now on.
    TracingDriver(gpib::GpibDriver& inner, std::unique_ptr<TraceSink> sink, Elapsed elapsed = {});
    // A trace to the file at `path` ("-": standard error), whose first line gives the local
    // date and time of its time origin; nothing, after one line to `diagnostics`, when the
    // file cannot be opened.
    static std::unique_ptr<gpib::GpibDriver> toFile(std::string_view program,
                                                    const std::string& path,
                                                    gpib::GpibDriver& inner,
                                                    std::ostream& diagnostics);

    TracingDriver(const TracingDriver&) = delete;
    TracingDriver& operator=(const TracingDriver&) = delete;
    // Writes the line of a run of service-request tests still open.
    ~TracingDriver() override;

    int ibfind(const char* name) override;
    int ibconfig(int ud, int option, int value) override;
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibln(int ud, int pad, int sad, short* listener) override;
    int ibonl(int ud, int online) override;
    int ibwrt(int ud, const void* data, long count) override;
    int ibrd(int ud, void* buffer, long count) override;
    int ibrsp(int ud, char* statusByte) override;
    int ibwait(int ud, int mask) override;
    int threadIbsta() override { return inner_.threadIbsta(); }
    int threadIberr() override { return inner_.threadIberr(); }

  private:
    // A run of identical service-request tests.
    struct Run {
        std::string text;
        std::chrono::microseconds first;
        std::chrono::microseconds last;
        int count;
    };

    // The status word with its bit names, and the error code's name when ERR is set.
    std::string outcome(int status);
    // A descriptor with the calling thread's status.
    std::string descriptorOutcome(int ud);
    void write(std::chrono::microseconds at, const std::string& text);
    void endRun();
    // How many bytes of the caller's buffer the read delivered.
    [[nodiscard]] std::size_t readLength(int ud, int status, std::size_t count,
                                         const unsigned char* after) const;

    gpib::GpibDriver& inner_;
    std::unique_ptr<TraceSink> sink_;
    Elapsed elapsed_;
    std::optional<Run> run_;
    std::map<int, int> eos_;            // the end-of-string word of each device opened
    std::vector<unsigned char> before_; // the caller's read buffer before the read
};

} // namespace zelk::trace
