// The installed-driver binding on Windows, through the system's loader, against the stand-in
// DLL built as ni4882.dll and as gpib-32.dll. Each suite runs from a copy of this program in a
// directory of its own (see CMakeLists.txt), always with a working directory that holds both
// DLLs, which must never be loaded from there. The system folder must hold neither (Wine's
// does not; a machine with NI-488.2 installed does).
#include "Doubles.h"
#include "StandIn.h"
#include "gpib/ControllerLink.h"
#include "gpib/InstalledDriver.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zelk::gpib::GpibDriver;
using zelk::gpib::InstalledDriver;
using zelk::gpib::kCmpl;
using zelk::gpib::kEnd;
using zelk::gpib::kErr;
using Candidate = InstalledDriver::Candidate;
using Results = InstalledDriver::Results;
using Strings = std::vector<std::string>;

const Candidate kCurrent{"ni4882.dll", Results::Unsigned};
const Candidate kLegacy{"gpib-32.dll", Results::Int};
const std::vector<Candidate> kBoth{kCurrent, kLegacy};

const std::string kNoneFound =
    "zelk-panel: no GPIB driver library found (tried ni4882.dll, gpib-32.dll)\n";

fs::path modulePath(HMODULE module) {
    std::array<wchar_t, MAX_PATH> path{};
    const DWORD length = GetModuleFileNameW(module, path.data(), MAX_PATH);
    return {std::wstring(path.data(), length)};
}

fs::path programDirectory() {
    return modulePath(nullptr).parent_path();
}

// The DLL of that name in this process, if any; the binding keeps it loaded.
HMODULE resident(const std::string& name) {
    return GetModuleHandleA(name.c_str());
}

template <typename Fn> Fn entry(HMODULE module, const char* symbol) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, symbol)));
}

// A driver loaded from the given candidates (the installed ones by default), with the
// stand-in it loaded, if it loaded one.
class Loaded {
  public:
    explicit Loaded(const std::vector<Candidate>& candidates = kBoth) {
        driver_ = InstalledDriver::load(diagnostics_, candidates);
        for (const Candidate& candidate : candidates) {
            if (HMODULE module = resident(candidate.name)) {
                module_ = module;
                name_ = candidate.name;
                break;
            }
        }
    }

    GpibDriver& driver() { return *driver_; }
    [[nodiscard]] std::string diagnostics() const { return diagnostics_.str(); }
    [[nodiscard]] HMODULE module() const { return module_; }
    [[nodiscard]] const std::string& name() const { return name_; }

    void script(const StandInScript& next) {
        ASSERT_NE(module_, nullptr);
        entry<StandInScriptFn>(module_, STANDIN_SCRIPT_SYMBOL)(&next);
    }
    Strings record() {
        Strings calls;
        if (module_ == nullptr) {
            return calls;
        }
        const auto at = entry<StandInRecordFn>(module_, STANDIN_RECORD_SYMBOL);
        for (int index = 0; at(index) != nullptr; ++index) {
            calls.emplace_back(at(index));
        }
        return calls;
    }

  private:
    std::ostringstream diagnostics_;
    std::unique_ptr<GpibDriver> driver_;
    HMODULE module_ = nullptr;
    std::string name_;
};

constexpr int kDescriptor = 21;
constexpr auto kStatus = static_cast<unsigned>(kEnd | kCmpl);
const std::string kReply = "7\r\n";

// The stand-in copies `reply` when it is handed the script.
StandInScript healthyScript(const std::string& reply) {
    return {kDescriptor, kStatus, 0, 0, 1, 0x41, reply.data(), reply.size()};
}

// What the calls below hand over for the library to fill in, with the caller's values.
struct Outs {
    short listener = 5;
    char statusByte = 9;
    std::array<char, 4> read{'.', '.', '.', '.'};
};

struct CallCase {
    const char* name;
    std::function<int(GpibDriver&, Outs&)> call;
    std::string received; // what the stand-in records
    bool descriptor;      // the result is a descriptor, not a status word
};

