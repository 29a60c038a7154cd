/*
 * Polls steps by timer while the code under test sits in a nested event loop. Each wait is a timer
 * plus an entry in one shared list, and it ends when its step succeeds, its limit passes or
 * failPendingWaits() clears the list.
 */
#include "support/gui/WhenShown.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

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

struct PendingWait
{
    QTimer* timer = nullptr;
    QString expected;
    std::source_location where;
};

QList<PendingWait>& pendingWaits()
{
    static QList<PendingWait> waits;
    return waits;
}

// Ends the wait of `timer`: it runs no more and leaves the list.
void endWait(QTimer* timer)
{
    timer->stop();
    // Deletion is deferred because this runs inside the timer's own timeout handler, whose
    // captures are still in use.
    timer->deleteLater();
    pendingWaits().removeIf([timer](const PendingWait& w) { return w.timer == timer; });
}

void failAt(const QString& text, const std::source_location& where)
{
    QTest::qFail(qPrintable(text), where.file_name(), int(where.line()));
}

} // namespace

void whenShown(std::function<bool()> step, const QString& expected, int limitMs, std::source_location where)
{
    // The timer has no parent; endWait() or failPendingWaits() frees it.
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    pendingWaits().append({timer, expected, where});
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, expected, limitMs, clock, where] {
        // The step is tried before the clock is read, so even a limit of 0 gives it one try.
        if (step()) {
            endWait(timer);
            return;
        }
        if (clock->elapsed() < limitMs)
            return;
        endWait(timer);
        // The failure is recorded before the windows close, since closing them lets the code under
        // test go on.
        failAt(QStringLiteral("waited %1 ms for %2").arg(limitMs).arg(expected), where);
        closeModalWindows();
    });
    timer->start();
}

void failPendingWaits()
{
    // Emptying the shared list first leaves no entry pointing at a timer deleted below.
    const QList<PendingWait> waits = std::exchange(pendingWaits(), {});
    for (const PendingWait& w : waits) {
        w.timer->stop();
        delete w.timer;
        failAt(QStringLiteral("the test function ended while waiting for %1").arg(w.expected), w.where);
    }
}

QDialog* shownDialog(const QString& titleStart)
{
    QDialog* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        // When several dialogs match, the last in Qt's list wins.
        if (d && d->isVisible() && d->windowTitle().startsWith(titleStart))
            shown = d;
    }
    return shown;
}

} // namespace tavrin::test
