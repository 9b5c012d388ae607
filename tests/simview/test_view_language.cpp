// The view of the simulated controller, written in English, in its Japanese translation.
#include "sim/Clock.h"
#include "sim/SimController.h"
#include "simview/SimView.h"

#include <QCoreApplication>
#include <QImage>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace zelk::simview::test {
namespace {

QImage picture(SimView& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ViewLanguage, WithTheJapaneseTranslationTheTitleAndTheTextsReadInJapanese) {
    sim::SimController controller{std::make_shared<sim::ManualClock>()};
    SimView english{controller};
    QTranslator japanese;
    ASSERT_TRUE(japanese.load(QStringLiteral(":/i18n/zelk_simview_ja.qm")));
    ASSERT_TRUE(QCoreApplication::installTranslator(&japanese));
    SimView view{controller};
    const QImage translated = picture(view);
    QCoreApplication::removeTranslator(&japanese);

    EXPECT_EQ(english.windowTitle(), "Zelk simulated controller");
    EXPECT_EQ(view.windowTitle(), "Zelk シミュレーションコントローラ");
    EXPECT_NE(translated, picture(english)) << "the painted texts are the same in both languages";
}

} // namespace
} // namespace zelk::simview::test
