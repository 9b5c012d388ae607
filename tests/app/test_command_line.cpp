// The command line both executables share, and the real simulator program started as a new
// user would start it.
#include "CommandLine.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zelk::app {
namespace {

const std::string kTry = " Try 'zelk-panel-sim --help'.\n";

TEST(CommandLine, ParsesTheOptionsOrEndsWithItsStatus) {
    struct Case {
        QStringList arguments;
        std::optional<int> status;
        std::string out; // a prefix of what goes to standard output
        std::string err;
        std::optional<std::string> trace;
        bool view = true;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(" ").toStdString());
        CommandLine commandLine("zelk-panel-sim", "The panel.");
        bool noView = false;
        commandLine.addFlag("no-view", "Do not show the view.", noView);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(commandLine.parse(QStringList{"zelk-panel-sim"} + c.arguments, out, err),
                  c.status);
        EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
        EXPECT_EQ(out.str().empty(), c.out.empty());
        EXPECT_EQ(err.str(), c.err);
        if (!c.status) {
            EXPECT_EQ(commandLine.trace(), c.trace);
            EXPECT_EQ(!noView, c.view);
        }
    }
}

TEST(CommandLine, TakesJapaneseOrEnglishAsTheLanguage) {
    struct Case {
        QStringList arguments;
        std::optional<int> status;
        std::optional<std::string> language;
        std::string err;
    };
    const std::vector<Case> cases{
        {{}, std::nullopt, std::nullopt, ""},
        {{"--language", "ja"}, std::nullopt, "ja", ""},
        {{"--language=en"}, std::nullopt, "en", ""},
        {{"--language", "de"},
         2,
         std::nullopt,
         "zelk-panel-sim: Unknown language 'de' (ja or en)." + kTry},
        {{"--language", "EN"},
         2,
         std::nullopt,
         "zelk-panel-sim: Unknown language 'EN' (ja or en)." + kTry},
        {{"--language="}, 2, std::nullopt, "zelk-panel-sim: Empty value for '--language'." + kTry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(" ").toStdString());
        CommandLine commandLine("zelk-panel-sim", "The panel.");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(commandLine.parse(QStringList{"zelk-panel-sim"} + c.arguments, out, err),
                  c.status);
        EXPECT_EQ(err.str(), c.err);
        if (!c.status) {
            EXPECT_EQ(commandLine.language(), c.language);
        }
    }
}

TEST(CommandLine, TheHelpListsEveryOption) {
    CommandLine commandLine("zelk-panel", "The panel.");
    std::optional<std::string> adapter;
    commandLine.addValue("adapter", "PORT", "The adapter's port.", adapter);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(commandLine.parse({"zelk-panel", "--help"}, out, err), 0);
    for (const char* line : {"  -h, --help ", "  -v, --version ", "  --trace <FILE> ",
                             "  --language <ja|en> ", "  --adapter <PORT> "}) {
        EXPECT_NE(out.str().find(line), std::string::npos) << line << " in\n" << out.str();
    }
}

// The program itself, as a subprocess without a display.
struct Finished {
    int status;
    std::string out;
    std::string err;
};

Finished runSimulator(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(ZELK_PANEL_SIM, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, "did not end"};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST(Executable, AnswersHelpVersionAndABadOptionWithoutAWindow) {
    const Finished version = runSimulator({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zelk-panel-sim " ZELK_VERSION "\n");
    EXPECT_EQ(version.err, "");

    const Finished help = runSimulator({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: zelk-panel-sim [options]\n")) << help.out;
    EXPECT_NE(help.out.find("--trace <FILE>"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Finished bad = runSimulator({"--trace", "-", "--frobnicate"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "zelk-panel-sim: Unknown option 'frobnicate'." + kTry);
}

// An unwritable trace file is told once and the panel starts all the same.
TEST(Executable, StartsWithoutATraceWhenTheFileCannotBeOpened) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    process.start(ZELK_PANEL_SIM, {"--trace", "/nonexistent/bus.log"});
    const std::string line = "zelk-panel-sim: cannot open the trace file /nonexistent/bus.log: No "
                             "such file or directory; the panel runs without a trace\n";
    std::string err;
    while (err.find(line) == std::string::npos && process.waitForReadyRead(30000)) {
        err += process.readAllStandardError().toStdString();
    }
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_FALSE(process.waitForFinished(500)) << "the panel keeps running";
    process.kill();
    process.waitForFinished();
}

} // namespace
} // namespace zelk::app
