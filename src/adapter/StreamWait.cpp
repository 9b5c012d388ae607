#include "adapter/StreamWait.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace zelk::adapter::detail {

int msLeft(Deadline deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, std::numeric_limits<int>::max()));
}

bool writeAll(QIODevice& device, std::string_view bytes, Deadline deadline) {
    if (device.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        return false;
    }
    while (device.bytesToWrite() > 0) {
        const int left = msLeft(deadline);
        if (!device.waitForBytesWritten(left) && (left == 0 || !device.isOpen())) {
            return device.bytesToWrite() == 0;
        }
    }
    return true;
}

} // namespace zelk::adapter::detail
