#pragma once

#include <QStringList>
#include <QTranslator>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zelk::panel {

// The languages of the windows. The panel's texts are written in Japanese, the simulated
// controller's view in English; each has a translation into the other language.
enum class Language { Japanese, English };

// "ja" or "en", as on the command line and in a translation file's name.
std::optional<Language> languageNamed(std::string_view code);

// The language asked for, else the first of `uiLanguages` (as QLocale gives them, "en-GB",
// "ja_JP", "C") that is Japanese or English, else Japanese.
Language chooseLanguage(std::optional<Language> asked, const QStringList& uiLanguages);

// The translations into `language` embedded in the program, installed into the application
// for as long as this lives. Windows made meanwhile show their texts in that language.
class Translations {
  public:
    explicit Translations(Language language);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

  private:
    std::vector<std::unique_ptr<QTranslator>> installed_;
};

} // namespace zelk::panel
