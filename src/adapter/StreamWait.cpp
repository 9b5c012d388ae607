/*
 * Hands all the bytes to the device in one write, then waits until its buffer has drained.
 */
#include "adapter/StreamWait.h"

namespace zelk::adapter::detail {

bool writeAll(QIODevice& device, std::string_view bytes, Deadline deadline) {
    if (device.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        return false;
    }
    while (device.bytesToWrite() > 0) {
        const int left = msLeft(deadline);
        if (!device.waitForBytesWritten(left) && (left == 0 || !device.isOpen())) {
            // A failed wait still counts as success when nothing is left to send.
            return device.bytesToWrite() == 0;
        }
    }
    return true;
}

} // namespace zelk::adapter::detail
