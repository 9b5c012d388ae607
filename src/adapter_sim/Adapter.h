#pragma once

#include "adapter_sim/HostLines.h"
#include "sim/Clock.h"
#include "sim/SimController.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::adapter_sim {

// What the adapter keeps between commands; with ++savecfg 1 every change is also written to
// the settings it powers up with.
struct Settings {
    int mode = 1; // 1 controller, 0 device
    int autoRead = 0;
    int eoi = 1;
    int eos = 0; // appended to data: 0 CR LF, 1 CR, 2 LF, 3 nothing
    int eotEnable = 0;
    int eotChar = 0;
    int readTimeoutMs = 500;
    int saveConfig = 1;
    int pad = 0;
    int sad = 0; // 0 for none, else 96 to 126
    int eor = 0; // the open firmware's end of a record: 0 CR LF, 1 CR, 2 LF, 3 none, 7 EOI
};

// The firmware the adapter runs: the commands of the public manual, under this emulator's own
// version text or under the manual's adapter's; or the open firmware for Arduino boards
// (version 0.53.04), which reads "++read N" with N up to 30 as an address to talk, ends every
// read at EOI while "++eoi 1" is on, refuses address 0 and serial polls with a secondary
// address, answers a refusal with a text line, and writes its flash at every "++savecfg".
enum class Firmware { Manual, Prologix, OpenFirmware };

// What the adapter and its bus are, beyond its settings.
struct Model {
    Firmware firmware = Firmware::Manual;
    // The controller sets EOI with the last byte of its replies.
    bool replyEoi = true;
    // An Arduino board restarts when its port opens, and loses what comes meanwhile.
    std::chrono::nanoseconds restartOnOpen{0};
};

// A `++` USB or Ethernet GPIB adapter in controller mode, with the simulated controller on its
// bus at address 7 and nobody at any other address. It takes the host's bytes, runs the lines
// in order, and keeps its answers until the round-trip latency after the line that asked has
// passed. A read or serial poll that nobody answers keeps the adapter busy for the read
// time-out, as the real one waits on the bus; lines that arrive meanwhile wait their turn.
// It runs no thread of its own and is meant for one thread.
class Adapter {
  public:
    static constexpr int kControllerAddress = sim::SimController::kAddress;

    Adapter(std::shared_ptr<const sim::Clock> clock, std::chrono::nanoseconds latency,
            Settings powerOn = {}, Model model = {});

    // Takes bytes from the host and runs every line whose turn has come.
    void receive(std::string_view bytes);
    // Runs the lines that waited for the end of a read time-out, once it has passed.
    void serve();
    // True when the adapter would run a new line at once (the server reads the host only
    // then, so a host that sends without end waits on its own side).
    [[nodiscard]] bool ready() const;
    // The answers whose time has come, in order.
    std::string takeOutput();
    // When serve() or takeOutput() next has something to do, or ready() changes, if ever.
    [[nodiscard]] std::optional<sim::Time> nextEvent() const;

    // The host went away (the TCP client closed): its half line and unsent answers are lost.
    void hostGone();
    // Unplugged and plugged in again: the saved settings, nothing pending.
    void powerCycle();
    // The host opened the port (or connected): a board that restarts on open does.
    void hostOpened();

    // Sees every message handed to the controller: its bytes, and whether EOI came with the
    // last of them.
    void watchDeliveries(std::function<void(std::string_view bytes, bool eoi)> watch) {
        watch_ = std::move(watch);
    }

    sim::SimController& controller() { return controller_; }
    [[nodiscard]] const Settings& settings() const { return settings_; }
    // How often the settings were written to the adapter's flash.
    [[nodiscard]] int flashWrites() const { return flashWrites_; }

  private:
    struct Answer {
        sim::Time due;
        std::string bytes;
    };
    enum class ReadEnd { Timeout, Eoi, Byte, Record };

    void runLines();
    void runData(std::string bytes);
    void runCommand(std::string_view line);
    bool runSetting(std::string_view name, std::string_view args);
    void runAddress(std::string_view args);
    void runRead(std::string_view args);
    void runPoll(std::string_view args);
    void runFindListeners(std::string_view args);
    void runOpenRead(std::string_view args);
    void refuse();
    void save();
    [[nodiscard]] bool openFirmware() const { return model_.firmware == Firmware::OpenFirmware; }
    void read(ReadEnd end, int endByte, int pad, int sad);
    [[nodiscard]] bool recordEnds(std::string_view bytes) const;
    void answer(std::string bytes);
    void waitReadTimeout();
    void changed();
    [[nodiscard]] bool controllerAt(int pad, int sad) const;

    std::shared_ptr<const sim::Clock> clock_;
    std::chrono::nanoseconds latency_;
    Model model_;
    sim::SimController controller_;
    Settings settings_;
    Settings saved_;
    HostLines lines_;
    std::deque<Answer> answers_;
    sim::Time busyUntil_{};
    sim::Time deafUntil_{}; // restarting: what arrives is lost
    int flashWrites_ = 0;
    std::function<void(std::string_view, bool)> watch_;
};

} // namespace zelk::adapter_sim
