#pragma once

/* The scripting and recording side of the stand-in driver DLL, which a test reaches through
   GetProcAddress on the DLL the binding loaded. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct StandInScript {
    int descriptor;        /* what ibfindA and ibdev return */
    unsigned status;       /* what every other call and ThreadIbsta return */
    int error;             /* what ThreadIberr returns */
    unsigned long count;   /* what ThreadIbcntl returns */
    short listener;        /* what ibln reports */
    char statusByte;       /* what ibrsp reports */
    const char* readBytes; /* what ibrd writes, whatever count it is asked for */
    size_t readLength;
} StandInScript;

/* Sets the script and clears the record. */
typedef void (*StandInScriptFn)(const StandInScript*);
/* One text per call received, oldest first; NULL past the last one. */
typedef const char* (*StandInRecordFn)(int index);

#define STANDIN_SCRIPT_SYMBOL "standin_script"
#define STANDIN_RECORD_SYMBOL "standin_record"

#ifdef __cplusplus
}
#endif
