#include "panel/Language.h"

#include <QCoreApplication>
#include <QDir>

#include <array>
#include <utility>

namespace zelk::panel {
namespace {

// Each library embeds its translations under this folder, named after itself and the
// language ("zelk_panel_en.qm").
constexpr const char* kTranslationFolder = ":/i18n";

constexpr std::array<std::pair<std::string_view, Language>, 2> kCodes{{
    {"ja", Language::Japanese},
    {"en", Language::English},
}};

QString codeOf(Language language) {
    for (const auto& [code, named] : kCodes) {
        if (named == language) {
            return QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
        }
    }
    return {};
}

} // namespace

std::optional<Language> languageNamed(std::string_view code) {
    for (const auto& [name, language] : kCodes) {
        if (name == code) {
            return language;
        }
    }
    return std::nullopt;
}

Language chooseLanguage(std::optional<Language> asked, const QStringList& uiLanguages) {
    if (asked) {
        return *asked;
    }
    for (const QString& name : uiLanguages) {
        // The language is what comes before a region or script: "en-GB", "ja_JP", "en".
        const QString language =
            name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
        if (const auto known = languageNamed(language.toStdString())) {
            return *known;
        }
    }
    return Language::Japanese;
}

Translations::Translations(Language language) {
    const QString suffix = QLatin1Char('_') + codeOf(language) + QStringLiteral(".qm");
    const QDir folder(QString::fromLatin1(kTranslationFolder));
    for (const QString& file : folder.entryList({QLatin1Char('*') + suffix}, QDir::Files)) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(folder.filePath(file)) &&
            QCoreApplication::installTranslator(translator.get())) {
            installed_.push_back(std::move(translator));
        }
    }
}

Translations::~Translations() {
    for (const auto& translator : installed_) {
        QCoreApplication::removeTranslator(translator.get());
    }
}

} // namespace zelk::panel
