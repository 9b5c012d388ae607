#pragma once

#include <cstdio>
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

// A trace file, or standard error for the path "-". Every line is flushed as it is written, so
// that the trace holds the last call even when the program is killed. A file that cannot be
// written never stops the program: the first failure writes one line to `diagnostics` and the
// trace ends there.
class FileSink final : public TraceSink {
  public:
    // Writes one line to `diagnostics` and gives nothing when the file cannot be opened.
    static std::unique_ptr<FileSink> open(std::string_view program, const std::string& path,
                                          std::ostream& diagnostics);

    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    ~FileSink() override;

    void writeLine(std::string_view line) override;

  private:
    FileSink(std::FILE* file, bool owned, std::string_view program, std::string path,
             std::ostream& diagnostics);

    std::FILE* file_;
    bool owned_;
    std::string program_;
    std::string path_;
    std::ostream& diagnostics_;
    bool failed_ = false;
};

} // namespace zelk::trace
