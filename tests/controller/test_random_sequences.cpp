// Random sequences of window events (press, release, lost hold, Stop or Escape, board, address
// and axis choices, the move style, a speed entry that fails its check and shows a message with
// an event loop of its own, set position, ticks, close, termination) that come between
// the exchanges of the refreshes and of the waits on a slow bus, some of whose writes fail. Each
// run is checked against the rules that keep an axis from running on: no jog loses its
// connection or ends the program without a stop tried, no move line goes out while a move is
// awaited, no line after the close, and one refresh names one axis. ZELK_SEQUENCES=n runs n
// sequences of each kind instead of the default.
#include "SequencerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace std::chrono_literals;
using zelk::controller::Entry;
using zelk::controller::MoveStyle;
using zelk::controller::PanelLogic;
using namespace zelk::test;

namespace {

class Sequence {
  public:
    Sequence(unsigned seed, int failPercent) : rng_(seed), failPercent_(failPercent) {
        bus_.replies["A1?IB"] = bus_.replies["A2?IB"] = "\x80\r\n";
        bus_.replies["A1?IA"] = bus_.replies["A2?IA"] = std::string(1, '\0') + "\r\n";
        bus_.replies["A1?S"] = "0\r\n";
        bus_.replies["A2?S"] = "5\r\n";
        logic_.cmbBoardOrAddress_Click();
        bus_.onCall = [this](const FakeDriver::Call& call) { watch(call); };
        port_.onTick = [this] { logic_.Timer1_Timer(); };
        port_.whileShown = [this] { messageShown(); };
    }

    // Plays one sequence; the first rule broken, or empty.
    std::string play() {
        for (int step = 0; step < 60 && !closed_ && broken_.empty(); ++step) {
            event();
            port_.processEvents();
        }
        if (!closed_) {
            if (held_) {
                logic_.btnMove_MouseUp(0);
            }
            port_.processEvents();
            if (logic_.Form_Unload()) {
                logic_.Form_Terminate(); // a move awaited: the only way out is a termination
            }
            closed_ = true;
        }
        if (jogUnstopped_ && broken_.empty()) {
            broken_ = "the program ended with a jog on and no stop tried";
        }
        return broken_;
    }

    [[nodiscard]] std::string events() const {
        std::string text;
        for (const std::string& e : events_) {
            text += e + ' ';
        }
        return text;
    }
    [[nodiscard]] Strings traffic() const { return bus_.traffic(); }
    [[nodiscard]] int jogs() const { return jogs_; }
    [[nodiscard]] int messages() const { return messages_; }

  private:
    bool chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }

    // One window event that the panel could deliver now.
    void event() {
        if (closed_) {
            return;
        }
        const bool locked = port_.locked; // the lock of an awaited move
        switch (rng_() % 12) {
        case 0:
            if (!held_ && !locked) {
                held_ = true;
                note("press");
                logic_.btnMove_MouseDown(0);
            }
            break;
        case 1:
            if (held_) {
                held_ = false;
                note("release");
                logic_.btnMove_MouseUp(0);
            }
            break;
        case 2:
            if (held_) {
                held_ = false;
                note("lost");
                logic_.btnMove_HoldLost(0);
            }
            break;
        case 3: // Stop, or Escape during a hold
            held_ = false;
            note("stop");
            logic_.btnStop_Click();
            break;
        case 4: // a wheel over the list reaches it during a hold as well
            if (!locked) {
                port_.address = 7 + static_cast<int>(rng_() % 2);
                note("address" + std::to_string(port_.address));
                logic_.cmbBoardOrAddress_Click();
            }
            break;
        case 5:
            if (!locked) {
                port_.axis = 1 + static_cast<int>(rng_() % 2);
                note("axis" + std::to_string(port_.axis));
                logic_.cmbAxis_Click();
            }
            break;
        case 6:
            if (!locked && !held_) {
                port_.style = static_cast<MoveStyle>(rng_() % 3);
                note("style" + std::to_string(static_cast<int>(port_.style)));
            }
            break;
        case 7:
            if (!locked) {
                port_.newPosition = "3";
                note("setPosition");
                logic_.btnSetPosition_Click();
            }
            break;
        case 8:
            if (chance(50)) {
                note("tick");
                logic_.Timer1_Timer();
            } else if (!locked) {
                // An initial speed below its bound makes the next move show a message.
                const bool bad = chance(50);
                port_.entries[Entry::InitialSpeed] = bad ? "5" : "100";
                note(bad ? "badSpeed" : "goodSpeed");
            }
            break;
        case 11:
            note("tick");
            logic_.Timer1_Timer();
            break;
        case 9:
            if (chance(20)) {
                note("close");
                closed_ = !logic_.Form_Unload();
            }
            break;
        default:
            if (chance(10)) {
                note("terminate");
                logic_.Form_Terminate();
                closed_ = true;
            }
            break;
        }
    }

