#pragma once

// The scripting and recording side of the stand-in driver library, which the test reaches
// through dlsym on the library the driver loaded.

extern "C" {

struct StandInScript {
    int descriptor;        // what ibfind and ibdev return
    unsigned status;       // what every other call returns, in the library's result type
    int error;             // what ThreadIberr returns
    short listener;        // what ibln reports
    char statusByte;       // what ibrsp reports
    const char* readBytes; // what ibrd writes, whatever count it is asked for
    long readLength;
};

// Sets the script and clears the record.
using StandInScriptFn = void (*)(const StandInScript*);
// One text per call received, oldest first; nullptr past the last one.
using StandInRecordFn = const char* (*)(int index);
}

inline constexpr const char* kStandInScriptSymbol = "standin_script";
inline constexpr const char* kStandInRecordSymbol = "standin_record";
