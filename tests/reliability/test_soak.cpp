// A thousand mixed moves through the real panel on the simulated controller, with a fixed seed.
#include "Controls.h"
#include "Doubles.h"
#include "ListPick.h"
#include "PanelDriving.h"
#include "ShowPanel.h"
#include "controller/AxisStatus.h"
#include "panel/ZelkControl.h"
#include "sim/SimBus.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <random>

using namespace std::chrono_literals;
using namespace zelk::test;

namespace {

using zelk::sim::SimAxis;
using zelk::sim::Time;

// Simulated time that runs a fixed step at every reading, so that it runs on while the
// completion wait spins; a test moves it on by hand for the holds of a jog.
class SteppingClock final : public zelk::sim::Clock {
  public:
    explicit SteppingClock(Time step) : step_(step) {}
    [[nodiscard]] Time now() const override {
        now_ += step_;
        return now_;
    }
    void advance(Time by) { now_ += by; }

  private:
    Time step_;
    mutable Time now_{};
};

enum class Kind { Step, OriginReturn, Jog, StopInWait, PositionSet, AxisChange };

struct KindInfo {
    Kind kind;
    const char* name;
    int weight;
};
constexpr std::array<KindInfo, 6> kKinds{{
    {Kind::Step, "step moves", 30},
    {Kind::OriginReturn, "origin returns", 12},
    {Kind::Jog, "jogs", 20},
    {Kind::StopInWait, "stops during waits", 15},
    {Kind::PositionSet, "position sets", 10},
    {Kind::AxisChange, "axis changes", 13},
}};

constexpr int kMoves = 1000;
constexpr std::uint32_t kSeed = 20240611;
// No stage brakes for longer than this after the stop command (ramps are at most 500 ms).
constexpr Time kLongestBraking = 2s;

class Soak : public ::testing::Test {
  protected:
    void SetUp() override {
        panel = showPanel(bus, pause, messages);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        // The 200 ms refresh of a wait, which simulated time outruns: every so many passes.
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            if (++waitPasses % refreshEvery == 0) {
                refreshTick(*panel);
                ++nestedRefreshes;
            }
        });
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    int axisNumber() { return control<QComboBox>(*panel, "cmbAxis")->currentIndex() + 1; }
    zelk::sim::SimController::AxisState axis() { return bus.controller().axis(axisNumber()); }

    void chooseStyle(int style) { chooseMoveStyle(*panel, style); }
    void randomSpeeds() {
        control<QLineEdit>(*panel, "txtLSpeed")->setText(QString::number(pick(10, 400)));
        control<QLineEdit>(*panel, "txtRate")->setText(QString::number(pick(1, 500)));
        control<QLineEdit>(*panel, "txtSpeed")->setText(QString::number(pick(2000, 30000)));
    }
    // Press and release in step or origin-return style. The press alone must leave no request
    // pending, or it would end the wait that follows.
    void awaitedMove(int button) {
        auto* b = moveButton(*panel, button);
        QTest::mousePress(b, Qt::LeftButton);
        EXPECT_FALSE(bus.controller().requestingService()) << "a request survived the press";
        refreshEvery = pick(3, 40);
        ticker.start(0);
        QTest::mouseRelease(b, Qt::LeftButton);
        ticker.stop();
    }
    // The operator waits until the stage stands still, then the panel refreshes once.
    void settle() {
        const auto state = axis();
        if (state.moving) {
            const Time left = state.moveEnd - clock->now();
            EXPECT_LT(left, kLongestBraking) << "the stop command did not brake the stage";
            clock->advance(std::max(left, Time{}));
            ++settled;
        }
        EXPECT_FALSE(axis().moving);
        refreshTick(*panel);
    }

    void stepMove(std::int64_t pulses) {
        chooseStyle(1);
        randomSpeeds();
        const int button = pick(0, 1);
        control<QLineEdit>(*panel, "txtStep")->setText(QString::number(pulses));
        const auto before = axis();
        const std::int64_t target = button == 0
                                        ? std::min(before.mechanical + pulses, SimAxis::kCwLimit)
                                        : std::max(before.mechanical - pulses, SimAxis::kCcwLimit);
        limits += target == SimAxis::kCwLimit || target == SimAxis::kCcwLimit ? 1 : 0;
        awaitedMove(button);
        const auto after = axis();
        EXPECT_FALSE(after.moving) << "the wait ended before the move";
        EXPECT_EQ(after.mechanical, target);
        EXPECT_EQ(after.counter, before.counter + target - before.mechanical);
    }

