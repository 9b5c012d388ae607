// The panel on the GPIB driver installed on this machine, or on a GPIB adapter on USB or
// Ethernet when --adapter names one.
#include "adapter/AdapterDriver.h"
#include "adapter/AdapterTarget.h"
#include "gpib/InstalledDriver.h"
#include "panel/ZelkControl.h"

#include <QCommandLineParser>
#include <QStringList>

#include <iostream>
#include <memory>
#include <variant>

namespace {

constexpr int kUsageError = 2;

// The arguments this program reads. Single-dash options other than -h and -v are the toolkit's
// own (-platform, -style): they are left to the application object, which takes them itself.
QStringList ownArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const bool toolkit = i > 0 && argument.startsWith('-') && !argument.startsWith("--") &&
                             argument != "-h" && argument != "-v" && argument != "-?";
        if (!toolkit) {
            arguments << argument;
        }
    }
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Operator panel of a stepping-motor controller on GPIB.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption adapterOption(
        "adapter",
        "Reach the bus through a GPIB adapter: a serial port (/dev/ttyUSB0, COM3) or an "
        "Ethernet adapter's host[:port] (port 1234 unless given).",
        "PORT_OR_HOST");
    parser.addOption(adapterOption);
    if (!parser.parse(ownArguments(argc, argv))) {
        std::cerr << "zelk-panel: " << parser.errorText().toStdString() << '\n';
        return kUsageError;
    }
    if (parser.isSet(help) || parser.isSet("help-all")) {
        // Without an application object the parser does not know the program's name.
        std::cout << parser.helpText().replace("<executable_name>", "zelk-panel").toStdString();
        return 0;
    }
    if (parser.isSet(version)) {
        std::cout << "zelk-panel " << ZELK_VERSION << '\n';
        return 0;
    }

    std::unique_ptr<zelk::gpib::GpibDriver> driver;
    if (parser.isSet(adapterOption)) {
        const auto target =
            zelk::adapter::parseAdapterTarget(parser.value(adapterOption).toStdString());
        if (const auto* error = std::get_if<zelk::adapter::TargetError>(&target)) {
            std::cerr << "zelk-panel: --adapter: " << error->text << '\n';
            return kUsageError;
        }
        driver = std::make_unique<zelk::adapter::AdapterDriver>(
            zelk::adapter::streamTo(std::get<zelk::adapter::AdapterTarget>(target)));
    } else {
        driver = zelk::gpib::InstalledDriver::load(std::cerr);
    }
    return zelk::panel::runPanel(argc, argv, *driver);
}
