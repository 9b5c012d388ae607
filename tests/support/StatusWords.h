#pragma once

#include "gpib/GpibDriver.h"

namespace zelk::test {

// The status words a driver gives for a call that failed and for a read that timed out.
inline constexpr int kFailed = gpib::kErr | gpib::kCmpl;
inline constexpr int kTimedOut = gpib::kErr | gpib::kTimo | gpib::kCmpl;

} // namespace zelk::test
