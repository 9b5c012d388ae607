#include "RefreshScenario.h"

#include "BenchSupport.h"

#include <string_view>

namespace zelk::bench {
namespace {

// The exchanges of one refresh of axis 1: each line with CR LF, and the count its read asks for.
struct Exchange {
    std::string_view line;
    long readCount;
};
constexpr std::array<Exchange, 3> kRefreshExchanges{{
    {"A1?IB\r\n", 4},
    {"A1?IA\r\n", 4},
    {"A1?S\r\n", 256},
}};

} // namespace

RefreshScenario::RefreshScenario()
    : statusBox_(&control<QLineEdit>(window_, "txtStatus")),
      positionBox_(&control<QLineEdit>(window_, "txtPosition")) {
    window_.show();
    status_ = statusBox_->text();
}

void RefreshScenario::startJog() {
    auto& motion = window_.logic().motion;
    motion.Stop();
    clock_->advance(std::chrono::seconds(10)); // the stage brakes to a stop
    direction_ = -direction_;
    motion.btnMove_MouseDown(direction_ > 0 ? 0 : 1);
    clock_->advance(std::chrono::seconds(1)); // past the ramp, at the drive speed
    window_.logic().Timer1_Timer();
    status_ = statusBox_->text();
    position_ = positionBox_->text().toInt();
}

void RefreshScenario::refresh() {
    tick();
    window_.logic().Timer1_Timer();
}

void RefreshScenario::driverCalls() {
    tick();
    gpib::GpibDriver& driver = bus_;
    const int device = window_.logic().link.iDevice;
    for (const Exchange& exchange : kRefreshExchanges) {
        driver.ibwrt(device, exchange.line.data(), static_cast<long>(exchange.line.size()));
        driver.threadIbsta();
        driver.ibrd(device, reply_.data(), exchange.readCount);
        driver.threadIbsta();
    }
}

void RefreshScenario::textBoxWrites() {
    tick();
    statusBox_->setText(status_);
    positionBox_->setText(QString::number(position_ += direction_));
}

} // namespace zelk::bench
