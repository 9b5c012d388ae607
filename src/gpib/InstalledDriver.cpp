#include "gpib/InstalledDriver.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The driver's calls use the standard calling convention on 32-bit Windows.
#define ZELK_GPIB_CALL __stdcall
#else
#include <dlfcn.h>
#define ZELK_GPIB_CALL
#endif

namespace zelk::gpib {

namespace {

// Any exported function, before it is given its real type.
using Symbol = void (*)();

#if defined(_WIN32)
using Handle = HMODULE;
using Count = std::size_t; // the byte count of ibwrt and ibrd (32 bits wide on 32-bit Windows)
constexpr const char* kIbfindSymbol = "ibfindA";
constexpr std::string_view kPathCharacters = "/\\:";

Handle openByName(const std::string& name) {
    const std::wstring wide(name.begin(), name.end()); // library names are ASCII
    // Only the application's and the system's directories, never the working directory.
    return LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}
Symbol findSymbol(Handle handle, const char* symbol) {
    return reinterpret_cast<Symbol>(GetProcAddress(handle, symbol));
}
void closeLibrary(Handle handle) {
    FreeLibrary(handle);
}
#else
using Handle = void*;
using Count = long;
constexpr const char* kIbfindSymbol = "ibfind";
constexpr std::string_view kPathCharacters = "/";

// A name without a slash is looked up only along the loader's search path.
Handle openByName(const std::string& name) {
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}
Symbol findSymbol(Handle handle, const char* symbol) {
    return reinterpret_cast<Symbol>(dlsym(handle, symbol));
}
void closeLibrary(Handle handle) {
    dlclose(handle);
}
#endif

// Room past the requested count for a library that writes more than it was asked for.
constexpr std::size_t kReadGuard = std::size_t{64} * 1024;

// The entry points of one library, typed as it declares them.
template <typename R> struct EntryPoints {
    R(ZELK_GPIB_CALL* ibfind)(const char*);
    R(ZELK_GPIB_CALL* ibconfig)(int, int, int);
    R(ZELK_GPIB_CALL* ibdev)(int, int, int, int, int, int);
    R(ZELK_GPIB_CALL* ibln)(int, int, int, short*);
    R(ZELK_GPIB_CALL* ibonl)(int, int);
    R(ZELK_GPIB_CALL* ibwrt)(int, const void*, Count);
    R(ZELK_GPIB_CALL* ibrd)(int, void*, Count);
    R(ZELK_GPIB_CALL* ibrsp)(int, char*);
    R(ZELK_GPIB_CALL* ibwait)(int, int);
    R(ZELK_GPIB_CALL* ThreadIbsta)();
    R(ZELK_GPIB_CALL* ThreadIberr)();
};
using Entries = std::variant<EntryPoints<int>, EntryPoints<unsigned>>;

template <typename R> std::optional<Entries> resolve(Handle handle) {
    EntryPoints<R> entries{};
    bool complete = true;
    const auto bind = [&](auto& entry, const char* symbol) {
        const Symbol address = findSymbol(handle, symbol);
        complete = complete && address != nullptr;
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(address);
    };
    bind(entries.ibfind, kIbfindSymbol);
    bind(entries.ibconfig, "ibconfig");
    bind(entries.ibdev, "ibdev");
    bind(entries.ibln, "ibln");
    bind(entries.ibonl, "ibonl");
    bind(entries.ibwrt, "ibwrt");
    bind(entries.ibrd, "ibrd");
    bind(entries.ibrsp, "ibrsp");
    bind(entries.ibwait, "ibwait");
    bind(entries.ThreadIbsta, "ThreadIbsta");
    // Only the trace reads the error code: a library without it serves all the same.
    entries.ThreadIberr =
        reinterpret_cast<decltype(entries.ThreadIberr)>(findSymbol(handle, "ThreadIberr"));
    if (!complete) {
        return std::nullopt;
    }
    return entries;
}

// An out-variable the library writes instead of the caller's, with room to spare for a
// library that writes a wider value than it declares. The caller's value is the starting
// value and gets whatever the library left in the first slot.
template <typename T> class OutSlot {
  public:
    explicit OutSlot(T* out) : out_(out) { slots_[0] = *out; }
    OutSlot(const OutSlot&) = delete;
    OutSlot& operator=(const OutSlot&) = delete;
    ~OutSlot() { *out_ = slots_[0]; }
    T* get() { return slots_.data(); }

  private:
    T* out_;
    std::array<T, 8> slots_{};
};

// The driver whose call on this thread was refused most recently, without a library call
// since: the status of that call is ERR and its error EARG, not whatever the library last
// reported.
thread_local const InstalledDriver* refusedBy = nullptr;

} // namespace

struct InstalledDriver::Library {
    Library(Handle openHandle, const Entries& resolved) : handle(openHandle), entries(resolved) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { closeLibrary(handle); }

    static std::unique_ptr<Library> open(const Candidate& candidate) {
        if (candidate.name.empty() ||
            candidate.name.find_first_of(kPathCharacters) != std::string::npos) {
            return nullptr;
        }
        const Handle handle = openByName(candidate.name);
        if (handle == nullptr) {
            return nullptr;
        }
        const std::optional<Entries> resolved =
            candidate.results == Results::Int ? resolve<int>(handle) : resolve<unsigned>(handle);
        if (!resolved) {
            closeLibrary(handle);
            return nullptr;
        }
        return std::make_unique<Library>(handle, *resolved);
    }

