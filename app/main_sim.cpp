// The panel on the built-in simulated bus, with the simulated controller at address 7.
#include "panel/ZelkControl.h"
#include "sim/SimBus.h"

#include <memory>

int main(int argc, char** argv) {
    zelk::sim::SimBus bus(std::make_shared<zelk::sim::SteadyClock>());
    return zelk::panel::runPanel(argc, argv, bus);
}
