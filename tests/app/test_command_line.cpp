// The command line both executables share, and the real simulator program started as a new
// user would start it.
#include "CommandLine.h"
#include "RunProgram.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zelk::app {
namespace {

// The hint that closes each error line of a parser named zelk-panel-sim. Error text is compared
// whole, so its newline also pins that nothing follows.
const std::string kTry = " Try 'zelk-panel-sim --help'.\n";

// Each case gets its own parser and streams, so no value or count of repeats carries over from the
// case before.
TEST(CommandLine, ParsesTheOptionsOrEndsWithItsStatus) {
    struct Case {
        QStringList arguments;
        // Empty when parsing lets the program go on; otherwise the status to end with, 0 after
        // help or version and 2 after an error.
        std::optional<int> status;
        std::string out; // a prefix of what goes to standard output
        std::string err;
        // A case that leaves this out expects no trace to have been asked for. A lone "-" is
        // handed on as it stands.
        std::optional<std::string> trace;
        // The opposite of the --no-view flag, true by default so that only the cases with the flag
        // need to name it.
        bool view = true;
    };
    // An error outranks help, so "--help --bogus" gives 2 and prints no usage. "-platform" is read
    // as one long name, not as a row of single letters. A second --trace is refused even when both
    // values are "-", while a second --no-view changes nothing.
    const std::vector<Case> cases{
        {{}, std::nullopt, "", ""},
        {{"--trace", "bus.log"}, std::nullopt, "", "", "bus.log"},
        {{"--trace=-"}, std::nullopt, "", "", "-"},
        {{"--no-view"}, std::nullopt, "", "", std::nullopt, false},
        {{"--version"}, 0, "zelk-panel-sim " ZELK_VERSION "\n", ""},
        {{"-v"}, 0, "zelk-panel-sim " ZELK_VERSION "\n", ""},
        {{"--help"}, 0, "Usage: zelk-panel-sim [options]\nThe panel.\n\nOptions:\n", ""},
        {{"-h", "--trace", "x"}, 0, "Usage: zelk-panel-sim [options]\n", ""},
        {{"--bogus"}, 2, "", "zelk-panel-sim: Unknown option 'bogus'." + kTry},
        {{"-platform", "offscreen"}, 2, "", "zelk-panel-sim: Unknown option 'platform'." + kTry},
        {{"--trace"}, 2, "", "zelk-panel-sim: Missing value after '--trace'." + kTry},
        {{"--trace="}, 2, "", "zelk-panel-sim: Empty value for '--trace'." + kTry},
        {{"stray"}, 2, "", "zelk-panel-sim: Unexpected argument 'stray'." + kTry},
        {{"--help", "--bogus"}, 2, "", "zelk-panel-sim: Unknown option 'bogus'." + kTry},
        {{"--trace", "a.log", "--trace", "b.log"},
         2,
         "",
         "zelk-panel-sim: More than one value for '--trace'." + kTry},
        {{"--trace=-", "--no-view", "--trace=-"},
         2,
         "",
         "zelk-panel-sim: More than one value for '--trace'." + kTry},
        {{"--no-view", "--no-view"}, std::nullopt, "", "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(" ").toStdString());
        CommandLine commandLine("zelk-panel-sim", "The panel.");
        // The flag's result comes back through this variable, not through an accessor of the
        // parser; false stands for a flag that was not given.
        bool noView = false;
        commandLine.addFlag("no-view", "Do not show the view.", noView);
        std::ostringstream out;
        std::ostringstream err;
        // The parser expects the program's name as the first element, as argv has it, so it is put
        // before the case's arguments.
        EXPECT_EQ(commandLine.parse(QStringList{"zelk-panel-sim"} + c.arguments, out, err),
                  c.status);
        EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
        // Every text starts with an empty prefix, so the check above would pass stray output in a
        // case that expects none; this one catches it.
        EXPECT_EQ(out.str().empty(), c.out.empty());
        EXPECT_EQ(err.str(), c.err);
        // The option values are compared only when the program would go on; after help, version or
        // an error it ends without using them.
        if (!c.status) {
            EXPECT_EQ(commandLine.trace(), c.trace);
            EXPECT_EQ(!noView, c.view);
        }
    }
}

// The executables with windows add --language; the adapter's emulator does not.
TEST(CommandLine, TakesJapaneseOrEnglishAsTheLanguage) {
    // A language left empty with an empty status means the option was not given, which leaves the
    // choice to the caller.
    struct Case {
        QStringList arguments;
        std::optional<int> status;
        std::optional<std::string> language;
        std::string err;
    };
    // The match is exact: "EN" is refused although "en" is taken. An empty value gets its own
    // message instead of the list of languages.
    const std::vector<Case> cases{
        {{}, std::nullopt, std::nullopt, ""},
        {{"--language", "ja"}, std::nullopt, "ja", ""},
        {{"--language=en"}, std::nullopt, "en", ""},
        {{"--language", "de"},
         2,
         std::nullopt,
         "zelk-panel-sim: Bad value 'de' for '--language': ja or en." + kTry},
        {{"--language", "EN"},
         2,
         std::nullopt,
         "zelk-panel-sim: Bad value 'EN' for '--language': ja or en." + kTry},
        {{"--language="}, 2, std::nullopt, "zelk-panel-sim: Empty value for '--language'." + kTry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(" ").toStdString());
        CommandLine commandLine("zelk-panel-sim", "The panel.");
        commandLine.addLanguage();
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(commandLine.parse(QStringList{"zelk-panel-sim"} + c.arguments, out, err),
                  c.status);
        EXPECT_EQ(err.str(), c.err);
        if (!c.status) {
            EXPECT_EQ(commandLine.language(), c.language);
        }
    }
    // Without the call to addLanguage the option does not exist, so even the good value "en" ends
    // in "Unknown option" and not in a complaint about the value.
    CommandLine withoutWindows("zelk-panel-sim", "No windows.");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(withoutWindows.parse({"zelk-panel-sim", "--language", "en"}, out, err), 2);
    EXPECT_EQ(err.str(), "zelk-panel-sim: Unknown option 'language'." + kTry);
}

// An option added by the caller must appear beside the built-in ones, with its value name in angle
// brackets: "PORT" becomes "--adapter <PORT>".
TEST(CommandLine, TheHelpListsEveryOption) {
    CommandLine commandLine("zelk-panel", "The panel.");
    std::optional<std::string> adapter;
    commandLine.addValue("adapter", "PORT", "The adapter's port.", adapter);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(commandLine.parse({"zelk-panel", "--help"}, out, err), 0);
    // The blank at the end of each string makes the name end there, so a longer option or another
    // value name would not match.
    for (const char* line :
         {"  -h, --help ", "  -v, --version ", "  --trace <FILE> ", "  --adapter <PORT> "}) {
        EXPECT_NE(out.str().find(line), std::string::npos) << line << " in\n" << out.str();
    }
}

TEST(CommandLine, AValueIsCheckedAndTakenOnlyWhenGood) {
    // A check answers with an empty string for a good value, else with the reason that goes into
    // the error line.
    const auto check = [](const QString& value) {
        return value == "8" ? QString() : QStringLiteral("only 8 will do");
    };
    // For "9" the reason "only 8 will do" lands between "for '--address': " and the full stop
    // before the hint. The hint is spelled out because this parser has another program name than
    // kTry.
    for (const auto& [value, status, error] :
         std::vector<std::tuple<QString, std::optional<int>, std::string>>{
             {"8", std::nullopt, ""},
             {"9", 2,
              "zelk-panel: Bad value '9' for '--address': only 8 will do. Try 'zelk-panel "
              "--help'.\n"},
         }) {
        SCOPED_TRACE(value.toStdString());
        CommandLine commandLine("zelk-panel", "The panel.");
        std::optional<std::string> address;
        commandLine.addValue("address", "PAD", "The address.", address, check);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(commandLine.parse({"zelk-panel", "--address", value}, out, err), status);
        EXPECT_EQ(err.str(), error);
        // The variable is filled exactly when parsing succeeds: "8" reaches it, while "9" leaves
        // it empty.
        EXPECT_EQ(address.has_value(), !status.has_value());
    }
}

using test::Finished;
using test::run;

// The simulator program itself.
Finished runSimulator(const QStringList& arguments) {
    return run(ZELK_PANEL_SIM, arguments);
}

// Had the program opened its panel instead of answering, it would run until the helper kills it
// after a minute and reports -1, so the statuses below also show that it ended by itself.
TEST(Executable, AnswersHelpVersionAndABadOptionWithoutAWindow) {
    const Finished version = runSimulator({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zelk-panel-sim " ZELK_VERSION "\n");
    EXPECT_EQ(version.err, "");

    const Finished help = runSimulator({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: zelk-panel-sim [options]\n")) << help.out;
    EXPECT_NE(help.out.find("--trace <FILE>"), std::string::npos);
    EXPECT_NE(help.out.find("--language <ja|en>"), std::string::npos);
    EXPECT_EQ(help.err, "");

    // The good --trace before the bad option must have no effect: standard output stays empty and
    // the error is the only line.
    const Finished bad = runSimulator({"--trace", "-", "--frobnicate"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "zelk-panel-sim: Unknown option 'frobnicate'." + kTry);
}

// The adapter's emulator takes the panels' command line: the same help, --trace FILE, no
// option of Qt's, and one line with status 2 for anything wrong.
TEST(Executable, TheAdapterEmulatorHasThePanelsCommandLine) {
    const Finished help = run(ZELK_ADAPTER_SIM, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: zelk-adapter-sim [options]\n")) << help.out;
    for (const char* line : {"  -h, --help ", "  -v, --version ", "  --trace <FILE> ", "  --pty ",
                             "  --link <PATH> ", "  --tcp <PORT> ", "  --latency <MS> "}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line << " in\n" << help.out;
    }
    EXPECT_EQ(help.out.find("-platform"), std::string::npos) << help.out;

    const Finished version = run(ZELK_ADAPTER_SIM, {"-v"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zelk-adapter-sim " ZELK_VERSION "\n");

    const std::string kTryEmulator = " Try 'zelk-adapter-sim --help'.\n";
    struct Bad {
        QStringList arguments;
        std::string err;
    };
    // Each case holds just the reason; the program name and the hint are added in the comparison.
    // Port 0 is within the range, so "--tcp 0 --pty" is refused for the combination, and 1 and 2
    // are both good ports, so that case fails for the repeat alone.
    for (const Bad& bad : std::vector<Bad>{
             {{"--trace"}, "Missing value after '--trace'."},
             {{"--tcp", "1", "--tcp", "2"}, "More than one value for '--tcp'."},
             {{"--latency", "2000"}, "Bad value '2000' for '--latency': 0 to 1000 ms."},
             {{"--tcp", "x"}, "Bad value 'x' for '--tcp': 0 to 65535."},
             {{"--tcp", "0", "--pty"}, "--tcp serves no pseudo-terminal."},
             {{"-platform", "offscreen"}, "Unknown option 'platform'."},
         }) {
        SCOPED_TRACE(bad.arguments.join(" ").toStdString());
        const Finished finished = run(ZELK_ADAPTER_SIM, bad.arguments);
        EXPECT_EQ(finished.status, 2);
        EXPECT_EQ(finished.out, "");
        EXPECT_EQ(finished.err, "zelk-adapter-sim: " + bad.err + kTryEmulator);
    }
}

// --trace FILE records the host's side, escaped as the bus trace escapes bytes.
TEST(Executable, TheAdapterEmulatorTracesTheHostsSideToAFile) {
    const std::string path = ::testing::TempDir() + "zelk-adapter-trace.log";
    QProcess emulator;
    // Port 0 lets the system pick a free port, so the test cannot clash with a port in use and
    // must read the real one from the emulator's first line.
    emulator.start(ZELK_ADAPTER_SIM, {"--tcp", "0", "--trace", QString::fromStdString(path)});
    ASSERT_TRUE(emulator.waitForReadyRead(30000));
    const QString where = QString::fromLatin1(emulator.readLine()).trimmed();
    ASSERT_TRUE(where.startsWith("127.0.0.1:")) << where.toStdString();
    QTcpSocket host;
    host.connectToHost(QHostAddress::LocalHost, where.mid(10).toUShort());
    ASSERT_TRUE(host.waitForConnected(30000));
    host.write("++ver\n");
    QByteArray answer;
    // TCP may deliver the answer in pieces, so they are gathered up to the newline. After 30
    // seconds of silence the loop gives up and the comparison below fails.
    while (!answer.endsWith('\n') && host.waitForReadyRead(30000)) {
        answer += host.readAll();
    }
    EXPECT_EQ(answer, "zelk-adapter-sim version 1.0 (++ protocol)\r\n");
    host.close();
    emulator.terminate();
    // The trace is read only after the emulator has ended, when nothing more can be written to it.
    ASSERT_TRUE(emulator.waitForFinished(30000));
    std::ifstream file(path);
    const std::string trace((std::istreambuf_iterator<char>(file)), {});
    // The carriage return and newline of the traffic appear as backslash and letter; the real
    // newline after them ends the entry. "host>" marks what the host sent, "host<" what it
    // received.
    EXPECT_EQ(trace, "host> ++ver\\n\nhost< zelk-adapter-sim version 1.0 (++ protocol)\\r\\n\n");
    std::remove(path.c_str());
}

// An unwritable trace file is told once and the panel starts all the same.
TEST(Executable, StartsWithoutATraceWhenTheFileCannotBeOpened) {
    // Started directly and not through run(), which would wait a full minute for a panel that
    // stays open and then drop its output.
    QProcess process;
    process.setProcessEnvironment(test::offscreen());
    // waitForReadyRead watches only the current read channel, so without this the loop below would
    // wait for standard output and miss the message.
    process.setReadChannel(QProcess::StandardError);
    process.start(ZELK_PANEL_SIM, {"--trace", "/nonexistent/bus.log"});
    const std::string line = "zelk-panel-sim: cannot open the trace file /nonexistent/bus.log: No "
                             "such file or directory; the panel runs without a trace\n";
    std::string err;
    while (err.find(line) == std::string::npos && process.waitForReadyRead(30000)) {
        err += process.readAllStandardError().toStdString();
    }
    EXPECT_NE(err.find(line), std::string::npos) << err;
    // False means the half second passed without the process ending.
    EXPECT_FALSE(process.waitForFinished(500)) << "the panel keeps running";
    process.kill();
    // Waits for the kill to take effect, so that the QProcess is not destroyed while its program
    // still runs.
    process.waitForFinished();
}

} // namespace
} // namespace zelk::app
