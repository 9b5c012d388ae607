#pragma once

#include <QCommandLineOption>
#include <QString>
#include <QStringList>

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zelk::app {

// The command line of an executable: --help, --version, --trace FILE, and the options the
// executable adds, one call each, before it parses: a table of options, each with what takes
// its value. Parsing needs no application object, so it is done before any window exists, and
// takes no option of Qt's own.
class CommandLine {
  public:
    // What a value must be: empty when it is good, else why it is not ("0 to 1000 ms").
    using Check = std::function<QString(const QString& value)>;

    // `traceDescription` says what --trace records.
    CommandLine(std::string program, QString description,
                const QString& traceDescription = QStringLiteral(
                    "Write every driver call to FILE, one line per call ('-': standard error)."));

    // --language ja|en, for the executables that show windows.
    void addLanguage();
    // An option without a value: `given` becomes true when it is on the command line.
    void addFlag(const QString& name, const QString& description, bool& given);
    // An option with a value, which must not be empty, may be given once, and must pass
    // `check`: `value` gets it when it is given.
    void addValue(const QString& name, const QString& valueName, const QString& description,
                  std::optional<std::string>& value, Check check = {});

    // Parses `arguments`, the first being the program. Gives the status the program ends with
    // when it is not to start: 0 after --help or --version (written to `out`), 2 after an
    // error (one line on `err`).
    std::optional<int> parse(const QStringList& arguments, std::ostream& out, std::ostream& err);
    // The same on the program's arguments, standard output and standard error.
    std::optional<int> parse(int argc, const char* const* argv);

    [[nodiscard]] const std::string& program() const { return program_; }
    // The file given with --trace ("-": standard error).
    [[nodiscard]] const std::optional<std::string>& trace() const { return trace_; }
    // The language given with --language: "ja" or "en".
    [[nodiscard]] const std::optional<std::string>& language() const { return language_; }

  private:
    struct Binding {
        QCommandLineOption option;
        std::function<void(const QString& value)> take;
        Check check;
    };

    std::string program_;
    QString description_;
    std::vector<Binding> bindings_;
    std::optional<std::string> trace_;
    std::optional<std::string> language_;
};

} // namespace zelk::app
