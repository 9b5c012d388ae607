// An emulated `++` GPIB adapter with the simulated controller at address 7, served on a
// pseudo-terminal or a loopback TCP port until SIGINT or SIGTERM.
#include "adapter_sim/AdapterServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

namespace {

using zelk::adapter_sim::ServerOptions;
using zelk::adapter_sim::Transport;

constexpr double kMaxLatencyMs = 1000;

[[noreturn]] void usageError(const QString& text) {
    std::cerr << "zelk-adapter-sim: " << text.toStdString() << " (see --help)\n";
    std::exit(2);
}

// Each byte of the host's side, printable ones as they are and the rest in hexadecimal.
void trace(bool fromHost, std::string_view bytes) {
    std::string line = fromHost ? "host> " : "host< ";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            line += c;
        } else {
            constexpr const char* kDigits = "0123456789ABCDEF";
            line += {'<', kDigits[byte >> 4], kDigits[byte & 0xF], '>'};
        }
    }
    std::cerr << line << '\n';
}

ServerOptions parse(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "An emulated ++ GPIB adapter with the simulated Zelk controller at address 7.\n"
        "Prints the pseudo-terminal's device or the TCP address on standard output, then\n"
        "serves one host at a time until SIGINT or SIGTERM.");
    const auto help = parser.addHelpOption();
    const auto version = parser.addVersionOption();
    const QCommandLineOption pty("pty", "Serve on a pseudo-terminal, as a USB adapter (default).");
    const QCommandLineOption link("link", "Keep a symbolic link to the pseudo-terminal at <path>.",
                                  "path");
    const QCommandLineOption tcp("tcp",
                                 "Serve on 127.0.0.1:<port>, as an Ethernet adapter; 0 "
                                 "takes any free port.",
                                 "port");
    const QCommandLineOption latency("latency",
                                     "Round-trip latency of every answer in ms (default 1; 16 "
                                     "is a USB-serial chip's default latency timer).",
                                     "ms", "1");
    const QCommandLineOption traced("trace", "Print the bytes on the host's side on stderr.");
    const QCommandLineOption firmware(
        "firmware",
        "The adapter's firmware: manual (default; the public manual's commands), prologix (the "
        "same under the manual's adapter's version text) or ar488 (the open firmware 0.53.04).",
        "name", "manual");
    const QCommandLineOption restart("restart-ms",
                                     "Restart when the port opens (or a client connects), "
                                     "losing what comes for <ms>, as Arduino boards do.",
                                     "ms", "0");
    const QCommandLineOption noEoi("no-reply-eoi",
                                   "The controller sets no EOI with the last byte of a reply.");
    parser.addOptions({pty, link, tcp, latency, traced, firmware, restart, noEoi});
    if (!parser.parse(app.arguments())) {
        usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        parser.showHelp(0);
    }
    if (parser.isSet(version)) {
        parser.showVersion();
    }
    if (!parser.positionalArguments().isEmpty()) {
        usageError("unexpected argument " + parser.positionalArguments().front());
    }

    ServerOptions options;
    if (parser.isSet(tcp)) {
        if (parser.isSet(pty) || parser.isSet(link)) {
            usageError("--tcp serves no pseudo-terminal");
        }
        bool ok = false;
        const uint port = parser.value(tcp).toUInt(&ok);
        if (!ok || port > 65535) {
            usageError("bad TCP port " + parser.value(tcp));
        }
        options.transport = Transport::Tcp;
        options.tcpPort = static_cast<std::uint16_t>(port);
    }
    options.ptyLink = parser.value(link).toStdString();
    bool ok = false;
    const double ms = parser.value(latency).toDouble(&ok);
    if (!ok || ms < 0 || ms > kMaxLatencyMs) {
        usageError("bad latency " + parser.value(latency) + " (0 to 1000 ms)");
    }
    options.latency =
        std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double, std::milli>(ms));
    if (parser.isSet(traced)) {
        options.trace = trace;
    }
    const QStringList firmwares{"manual", "prologix", "ar488"};
    const auto kind = firmwares.indexOf(parser.value(firmware));
    if (kind < 0) {
        usageError("unknown firmware " + parser.value(firmware) + " (manual, prologix, ar488)");
    }
    options.model.firmware = static_cast<zelk::adapter_sim::Firmware>(kind);
    const uint restartMs = parser.value(restart).toUInt(&ok);
    if (!ok || restartMs > 10000) {
        usageError("bad restart time " + parser.value(restart) + " (0 to 10000 ms)");
    }
    options.model.restartOnOpen = std::chrono::milliseconds(restartMs);
    options.model.replyEoi = !parser.isSet(noEoi);
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zelk-adapter-sim");
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1"));
    const ServerOptions options = parse(app);

    // The server's thread inherits the blocked signals, so only sigwait below takes them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    std::unique_ptr<zelk::adapter_sim::AdapterServer> server;
    try {
        server = std::make_unique<zelk::adapter_sim::AdapterServer>(options);
    } catch (const std::exception& error) {
        std::cerr << "zelk-adapter-sim: " << error.what() << '\n';
        return 1;
    }
    std::cout << server->where() << std::endl;
    int signal = 0;
    sigwait(&ending, &signal);
    // How much a host would have worn the flash of an adapter that saves its settings.
    const int writes = server->withAdapter([](auto& adapter) { return adapter.flashWrites(); });
    std::cerr << "zelk-adapter-sim: flash writes: " << writes << '\n';
    return 0;
}
