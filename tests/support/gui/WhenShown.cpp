#include "support/gui/WhenShown.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace tavrin::test {

namespace {

void closeModalWindows()
{
    // Innermost first: a message box over a dialog goes before the dialog.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal->isVisible())
            return; // it refused to close; nothing more to do from here
    }
}

} // namespace

void whenShown(std::function<bool()> step, const QString& expected, int limitMs)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, expected, limitMs, clock] {
        if (step()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (clock->elapsed() < limitMs)
            return;
        timer->stop();
        timer->deleteLater();
        QTest::qFail(qPrintable(QStringLiteral("waited %1 ms for %2").arg(limitMs).arg(expected)), __FILE__, __LINE__);
        closeModalWindows();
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
