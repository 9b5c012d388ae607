// The floor of start-up: a bare Qt Widgets window with one label, one line edit, one button
// and one combo box, which ends at its first paint. Its captions are in Japanese like the
// panel's, so that both pay for a face that has the glyphs; it sets no face of its own.
#include "FirstPaint.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("ステータス：")));
    layout->addWidget(new QLineEdit(QStringLiteral("停止")));
    layout->addWidget(new QPushButton(QStringLiteral("閉じる")));
    auto* list = new QComboBox;
    list->addItem(QStringLiteral("Axis1(X)"));
    layout->addWidget(list);
    zelk::bench::ExitOnFirstPaint exitOnPaint([](const QWidget&) { return true; });
    app.installEventFilter(&exitOnPaint);
    window.show();
    return QApplication::exec();
}
