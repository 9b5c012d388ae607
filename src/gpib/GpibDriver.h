#pragma once

// The seam between the controller link and a GPIB driver library. It holds exactly the
// traditional calls the link makes, with the arguments the link passes, plus the calling
// thread's status word and error code. Descriptors and status words are as wide as the library
// gives them; the link narrows them to its signed 16-bit members itself.

namespace zelk::gpib {

// Status word bits the program relies on.
inline constexpr int kErr = 0x8000;  // the call failed
inline constexpr int kTimo = 0x4000; // the call timed out
inline constexpr int kEnd = 0x2000;  // EOI or the end-of-string byte ended a read
inline constexpr int kSrqi = 0x1000; // a service request is asserted on the board
inline constexpr int kRqs = 0x0800;  // a device's status: the device requests service
inline constexpr int kCmpl = 0x0100; // I/O complete
// The other status word bits, which only a trace shows.
inline constexpr int kLok = 0x0080;  // lockout state
inline constexpr int kRem = 0x0040;  // remote state
inline constexpr int kCic = 0x0020;  // controller-in-charge
inline constexpr int kAtn = 0x0010;  // attention is asserted
inline constexpr int kTacs = 0x0008; // talker
inline constexpr int kLacs = 0x0004; // listener
inline constexpr int kDtas = 0x0002; // device trigger state
inline constexpr int kDcas = 0x0001; // device clear state

// Error codes of a failed call (iberr).
inline constexpr int kEdvr = 0;  // system error: no driver, or no such descriptor or board
inline constexpr int kEcic = 1;  // the board is not controller-in-charge
inline constexpr int kEnol = 2;  // no listener on the bus
inline constexpr int kEadr = 3;  // the board is not addressed correctly
inline constexpr int kEarg = 4;  // an invalid argument
inline constexpr int kEsac = 5;  // the board is not system controller
inline constexpr int kEabo = 6;  // the I/O was aborted (a time-out)
inline constexpr int kEneb = 7;  // no such board
inline constexpr int kEdma = 8;  // a DMA error
inline constexpr int kEoip = 10; // asynchronous I/O in progress
inline constexpr int kEcap = 11; // no capability for the operation
inline constexpr int kEfso = 12; // a file-system error
inline constexpr int kEbus = 14; // a bus error while sending command bytes
inline constexpr int kEstb = 15; // the serial-poll status queue overflowed
inline constexpr int kEsrq = 16; // SRQ is stuck on
inline constexpr int kEtab = 20; // a table problem
// Not a code of the driver's: the driver does not tell its error codes.
inline constexpr int kErrorUnknown = -1;

// Bit of a device's serial-poll status byte: the device requests service.
inline constexpr int kStatusByteRqs = 0x40;

// End-of-string word bits; the low byte is the end byte.
inline constexpr int kEosBin = 0x1000;  // compare the end byte on all 8 bits, not 7
inline constexpr int kEosReos = 0x0400; // a read ends at the end byte

// Whether `byte` ends a read of a device opened with the end-of-string word `eos`.
constexpr bool endsRead(int eos, unsigned char byte) {
    if ((eos & kEosReos) == 0) {
        return false;
    }
    const auto end = static_cast<unsigned char>(eos & 0xFF);
    return (eos & kEosBin) != 0 ? byte == end : (byte & 0x7F) == (end & 0x7F);
}

// Connection parameters of the controller (fixed).
inline constexpr int kIbcAutopoll = 7; // ibconfig option: automatic serial polling
inline constexpr int kNoSad = 0;
inline constexpr int kT1s = 11;                            // time-out code: one second
inline constexpr int kEotOn = 1;                           // EOI with the last byte of every write
inline constexpr int kEosWord = kEosBin | kEosReos | '\n'; // reads end at LF, 8-bit compare

class GpibDriver {
  public:
    GpibDriver() = default;
    GpibDriver(const GpibDriver&) = delete;
    GpibDriver& operator=(const GpibDriver&) = delete;
    virtual ~GpibDriver() = default;

    // Each call returns what the library's call returns: a descriptor for ibfind and ibdev,
    // the status word for the others.
    virtual int ibfind(const char* name) = 0;
    virtual int ibconfig(int ud, int option, int value) = 0;
    virtual int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) = 0;
    virtual int ibln(int ud, int pad, int sad, short* listener) = 0;
    virtual int ibonl(int ud, int online) = 0;
    virtual int ibwrt(int ud, const void* data, long count) = 0;
    virtual int ibrd(int ud, void* buffer, long count) = 0;
    virtual int ibrsp(int ud, char* statusByte) = 0;
    virtual int ibwait(int ud, int mask) = 0;

    // The status word of the calling thread's most recent call.
    virtual int threadIbsta() = 0;
    // The error code of the calling thread's most recent call; meaningful when ERR is set.
    virtual int threadIberr() = 0;
};

// The pause of the listener check, behind a seam so tests can count pauses instead of waiting.
class Pause {
  public:
    Pause() = default;
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
    virtual ~Pause() = default;
    virtual void pauseMs(int ms) = 0;
};

// The pause of a real program: the calling thread sleeps.
class ThreadPause final : public Pause {
  public:
    void pauseMs(int ms) override;
};

} // namespace zelk::gpib
