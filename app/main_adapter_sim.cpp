// An emulated `++` GPIB adapter with the simulated controller at address 7, served on a
// pseudo-terminal or a loopback TCP port until SIGINT or SIGTERM.
#include "CommandLine.h"
#include "adapter_sim/AdapterServer.h"
#include "trace/TraceSink.h"
#include "trace/TraceText.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <memory>

namespace {

using zelk::adapter_sim::ServerOptions;
using zelk::adapter_sim::Transport;

constexpr double kMaxLatencyMs = 1000;
constexpr uint kMaxPort = 65535;

// toUInt gives 0 for text that is no number, which would pass the range test alone, so ok has to
// hold too. It is set by the left operand and must be read after it: 'abc' gives 0 and false and
// is refused, '65535' passes, '65536' is out of range.
QString checkPort(const QString& value) {
    bool ok = false;
    return value.toUInt(&ok) <= kMaxPort && ok ? QString() : QStringLiteral("0 to 65535");
}

QString checkLatency(const QString& value) {
    bool ok = false;
    const double ms = value.toDouble(&ok);
    // Fractions are allowed, and both ends of the range are good. A NaN fails both comparisons and
    // is refused.
    return ok && ms >= 0 && ms <= kMaxLatencyMs ? QString() : QStringLiteral("0 to 1000 ms");
}

constexpr uint kMaxRestartMs = 10000;
// The position of a name is cast to the enumerator further down, so a new name must take the same
// place here as in Firmware.
const QStringList kFirmwares{"manual", "prologix", "ar488"}; // in the order of Firmware

QString checkFirmware(const QString& value) {
    return kFirmwares.contains(value) ? QString() : QStringLiteral("manual, prologix or ar488");
}

QString checkRestart(const QString& value) {
    bool ok = false;
    return value.toUInt(&ok) <= kMaxRestartMs && ok ? QString() : QStringLiteral("0 to 10000 ms");
}

// What the options write into. The optional strings keep "not given" apart from any value, so that
// an absent option leaves the default in ServerOptions alone; the numbers are converted only after
// parsing has checked them.
struct Arguments {
    bool pty = false;
    std::optional<std::string> link;
    std::optional<std::string> tcp;
    std::optional<std::string> latency;
    std::optional<std::string> firmware;
    std::optional<std::string> restartMs;
    bool noReplyEoi = false;
};

} // namespace

