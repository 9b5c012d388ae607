#pragma once

#include "gpib/GpibDriver.h"
#include "sim/Clock.h"
#include "sim/SimController.h"

#include <chrono>
#include <map>
#include <memory>

namespace zelk::sim {

// A GPIB driver with one board, GPIB0, and the simulated controller listening on it at
// address 7. It answers the calls as a real driver does: descriptors from 16 up, the board
// index 0 standing for board 0 wherever a board is expected, and the status word of every call
// kept for threadIbsta(). It is meant for one thread.
class SimBus final : public gpib::GpibDriver {
  public:
    // `readTimeout` is how long a read or serial poll that gets no answer really waits.
    explicit SimBus(std::shared_ptr<Clock> clock,
                    std::chrono::milliseconds readTimeout = std::chrono::seconds(1));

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
    // A call that gets no answer timed out; every other failure is a bad argument.
    int threadIberr() override { return (status_ & gpib::kTimo) != 0 ? gpib::kEabo : gpib::kEarg; }

    SimController& controller() { return controller_; }

  private:
    struct Unit {
        bool board;
        int pad;
        int sad;
        bool eot;
        int eos;
    };

    int finish(int status) {
        status_ = status;
        return status;
    }
    // ibfind and ibdev return a descriptor, or -1 on failure, and keep their status word.
    int descriptor(int ud, int status) {
        status_ = status;
        return ud;
    }
    int timeOut();
    [[nodiscard]] bool isBoard(int ud) const;
    [[nodiscard]] const Unit* device(int ud) const;
    [[nodiscard]] bool known(int ud) const { return isBoard(ud) || device(ud) != nullptr; }
    int open(const Unit& unit);

    SimController controller_;
    std::chrono::milliseconds readTimeout_;
    std::map<int, Unit> units_;
    int status_ = 0;
};

} // namespace zelk::sim
