// The simulator program picks its language as a user starts it: from --language, else from the
// environment's locale, else Japanese. A probe preloaded into it reports the status of its
// first refresh, which reads "停止" in Japanese and "Stopped" in English.
#include "RunProgram.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string firstStatus(const QStringList& arguments, const QStringList& locale) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    for (const QString& setting : locale) {
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    }
    environment.insert("LD_PRELOAD", ZELK_FIRST_PAINT_PROBE);
    // In a sanitized build the preloaded probe comes before the sanitizer's runtime, which that
    // runtime refuses unless told to let it be.
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    std::string err = zelk::test::run(ZELK_PANEL_SIM, arguments, environment).err;
    const std::string prefix = "first paint: status ";
    const auto at = err.find(prefix);
    if (at == std::string::npos) {
        return err;
    }
    const auto start = at + prefix.size();
    return err.substr(start, err.find(',', start) - start);
}

TEST(LanguageChoice, TheOptionElseTheLocaleElseJapanese) {
    struct Case {
        QStringList arguments;
        QStringList locale;
        std::string status;
    };
    const Case cases[] = {
        {{}, {}, "停止"},
        {{}, {"LANG=C.UTF-8"}, "停止"},
        {{}, {"LANG=ja_JP.UTF-8"}, "停止"},
        {{}, {"LANG=de_DE.UTF-8"}, "停止"},
        {{}, {"LANG=en_US.UTF-8"}, "Stopped"},
        {{}, {"LANG=de_DE.UTF-8", "LANGUAGE=fr:en"}, "Stopped"},
        {{"--language", "en"}, {"LANG=ja_JP.UTF-8"}, "Stopped"},
        {{"--language", "ja"}, {"LANG=en_US.UTF-8"}, "停止"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstStatus(c.arguments, c.locale), c.status)
            << c.arguments.join(' ').toStdString() << " " << c.locale.join(' ').toStdString();
    }
}

} // namespace
