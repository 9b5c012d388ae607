/*
 * Does the trace's file operations with the C runtime's descriptors, in binary mode so that line
 * ends reach the file as given.
 */
#include "trace/TraceFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace zelk::trace::file {

int openForWriting(const std::string& path, int& error) {
    const int descriptor =
        ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        // Set only on failure; the descriptor returned is then -1.
        error = errno;
    }
    return descriptor;
}

bool writeAll(int descriptor, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        // _write returns an int, so one call is kept to INT_MAX bytes; the loop writes the rest.
        const auto chunk = static_cast<unsigned>(bytes.size() < INT_MAX ? bytes.size() : INT_MAX);
        const int written = ::_write(descriptor, bytes.data(), chunk);
        if (written < 0) {
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void close(int descriptor) {
    ::_close(descriptor);
}

void blockSignalsOfThisThread() {
    // Windows raises no signal for a failed write.
}

} // namespace zelk::trace::file
