#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace zelk::fuzz {

// Reads a fuzzer's input from the front; whatever has run out reads as zeros or as empty.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t byte() {
        if (rest_.empty()) {
            return 0;
        }
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    template <typename T> T value() {
        T v{};
        const std::size_t n = std::min(sizeof(T), rest_.size());
        std::memcpy(&v, rest_.data(), n);
        rest_.remove_prefix(n);
        return v;
    }
    std::string take(std::size_t count) {
        const std::string out(rest_.substr(0, count));
        rest_.remove_prefix(out.size());
        return out;
    }
    std::string rest() { return take(rest_.size()); }

  private:
    std::string_view rest_;
};

// A broken invariant is a crash, which the fuzzer reports with the input that caused it.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace zelk::fuzz