    // A modal message blocks the window's input: the hold is lost, the timer ticks on, a
    // termination may come; the window's own events wait until it is answered.
    void messageShown() {
        note("message");
        ++messages_;
        if (held_) {
            held_ = false;
            logic_.btnMove_HoldLost(0);
        }
        auto waiting = std::exchange(port_.events, {});
        modal_ = true;
        for (int i = 0; i < 10 && !closed_; ++i) {
            port_.clock += 50ms;
            port_.processEvents();
            if (chance(3)) {
                note("terminate");
                logic_.Form_Terminate();
                closed_ = true;
            }
        }
        modal_ = false;
        port_.events.insert(port_.events.begin(), waiting.begin(), waiting.end());
    }

    void note(std::string name) {
        events_.push_back("@" + std::to_string(bus_.traffic().size()) + ':' + std::move(name));
    }

    // Every call takes 20 ms; any may let a window event in, any write may fail.
    void watch(const FakeDriver::Call& call) {
        port_.clock += 20ms;
        if (call.fn == "ibwrt") {
            written(call.bytes.substr(0, call.bytes.size() - 2));
        } else if (call.fn == "ibonl" && call.args.at(0) == bus_.deviceUd && jogUnstopped_) {
            breaks("a jog lost its connection with no stop tried");
        } else if (call.fn == "ibwait") {
            // The controller ends a move three waits after every seventh.
            if (++waits_ % 7 == 0) {
                bus_.requestAtWait = waits_ + 3;
            }
            if (waits_ > 5000) {
                breaks("a wait that nothing ends");
            }
        }
        if (!modal_ && chance(15)) {
            port_.events.emplace_back([this] { event(); });
        }
    }

    void written(const std::string& line) {
        if (closed_) {
            breaks("a line after the close: " + line);
        }
        if (line.find("#L") != std::string::npos && logic_.moving()) {
            breaks("a move line while a move is awaited: " + line);
        }
        if (line.ends_with("?IB")) {
            refreshAxis_ = line.substr(0, 2);
        } else if ((line.ends_with("?IA") || line.ends_with("?S")) &&
                   line.substr(0, 2) != refreshAxis_) {
            breaks("one refresh names two axes: " + line);
        }
        // A stop tried counts, whether or not it went out: one that cannot is reported.
        if (line == "E") {
            jogUnstopped_ = false;
        }
        if (chance(failPercent_)) {
            bus_.script["ibwrt"].push_back({.ret = kFailed, .status = kFailed});
            return;
        }
        if (line.find("P8000000") != std::string::npos) {
            jogUnstopped_ = true;
            ++jogs_;
        }
    }

    void breaks(std::string rule) {
        if (broken_.empty()) {
            broken_ = std::move(rule);
        }
    }

    std::mt19937 rng_;
    int failPercent_;
    FakeDriver bus_;
    StubPort port_;
    ClockPause pause_{port_};
    PanelLogic logic_{bus_, pause_, port_};
    bool held_ = false;
    bool closed_ = false;
    bool modal_ = false; // a message is shown
    bool jogUnstopped_ = false;
    int waits_ = 0;
    int jogs_ = 0;
    int messages_ = 0;
    std::string refreshAxis_;
    std::string broken_;
    Strings events_;
};

TEST(RandomSequences, NoJogOutlivesItsConnectionNoMoveOverlapsAndNoLineFollowsTheClose) {
    const char* count = std::getenv("ZELK_SEQUENCES");
    const int sequences = count != nullptr ? std::atoi(count) : 2000;
    for (const int failPercent : {0, 10}) {
        int jogs = 0;
        int messages = 0;
        int broken = 0;
        for (int seed = 0; seed < sequences && broken < 3; ++seed) {
            Sequence run(static_cast<unsigned>(seed), failPercent);
            const std::string rule = run.play();
            jogs += run.jogs();
            messages += run.messages();
            if (!rule.empty()) {
                ++broken;
                ADD_FAILURE() << "sequence " << seed << " with " << failPercent
                              << " % failing writes: " << rule << "\n events: " << run.events()
                              << "\n traffic: " << ::testing::PrintToString(run.traffic());
            }
        }
        EXPECT_GT(jogs, sequences / 2) << "the sequences jog too little to show anything";
        EXPECT_GT(messages, sequences / 20) << "too few messages shown";
    }
}

} // namespace
