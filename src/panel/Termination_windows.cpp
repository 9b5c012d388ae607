#include "panel/Termination.h"

#include <QSocketNotifier>

// Windows sends none of these signals: closing the console, logging off and shutting down
// would need handlers of their own, so the watch never fires there.
namespace zelk::panel {

TerminationWatch::TerminationWatch() = default;

TerminationWatch::~TerminationWatch() = default;

bool TerminationWatch::drain() {
    return false;
}

} // namespace zelk::panel
