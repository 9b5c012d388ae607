/*
 * Keeps a table of options, each bound to the caller's variable that takes its value, and runs
 * Qt's parser over it. The add calls fill the table and must come before parse, which refuses what
 * it does not know, answers help and version, then walks the table in the order of adding. Values
 * are stored through references, so the bound variables have to outlive the parse. The result is
 * empty when the program may start, else its exit status.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

#include <iostream>
#include <utility>

namespace zelk::app {

CommandLine::CommandLine(std::string program, QString description, const QString& traceDescription)
    : program_(std::move(program)), description_(std::move(description)) {
    // The binding refers to trace_ itself, so this object must stay where it was built until parse
    // has run.
    addValue("trace", "FILE", traceDescription, trace_);
}

void CommandLine::addLanguage() {
    addValue("language", "ja|en",
             "Show the windows in Japanese (ja) or English (en) instead of the desktop's language.",
             language_, [](const QString& value) {
                 return value == "ja" || value == "en" ? QString() : QStringLiteral("ja or en");
             });
}

void CommandLine::addFlag(const QString& name, const QString& description, bool& given) {
    // A flag has no value name, which is how parse tells it from an option with a value.
    bindings_.push_back({QCommandLineOption(name, description),
                         [&given](const QString& /*value*/) { given = true; },
                         {}});
}

void CommandLine::addValue(const QString& name, const QString& valueName,
                           const QString& description, std::optional<std::string>& value,
                           Check check) {
    bindings_.push_back({QCommandLineOption(name, description, valueName),
                         [&value](const QString& given) { value = given.toStdString(); },
                         std::move(check)});
}

std::optional<int> CommandLine::parse(const QStringList& arguments, std::ostream& out,
                                      std::ostream& err) {
    QCommandLineParser parser;
    // "-platform" is one unknown option, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(description_);
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
    parser.addOption(help);
    parser.addOption(version);
    for (const Binding& binding : bindings_) {
        parser.addOption(binding.option);
    }

    const auto fail = [&](const QString& error) {
        err << program_ << ": " << error.toStdString() << " Try '" << program_ << " --help'."
            << std::endl;
        return 2;
    };
    // Unknown options and stray words fail before help is looked at, so 'x --help' ends with 2.
    // Help comes before the values are judged, so '--trace= --help' still ends with 0.
    if (!parser.parse(arguments)) {
        return fail(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QString("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    }
    if (parser.isSet(help)) {
        // Without an application object the parser cannot know the program's name.
        out << parser.helpText()
                   .replace("<executable_name>", QString::fromStdString(program_))
                   .toStdString();
        return 0;
    }
    if (parser.isSet(version)) {
        out << program_ << " " << ZELK_VERSION << std::endl;
        return 0;
    }
    for (const Binding& binding : bindings_) {
        if (!parser.isSet(binding.option)) {
            continue;
        }
        const QString name = binding.option.names().first();
        const bool takesValue = !binding.option.valueName().isEmpty();
        // The parser's value() would quietly give the last of several, so repeats are refused
        // here; repeating a flag changes nothing.
        if (takesValue && parser.values(binding.option).size() > 1) {
            return fail(QString("More than one value for '--%1'.").arg(name));
        }
        const QString value = takesValue ? parser.value(binding.option) : QString();
        if (takesValue && value.isEmpty()) {
            return fail(QString("Empty value for '--%1'.").arg(name));
        }
        if (binding.check) {
            if (const QString why = binding.check(value); !why.isEmpty()) {
                // The three texts go in at one pass, so a '%2' inside the user's value stays as
                // typed. '--tcp 70000' gives: Bad value '70000' for '--tcp': 0 to 65535.
                return fail(QString("Bad value '%1' for '--%2': %3.").arg(value, name, why));
            }
        }
        // Options are stored one by one: when a later one fails, the earlier variables are already
        // set, so callers must go by the returned status.
        binding.take(value);
    }
    return std::nullopt;
}

std::optional<int> CommandLine::parse(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return parse(arguments, std::cout, std::cerr);
}

} // namespace zelk::app
