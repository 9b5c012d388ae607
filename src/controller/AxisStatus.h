#pragma once

#include <cstdint>
#include <string_view>

namespace zelk::controller {

inline constexpr std::string_view kSendErrorText = "ＧＰＩＢ送信エラー発生";
inline constexpr std::string_view kReceiveErrorText = "ＧＰＩＢ受信エラー発生";
inline constexpr std::string_view kAxisUnavailableText = "軸選択不可能";
inline constexpr std::string_view kMovingText = "動作中";
inline constexpr std::string_view kOriginText = "原点検出";
inline constexpr std::string_view kNoStageText = "ステージ未接続";
inline constexpr std::string_view kCwLimitText = "ＣＷリミット検出";
inline constexpr std::string_view kCcwLimitText = "ＣＣＷリミット検出";
inline constexpr std::string_view kStoppedText = "停止";

// The text for the first byte of the status query's reply: the first rule that holds decides.
std::string_view statusText(std::uint8_t statusByte);

} // namespace zelk::controller
