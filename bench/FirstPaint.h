#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

#include <functional>

namespace zelk::bench {

// The panel's main window showing the status and position that its start-up refresh wrote.
inline bool showsStartupRefresh(const QWidget& window) {
    if (window.objectName() != QLatin1String("ZelkControl")) {
        return false;
    }
    const auto* status = window.findChild<QLineEdit*>(QStringLiteral("txtStatus"));
    const auto* position = window.findChild<QLineEdit*>(QStringLiteral("txtPosition"));
    return status != nullptr && position != nullptr && !status->text().isEmpty() &&
           !position->text().isEmpty();
}

// Ends the application at the first paint of a top-level window that `ready` accepts: the
// moment the window is there for the operator.
class ExitOnFirstPaint final : public QObject {
  public:
    using Ready = std::function<bool(const QWidget& window)>;
    explicit ExitOnFirstPaint(Ready ready, QObject* parent = nullptr)
        : QObject(parent), ready_(std::move(ready)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(watched);
            if (widget->isWindow() && ready_(*widget)) {
                QCoreApplication::exit(0);
            }
        }
        return false;
    }

  private:
    Ready ready_;
};

} // namespace zelk::bench
