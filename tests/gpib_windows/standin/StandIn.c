/* A stand-in for the GPIB driver DLL of Windows: it exports the driver's calls under their
   undecorated names with the standard calling convention, records every call with its
   arguments and answers from a script, as a healthy device does. Built with unsigned results
   it takes the shape of ni4882.dll, with signed ones that of gpib-32.dll. */

#include "StandIn.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STANDIN_CALL __stdcall

#if defined(STANDIN_UNSIGNED_RESULTS)
typedef unsigned Result;
typedef unsigned long Count;
#else
typedef int Result;
typedef long Count;
#endif

enum { kRecords = 64, kRecordLength = 128, kWrittenShown = 32 };

static StandInScript script = {16, 0x100, 0, 0, 1, 0, NULL, 0};
static char* readBytes = NULL;
static char record[kRecords][kRecordLength];
static int recorded = 0;

static void note(const char* format, ...) {
    if (recorded == kRecords) {
        return;
    }
    va_list args;
    va_start(args, format);
    vsnprintf(record[recorded++], kRecordLength, format, args);
    va_end(args);
}

static Result status(void) {
    return (Result)script.status;
}
static Result descriptor(void) {
    return (Result)script.descriptor;
}

void standin_script(const StandInScript* next) {
    free(readBytes);
    script = *next;
    readBytes = malloc(next->readLength + 1);
    memcpy(readBytes, next->readBytes, next->readLength);
    script.readBytes = readBytes;
    recorded = 0;
}

const char* standin_record(int index) {
    return index >= 0 && index < recorded ? record[index] : NULL;
}

Result STANDIN_CALL ibfindA(const char* name) {
    note("ibfindA %s", name);
    return descriptor();
}

Result STANDIN_CALL ibconfig(int ud, int option, int value) {
    note("ibconfig %d %d %d", ud, option, value);
    return status();
}

Result STANDIN_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    note("ibdev %d %d %d %d %d %d", board, pad, sad, tmo, eot, eos);
    return descriptor();
}

Result STANDIN_CALL ibln(int ud, int pad, int sad, short* found) {
    note("ibln %d %d %d", ud, pad, sad);
    *found = script.listener;
    return status();
}

Result STANDIN_CALL ibonl(int ud, int online) {
    note("ibonl %d %d", ud, online);
    return status();
}

/* The record shows the first bytes written. */
Result STANDIN_CALL ibwrt(int ud, const void* data, size_t count) {
    const int shown = count < kWrittenShown ? (int)count : kWrittenShown;
    note("ibwrt %d %zu %.*s", ud, count, shown, (const char*)data);
    return status();
}

/* Writes the scripted bytes even when they are more than the count asked for. */
Result STANDIN_CALL ibrd(int ud, void* buffer, size_t count) {
    note("ibrd %d %zu", ud, count);
    memcpy(buffer, script.readBytes, script.readLength);
    return status();
}

Result STANDIN_CALL ibrsp(int ud, char* statusByte) {
    note("ibrsp %d", ud);
    *statusByte = script.statusByte;
    return status();
}

Result STANDIN_CALL ibwait(int ud, int mask) {
    note("ibwait %d %d", ud, mask);
    return status();
}

Result STANDIN_CALL ThreadIbsta(void) {
    note("ThreadIbsta");
    return status();
}

int STANDIN_CALL ThreadIberr(void) {
    note("ThreadIberr");
    return script.error;
}

Count STANDIN_CALL ThreadIbcntl(void) {
    note("ThreadIbcntl");
    return (Count)script.count;
}