const std::vector<CallCase>& callCases() {
    static const std::vector<CallCase> cases{
        {"ibfind", [](GpibDriver& d, Outs&) { return d.ibfind("GPIB3"); }, "ibfindA GPIB3", true},
        {"ibconfig", [](GpibDriver& d, Outs&) { return d.ibconfig(21, 7, 0); }, "ibconfig 21 7 0",
         false},
        {"ibdev", [](GpibDriver& d, Outs&) { return d.ibdev(3, 7, 0, 11, 1, 5130); },
         "ibdev 3 7 0 11 1 5130", true},
        {"ibln", [](GpibDriver& d, Outs& o) { return d.ibln(22, 7, 0, &o.listener); },
         "ibln 22 7 0", false},
        {"ibonl", [](GpibDriver& d, Outs&) { return d.ibonl(22, 0); }, "ibonl 22 0", false},
        {"ibwrt", [](GpibDriver& d, Outs&) { return d.ibwrt(22, "A1?IB\r\n", 7); },
         "ibwrt 22 7 A1?IB\r\n", false},
        {"ibrd", [](GpibDriver& d, Outs& o) { return d.ibrd(22, o.read.data(), 3); }, "ibrd 22 3",
         false},
        {"ibrsp", [](GpibDriver& d, Outs& o) { return d.ibrsp(22, &o.statusByte); }, "ibrsp 22",
         false},
        {"ibwait", [](GpibDriver& d, Outs&) { return d.ibwait(3, 0); }, "ibwait 3 0", false},
        {"threadIbsta", [](GpibDriver& d, Outs&) { return d.threadIbsta(); }, "ThreadIbsta", false},
    };
    return cases;
}

// Both DLLs sit beside this program.
TEST(BesideBoth, TheCurrentDriverIsLoadedFromBesideTheProgram) {
    Loaded loaded;
    EXPECT_EQ(loaded.diagnostics(), "");
    EXPECT_EQ(loaded.name(), kCurrent.name);
    ASSERT_NE(loaded.module(), nullptr);
    EXPECT_TRUE(fs::equivalent(modulePath(loaded.module()).parent_path(), programDirectory()));
    EXPECT_EQ(resident(kLegacy.name), nullptr);
}

TEST(BesideBoth, EachCallReachesEitherDllWithItsArgumentsAndItsResultComesBack) {
    for (const Candidate& library : kBoth) {
        SCOPED_TRACE(library.name);
        Loaded loaded({library});
        ASSERT_EQ(loaded.name(), library.name);
        Outs outs;
        for (const CallCase& c : callCases()) {
            SCOPED_TRACE(c.name);
            loaded.script(healthyScript(kReply));
            const int result = c.call(loaded.driver(), outs);
            EXPECT_EQ(loaded.record(), Strings{c.received});
            EXPECT_EQ(result, c.descriptor ? kDescriptor : static_cast<int>(kStatus));
        }
        EXPECT_EQ(outs.listener, 1);
        EXPECT_EQ(outs.statusByte, 0x41);
        EXPECT_EQ(std::string(outs.read.data(), outs.read.size()), "7\r\n.");
    }
}

// Counts are 32 bits wide on both architectures: nothing is cut to 16 bits on the way.
TEST(BesideBoth, CountsAbove65535ReachTheDllWhole) {
    constexpr long kCount = 70'000;
    const std::string written(kCount, 'w');
    std::string reply(kCount, 'r');
    reply.replace(0, 5, "12345");
    for (const Candidate& library : kBoth) {
        SCOPED_TRACE(library.name);
        Loaded loaded({library});
        loaded.script(healthyScript(reply));
        std::string buffer(kCount, '.');
        EXPECT_EQ(loaded.driver().ibwrt(22, written.data(), kCount), static_cast<int>(kStatus));
        EXPECT_EQ(loaded.driver().ibrd(22, buffer.data(), kCount), static_cast<int>(kStatus));
        EXPECT_EQ(loaded.record(),
                  (Strings{"ibwrt 22 70000 " + std::string(32, 'w'), "ibrd 22 70000"}));
        EXPECT_EQ(buffer, reply);
    }
}

