#include "gpib/GpibDriver.h"

#include <chrono>
#include <thread>

namespace zelk::gpib {

void ThreadPause::pauseMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace zelk::gpib
