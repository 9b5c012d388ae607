/*
 * Carries trace lines from the caller to a detached thread that writes them to the file.
 * writeLine() queues under the lock, run() takes the whole queue and writes it with the lock
 * released, and the destructor gives the thread a limited time to finish. Both sides own Shared,
 * so it lives until the later of them lets go. The diagnostics stream is only borrowed, and two
 * flags keep the thread from using it after the sink is gone.
 */
#include "trace/TraceSink.h"

#include "trace/TraceFile.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>

namespace zelk::trace {
namespace {

void report(std::ostream& diagnostics, std::string_view program, std::string_view failure,
            std::string_view path, int error, std::string_view consequence) {
    diagnostics << program << ": cannot " << failure << " the trace file " << path;
    std::error_code ignored;
    // ENXIO can have other causes, so the path is checked too. The overload with an error code
    // does not throw if the check fails; the system's own text is then used.
    if (error == ENXIO && std::filesystem::is_fifo(path, ignored)) {
        diagnostics << ": a FIFO without a reader";
    } else if (error != 0) {
        diagnostics << ": " << std::strerror(error);
    }
    diagnostics << "; " << consequence << std::endl;
}

// The line that stands for `count` dropped lines.
std::string droppedLine(std::size_t count) {
    return "*** " + std::to_string(count) + (count == 1 ? " line" : " lines") +
           " dropped here: the trace file did not keep up";
}

} // namespace

// What the caller's thread and the writing thread share. The lock is never held during a
// write to the file, so the caller never waits for the file.
struct FileSink::Shared {
    Shared(int fd, bool isOwned, std::string_view programName, std::string filePath,
           std::ostream& stream, std::size_t lines)
        : descriptor(fd), owned(isOwned), program(programName), path(std::move(filePath)),
          diagnostics(stream), capacity(lines) {}

    void run();

    const int descriptor;
    const bool owned;
    const std::string program;
    const std::string path;
    std::ostream& diagnostics;
    const std::size_t capacity;

    // Guards the fields below. Those above are set once, before the thread starts.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    std::size_t dropped = 0;
    bool failed = false;
    bool closing = false;
    bool done = false;
    bool reporting = false; // writing to `diagnostics`, which must outlive this
    bool abandoned = false; // the sink is gone: `diagnostics` may be too
};

void FileSink::Shared::run() {
    file::blockSignalsOfThisThread();
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return !queue.empty() || closing; });
        // Closing alone does not end the loop: lines still queued are written first.
        if (queue.empty()) {
            break;
        }
        std::string text;
        for (const std::string& line : queue) {
            text += line;
            text += '\n';
        }
        // Emptied before the write, so a full capacity of new lines can gather while the file is
        // slow.
        queue.clear();
        lock.unlock();
        int error = 0;
        const bool written = file::writeAll(descriptor, text, error);
        lock.lock();
        // After a failure the destructor may still queue a line about dropped ones; testing
        // `failed` keeps a second failed write from being reported again.
        if (!written && !failed) {
            failed = true;
            queue.clear();
            if (!abandoned) {
                // Set before the lock is released, so the destructor sees it and waits until the
                // stream is no longer in use.
                reporting = true;
                lock.unlock();
                report(diagnostics, program, "write", path, error, "the trace ends here");
                lock.lock();
                reporting = false;
                changed.notify_all();
            }
        }
    }
    done = true;
    changed.notify_all();
    lock.unlock();
    // Standard error belongs to the process and stays open.
    if (owned) {
        file::close(descriptor);
    }
}

std::unique_ptr<FileSink> FileSink::open(std::string_view program, const std::string& path,
                                         std::ostream& diagnostics, std::size_t queueLines) {
    int descriptor = file::kStandardError;
    const bool owned = path != "-";
    if (owned) {
        int error = 0;
        descriptor = file::openForWriting(path, error);
        if (descriptor < 0) {
            report(diagnostics, program, "open", path, error, "the panel runs without a trace");
            return nullptr;
        }
    }
    return std::unique_ptr<FileSink>(new FileSink(
        std::make_shared<Shared>(descriptor, owned, program, path, diagnostics, queueLines)));
}

FileSink::FileSink(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
    // The thread captures the shared state and not `this`, so it can outlive the sink.
    std::thread([shared = shared_] { shared->run(); }).detach();
}

FileSink::~FileSink() {
    std::unique_lock lock(shared_->mutex);
    if (shared_->dropped > 0) {
        // May exceed the capacity by one, so that the last gap is recorded too.
        shared_->queue.push_back(droppedLine(std::exchange(shared_->dropped, 0)));
    }
    shared_->closing = true;
    shared_->changed.notify_all();
    // A file that takes nothing keeps its thread; the thread keeps what it shares.
    shared_->changed.wait_for(lock, kDrainTime, [this] { return shared_->done; });
    // From here the thread no longer starts a report. One already begun is waited for without a
    // time limit.
    shared_->abandoned = true;
    shared_->changed.wait(lock, [this] { return !shared_->reporting; });
}

void FileSink::writeLine(std::string_view line) {
    const std::scoped_lock lock(shared_->mutex);
    Shared& s = *shared_;
    if (s.failed || s.closing) {
        return;
    }
    // The line about the gap needs room as well. With a capacity of 4, 3 lines queued and 5
    // dropped, 3 + 2 exceeds 4, so this line becomes the sixth dropped; once the queue is down to
    // 2, both fit.
    const std::size_t needed = s.dropped > 0 ? 2 : 1;
    if (s.queue.size() + needed > s.capacity) {
        ++s.dropped;
        return;
    }
    if (s.dropped > 0) {
        s.queue.push_back(droppedLine(std::exchange(s.dropped, 0)));
    }
    s.queue.emplace_back(line);
    // Only run() can be waiting now, as the destructor waits after setting `closing`, which
    // returns above.
    s.changed.notify_one();
}

} // namespace zelk::trace
