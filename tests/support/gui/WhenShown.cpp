#include "support/gui/WhenShown.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace tavrin::test {

void whenShown(std::function<bool()> step)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (step()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

QDialog* shownDialog(const QString& titleStart)
{
    QDialog* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (d && d->isVisible() && d->windowTitle().startsWith(titleStart))
            shown = d;
    }
    return shown;
}

} // namespace tavrin::test
