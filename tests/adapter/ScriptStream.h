#pragma once

#include "adapter/ByteStream.h"

#include <deque>
#include <map>
#include <string>
#include <utility>

namespace zelk::test {

// A byte stream that plays an adapter from a script: each write is recorded and cut into the
// adapter's lines; "++ver" and "++addr" are answered as an adapter does, and a line that
// matches a key of `answers` makes the next answer of that key arrive. A read with nothing to
// deliver times out at once, so that tests never wait.
class ScriptStream final : public adapter::ByteStream {
  public:
    static constexpr const char* kPrologix = "Prologix GPIB-USB Controller version 6.107\r\n";
    static constexpr const char* kOpenFirmware =
        "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n";

    bool open(adapter::Deadline /*deadline*/) override {
        ++opens;
        isOpen_ = !refuseOpen;
        line_.clear();
        return isOpen_;
    }
    [[nodiscard]] std::string openError() const override { return "Permission denied"; }
    [[nodiscard]] std::string name() const override { return "/dev/ttyUSB0"; }
    void close() override { isOpen_ = false; }
    [[nodiscard]] bool isOpen() const override { return isOpen_; }
    bool write(std::string_view bytes, adapter::Deadline /*deadline*/) override {
        if (!isOpen_ || failWrites) {
            return false;
        }
        written += bytes;
        if (lostWrites > 0) {
            --lostWrites; // the board is still restarting
            return true;
        }
        for (const char c : bytes) {
            line_ += c;
            if (c == '\n' && !escaped_) {
                answer(std::exchange(line_, {}));
            }
            escaped_ = !escaped_ && c == 27;
        }
        return true;
    }
    long read(std::string& into, adapter::Deadline /*deadline*/) override {
        if (!isOpen_ || failReads) {
            return -1;
        }
        into += incoming;
        return static_cast<long>(std::exchange(incoming, {}).size());
    }

    // What the adapter was sent, and forgets it.
    std::string take() { return std::exchange(written, {}); }

    // Key: one line with its LF; value: what arrives after it, the last one again and again.
    std::map<std::string, std::deque<std::string>> answers;
    std::string version = kPrologix; // the answer to "++ver"; empty: none
    std::string incoming;            // bytes waiting to be read
    std::string written;
    int lostWrites = 0; // writes that vanish, as into a board that restarts
    bool refuseOpen = false;
    bool failWrites = false;
    bool failReads = false;
    int opens = 0;

  private:
    void answer(const std::string& line) {
        if (line == "++ver\n") {
            incoming += version;
        } else if (line == "++addr\n") {
            incoming += address_ + "\r\n";
        } else if (line.starts_with("++addr ")) {
            address_ = line.substr(7, line.size() - 8);
        }
        const auto it = answers.find(line);
        if (it != answers.end() && !it->second.empty()) {
            incoming += it->second.front();
            if (it->second.size() > 1) {
                it->second.pop_front();
            }
        }
    }

    bool isOpen_ = false;
    bool escaped_ = false;
    std::string line_;
    std::string address_ = "0";
};

} // namespace zelk::test
