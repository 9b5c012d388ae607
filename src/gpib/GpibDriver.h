#pragma once

// The seam between the controller link and a GPIB driver library. It holds exactly the
// traditional calls the link makes, with the arguments the link passes, plus the calling
// thread's status word. Descriptors and status words are as wide as the library gives them;
// the link narrows them to its signed 16-bit members itself.

namespace zelk::gpib {

// Status word bits the program relies on.
inline constexpr int kErr = 0x8000;  // the call failed
inline constexpr int kTimo = 0x4000; // the call timed out
inline constexpr int kEnd = 0x2000;  // EOI or the end-of-string byte ended a read
inline constexpr int kSrqi = 0x1000; // a service request is asserted on the board
inline constexpr int kRqs = 0x0800;  // a device's status: the device requests service
inline constexpr int kCmpl = 0x0100; // I/O complete

// Error codes of a failed call (meaningful when ERR is set).
inline constexpr int kEdvr = 0; // system error: the driver or its transport is unusable
inline constexpr int kEnol = 2; // nobody listens at the address
inline constexpr int kEarg = 4; // a bad argument, among them an unknown descriptor
inline constexpr int kEabo = 6; // the I/O was abandoned: it timed out
inline constexpr int kEneb = 7; // no such board

// Bit of a device's serial-poll status byte: the device requests service.
inline constexpr int kStatusByteRqs = 0x40;

// End-of-string word bits; the low byte is the end byte.
inline constexpr int kEosBin = 0x1000;  // compare the end byte on all 8 bits, not 7
inline constexpr int kEosReos = 0x0400; // a read ends at the end byte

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
