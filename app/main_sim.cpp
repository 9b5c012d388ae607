// The panel on the built-in simulated bus, with the simulated controller at address 7, and
// beside it a view of the simulated controller unless --no-view leaves it closed.
#include "panel/ZelkControl.h"
#include "sim/SimBus.h"
#include "simview/SimView.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <memory>

int main(int argc, char** argv) {
    zelk::sim::SimBus bus(std::make_shared<zelk::sim::SteadyClock>());
    return zelk::panel::runPanel(
        argc, argv, bus, [&bus](QWidget& panel) -> std::unique_ptr<QWidget> {
            QCommandLineParser parser;
            const QCommandLineOption noView(
                QStringLiteral("no-view"),
                QStringLiteral("Leave the simulated controller's view closed."));
            parser.addOption(noView);
            parser.process(QCoreApplication::arguments());
            if (parser.isSet(noView)) {
                return nullptr;
            }
            return zelk::simview::showBeside(bus.controller(), panel);
        });
}
