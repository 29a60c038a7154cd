/*
 * Copies the data of a registered move while the GUI thread shows its progress. runPendingDataMove
 * starts a worker thread that runs applyPendingRelocation and waits for it in a local event loop,
 * through which the worker's progress calls are queued back to showProgress. The worker writes
 * moved and error, and the GUI thread reads them only after wait() has returned.
 */
#include "app/gui/StartupDataMove.h"

#include "shell/gui/UserPrompts.h"
#include "storage/RuntimeLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

#include <memory>

namespace tavrin {

namespace {

Q_LOGGING_CATEGORY(lcStartupMove, "tavrin.app.move")

constexpr int kSteps = 1000;

// Binary megabytes with one decimal: 1572864 bytes become "1.5".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

void showProgress(QProgressDialog* dialog, const MoveProgress& p)
{
    // Scaled to the dialog's range, so that byte counts need not fit the int setValue takes: 3 GB
    // done of 4 GB gives 750. A total of zero shows 0 instead of dividing by it.
    dialog->setValue(p.totalBytes > 0 ? int(p.doneBytes * kSteps / p.totalBytes) : 0);
    const QString amount = QStringLiteral("已完成 %1 / %2 MB").arg(megabytes(p.doneBytes), megabytes(p.totalBytes));
    dialog->setLabelText(p.item.isEmpty()
                             ? QStringLiteral("正在迁移数据到新位置，请勿关闭程序…\n%1").arg(amount)
                             : QStringLiteral("正在复制：%1\n%2").arg(QDir::toNativeSeparators(p.item), amount));
}

} // namespace

bool runPendingDataMove()
{
    const PendingRelocation pending = pendingRelocation();
    if (pending.isEmpty())
        return true;

    QProgressDialog dialog(QStringLiteral("正在迁移数据到新位置，请勿关闭程序…"), QString(), 0, kSteps);
    dialog.setObjectName(QStringLiteral("dataMoveProgress"));
    dialog.setWindowTitle(QStringLiteral("迁移数据"));
    dialog.setWindowModality(Qt::ApplicationModal);
    // The copy offers no way to stop it half-way: neither a close button nor a cancel button.
    dialog.setWindowFlag(Qt::WindowCloseButtonHint, false);
    dialog.setCancelButton(nullptr);
    // Otherwise the dialog would reset and hide itself as soon as the value reaches kSteps, while
    // the worker may still be running.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setMinimumWidth(420);
    dialog.setValue(0);
    dialog.show();

    // The copy runs off the GUI thread so the dialog keeps painting; progress comes back
    // through the event loop, and never to a dialog that is gone.
    QPointer<QProgressDialog> target(&dialog);
    bool moved = false;
    QString error;
    // moved and error are captured by reference, so this function must not return before the
    // worker has ended.
    std::unique_ptr<QThread> worker(QThread::create([&moved, &error, target] {
        moved = applyPendingRelocation(
            [target](const MoveProgress& p) {
                // This runs on the worker thread, and widgets may be touched only on the GUI
                // thread; the queued call carries its own copy of p.
                QMetaObject::invokeMethod(
                    qApp, [target, p] {
                        if (target)
                            showProgress(target, p);
                    },
                    Qt::QueuedConnection);
            },
            &error);
    }));
    QEventLoop loop;
    // Connected before start() and queued, so the quit is delivered inside loop: a worker that
    // finishes before exec() begins still ends the wait.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    // Progress still queued must not reach the dialog once it is closed.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    dialog.close();
    if (moved)
        return true;

    const QString from = QDir::toNativeSeparators(QFileInfo(pending.sourceDatabase).absolutePath());
    const QString to = QDir::toNativeSeparators(QFileInfo(pending.targetDatabase).absolutePath());
    const QString text = QStringLiteral("数据没有迁移到新位置。原位置的数据完好，没有丢失，本次继续使用原位置。\n\n"
                                        "原位置：%1\n新位置：%2\n\n原因：%3\n\n"
                                        "是否保留这次位置更改，在下次启动时再次迁移？\n选择「否」将取消这次位置更改。")
                             .arg(from, to, error.isEmpty() ? QStringLiteral("未知错误") : error);
    // Answering No locks the location to the source database; if that fails it is only logged, and
    // the result is false either way.
    if (!askYesNo(nullptr, QStringLiteral("数据迁移未完成"), text, true)) {
        QString lockError;
        if (!lockDatabaseLocation(pending.sourceDatabase, &lockError))
            qCWarning(lcStartupMove) << "move not cancelled:" << lockError;
    }
    return false;
}

} // namespace tavrin
