#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

namespace zelk::bench {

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
