#include "trace/TraceSink.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <utility>

#if !defined(_WIN32)
#include <csignal>
#endif

namespace zelk::trace {
namespace {

void report(std::ostream& diagnostics, std::string_view program, std::string_view failure,
            std::string_view path, int error, std::string_view consequence) {
    diagnostics << program << ": cannot " << failure << " the trace file " << path;
    if (error != 0) {
        diagnostics << ": " << std::strerror(error);
    }
    diagnostics << "; " << consequence << std::endl;
}

} // namespace

std::unique_ptr<FileSink> FileSink::open(std::string_view program, const std::string& path,
                                         std::ostream& diagnostics) {
#if !defined(_WIN32)
    // A trace piped to a reader that has gone must fail the write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (path == "-") {
        return std::unique_ptr<FileSink>(new FileSink(stderr, false, program, path, diagnostics));
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        report(diagnostics, program, "open", path, errno, "the panel runs without a trace");
        return nullptr;
    }
    return std::unique_ptr<FileSink>(new FileSink(file, true, program, path, diagnostics));
}

FileSink::FileSink(std::FILE* file, bool owned, std::string_view program, std::string path,
                   std::ostream& diagnostics)
    : file_(file), owned_(owned), program_(program), path_(std::move(path)),
      diagnostics_(diagnostics) {}

FileSink::~FileSink() {
    if (owned_) {
        std::fclose(file_);
    }
}

void FileSink::writeLine(std::string_view line) {
    if (failed_) {
        return;
    }
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
                         std::fputc('\n', file_) != EOF && std::fflush(file_) == 0;
    if (!written) {
        failed_ = true;
        report(diagnostics_, program_, "write", path_, errno, "the trace ends here");
    }
}

} // namespace zelk::trace
