// The windows in Japanese and in English: every status text and message in each language, every
// text within its control, and the same lines on the bus whatever the language.
#include "ListPick.h"
#include "PanelFixture.h"
#include "TextFit.h"
#include "panel/Language.h"

#include <QLabel>

#include <functional>

using namespace zelk::test;
using zelk::panel::chooseLanguage;
using zelk::panel::Language;
using zelk::panel::languageNamed;
using zelk::panel::Translations;
using zelk::panel::ZelkControl;

namespace {

// The texts of `window` that do not fit their controls, one line each. An empty text (the
// position field after a failed open) shows nothing to clip.
QStringList clippedTexts(const QWidget& window) {
    QStringList clipped;
    for (const ShownText& shown : shownTexts(window)) {
        if (!shown.text.isEmpty() && !shown.fits()) {
            clipped << QString::fromStdString(::testing::PrintToString(shown));
        }
    }
    return clipped;
}

constexpr std::array<Language, 2> kLanguages{Language::Japanese, Language::English};

const char* nameOf(Language language) {
    return language == Language::Japanese ? "Japanese" : "English";
}

// Where a case's text shows.
enum class Field { Status, Position, Message };

// A way to bring up one text of the panel, with what it reads in each language.
struct TextCase {
    const char* name;
    std::function<void(FakeDriver&)> arrange; // before the start-up
    std::function<void(ZelkControl&)> act;    // after it
    Field field;
    QString japanese;
    QString english;
};

std::function<void(FakeDriver&)> statusByte(int byte) {
    return [byte](FakeDriver& bus) {
        answer(bus, 1, static_cast<char>(0x80), static_cast<char>(byte), "0");
    };
}

// The entry `name` holds `text` when move button (+) is pressed in move style `style`.
std::function<void(ZelkControl&)> moveWith(const char* name, const char* text, int style = 0) {
    return [=](ZelkControl& window) {
        chooseMoveStyle(window, style);
        control<QLineEdit>(window, name)->setText(QString::fromLatin1(text));
        pressAndRelease(window, 0);
    };
}

const std::function<void(FakeDriver&)> kHealthy = statusByte(0x00);
const std::function<void(ZelkControl&)> kNothing = [](ZelkControl&) {};

// Every status text, the position that does not fit, and every message.
const TextCase kTexts[] = {
    {"stopped", kHealthy, kNothing, Field::Status, "停止", "Stopped"},
    {"moving", statusByte(0x80), kNothing, Field::Status, "動作中", "Moving"},
    {"origin", statusByte(0x40), kNothing, Field::Status, "原点検出", "At origin"},
    {"no stage", statusByte(0x18), kNothing, Field::Status, "ステージ未接続", "No stage connected"},
    {"cw limit", statusByte(0x10), kNothing, Field::Status, "ＣＷリミット検出", "At CW limit"},
    {"ccw limit", statusByte(0x08), kNothing, Field::Status, "ＣＣＷリミット検出", "At CCW limit"},
    {"axis unavailable", [](FakeDriver& bus) { answer(bus, 1, 0x00, 0x00, "0"); }, kNothing,
     Field::Status, "軸選択不可能", "Axis cannot be selected"},
    {"receive error", [](FakeDriver& bus) { bus.replies.erase("A1?IB"); }, kNothing, Field::Status,
     "ＧＰＩＢ受信エラー発生", "GPIB receive error"},
    {"send error", kHealthy,
     [](ZelkControl& window) {
         pickEntry(control<QComboBox>(window, "cmbAddress"), 9); // nobody listens there
         QTest::mouseClick(control<QPushButton>(window, "btnStop"), Qt::LeftButton);
     },
     Field::Status, "ＧＰＩＢ送信エラー発生", "GPIB send error"},
    {"no board",
     [](FakeDriver& bus) {
         bus.script["ibfind"] = {{.ret = -1, .status = zelk::gpib::kErr},
                                 {.ret = -1, .status = zelk::gpib::kErr}};
     },
     kNothing, Field::Status, "GPIBボードがありません", "No GPIB board"},
    {"connect error",
     [](FakeDriver& bus) {
         bus.script["ibdev"] = {{.ret = -1, .status = zelk::gpib::kErr},
                                {.ret = -1, .status = zelk::gpib::kErr}};
     },
     kNothing, Field::Status, "GPIB接続エラー", "GPIB connection error"},
    {"no device", [](FakeDriver& bus) { bus.listenerAddress = 9; }, kNothing, Field::Status,
     "デバイスが見つかりません", "Device not found"},
    {"out of range",
     [](FakeDriver& bus) { answer(bus, 1, static_cast<char>(0x80), 0, "99999999999"); }, kNothing,
     Field::Position, "範囲外", "Overflow"},
    {"initial speed", kHealthy, moveWith("txtLSpeed", "9"), Field::Message, "初速度が不正です",
     "Initial speed must be a whole number from 10 to 9999"},
    {"rate", kHealthy, moveWith("txtRate", "0"), Field::Message, "加減速レートが不正です",
     "Acceleration rate must be a whole number from 1 to 9999"},
    {"drive speed", kHealthy, moveWith("txtSpeed", "1000000"), Field::Message, "駆動速度が不正です",
     "Drive speed must be a whole number from 1 to 999999"},
    {"step", kHealthy, moveWith("txtStep", "1.5", 1), Field::Message, "移動量が不正です",
     "Step amount must be a whole number from 0 to 8000000"},
    {"position entry", kHealthy,
     [](ZelkControl& window) {
         withSetPositionDialog(window, [](zelk::panel::dlgSetPosition& dialog) {
             control<QLineEdit>(dialog, "txtNewPosition")->setText("8000001");
             QTest::mouseClick(control<QPushButton>(dialog, "OKButton"), Qt::LeftButton);
         });
     },
     Field::Message, "ポジションの入力が間違っています。",
     "The position must be a whole number from -8000000 to 8000000."},
};

// What one case made the panel show and send in one language.
struct Seen {
    QString text;
    Strings log;
    QStringList clipped;
};

Seen run(Language language, const TextCase& c) {
    const Translations translations(language);
    FakeDriver bus;
    c.arrange(bus);
    CountingPause pause;
    QStringList messages;
    const auto window = showPanel(bus, pause, messages);
    c.act(*window);
    Seen seen{{}, bus.log(), clippedTexts(*window)};
    switch (c.field) {
    case Field::Status:
        seen.text = control<QLineEdit>(*window, "txtStatus")->text();
        break;
    case Field::Position:
        seen.text = control<QLineEdit>(*window, "txtPosition")->text();
        break;
    case Field::Message:
        seen.text = messages.value(0);
        EXPECT_EQ(messages.size(), 1) << c.name;
        break;
    }
    return seen;
}

TEST(LanguageTest, EveryStatusAndMessageReadsInEachLanguageFitsAndSendsTheSame) {
    for (const TextCase& c : kTexts) {
        const Seen japanese = run(Language::Japanese, c);
        const Seen english = run(Language::English, c);
        EXPECT_EQ(japanese.text, c.japanese) << c.name;
        EXPECT_EQ(english.text, c.english) << c.name;
        EXPECT_EQ(japanese.clipped, QStringList()) << c.name;
        EXPECT_EQ(english.clipped, QStringList()) << c.name;
        EXPECT_EQ(japanese.log, english.log)
            << c.name << ": the bus lines change with the language";
    }
}

// The form's own texts and the captions the move style sets, in each language.
TEST(LanguageTest, TheWindowsReadInEachLanguageAndNothingIsClipped) {
    struct Caption {
        int style;
        const char* plus[2];
        const char* minus[2];
    };
    const Caption captions[] = {
        {0, {"移動（＋）＞", "Move (+) >"}, {"＜（－）移動", "< (-) Move"}},
        {1, {"移動（＋）＞", "Move (+) >"}, {"＜（－）移動", "< (-) Move"}},
        {2, {"原点復帰開始", "Go to origin"}, {"原点復帰開始", "Go to origin"}},
    };
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        const Translations translations(kLanguages.at(i));
        FakeDriver bus;
        CountingPause pause;
        QStringList messages;
        const auto window = showPanel(bus, pause, messages);
        const char* const title[] = {"Zelkｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ", "Zelk Controller Sample Program"};
        const char* const initial[] = {"初速度(L)：", "Initial (L)"};
        EXPECT_EQ(window->windowTitle(), title[i]);
        EXPECT_EQ(control<QLabel>(*window, "Label4")->text(), initial[i]);
        for (const Caption& c : captions) {
            chooseMoveStyle(*window, c.style);
            EXPECT_EQ(moveButton(*window, 0)->text(), c.plus[i]) << nameOf(kLanguages.at(i));
            EXPECT_EQ(moveButton(*window, 1)->text(), c.minus[i]) << nameOf(kLanguages.at(i));
            EXPECT_EQ(clippedTexts(*window), QStringList()) << nameOf(kLanguages.at(i));
        }
        const char* const dialogTitle[] = {"ポジション入力", "Set position"};
        withSetPositionDialog(*window, [&](zelk::panel::dlgSetPosition& dialog) {
            EXPECT_EQ(dialog.windowTitle(), dialogTitle[i]);
            EXPECT_EQ(clippedTexts(dialog), QStringList()) << nameOf(kLanguages.at(i));
        });
    }
}

