#include "trace/TraceFile.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace zelk::trace::file {

int openForWriting(const std::string& path, int& error) {
    constexpr mode_t kReadWriteForAll = 0666; // less the umask, as for any new file
    const int descriptor = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, kReadWriteForAll);
    if (descriptor < 0) {
        error = errno;
        return -1;
    }
    // Only the open is not to wait: the writes are made by a thread that may wait.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        error = errno;
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool writeAll(int descriptor, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void close(int descriptor) {
    ::close(descriptor);
}

void blockSignalsOfThisThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

} // namespace zelk::trace::file
