// Every text of the panel's windows fits its control in the face the windows use, in Japanese
// and in English, and the frames' borders stay clear of their controls.
#include "PanelFixture.h"
#include "TextFit.h"
#include "panel/Frame.h"
#include "panel/Language.h"

#include <QLabel>

#include <functional>
#include <string>
#include <tuple>

using namespace zelk::test;
using zelk::panel::Language;
using zelk::panel::Translations;

namespace {

using Measure = std::function<void(const QWidget& window)>;

// A window in a state of its own texts; `show` brings it there and hands it to `measure`.
struct Scene {
    const char* name;
    std::function<void(const QWidget& panel, const Measure& measure)> show;
};

void PrintTo(const Scene& scene, std::ostream* os) {
    *os << scene.name;
}

Scene moveStyle(const char* name, int index) {
    return {name, [index](const QWidget& panel, const Measure& measure) {
                chooseMoveStyle(panel, index);
                measure(panel);
            }};
}

const Scene kScenes[] = {
    moveStyle("PanelInContinuousStyle", 0),
    moveStyle("PanelInStepStyle", 1),
    moveStyle("PanelInOriginReturnStyle", 2),
    {"SetPositionDialog",
     [](const QWidget& panel, const Measure& measure) {
         EXPECT_TRUE(withSetPositionDialog(
             panel, [&measure](zelk::panel::dlgSetPosition& dialog) { measure(dialog); }));
     }},
};

class TextFitTest : public PanelFixture,
                    public ::testing::WithParamInterface<std::tuple<Scene, Language>> {};

TEST_P(TextFitTest, EveryTextFitsItsControl) {
    const auto& [scene, language] = GetParam();
    const Translations translations(language);
    started();
    std::size_t measured = 0;
    scene.show(*panel, [&measured](const QWidget& window) {
        for (const ShownText& shown : shownTexts(window)) {
            EXPECT_TRUE(shown.fits()) << ::testing::PrintToString(shown);
            ++measured;
        }
    });
    EXPECT_GT(measured, 0U) << "the window's texts were found";
}

INSTANTIATE_TEST_SUITE_P(Windows, TextFitTest,
                         ::testing::Combine(::testing::ValuesIn(kScenes),
                                            ::testing::Values(Language::Japanese,
                                                              Language::English)),
                         [](const auto& tc) {
                             return std::string(std::get<0>(tc.param).name) +
                                    (std::get<1>(tc.param) == Language::English ? "InEnglish"
                                                                                : "InJapanese");
                         });

TEST(TextFitMeasure, FindsATextWiderThanItsLabelAndAControlItCannotMeasure) {
    QWidget window;
    auto* label = new QLabel(QStringLiteral("pps"), &window);
    label->setObjectName(QStringLiteral("narrow"));
    label->setGeometry(0, 0, label->fontMetrics().horizontalAdvance(label->text()) - 2, 30);
    (new QWidget(&window))->setObjectName(QStringLiteral("unknown"));
    const std::vector<ShownText> texts = shownTexts(window);
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_FALSE(texts[0].fits());
    EXPECT_EQ(texts[1].control, "unknown");
    EXPECT_FALSE(texts[1].fits());
}

class FrameTest : public PanelFixture {};

TEST_F(FrameTest, TheBorderRunsAtHalfTheCaptionsHeightClearOfEveryControl) {
    auto& p = started();
    const auto frames = p.findChildren<zelk::panel::Frame*>();
    ASSERT_EQ(frames.size(), 3);
    for (zelk::panel::Frame* frame : frames) {
        const QRect border = frame->borderRect();
        EXPECT_EQ(border.top(), frame->fontMetrics().height() / 2);
        // The etched line is two pixels wide; no control touches it.
        const QRect inside = border.adjusted(2, 2, -2, -2);
        for (const QWidget* control : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(inside.contains(control->geometry()))
                << frame->objectName().toStdString() << ": " << control->objectName().toStdString();
        }
        // Drawn where it says: the line right of the caption, the frame's face under it.
        const QImage picture = frame->grab().toImage();
        const int x = frame->width() - 4;
        const QColor face = picture.pixelColor(x, border.top() + 4);
        EXPECT_NE(picture.pixelColor(x, border.top()), face) << frame->objectName().toStdString();
        EXPECT_EQ(picture.pixelColor(x, border.top() - 2), face)
            << frame->objectName().toStdString();
    }
}

} // namespace