// Descriptors and status words keep every bit the DLL gives, negative ones included; the link
// narrows status words to 16 bits with ERR as the sign.
TEST(BesideBoth, NegativeResultsComeThroughAsTheDllGivesThem) {
    struct Case {
        Candidate library;
        int descriptor;
        unsigned status;
        std::int16_t ibsta;
        std::int16_t srq;
    };
    const std::vector<Case> cases{
        {kLegacy, -1, 0x0001'9100, static_cast<std::int16_t>(0x9100 - 0x10000), 1},
        {kCurrent, -1, 0xFFFF'9100, static_cast<std::int16_t>(0x9100 - 0x10000), 1},
        {kCurrent, 16, 0x0000'8000, static_cast<std::int16_t>(0x8000 - 0x10000), 0},
        {kLegacy, 16, 0x0000'1100, 0x1100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.name + " " + std::to_string(c.status));
        Loaded loaded({c.library});
        StandInScript script = healthyScript(kReply);
        script.descriptor = c.descriptor;
        script.status = c.status;
        loaded.script(script);
        EXPECT_EQ(loaded.driver().ibfind("GPIB0"), c.descriptor);
        EXPECT_EQ(loaded.driver().ibdev(0, 7, 0, 11, 1, 5130), c.descriptor);
        EXPECT_EQ(loaded.driver().ibwait(0, 0), static_cast<int>(c.status));
        EXPECT_EQ(loaded.driver().threadIbsta(), static_cast<int>(c.status));

        zelk::test::CountingPause pause;
        zelk::test::RecordingDisplay display;
        zelk::gpib::ControllerLink link(loaded.driver(), pause, display);
        EXPECT_EQ(link.SrqTest(0), c.srq);
        EXPECT_EQ(link.status(), c.ibsta);
    }
}

// The thread's error code comes back through the binding; the long count, which the binding
// does not use, is exported undecorated with the standard calling convention all the same.
TEST(BesideBoth, BothDllsGiveTheThreadsErrorAndCount) {
    using ThreadIbcntlFn = long(__stdcall*)();
    for (const Candidate& library : kBoth) {
        SCOPED_TRACE(library.name);
        Loaded loaded({library});
        StandInScript script = healthyScript(kReply);
        script.error = 6;
        script.count = 70'000;
        loaded.script(script);
        EXPECT_EQ(loaded.driver().threadIberr(), zelk::gpib::kEabo);
        const auto ibcntl = entry<ThreadIbcntlFn>(loaded.module(), "ThreadIbcntl");
        ASSERT_NE(ibcntl, nullptr);
        EXPECT_EQ(ibcntl(), 70'000);
        EXPECT_EQ(loaded.record(), (Strings{"ThreadIberr", "ThreadIbcntl"}));
    }
}

// Only gpib-32.dll sits beside this program.
TEST(BesideLegacy, TheLegacyDriverServesWhenTheCurrentOneIsMissing) {
    Loaded loaded;
    EXPECT_EQ(loaded.diagnostics(), "");
    EXPECT_EQ(resident(kCurrent.name), nullptr);
    ASSERT_EQ(loaded.name(), kLegacy.name);
    EXPECT_TRUE(fs::equivalent(modulePath(loaded.module()).parent_path(), programDirectory()));
    loaded.script(healthyScript(kReply));
    EXPECT_EQ(loaded.driver().ibfind("GPIB0"), kDescriptor);
    EXPECT_EQ(loaded.record(), Strings{"ibfindA GPIB0"});
}

// No DLL sits beside this program; the working directory holds both.
TEST(BesideNone, NoDriverIsLoadedFromTheWorkingDirectoryAndStderrSaysSo) {
    const fs::path planted = fs::current_path();
    ASSERT_TRUE(fs::exists(planted / kCurrent.name));
    ASSERT_TRUE(fs::exists(planted / kLegacy.name));

    testing::internal::CaptureStderr();
    const auto driver = InstalledDriver::load(std::cerr);
    std::string reported = testing::internal::GetCapturedStderr();
    std::erase(reported, '\r');
    EXPECT_EQ(reported, kNoneFound);
    EXPECT_EQ(resident(kCurrent.name), nullptr);
    EXPECT_EQ(resident(kLegacy.name), nullptr);
    EXPECT_EQ(driver->ibfind("GPIB0"), -1);
    EXPECT_EQ(driver->threadIbsta(), kErr);

    // The planted DLLs are ones the system would take by its ordinary search, which
    // includes the working directory.
    for (const Candidate& library : kBoth) {
        SCOPED_TRACE(library.name);
        HMODULE ordinary = LoadLibraryA(library.name.c_str());
        ASSERT_NE(ordinary, nullptr);
        EXPECT_TRUE(fs::equivalent(modulePath(ordinary), planted / library.name));
        FreeLibrary(ordinary);
    }
}

} // namespace