TEST(LanguageTest, TheLanguageAskedForElseTheSystemsFirstKnownElseJapanese) {
    struct Case {
        std::optional<Language> asked;
        QStringList system;
        Language chosen;
    };
    const Case cases[] = {
        {std::nullopt, {"C"}, Language::Japanese},
        {std::nullopt, {}, Language::Japanese},
        {std::nullopt, {"ja-JP", "ja-Jpan-JP", "ja"}, Language::Japanese},
        {std::nullopt, {"en-US", "en-Latn-US", "en"}, Language::English},
        {std::nullopt, {"en_GB"}, Language::English},
        {std::nullopt, {"de-DE", "de-Latn-DE", "de"}, Language::Japanese},
        {std::nullopt, {"fr", "fr-FR", "en", "en-US"}, Language::English},
        {std::nullopt, {"fr", "ja", "en"}, Language::Japanese},
        {Language::Japanese, {"en-US"}, Language::Japanese},
        {Language::English, {"ja-JP"}, Language::English},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseLanguage(c.asked, c.system), c.chosen) << c.system.join(',').toStdString();
    }
    EXPECT_EQ(languageNamed("ja"), Language::Japanese);
    EXPECT_EQ(languageNamed("en"), Language::English);
    EXPECT_EQ(languageNamed("EN"), std::nullopt);
    EXPECT_EQ(languageNamed("english"), std::nullopt);
}

} // namespace
