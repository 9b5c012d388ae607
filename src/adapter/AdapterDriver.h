#pragma once

#include "adapter/AdapterKind.h"
#include "adapter/ByteStream.h"
#include "gpib/GpibDriver.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::adapter {

// A GPIB driver that reaches the bus through an adapter speaking the "++" command protocol over
// a byte stream. Board GPIB0 is the adapter. Finding it opens the stream, asks "++ver" until
// the adapter answers (boards that restart when their port opens lose what comes meanwhile),
// and sets the adapter up in bursts that a small receive buffer holds; the adapter's kind, from
// its answer, decides the commands where adapters differ. The stream stays open while the
// board goes offline and is found again; only a failure closes it, and a write after a failure
// opens it again, so that a stop reaches an adapter that came back.
//
// No answer is ever taken for another question's: every wait is the adapter's own time plus an
// allowance from the round trip measured when the adapter last answered a synchronising query,
// bounded by kMaxLinkMs; after an answer that did not come in time or made no sense, the next
// question is preceded by a tagged query, and whatever arrives before its answer is dropped.
// Meant for one thread, like the streams it drives.
class AdapterDriver final : public gpib::GpibDriver {
  public:
    // Called with one line when the operator's choice of the board cannot be served: the
    // stream does not open (with the system's reason), or nothing answers on it.
    using Report = std::function<void(const std::string& line)>;

    static constexpr int kFirstDescriptor = 16;
    static constexpr int kOpenMs = 3000;
    // How long after the stream opens an adapter may take to answer: Arduino boards restart
    // when their serial port opens, for up to about 3 s.
    static constexpr int kProbeMs = 3000;
    static constexpr int kProbeEveryMs = 250;
    // The allowance for the way to the adapter and back: twice the measured round trip and a
    // margin, at least kMinLinkMs, at most kMaxLinkMs (a slower link fails plainly).
    static constexpr int kMinLinkMs = 200;
    static constexpr int kMaxLinkMs = 1000;
    static constexpr int kLinkMarginMs = 100;
    // A device that is there answers a serial poll at once.
    static constexpr int kListenCheckMs = 100;
    // The receive buffer of the smallest adapters (an Arduino's serial buffer).
    static constexpr std::size_t kBurstBytes = 64;
    // More than this without the end byte is not a reply.
    static constexpr std::size_t kMaxReply = std::size_t{64} * 1024;

    explicit AdapterDriver(std::unique_ptr<ByteStream> stream, Report report = {});

    int ibfind(const char* name) override;
    int ibconfig(int ud, int option, int value) override;
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibln(int ud, int pad, int sad, short* listener) override;
    int ibonl(int ud, int online) override;
    int ibwrt(int ud, const void* data, long count) override;
    int ibrd(int ud, void* buffer, long count) override;
    int ibrsp(int ud, char* statusByte) override;
    int ibwait(int ud, int mask) override;
    int threadIbsta() override { return status_; }
    int threadIberr() override { return error_; }

  private:
    struct Device {
        int pad;
        int sad;
        int timeoutMs; // the adapter's read time-out for this device
        bool eot;
        char endByte; // a read ends with this byte, which it keeps
    };
    enum class Reply { Line, Timeout, Failed, Nonsense };
    // The stream: closed, open with every answer taken, or open with an answer that may still
    // come (a question timed out, or an answer made no sense).
    enum class Link { Lost, InStep, OutOfStep };

    int done(int status) {
        status_ = status;
        return status;
    }
    int fail(int status, int error) {
        error_ = error;
        return done(gpib::kErr | status);
    }
    int failDescriptor(int error) {
        fail(0, error);
        return -1;
    }
    // Fails a call whose answer did not come, came as nonsense or broke the stream.
    int failReply(Reply reply);
    [[nodiscard]] bool isBoard(int ud) const;
    [[nodiscard]] const Device* device(int ud) const;
    [[nodiscard]] bool validAddress(int pad, int sad) const;
    int allocate();
    // Drops the stream, and with it everything the adapter was told.
    void lose();
    // True while the stream works; a stream closed under the driver is lost.
    bool usable();

    // Opens the stream, waits for the adapter to answer and sets it up; an error text when
    // that failed.
    std::optional<std::string> connect();
    bool probe(std::string& version);
    bool setUp();
    // Sends the lines waiting and a tagged query, and drops everything that arrives before its
    // answer; measures the round trip. False (and the stream lost) when no answer comes.
    bool synchronise();
    [[nodiscard]] int linkMs() const;

    // Queues "++name value" unless the adapter already has that value.
    void setting(std::string_view name, const std::string& value);
    void address(const Device& device);
    // Sends what is queued.
    bool flush();
    // Makes sure that no answer is still on its way before a question is asked: synchronises
    // when one may be. False when the stream is lost.
    bool inStep();
    // Sends a command that the adapter answers and reads the answer, ended by `end`.
    Reply ask(std::string_view command, std::string& answer, int adapterMs, char end = '\n');
    Reply readUntil(char end, std::string& line, Deadline deadline);
    // True when something had arrived unasked (it is dropped).
    bool drainArrived();
    void outOfStep(int busyMs);

    std::unique_ptr<ByteStream> stream_;
    Report report_;
    Link link_ = Link::Lost;
    const AdapterKind* kind_ = nullptr;
    std::string version_; // the adapter's answer to "++ver"
    int roundTripMs_ = 0;
    int busyMs_ = 0; // how long the adapter may still be waiting on the bus
    int tag_ = 0;
    std::optional<int> board_;
    std::map<int, Device> devices_;
    std::map<std::string, std::string, std::less<>> sent_; // what the adapter has been told
    std::string queued_;                                   // lines not yet sent
    std::string received_;                                 // arrived, not yet taken
    std::string surplus_; // the rest of a reply longer than the read that took it
    int surplusOf_ = 0;   // the device whose reply it is
    int status_ = 0;
    int error_ = 0;
};

} // namespace zelk::adapter
