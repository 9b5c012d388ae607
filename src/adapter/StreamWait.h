#pragma once

#include "adapter/ByteStream.h"

#include <QIODevice>

#include <string>

// The blocking waits that the serial port and the TCP stream share.
namespace zelk::adapter::detail {

// Writes all the bytes through `device`, waiting for them to go out; false when they did not
// by the deadline or the device failed.
bool writeAll(QIODevice& device, std::string_view bytes, Deadline deadline);

// Appends what `device` has, waiting for at least one byte until the deadline. `alive` tells
// whether the device still works; a device that fails gives -1.
template <typename Alive>
long readSome(QIODevice& device, std::string& into, Deadline deadline, Alive alive) {
    for (;;) {
        if (device.bytesAvailable() > 0) {
            const QByteArray bytes = device.readAll();
            into.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            return static_cast<long>(bytes.size());
        }
        if (!alive()) {
            return -1;
        }
        const int left = msLeft(deadline);
        if (!device.waitForReadyRead(left) && device.bytesAvailable() == 0) {
            if (!alive()) {
                return -1;
            }
            if (left == 0) {
                return 0;
            }
        }
    }
}

} // namespace zelk::adapter::detail
