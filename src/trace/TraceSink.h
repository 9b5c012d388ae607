#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace zelk::trace {

// Where the lines of a trace go.
class TraceSink {
  public:
    TraceSink() = default;
    TraceSink(const TraceSink&) = delete;
    TraceSink& operator=(const TraceSink&) = delete;
    virtual ~TraceSink() = default;
    // One line, without its line end.
    virtual void writeLine(std::string_view line) = 0;
};

// A trace file, or standard error for the path "-", written by a thread of its own: the
// caller's thread only puts the line in a bounded queue, so a file that cannot keep up (a
// paused terminal, a pipe nobody reads, a slow disk) never holds it back. Each line is
// written as soon as the thread gets to it, so that the trace holds the last calls even when
// the program is killed. When the queue is full, lines are dropped, and the next line that
// finds room is preceded by one that says how many. A file that cannot be written never stops
// the program: the first failure writes one line to `diagnostics` and the trace ends there.
class FileSink final : public TraceSink {
  public:
    static constexpr std::size_t kQueueLines = 8192;
    // How long the end waits for the queued lines to be written.
    static constexpr std::chrono::seconds kDrainTime{1};

    // Writes one line to `diagnostics` and gives nothing when the file cannot be opened; a
    // FIFO without a reader is not waited for.
    static std::unique_ptr<FileSink> open(std::string_view program, const std::string& path,
                                          std::ostream& diagnostics,
                                          std::size_t queueLines = kQueueLines);

    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    // Writes what is queued, waiting at most kDrainTime for a file that does not take it.
    ~FileSink() override;

    void writeLine(std::string_view line) override;

  private:
    struct Shared;
    explicit FileSink(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

} // namespace zelk::trace