    Handle handle;
    Entries entries;
};

std::span<const InstalledDriver::Candidate> InstalledDriver::defaultCandidates() {
#if defined(_WIN32)
    static const std::array<Candidate, 2> candidates{
        {{"ni4882.dll", Results::Unsigned}, {"gpib-32.dll", Results::Int}}};
#else
    static const std::array<Candidate, 2> candidates{
        {{"libgpib.so.0", Results::Int}, {"libni4882.so", Results::Unsigned}}};
#endif
    return candidates;
}

std::unique_ptr<GpibDriver> InstalledDriver::load(std::ostream& diagnostics) {
    return load(diagnostics, defaultCandidates());
}

std::unique_ptr<GpibDriver> InstalledDriver::load(std::ostream& diagnostics,
                                                  std::span<const Candidate> candidates) {
    for (const Candidate& candidate : candidates) {
        if (auto library = Library::open(candidate)) {
            return std::unique_ptr<GpibDriver>(new InstalledDriver(std::move(library)));
        }
    }
    diagnostics << "zelk-panel: no GPIB driver library found (tried ";
    std::string_view separator;
    for (const Candidate& candidate : candidates) {
        diagnostics << separator << candidate.name;
        separator = ", ";
    }
    diagnostics << ")" << std::endl;
    return std::unique_ptr<GpibDriver>(new InstalledDriver(nullptr));
}

InstalledDriver::InstalledDriver(std::unique_ptr<Library> library) : library_(std::move(library)) {}

InstalledDriver::~InstalledDriver() {
    if (refusedBy == this) {
        refusedBy = nullptr;
    }
}

template <typename Call> int InstalledDriver::forward(Call call, int failure) {
    if (!library_) {
        return failure;
    }
    refusedBy = nullptr;
    return std::visit([&](const auto& entries) { return static_cast<int>(call(entries)); },
                      library_->entries);
}

int InstalledDriver::refuse() {
    refusedBy = this;
    return kErr;
}

int InstalledDriver::ibfind(const char* name) {
    return forward([&](const auto& e) { return e.ibfind(name); }, -1);
}

int InstalledDriver::ibconfig(int ud, int option, int value) {
    return forward([&](const auto& e) { return e.ibconfig(ud, option, value); }, kErr);
}

int InstalledDriver::ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    return forward([&](const auto& e) { return e.ibdev(board, pad, sad, tmo, eot, eos); }, -1);
}

int InstalledDriver::ibln(int ud, int pad, int sad, short* listener) {
    OutSlot found(listener);
    return forward([&](const auto& e) { return e.ibln(ud, pad, sad, found.get()); }, kErr);
}

int InstalledDriver::ibonl(int ud, int online) {
    return forward([&](const auto& e) { return e.ibonl(ud, online); }, kErr);
}

int InstalledDriver::ibwrt(int ud, const void* data, long count) {
    if (count < 0) {
        return refuse();
    }
    return forward([&](const auto& e) { return e.ibwrt(ud, data, static_cast<Count>(count)); },
                   kErr);
}

int InstalledDriver::ibrd(int ud, void* buffer, long count) {
    if (count < 0 || !library_) {
        return refuse();
    }
    // The library reads into a private copy of the caller's bytes; exactly the requested
    // count goes back, so bytes it does not write keep the caller's values.
    // The private buffer is kept from read to read: a refresh makes three reads.
    const auto size = static_cast<std::size_t>(count);
    auto* const bytes = static_cast<unsigned char*>(buffer);
    if (readBuffer_.size() < size + kReadGuard) {
        try {
            readBuffer_.resize(size + kReadGuard);
        } catch (const std::exception&) {
            return refuse();
        }
    }
    std::copy_n(bytes, size, readBuffer_.begin());
    const int status = forward(
        [&](const auto& e) { return e.ibrd(ud, readBuffer_.data(), static_cast<Count>(count)); },
        kErr);
    std::copy_n(readBuffer_.begin(), size, bytes);
    return status;
}

int InstalledDriver::ibrsp(int ud, char* statusByte) {
    OutSlot polled(statusByte);
    return forward([&](const auto& e) { return e.ibrsp(ud, polled.get()); }, kErr);
}

int InstalledDriver::ibwait(int ud, int mask) {
    return forward([&](const auto& e) { return e.ibwait(ud, mask); }, kErr);
}

int InstalledDriver::threadIbsta() {
    if (refusedBy == this) {
        return kErr;
    }
    return forward([](const auto& e) { return e.ThreadIbsta(); }, kErr);
}

// Without a library every call fails for want of a driver, also one with a bad argument.
int InstalledDriver::threadIberr() {
    if (!library_) {
        return kEdvr;
    }
    if (refusedBy == this) {
        return kEarg;
    }
    return forward(
        [](const auto& e) {
            return e.ThreadIberr != nullptr ? static_cast<int>(e.ThreadIberr()) : kErrorUnknown;
        },
        kEdvr);
}

} // namespace zelk::gpib
