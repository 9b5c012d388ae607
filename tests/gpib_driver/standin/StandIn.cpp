// A stand-in for an installed GPIB driver library: it records every call with its arguments
// and answers from a script. Built with unsigned results it takes the shape of a library whose
// calls return unsigned status words; built without ThreadIbsta it lacks one entry point.
#include "StandIn.h"

#include "gpib/GpibDriver.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#if defined(STANDIN_UNSIGNED_RESULTS)
using Result = unsigned;
#else
using Result = int;
#endif

namespace {

StandInScript script{16, zelk::gpib::kCmpl, 0, 1, 0, nullptr, 0};
std::string readBytes;
std::vector<std::string> record;

void note(const char* call, std::initializer_list<long> args, const std::string& tail = {}) {
    std::string line = call;
    for (const long arg : args) {
        line += " " + std::to_string(arg);
    }
    record.push_back(line + tail);
}

Result status() {
    return static_cast<Result>(script.status);
}
Result descriptor() {
    return static_cast<Result>(script.descriptor);
}

} // namespace

extern "C" {

void standin_script(const StandInScript* next) {
    script = *next;
    readBytes.assign(next->readBytes, static_cast<std::size_t>(next->readLength));
    record.clear();
}

const char* standin_record(int index) {
    return static_cast<std::size_t>(index) < record.size()
               ? record[static_cast<std::size_t>(index)].c_str()
               : nullptr;
}

Result ibfind(const char* name) {
    note("ibfind", {}, std::string(" ") + name);
    return descriptor();
}

Result ibconfig(int ud, int option, int value) {
    note("ibconfig", {ud, option, value});
    return status();
}

Result ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    note("ibdev", {board, pad, sad, tmo, eot, eos});
    return descriptor();
}

Result ibln(int ud, int pad, int sad, short* found) {
    note("ibln", {ud, pad, sad});
    *found = script.listener;
    return status();
}

Result ibonl(int ud, int online) {
    note("ibonl", {ud, online});
    return status();
}

Result ibwrt(int ud, const void* data, long count) {
    note("ibwrt", {ud, count},
         " " + std::string(static_cast<const char*>(data), static_cast<std::size_t>(count)));
    return status();
}

// Writes the scripted bytes even when they are more than the count asked for.
Result ibrd(int ud, void* buffer, long count) {
    note("ibrd", {ud, count});
    std::memcpy(buffer, readBytes.data(), readBytes.size());
    return status();
}

Result ibrsp(int ud, char* statusByte) {
    note("ibrsp", {ud});
    *statusByte = script.statusByte;
    return status();
}

Result ibwait(int ud, int mask) {
    note("ibwait", {ud, mask});
    return status();
}

#if !defined(STANDIN_WITHOUT_THREADIBSTA)
Result ThreadIbsta() {
    note("ThreadIbsta", {});
    return status();
}
#endif

#if !defined(STANDIN_WITHOUT_THREADIBERR)
Result ThreadIberr() {
    note("ThreadIberr", {});
    return static_cast<Result>(script.error);
}
#endif
}
