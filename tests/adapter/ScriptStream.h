#pragma once

#include "adapter/ByteStream.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace zelk::test {

// A byte stream that plays an adapter from a script: each write is recorded, and a write that
// matches a key of `answers` makes the next answer of that key arrive. A read with nothing to
// deliver times out at once, so that tests never wait.
class ScriptStream final : public adapter::ByteStream {
  public:
    bool open(adapter::Deadline /*deadline*/) override {
        ++opens;
        isOpen_ = !refuseOpen;
        return isOpen_;
    }
    void close() override { isOpen_ = false; }
    [[nodiscard]] bool isOpen() const override { return isOpen_; }
    bool write(std::string_view bytes, adapter::Deadline /*deadline*/) override {
        if (!isOpen_ || failWrites) {
            return false;
        }
        written += bytes;
        const auto it = answers.find(std::string(bytes));
        if (it != answers.end() && !it->second.empty()) {
            incoming += it->second.front();
            if (it->second.size() > 1) {
                it->second.pop_front();
            }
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

    // Key: the bytes of one write; value: what arrives after it, the last one again and again.
    std::map<std::string, std::deque<std::string>> answers{{"++ver\n", {"Adapter 1.0\r\n"}}};
    std::string incoming; // bytes waiting to be read
    std::string written;
    bool refuseOpen = false;
    bool failWrites = false;
    bool failReads = false;
    int opens = 0;

  private:
    bool isOpen_ = false;
};

} // namespace zelk::test
