#include "PanelDriving.h"

#include "Controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace zelk::test {

void pressAndRelease(const QWidget& window, int index, Qt::MouseButton mouse) {
    QWidget* button = moveButton(window, index);
    QTest::mousePress(button, mouse);
    QTest::mouseRelease(button, mouse);
}

void refreshTick(const QWidget& window) {
    QMetaObject::invokeMethod(control<QTimer>(window, "Timer1"), "timeout", Qt::DirectConnection);
}

void chooseMoveStyle(const QWidget& window, int index) {
    QTest::mouseClick(moveStyleOption(window, index), Qt::LeftButton);
}

bool withSetPositionDialog(const QWidget& window,
                           const std::function<void(panel::dlgSetPosition&)>& inDialog) {
    bool opened = false;
    // A timer of this call's own: when no dialog opens, it dies here instead of firing later.
    QTimer inLoop;
    inLoop.setSingleShot(true);
    QObject::connect(&inLoop, &QTimer::timeout, [&opened, &inDialog] {
        auto* dialog = qobject_cast<panel::dlgSetPosition*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        opened = true;
        inDialog(*dialog);
        if (dialog->isVisible()) {
            dialog->close();
        }
    });
    inLoop.start(0);
    QTest::mouseClick(control<QPushButton>(window, "btnSetPosition"), Qt::LeftButton);
    return opened;
}

void enterPosition(const QWidget& window, const QString& entry) {
    const bool opened = withSetPositionDialog(window, [&entry](panel::dlgSetPosition& dialog) {
        control<QLineEdit>(dialog, "txtNewPosition")->setText(entry);
        QTest::mouseClick(control<QPushButton>(dialog, "OKButton"), Qt::LeftButton);
    });
    EXPECT_TRUE(opened) << "no set-position dialog opened";
}

} // namespace zelk::test
