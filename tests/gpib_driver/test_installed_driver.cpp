// The installed-driver binding, through the real loader, against stand-in libraries that the
// loader finds along LD_LIBRARY_PATH.
#include "Doubles.h"
#include "StandIn.h"
#include "gpib/ControllerLink.h"
#include "gpib/InstalledDriver.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zelk::gpib::GpibDriver;
using zelk::gpib::InstalledDriver;
using zelk::gpib::kErr;
using Candidate = InstalledDriver::Candidate;
using Results = InstalledDriver::Results;

const Candidate kStandIn{"libgpib.so.0", Results::Int};
const Candidate kUnsignedStandIn{"libzelkunsigned.so.0", Results::Unsigned};
const Candidate kLacking{"libzelklacking.so.0", Results::Int};
const Candidate kMute{"libzelkmute.so.0", Results::Int}; // without ThreadIberr

std::string notFoundLine(const std::string& tried) {
    return "zelk-panel: no GPIB driver library found (tried " + tried + ")\n";
}

bool resident(const std::string& name) {
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// A driver loaded from the given candidates, with the stand-in it loaded (if it is one).
class Loaded {
  public:
    explicit Loaded(std::vector<Candidate> candidates) : candidates_(std::move(candidates)) {
        driver_ = InstalledDriver::load(diagnostics_, candidates_);
        for (const Candidate& candidate : candidates_) {
            if (void* handle = dlopen(candidate.name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
                handle_ = handle;
                break;
            }
        }
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    ~Loaded() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }

    GpibDriver& driver() { return *driver_; }
    [[nodiscard]] std::string diagnostics() const { return diagnostics_.str(); }
    [[nodiscard]] bool hasStandIn() const { return handle_ != nullptr; }

    void script(const StandInScript& next) {
        ASSERT_TRUE(hasStandIn());
        reinterpret_cast<StandInScriptFn>(dlsym(handle_, kStandInScriptSymbol))(&next);
    }
    std::vector<std::string> record() {
        std::vector<std::string> calls;
        if (handle_ == nullptr) {
            return calls;
        }
        const auto entry = reinterpret_cast<StandInRecordFn>(dlsym(handle_, kStandInRecordSymbol));
        for (int index = 0; entry(index) != nullptr; ++index) {
            calls.emplace_back(entry(index));
        }
        return calls;
    }

  private:
    std::vector<Candidate> candidates_;
    std::ostringstream diagnostics_;
    std::unique_ptr<GpibDriver> driver_;
    void* handle_ = nullptr;
};

// What the calls below hand over for the library to fill in, with the caller's values.
struct Outs {
    short listener = 5;
    char statusByte = 9;
    std::array<char, 4> read{'.', '.', '.', '.'};
};

// What a call returns: a descriptor (-1 on failure), a status word or an error code.
enum class Kind { Descriptor, Status, Error };

struct CallCase {
    const char* name;
    std::function<int(GpibDriver&, Outs&)> call;
    std::string received; // what the library records
    Kind kind;
};

const std::vector<CallCase>& callCases() {
    static const std::vector<CallCase> cases{
        {"ibfind", [](GpibDriver& d, Outs&) { return d.ibfind("GPIB3"); }, "ibfind GPIB3",
         Kind::Descriptor},
        {"ibconfig", [](GpibDriver& d, Outs&) { return d.ibconfig(21, 7, 0); }, "ibconfig 21 7 0",
         Kind::Status},
        {"ibdev", [](GpibDriver& d, Outs&) { return d.ibdev(3, 7, 0, 11, 1, 5130); },
         "ibdev 3 7 0 11 1 5130", Kind::Descriptor},
        {"ibln", [](GpibDriver& d, Outs& o) { return d.ibln(22, 7, 0, &o.listener); },
         "ibln 22 7 0", Kind::Status},
        {"ibonl", [](GpibDriver& d, Outs&) { return d.ibonl(22, 0); }, "ibonl 22 0", Kind::Status},
        {"ibwrt", [](GpibDriver& d, Outs&) { return d.ibwrt(22, "A1?IB\r\n", 7); },
         "ibwrt 22 7 A1?IB\r\n", Kind::Status},
        {"ibrd", [](GpibDriver& d, Outs& o) { return d.ibrd(22, o.read.data(), 3); }, "ibrd 22 3",
         Kind::Status},
        {"ibrsp", [](GpibDriver& d, Outs& o) { return d.ibrsp(22, &o.statusByte); }, "ibrsp 22",
         Kind::Status},
        {"ibwait", [](GpibDriver& d, Outs&) { return d.ibwait(3, 0); }, "ibwait 3 0", Kind::Status},
        {"threadIbsta", [](GpibDriver& d, Outs&) { return d.threadIbsta(); }, "ThreadIbsta",
         Kind::Status},
        {"threadIberr", [](GpibDriver& d, Outs&) { return d.threadIberr(); }, "ThreadIberr",
         Kind::Error},
    };
    return cases;
}

constexpr int kDescriptor = 21;
constexpr unsigned kStatus = 0x2100; // END | CMPL
constexpr int kError = zelk::gpib::kEcic;

const std::string kReply = "7\r\n";

// The stand-in copies `reply` when it is handed the script.
StandInScript healthyScript(const std::string& reply) {
    return {kDescriptor, kStatus, kError, 1, 0x41, reply.data(), static_cast<long>(reply.size())};
}

int healthyResult(Kind kind) {
    switch (kind) {
    case Kind::Descriptor:
        return kDescriptor;
    case Kind::Status:
        return static_cast<int>(kStatus);
    case Kind::Error:
        return kError;
    }
    return -1;
}

// Without a library descriptors are -1, status words ERR and the error is EDVR.
int failedResult(Kind kind) {
    switch (kind) {
    case Kind::Descriptor:
        return -1;
    case Kind::Status:
        return kErr;
    case Kind::Error:
        return zelk::gpib::kEdvr;
    }
    return 0;
}

TEST(InstalledDriver, EachCallReachesTheLibraryWithItsArgumentsAndItsResultComesBack) {
    Loaded loaded({kStandIn});
    ASSERT_EQ(loaded.diagnostics(), "");
    Outs outs;
    for (const CallCase& c : callCases()) {
        SCOPED_TRACE(c.name);
        loaded.script(healthyScript(kReply));
        const int result = c.call(loaded.driver(), outs);
        EXPECT_EQ(loaded.record(), std::vector<std::string>{c.received});
        EXPECT_EQ(result, healthyResult(c.kind));
    }
    EXPECT_EQ(outs.listener, 1);
    EXPECT_EQ(outs.statusByte, 0x41);
    EXPECT_EQ(std::string(outs.read.data(), outs.read.size()), "7\r\n.");
}

TEST(InstalledDriver, EveryCallFailsWithoutALibraryAndLeavesTheCallersValues) {
    Loaded loaded({{"libzelk-absent.so.0", Results::Int}});
    Outs outs;
    for (const CallCase& c : callCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(loaded.driver(), outs), failedResult(c.kind));
    }
    EXPECT_EQ(outs.listener, 5);
    EXPECT_EQ(outs.statusByte, 9);
    EXPECT_EQ(std::string(outs.read.data(), outs.read.size()), "....");
}

// Status words keep every bit the library gives, also from a library with unsigned results;
// the link narrows them to 16 bits with ERR as the sign.
TEST(InstalledDriver, StatusWordsComeThroughAsTheLibraryGivesThem) {
    struct Case {
        Candidate library;
        unsigned status;
        std::int16_t ibsta;
        std::int16_t srq;
    };
    const std::vector<Case> cases{
        {kStandIn, 0x0001'9100, static_cast<std::int16_t>(0x9100 - 0x10000), 1},
        {kUnsignedStandIn, 0xFFFF'9100, static_cast<std::int16_t>(0x9100 - 0x10000), 1},
        {kUnsignedStandIn, 0x0000'8000, static_cast<std::int16_t>(0x8000 - 0x10000), 0},
        {kUnsignedStandIn, 0x0000'1100, 0x1100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.name + " " + std::to_string(c.status));
        Loaded loaded({c.library});
        StandInScript script = healthyScript(kReply);
        script.status = c.status;
        loaded.script(script);
        EXPECT_EQ(loaded.driver().ibwait(0, 0), static_cast<int>(c.status));
        EXPECT_EQ(loaded.driver().threadIbsta(), static_cast<int>(c.status));

        zelk::test::CountingPause pause;
        zelk::test::RecordingDisplay display;
        zelk::gpib::ControllerLink link(loaded.driver(), pause, display);
        EXPECT_EQ(link.SrqTest(0), c.srq);
        EXPECT_EQ(link.status(), c.ibsta);
    }
}

// Whatever the library writes, exactly the requested count reaches the caller, and bytes it
// does not write keep the caller's values.
TEST(InstalledDriver, ReadsNeverWritePastTheCallersCount) {
    struct Case {
        long count;
        std::string written;
        std::string expected; // the caller's buffer afterwards, 8 bytes past the count
    };
    const std::vector<Case> cases{
        {4, "0123456789", "0123........"},
        {6, "abc", "abc..........."},
        {0, "xyz", "........"},
        {3, std::string(20000, 'z'), "zzz........"},
    };
    Loaded loaded({kStandIn});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        loaded.script(healthyScript(c.written));
        std::string buffer(static_cast<std::size_t>(c.count) + 8, '.');
        EXPECT_EQ(loaded.driver().ibrd(22, buffer.data(), c.count), static_cast<int>(kStatus));
        EXPECT_EQ(buffer, c.expected);
        EXPECT_EQ(loaded.record(), std::vector<std::string>{"ibrd 22 " + std::to_string(c.count)});
    }
}

TEST(InstalledDriver, NegativeCountsFailWithoutReachingTheLibrary) {
    Loaded loaded({kStandIn});
    loaded.script(healthyScript(kReply));
    std::string buffer = "....";
    EXPECT_EQ(loaded.driver().ibwrt(22, "A1\r\n", -1), kErr);
    EXPECT_EQ(loaded.driver().threadIbsta(), kErr);
    EXPECT_EQ(loaded.driver().threadIberr(), zelk::gpib::kEarg);
    EXPECT_EQ(loaded.driver().ibrd(22, buffer.data(), -4), kErr);
    EXPECT_EQ(loaded.driver().threadIbsta(), kErr);
    EXPECT_EQ(loaded.driver().threadIberr(), zelk::gpib::kEarg);
    EXPECT_EQ(buffer, "....");
    EXPECT_EQ(loaded.record(), std::vector<std::string>{});

    // The next call that reaches the library brings its status and error code back.
    loaded.driver().ibwait(0, 0);
    EXPECT_EQ(loaded.driver().threadIbsta(), static_cast<int>(kStatus));
    EXPECT_EQ(loaded.driver().threadIberr(), kError);
    EXPECT_EQ(loaded.record(),
              (std::vector<std::string>{"ibwait 0 0", "ThreadIbsta", "ThreadIberr"}));
}

TEST(InstalledDriver, NoUsableLibraryGivesTheBoardErrorAndOneLineNamingThoseTried) {
    struct Case {
        std::vector<Candidate> candidates;
        std::string tried;
    };
    const std::string standInPath = STANDIN_DIR "/libgpib.so.0";
    const std::vector<Case> cases{
        {{{"libzelk-absent.so.0", Results::Int}, {"libzelk-absent-too.so", Results::Unsigned}},
         "libzelk-absent.so.0, libzelk-absent-too.so"},
        {{kLacking}, "libzelklacking.so.0"},
        // Paths are refused, even to a library that would serve.
        {{{standInPath, Results::Int}}, standInPath},
        {{{"standin/libgpib.so.0", Results::Int}}, "standin/libgpib.so.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tried);
        Loaded loaded(c.candidates);
        EXPECT_EQ(loaded.diagnostics(), notFoundLine(c.tried));
        EXPECT_EQ(loaded.driver().ibfind("GPIB0"), -1);
        EXPECT_EQ(loaded.driver().threadIbsta(), kErr);
        EXPECT_FALSE(resident(kLacking.name));
        EXPECT_FALSE(resident(kStandIn.name));
    }
}

TEST(InstalledDriver, ALibraryLackingACallIsUnloadedAndTheNextOneServes) {
    Loaded loaded({kLacking, kStandIn});
    EXPECT_EQ(loaded.diagnostics(), "");
    EXPECT_FALSE(resident(kLacking.name));
    loaded.script(healthyScript(kReply));
    EXPECT_EQ(loaded.driver().ibfind("GPIB0"), kDescriptor);
    EXPECT_EQ(loaded.record(), std::vector<std::string>{"ibfind GPIB0"});
}

TEST(InstalledDriver, ALibraryWithoutTheErrorCodeServesAndSaysItCannotTell) {
    Loaded loaded({kMute, kStandIn});
    EXPECT_EQ(loaded.diagnostics(), "");
    EXPECT_TRUE(resident(kMute.name));
    loaded.script(healthyScript(kReply));
    EXPECT_EQ(loaded.driver().ibfind("GPIB0"), kDescriptor);
    EXPECT_EQ(loaded.driver().threadIberr(), zelk::gpib::kErrorUnknown);
    EXPECT_EQ(loaded.record(), std::vector<std::string>{"ibfind GPIB0"});
}

std::vector<std::string> loadedObjects() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

// Registered to run in the stand-in's directory with LD_LIBRARY_PATH unset.
TEST(WorkingDirectory, ALibraryThereIsNotLoaded) {
    const std::filesystem::path planted = std::filesystem::current_path() / "libgpib.so.0";
    ASSERT_EQ(std::getenv("LD_LIBRARY_PATH"), nullptr);
    ASSERT_TRUE(std::filesystem::exists(planted));

    std::ostringstream diagnostics;
    const auto driver = InstalledDriver::load(diagnostics);
    for (const std::string& name : loadedObjects()) {
        std::error_code ignored;
        EXPECT_FALSE(!name.empty() && std::filesystem::equivalent(name, planted, ignored)) << name;
    }

    // The planted library is one the loader would take when given its path.
    void* byPath = dlopen(planted.c_str(), RTLD_LAZY | RTLD_LOCAL);
    EXPECT_NE(byPath, nullptr);
    if (byPath != nullptr) {
        dlclose(byPath);
    }
}

} // namespace
