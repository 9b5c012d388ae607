#pragma once

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace zelk::bench {

// Notes when a mouse button's release is delivered to a control.
class ReleaseWatch final : public QObject {
  public:
    explicit ReleaseWatch(QWidget& control) { control.installEventFilter(this); }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            deliveredAt = WallClock::now();
        }
        return false;
    }
    WallClock::time_point deliveredAt{};
};

// Stands for the window system: another thread posts the press and the release of a button
// to the event queue, and they reach the button when the queue is next served.
class Clicker final : public QObject {
  public:
    static constexpr auto kPress = static_cast<QEvent::Type>(QEvent::User);
    static constexpr auto kRelease = static_cast<QEvent::Type>(QEvent::User + 1);

    explicit Clicker(QPushButton& button) : button_(button) {}
    void post(QEvent::Type type) { QCoreApplication::postEvent(this, new QEvent(type)); }
    bool event(QEvent* event) override {
        if (event->type() == kPress) {
            QTest::mousePress(&button_, Qt::LeftButton);
            return true;
        }
        if (event->type() == kRelease) {
            QTest::mouseRelease(&button_, Qt::LeftButton);
            return true;
        }
        return QObject::event(event);
    }

  private:
    QPushButton& button_;
};

} // namespace zelk::bench
