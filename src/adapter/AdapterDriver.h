#pragma once

#include "adapter/ByteStream.h"
#include "gpib/GpibDriver.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::adapter {

// A GPIB driver that reaches the bus through an adapter speaking the "++" command protocol over
// a byte stream. Board GPIB0 is the adapter: finding it opens the stream and sets the adapter
// up as controller; the device's address, end-of-write and read time-out follow each device
// and go to the adapter only when they change. Every wait is bounded: a device read by the
// device's time-out plus a margin for the round trip, an answer of the adapter's own by a
// fixed time. A stream that fails is closed, and every call fails until the board is found
// again. Meant for one thread, like the streams it drives.
class AdapterDriver final : public gpib::GpibDriver {
  public:
    static constexpr int kFirstDescriptor = 16;
    static constexpr int kOpenMs = 3000;
    // How long the adapter may take to answer a command of its own (version, SRQ line).
    static constexpr int kAdapterAnswerMs = 1000;
    // Added to a device's time-out: the way to the adapter and back, over USB or a network.
    static constexpr int kRoundTripMarginMs = 200;
    // A device that is there answers a serial poll at once.
    static constexpr int kListenCheckMs = 100;
    // More than this without the end byte is not a reply.
    static constexpr std::size_t kMaxReply = std::size_t{64} * 1024;

    explicit AdapterDriver(std::unique_ptr<ByteStream> stream);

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
    int allocate();
    // Drops the stream, and with it everything the adapter was told.
    void lose();
    void closeBoard();

    // Sends "++name value" unless the adapter already has that value.
    bool setting(std::string_view name, const std::string& value);
    bool address(const Device& device);
    bool send(std::string_view bytes);
    // Sends a command that the adapter answers and reads the answer, ended by `end`.
    Reply ask(std::string_view command, std::string& answer, int waitMs, char end = '\n');
    Reply readUntil(char end, std::string& line, Deadline deadline);
    // Drops what arrived unasked (a late reply, noise) so that the next answer is the one
    // asked for.
    void discardStale();

    std::unique_ptr<ByteStream> stream_;
    std::optional<int> board_;
    std::map<int, Device> devices_;
    std::map<std::string, std::string, std::less<>> sent_; // what the adapter has been told
    std::string received_;                                 // arrived, not yet taken
    std::string surplus_; // the rest of a reply longer than the read that took it
    int status_ = 0;
    int error_ = 0;
};

} // namespace zelk::adapter
