#pragma once

#include "gpib/PanelText.h"

#include <cstdint>
#include <string_view>

namespace zelk::controller {

inline constexpr std::string_view kSendErrorText =
    QT_TRANSLATE_NOOP("PanelText", "ＧＰＩＢ送信エラー発生");
inline constexpr std::string_view kReceiveErrorText =
    QT_TRANSLATE_NOOP("PanelText", "ＧＰＩＢ受信エラー発生");
inline constexpr std::string_view kAxisUnavailableText =
    QT_TRANSLATE_NOOP("PanelText", "軸選択不可能");
inline constexpr std::string_view kMovingText = QT_TRANSLATE_NOOP("PanelText", "動作中");
inline constexpr std::string_view kOriginText = QT_TRANSLATE_NOOP("PanelText", "原点検出");
inline constexpr std::string_view kNoStageText = QT_TRANSLATE_NOOP("PanelText", "ステージ未接続");
inline constexpr std::string_view kCwLimitText = QT_TRANSLATE_NOOP("PanelText", "ＣＷリミット検出");
inline constexpr std::string_view kCcwLimitText =
    QT_TRANSLATE_NOOP("PanelText", "ＣＣＷリミット検出");
inline constexpr std::string_view kStoppedText = QT_TRANSLATE_NOOP("PanelText", "停止");

// The text for the first byte of the status query's reply: the first rule that holds decides.
std::string_view statusText(std::uint8_t statusByte);

} // namespace zelk::controller