    void originReturn() {
        chooseStyle(2);
        randomSpeeds();
        control<QComboBox>(*panel, "cmbOrg")->setCurrentIndex(pick(0, 5));
        awaitedMove(pick(0, 1));
        const auto after = axis();
        EXPECT_FALSE(after.moving);
        EXPECT_EQ(after.mechanical, SimAxis::kOriginSensor);
        EXPECT_EQ(after.counter, 0);
        EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "原点検出");
    }

    void jog() {
        chooseStyle(0);
        randomSpeeds();
        auto* b = moveButton(*panel, pick(0, 1));
        QTest::mousePress(b, Qt::LeftButton);
        clock->advance(std::chrono::milliseconds(pick(0, 2000)));
        for (int ticks = pick(0, 2); ticks > 0; --ticks) {
            refreshTick(*panel); // the 50 ms refresh during the hold
        }
        QTest::mouseRelease(b, Qt::LeftButton);
        settle();
    }

    // A long step move that the operator stops after a random number of passes of the wait.
    void stopInWait() {
        int passes = pick(1, 100);
        bool stopped = false;
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            if (--passes == 0) {
                stopper.stop();
                stopped = true;
                QTest::mouseClick(control<QPushButton>(*panel, "btnStop"), Qt::LeftButton);
            }
        });
        stopper.start(0);
        chooseStyle(1);
        randomSpeeds();
        control<QLineEdit>(*panel, "txtStep")->setText(QString::number(pick(20000, 100000)));
        awaitedMove(pick(0, 1));
        stopper.stop();
        stopsInWait += stopped ? 1 : 0;
        settle();
    }

    void positionSet() {
        const int value = pick(-8000000, 8000000);
        enterPosition(*panel, QString::number(value));
        EXPECT_EQ(axis().counter, value);
    }

    // Now and then an axis without a stage, or one that cannot be selected, then a stage axis.
    void axisChange() {
        const int entry = pick(0, 5);
        pickEntry(control<QComboBox>(*panel, "cmbAxis"), entry);
        if (entry == 4) {
            EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "ステージ未接続");
        } else if (entry == 5) {
            EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "軸選択不可能");
        }
        if (entry >= 4) {
            pickEntry(control<QComboBox>(*panel, "cmbAxis"), pick(0, 3));
        }
    }

    void checkAtRest(int move) {
        SCOPED_TRACE("after move " + std::to_string(move));
        auto& p = *panel;
        EXPECT_FALSE(awaitsMove(p));
        EXPECT_FALSE(control<QTimer>(p, "Timer1")->isActive());
        for (QWidget* w : unlockedAtRest(p)) {
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        }
        const auto state = axis();
        EXPECT_FALSE(state.moving);
        EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->text().toStdString(),
                  zelk::controller::statusText(state.status));
        EXPECT_EQ(control<QLineEdit>(p, "txtPosition")->text().toStdString(),
                  std::to_string(state.counter));
    }

    std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>(10ms);
    zelk::sim::SimBus bus{clock, 0ms};
    CountingPause pause;
    std::unique_ptr<zelk::panel::ZelkControl> panel;
    QStringList messages;
    QTimer ticker;
    int waitPasses = 0;
    int refreshEvery = 1;
    int nestedRefreshes = 0;
    std::mt19937 random{kSeed};
    int limits = 0;
    int stopsInWait = 0;
    int settled = 0;
};

TEST_F(Soak, AThousandMixedMovesLeaveThePanelUnlockedAndShowingTheCounter) {
    std::vector<int> weights;
    weights.reserve(kKinds.size());
    for (const KindInfo& k : kKinds) {
        weights.push_back(k.weight);
    }
    std::discrete_distribution<std::size_t> chooseKind(weights.begin(), weights.end());
    std::map<Kind, int> counts;
    const auto wallStart = std::chrono::steady_clock::now();
    const Time simStart = clock->now();
    for (int i = 0; i < kMoves && !HasFailure(); ++i) {
        const Kind kind = kKinds.at(chooseKind(random)).kind;
        ++counts[kind];
        switch (kind) {
        case Kind::Step:
            stepMove(pick(0, 30000));
            break;
        case Kind::OriginReturn:
            originReturn();
            break;
        case Kind::Jog:
            jog();
            break;
        case Kind::StopInWait:
            stopInWait();
            break;
        case Kind::PositionSet:
            positionSet();
            break;
        case Kind::AxisChange:
            axisChange();
            break;
        }
        checkAtRest(i);
    }
    EXPECT_TRUE(messages.isEmpty());

    const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart);
    const auto simulated = std::chrono::duration<double>(clock->now() - simStart);
    std::cout << "[ soak     ] " << kMoves << " moves, seed " << kSeed << ":";
    for (const KindInfo& k : kKinds) {
        std::cout << " " << counts[k.kind] << " " << k.name << ",";
    }
    std::cout << " " << limits << " steps to a limit, " << stopsInWait << " waits ended by Stop, "
              << nestedRefreshes << " refreshes inside waits, " << settled
              << " stops braked before the check; " << simulated.count() << " s simulated in "
              << wall.count() << " s\n";
}

} // namespace
