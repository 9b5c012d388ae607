#pragma once

#include <string>
#include <string_view>

// The little of the file system the trace needs, one implementation per platform.
namespace zelk::trace::file {

// The descriptor of standard error.
constexpr int kStandardError = 2;

// Opens `path` for writing, truncated, without waiting: a FIFO that nobody reads is refused
// (ENXIO) instead of holding the caller until a reader comes. The descriptor it gives blocks
// on writes. -1 with `error` set when it cannot.
int openForWriting(const std::string& path, int& error);
// Writes all of `bytes`; false with `error` set when a write fails.
bool writeAll(int descriptor, std::string_view bytes, int& error);
void close(int descriptor);
// Keeps every signal away from the calling thread, so that a write to a pipe whose reader has
// gone fails with EPIPE there instead of raising SIGPIPE.
void blockSignalsOfThisThread();

} // namespace zelk::trace::file
