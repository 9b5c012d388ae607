#pragma once

#include "gpib/GpibDriver.h"

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zelk::gpib {

// The GPIB driver library installed on this machine, loaded when the program starts. A
// library is looked up by its bare name through the system's own library search only, never
// in the working directory, and is used only when it offers every call the link makes. When
// no library is usable, every call fails: descriptors are -1 and every status word is ERR.
//
// The library is not trusted with the caller's memory: reads and out-values go through
// private buffers, so nothing is written past what the caller handed over.
class InstalledDriver final : public GpibDriver {
  public:
    // How a library declares the results of its calls; both carry the same bits.
    enum class Results { Int, Unsigned };
    struct Candidate {
        std::string name;
        Results results;
    };

    // The installed libraries, in the order they are tried.
    static std::span<const Candidate> defaultCandidates();

    // Loads the first usable library; when there is none, writes one line naming the
    // libraries tried to `diagnostics`.
    static std::unique_ptr<GpibDriver> load(std::ostream& diagnostics);
    static std::unique_ptr<GpibDriver> load(std::ostream& diagnostics,
                                            std::span<const Candidate> candidates);

    InstalledDriver(const InstalledDriver&) = delete;
    InstalledDriver& operator=(const InstalledDriver&) = delete;
    ~InstalledDriver() override;

    int ibfind(const char* name) override;
    int ibconfig(int ud, int option, int value) override;
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibln(int ud, int pad, int sad, short* listener) override;
    int ibonl(int ud, int online) override;
    int ibwrt(int ud, const void* data, long count) override;
    int ibrd(int ud, void* buffer, long count) override;
    int ibrsp(int ud, char* statusByte) override;
    int ibwait(int ud, int mask) override;
    int threadIbsta() override;
    int threadIberr() override;

  private:
    struct Library;
    explicit InstalledDriver(std::unique_ptr<Library> library);

    // Runs `call` on the library's entry points, or gives `failure` when there is none.
    template <typename Call> int forward(Call call, int failure);
    // Fails a call without handing it to the library.
    int refuse();

    std::unique_ptr<Library> library_;
    // Where the library reads to: the caller's count and a guard past it.
    std::vector<unsigned char> readBuffer_;
};

} // namespace zelk::gpib
