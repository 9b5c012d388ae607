// The panel on the GPIB driver installed on this machine.
#include "gpib/InstalledDriver.h"
#include "panel/ZelkControl.h"

#include <iostream>

int main(int argc, char** argv) {
    const auto driver = zelk::gpib::InstalledDriver::load(std::cerr);
    return zelk::panel::runPanel(argc, argv, *driver);
}
