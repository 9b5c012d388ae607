#pragma once

#include "sim/SimController.h"
#include "sim/Snapshot.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace zelk::simview {

// A window that draws the simulated controller as it stands: each axis's track, switches,
// stage, counter and speed, and the service request. It only reads the controller. While
// anything moves it draws at the display's rate; otherwise it draws only when woken by the
// controller's input and something has changed.
class SimView final : public QWidget {
    Q_OBJECT

  public:
    explicit SimView(const sim::SimController& controller, QWidget* parent = nullptr);

    // The controller may have changed: look at the next frame.
    void wake();

    [[nodiscard]] QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void frame();

    const sim::SimController& controller_;
    sim::Snapshot shown_;
    QTimer frames_;
};

// Wakes `view` on every write and serial poll the controller takes, for as long as the view
// lives.
void followInput(sim::SimController& controller, SimView& view);

// The view of `controller`, following its input, shown beside `panel` once the panel is on
// the screen.
std::unique_ptr<SimView> showBeside(sim::SimController& controller, const QWidget& panel);

} // namespace zelk::simview
