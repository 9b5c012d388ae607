#pragma once

#include <string_view>

namespace zelk::adapter {

// How an adapter ends a read of the device's reply.
enum class ReadForm {
    // "++read N": to the byte N, which the reply keeps.
    EndByte,
    // "++read" under "++eoi 0", to the end-of-record sequence "++eor" names: this firmware
    // reads "++read N" with N up to 30 as "address device N to talk", and ends every read at
    // EOI alone while "++eoi 1" is on, so a reply without EOI would only end at the time-out.
    EndOfRecord,
};

// Where `++` adapters differ, told apart by the answer to "++ver". Every difference the driver
// knows is a field here.
struct AdapterKind {
    // A "++ver" answer containing this is the kind; empty: any other answer.
    std::string_view versionMark;
    // "++savecfg 0" stops the adapter from writing every changed setting to its flash. Where
    // "++savecfg" writes the flash whatever its argument, it is never sent.
    bool saveConfigOff;
    ReadForm read;
    // The adapter refuses lower addresses (its own address is 0).
    int lowestPad;
    // It takes a secondary address for addressing and serial polls.
    bool secondaryAddresses;
};

// The kind of the adapter that answered "++ver" with `version`.
const AdapterKind& adapterKind(std::string_view version);

// The "++eor" code that ends a record at `endByte`, or -1 where there is none.
int endOfRecordCode(char endByte);

} // namespace zelk::adapter