int main(int argc, char** argv) {
    zelk::app::CommandLine commandLine(
        "zelk-adapter-sim",
        "An emulated ++ GPIB adapter with the simulated Zelk controller at address 7.\n"
        "Prints the pseudo-terminal's device or the TCP address on standard output, then\n"
        "serves one host at a time until SIGINT or SIGTERM.",
        "Write the bytes on the host's side to FILE, one line per exchange ('-': standard "
        "error).");
    Arguments given;
    commandLine.addFlag("pty", "Serve on a pseudo-terminal, as a USB adapter (default).",
                        given.pty);
    commandLine.addValue("link", "PATH", "Keep a symbolic link to the pseudo-terminal at PATH.",
                         given.link);
    commandLine.addValue("tcp", "PORT",
                         "Serve on 127.0.0.1:PORT, as an Ethernet adapter; 0 takes any free "
                         "port.",
                         given.tcp, checkPort);
    commandLine.addValue("latency", "MS",
                         "Round-trip latency of every answer in ms (default 1; 16 is a "
                         "USB-serial chip's default latency timer).",
                         given.latency, checkLatency);
    commandLine.addValue("firmware", "NAME",
                         "The adapter's firmware: manual (default; the public manual's "
                         "commands), prologix (the same under the manual's adapter's version "
                         "text) or ar488 (the open firmware 0.53.04).",
                         given.firmware, checkFirmware);
    commandLine.addValue("restart-ms", "MS",
                         "Restart when the port opens (or a client connects), losing what "
                         "comes for MS, as Arduino boards do.",
                         given.restartMs, checkRestart);
    commandLine.addFlag("no-reply-eoi", "The controller sets no EOI with the last byte of a reply.",
                        given.noReplyEoi);
    // The bindings refer to the fields of given, which are settled once this returns empty;
    // nothing has been opened or started yet.
    if (const auto status = commandLine.parse(argc, argv)) {
        return *status;
    }

    ServerOptions options;
    if (given.tcp) {
        // A check sees one value at a time, so a conflict between options can only be found here.
        // An explicit --pty matters for this test alone.
        if (given.pty || given.link) {
            std::cerr << "zelk-adapter-sim: --tcp serves no pseudo-terminal. Try "
                         "'zelk-adapter-sim --help'.\n";
            return 2;
        }
        options.transport = Transport::Tcp;
        // checkPort has passed the text, so stoul finds a number and the cast to 16 bits loses
        // nothing: 65535 is the largest that fits.
        options.tcpPort = static_cast<std::uint16_t>(std::stoul(*given.tcp));
    }
    options.ptyLink = given.link.value_or("");
    if (given.latency) {
        // Going through a double keeps fractions of a millisecond: '1.5' becomes 1500000 ns, where
        // a cast to whole milliseconds would give 1 ms.
        options.latency =
            std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double, std::milli>(
                QString::fromStdString(*given.latency).toDouble()));
    }
    if (given.firmware) {
        // 'ar488' is at index 2 and so becomes the third enumerator. indexOf cannot give -1, since
        // checkFirmware looked in the same list.
        options.model.firmware = static_cast<zelk::adapter_sim::Firmware>(
            kFirmwares.indexOf(QString::fromStdString(*given.firmware)));
    }
    if (given.restartMs) {
        options.model.restartOnOpen = std::chrono::milliseconds(std::stoul(*given.restartMs));
    }
    // The option is worded as a negative and the model's field as a positive, hence the inversion;
    // without the option, EOI is sent.
    options.model.replyEoi = !given.noReplyEoi;
    // Declared before the server, so it is destroyed after it: the callback refers to this pointer
    // and may be called for as long as the server lives.
    std::unique_ptr<zelk::trace::FileSink> trace;
    if (const auto& path = commandLine.trace()) {
        trace = zelk::trace::FileSink::open(commandLine.program(), *path, std::cerr);
        // When the file cannot be opened the callback stays unset and the adapter is served
        // without a trace.
        if (trace) {
            options.trace = [&trace](bool fromHost, std::string_view bytes) {
                trace->writeLine((fromHost ? "host> " : "host< ") +
                                 zelk::trace::escapeBytes(bytes));
            };
        }
    }

    // The server's thread inherits the blocked signals, so only sigwait below takes them.
    sigset_t ending;
    // The mask has to be set before the server is built, as a thread takes its creator's mask at
    // its start. A signal that comes while the server is starting stays pending, and sigwait then
    // returns at once.
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    std::unique_ptr<zelk::adapter_sim::AdapterServer> server;
    try {
        server = std::make_unique<zelk::adapter_sim::AdapterServer>(options);
    } catch (const std::exception& error) {
        // Status 1 tells a server that could not start from the 2 of a bad command line.
        std::cerr << "zelk-adapter-sim: " << error.what() << '\n';
        return 1;
    }
    // The flush matters when output goes to a pipe: a script waiting for the address would
    // otherwise get nothing while this thread sleeps in sigwait.
    std::cout << server->where() << std::endl;
    int signal = 0;
    sigwait(&ending, &signal);
    // How much a host would have worn the flash of an adapter that saves its settings.
    const int writes = server->withAdapter([](auto& adapter) { return adapter.flashWrites(); });
    // Written to standard error, so that standard output holds nothing but the address.
    std::cerr << "zelk-adapter-sim: flash writes: " << writes << '\n';
    // Returning from main, instead of dying by the signal, lets the server and then the trace be
    // destroyed in order.
    return 0;
}
