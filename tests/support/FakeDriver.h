#pragma once

#include "StatusWords.h"
#include "gpib/GpibDriver.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelk::test {

// A recording, scriptable stand-in for the GPIB driver. By default it behaves like a healthy
// bus: board "GPIB0" exists, the device at `listenerAddress` listens, writes succeed, and a
// line written that matches a key of `replies` queues that reply for the next reads. A read
// with nothing queued fails with ERR|TIMO. Scripted results in `script` override the default
// for the next call of that name, one per call. Time-outs give the error code EABO, other
// failures EDVR.
class FakeDriver final : public gpib::GpibDriver {
  public:
    struct Call {
        std::string fn;
        std::vector<long> args;
        std::string bytes; // what ibwrt was given
    };
    struct Result {
        int ret = gpib::kCmpl;    // descriptor or status returned
        int status = gpib::kCmpl; // what threadIbsta reports afterwards
        int error = 0;            // what threadIberr reports afterwards when status has ERR
        std::string bytes;        // bytes ibrd delivers (raw, before any count limit)
        short listener = 1;       // what ibln reports
        int statusByte = 0;       // what ibrsp reports
    };

    int ibfind(const char* name) override;
    int ibconfig(int ud, int option, int value) override;
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibln(int ud, int pad, int sad, short* listener) override;
    int ibonl(int ud, int online) override;
    int ibwrt(int ud, const void* data, long count) override;
    int ibrd(int ud, void* buffer, long count) override;
    int ibrsp(int ud, char* statusByte) override;
    int ibwait(int ud, int mask) override;
    int threadIbsta() override { return status_; }
    int threadIberr() override { return error_; }

    // One text line per call, e.g. ibfind("GPIB0"), ibwrt(17,"A1?IB\r\n"), ibwait(0,0).
    [[nodiscard]] std::vector<std::string> log() const;
    // Only the command lines written, without CR LF.
    [[nodiscard]] std::vector<std::string> lines() const;
    // The lines written and the descriptors taken offline, e.g. "E", "ibonl(17)", in order: what
    // shows whether a stop went out before the connection closed.
    [[nodiscard]] std::vector<std::string> traffic() const;
    void clear() {
        calls.clear();
        waits_ = 0;
    }
    // Number of calls recorded so far (driver calls only, threadIbsta not counted).
    [[nodiscard]] std::size_t count() const { return calls.size(); }

    std::vector<Call> calls;
    std::map<std::string, std::deque<Result>> script;
    std::map<std::string, std::string> replies; // line written -> reply queued
    std::string pending;                        // bytes waiting to be read
    int listenerAddress = 7;
    int boardUd = 16;
    int deviceUd = 17;
    bool srq = false;          // SRQI in the status of ibwait
    std::deque<int> pollBytes; // status bytes of the next serial polls (0 when empty)
    // From the n-th ibwait on (1-based; 0 = never) the controller requests service for the end
    // of a move: SRQI is set and the next poll reads 0x40, which clears the request.
    int requestAtWait = 0;
    // Makes call number `failAt` (0-based, counting all calls) fail with ERR, once.
    std::optional<std::size_t> failAt;
    // How an injected failure of a read with a line waiting looks.
    enum class ReadFailure {
        TimeoutAfterLine, // the line arrives up to its LF, then the read times out
        Error,            // ERR and nothing arrives; the line is lost
        TimeoutPartway,   // half the line arrives, the read times out and the rest is lost
    };
    ReadFailure readFailure = ReadFailure::TimeoutAfterLine;
    // Called with every call as it is recorded; a test can act on the panel from here.
    std::function<void(const Call&)> onCall;
    // How long every call takes, as on a slow bus.
    std::chrono::milliseconds callDelay{0};

  private:
    std::optional<Result> take(const std::string& fn);
    // Records the call; returns true when an injected failure applies to it.
    bool record(Call call);
    int finish(int ret, int status, int error = gpib::kEdvr);
    int finish(const Result& scripted) {
        return finish(scripted.ret, scripted.status, scripted.error);
    }
    int status_ = 0;
    int error_ = gpib::kEdvr;
    int waits_ = 0;
};

// What the fake controller answers for axis `axis`: the two query bytes and the position.
inline void answer(FakeDriver& bus, int axis, char axisByte, char statusByte,
                   const std::string& position) {
    const std::string a = "A" + std::to_string(axis);
    bus.replies[a + "?IB"] = std::string{axisByte, '\r', '\n'};
    bus.replies[a + "?IA"] = std::string{statusByte, '\r', '\n'};
    bus.replies[a + "?S"] = position + "\r\n";
}

} // namespace zelk::test
