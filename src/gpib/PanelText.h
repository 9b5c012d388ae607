#pragma once

// The texts the panel shows are Japanese and are translated by the panel as it shows them, in
// the context kPanelTextContext. Qt's translation tools find them by this marker's name; the
// marker leaves the text as it is (as Qt's own does), so these layers need no Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace zelk::gpib {

inline constexpr const char* kPanelTextContext = "PanelText";

} // namespace zelk::gpib
