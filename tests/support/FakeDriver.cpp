#include "FakeDriver.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace zelk::test {
namespace {

std::string escape(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u >= 0x7F) {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::optional<FakeDriver::Result> FakeDriver::take(const std::string& fn) {
    auto it = script.find(fn);
    if (it == script.end() || it->second.empty()) {
        return std::nullopt;
    }
    Result r = it->second.front();
    it->second.pop_front();
    return r;
}

bool FakeDriver::record(Call call) {
    if (callDelay.count() > 0) {
        std::this_thread::sleep_for(callDelay);
    }
    const bool inject = failAt && *failAt == calls.size();
    calls.push_back(std::move(call));
    if (onCall) {
        onCall(calls.back());
    }
    return inject;
}

int FakeDriver::finish(int ret, int status, int error) {
    status_ = status;
    if ((status & gpib::kErr) != 0) {
        error_ = error;
    }
    return ret;
}

int FakeDriver::ibfind(const char* name) {
    const bool inject = record({"ibfind", {}, name});
    if (auto r = take("ibfind")) {
        return finish(*r);
    }
    if (inject || std::string(name) != "GPIB0") {
        return finish(-1, kFailed);
    }
    return finish(boardUd, gpib::kCmpl);
}

int FakeDriver::ibconfig(int ud, int option, int value) {
    const bool inject = record({"ibconfig", {ud, option, value}, {}});
    if (auto r = take("ibconfig")) {
        return finish(*r);
    }
    return inject ? finish(kFailed, kFailed) : finish(gpib::kCmpl, gpib::kCmpl);
}

int FakeDriver::ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    const bool inject = record({"ibdev", {board, pad, sad, tmo, eot, eos}, {}});
    if (auto r = take("ibdev")) {
        return finish(*r);
    }
    if (inject || pad < 0 || pad > 30) {
        return finish(-1, kFailed);
    }
    return finish(deviceUd, gpib::kCmpl);
}

int FakeDriver::ibln(int ud, int pad, int sad, short* listener) {
    const bool inject = record({"ibln", {ud, pad, sad}, {}});
    if (auto r = take("ibln")) {
        *listener = r->listener;
        return finish(*r);
    }
    if (inject) {
        return finish(kFailed, kFailed);
    }
    *listener = pad == listenerAddress ? 1 : 0;
    return finish(gpib::kCmpl, gpib::kCmpl);
}

int FakeDriver::ibonl(int ud, int online) {
    const bool inject = record({"ibonl", {ud, online}, {}});
    return inject ? finish(kFailed, kFailed) : finish(gpib::kCmpl, gpib::kCmpl);
}

int FakeDriver::ibwrt(int ud, const void* data, long count) {
    std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(count));
    const bool inject = record({"ibwrt", {ud, count}, bytes});
    if (auto r = take("ibwrt")) {
        return finish(*r);
    }
    if (inject) {
        return finish(kFailed, kFailed);
    }
    if (bytes.size() >= 2 && bytes.ends_with("\r\n")) {
        auto it = replies.find(bytes.substr(0, bytes.size() - 2));
        if (it != replies.end()) {
            pending += it->second;
        }
    }
    return finish(gpib::kCmpl, gpib::kCmpl);
}

int FakeDriver::ibrd(int ud, void* buffer, long count) {
    const bool inject = record({"ibrd", {ud, count}, {}});
    auto deliver = [&](const std::string& source, bool stopAtLf) {
        std::size_t n = std::min(source.size(), static_cast<std::size_t>(count));
        if (stopAtLf) {
            const auto lf = source.find('\n');
            if (lf != std::string::npos) {
                n = std::min(n, lf + 1);
            }
        }
        std::memcpy(buffer, source.data(), n);
        return n;
    };
    if (auto r = take("ibrd")) {
        deliver(r->bytes, false);
        return finish(*r);
    }
    if (pending.empty()) {
        return finish(kTimedOut, kTimedOut, gpib::kEabo);
    }
    if (inject && readFailure != ReadFailure::TimeoutAfterLine) {
        // The controller drops the unread rest of a line it could not hand over.
        const auto lf = pending.find('\n');
        const std::size_t line = lf == std::string::npos ? pending.size() : lf + 1;
        const std::string lost = pending.substr(0, line);
        pending.erase(0, line);
        if (readFailure == ReadFailure::Error) {
            return finish(kFailed, kFailed);
        }
        deliver(lost.substr(0, line / 2), false);
        return finish(kTimedOut, kTimedOut, gpib::kEabo);
    }
    const std::size_t n = deliver(pending, true);
    pending.erase(0, n);
    if (inject) {
        // A time-out after the line arrived.
        return finish(kTimedOut, kTimedOut, gpib::kEabo);
    }
    return finish(gpib::kCmpl | gpib::kEnd, gpib::kCmpl | gpib::kEnd);
}

int FakeDriver::ibrsp(int ud, char* statusByte) {
    const bool inject = record({"ibrsp", {ud}, {}});
    if (auto r = take("ibrsp")) {
        *statusByte = static_cast<char>(r->statusByte);
        return finish(*r);
    }
    if (inject) {
        return finish(kFailed, kFailed);
    }
    int byte = 0;
    if (!pollBytes.empty()) {
        byte = pollBytes.front();
        pollBytes.pop_front();
    }
    *statusByte = static_cast<char>(byte);
    if ((byte & 0x40) != 0 && requestAtWait != 0) {
        srq = false;
    }
    return finish(gpib::kCmpl, gpib::kCmpl);
}

int FakeDriver::ibwait(int ud, int mask) {
    const bool inject = record({"ibwait", {ud, mask}, {}});
    if (auto r = take("ibwait")) {
        return finish(*r);
    }
    if (inject) {
        return finish(kFailed, kFailed);
    }
    if (++waits_ == requestAtWait) {
        srq = true;
        pollBytes.push_back(0x40);
    }
    const int status = gpib::kCmpl | (srq ? gpib::kSrqi : 0);
    return finish(status, status);
}

std::vector<std::string> FakeDriver::log() const {
    std::vector<std::string> out;
    out.reserve(calls.size());
    for (const Call& c : calls) {
        std::string line = c.fn + "(";
        if (c.fn == "ibfind") {
            line += "\"" + c.bytes + "\"";
        } else if (c.fn == "ibwrt") {
            line += std::to_string(c.args[0]) + ",\"" + escape(c.bytes) + "\"";
        } else {
            for (std::size_t i = 0; i < c.args.size(); ++i) {
                line += (i ? "," : "") + std::to_string(c.args[i]);
            }
        }
        out.push_back(line + ")");
    }
    return out;
}

std::vector<std::string> FakeDriver::lines() const {
    std::vector<std::string> out;
    for (const Call& c : calls) {
        if (c.fn == "ibwrt") {
            std::string s = c.bytes;
            if (s.ends_with("\r\n")) {
                s.resize(s.size() - 2);
            }
            out.push_back(s);
        }
    }
    return out;
}

std::vector<std::string> FakeDriver::traffic() const {
    std::vector<std::string> out;
    for (const Call& c : calls) {
        if (c.fn == "ibwrt") {
            out.push_back(c.bytes.substr(0, c.bytes.size() - (c.bytes.ends_with("\r\n") ? 2 : 0)));
        } else if (c.fn == "ibonl") {
            out.push_back("ibonl(" + std::to_string(c.args.at(0)) + ")");
        }
    }
    return out;
}

} // namespace zelk::test
