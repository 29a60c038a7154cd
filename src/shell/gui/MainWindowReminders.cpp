// The main window's due reminders, corner reminder cards, tray and closing.
#include "shell/gui/MainWindow.h"

#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "customers/gui/CustomersPage.h"
#include "followups/CornerReminder.h"
#include "followups/ReminderHours.h"
#include "followups/ReminderSound.h"
#include "platform/ProgramFolder.h"
#include "shell/gui/CornerReminderToast.h"
#include "shell/gui/UserPrompts.h"
#include "storage/DailyKnowledge.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>

namespace tavrin {

namespace {

// Announces due follow-ups, raises reminder cards in the corner, shows a daily knowledge tip and
// keeps the program in the tray when its window is closed. showDueReminderPopup counts first and,
// for an interactive call with cards enabled, hands over to tickCornerReminder, whose card
// callbacks open the customer, snooze the reminder or release its key. Settings remember the
// acknowledged day and the cards already shown, while openCornerReminderKeys_ tracks the cards on
// screen. Boxes run nested event loops, so state is set before them and the settings are tested
// again afterwards.
const QString kAckDayKey = QStringLiteral("due_remind_ack_day_v1");
const QString kCornerEnabledKey = QStringLiteral("reminder_corner_toast_enabled_v1");
const QString kViewTargetKey = QStringLiteral("reminder_corner_view_target_v1");
const QString kCloseToTrayKey = QStringLiteral("close_to_tray_v1");
const QString kDueTitle = QStringLiteral("待回访提醒");
constexpr int kSnoozeMinutes = 10;

QString todayText()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString programFolder()
{
    return QFileInfo(platform::executablePath()).absolutePath();
}

} // namespace

// An interactive call ignores both the day's acknowledgement and the once-per-run flag. An
// automatic call respects both and never writes the acknowledgement, so it can remind again after
// a restart on the same day.
void MainWindow::showDueReminderPopup(bool interactive)
{
    if (!context_.settings)
        return;
    refreshHeader();
    // dueCount_ starts at -1, so this also covers a count that has not been made yet.
    if (dueCount_ <= 0)
        return;
    const QString today = todayText();
    const std::optional<QString> ack = context_.settings->getString(kAckDayKey);
    if (!interactive) {
        if (ack && *ack == today)
            return;
        if (dueReminderShownThisRun_)
            return;
    }
    // Set before any box: the nested loop of a box lets the timers run again.
    dueReminderShownThisRun_ = true;
    const bool corner = context_.settings->getBool(kCornerEnabledKey, true);
    // The tray message stands in for the cards and appears only when they are switched off.
    if (tray_ && !corner) {
        tray_->showMessage(kDueTitle, QStringLiteral("今日有 %1 条到期/逾期回访。").arg(dueCount_),
                           QSystemTrayIcon::Warning, 5000);
    }
    // With cards enabled an automatic call ends here without showing anything; the cards come from
    // separate calls of tickCornerReminder.
    if (!interactive)
        return;
    if (corner) {
        tickCornerReminder();
        // The day is acknowledged even if the tick raised no card, for example outside the active
        // hours.
        context_.settings->setString(kAckDayKey, today);
        return;
    }
    const QMessageBox::StandardButton answer =
        askQuestion(this, kDueTitle, QStringLiteral("今日有 %1 条到期/逾期回访，是否打开待回访清单？").arg(dueCount_),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // The book may have closed while the question was open. Yes and No both acknowledge the day.
    if (context_.settings)
        context_.settings->setString(kAckDayKey, today);
    if (answer == QMessageBox::Yes)
        navigateTo(QStringLiteral("due"));
}

// Raises at most one card per call. The enabled switch and the active hours are tested first, so a
// tick that may not show anything skips the count and the search.
void MainWindow::tickCornerReminder()
{
    if (!context_.settings || !context_.followups)
        return;
    if (!context_.settings->getBool(kCornerEnabledKey, true))
        return;
    if (!isWithinReminderActiveHours(*context_.settings))
        return;
    refreshHeader();
    const std::optional<CornerReminderItem> item = nextCornerReminder(*context_.settings, *context_.followups);
    if (!item)
        return;
    // The tick ends here and does not look for another item while this one's card is still open.
    if (openCornerReminderKeys_.contains(item->key))
        return;
    // The key stays in the set until the card's last callback removes it; a key left behind would
    // block that reminder for the rest of the window's life.
    openCornerReminderKeys_.insert(item->key);

    const QString body = cornerReminderText(*item);
    playReminderSound(*context_.settings);
    // The card may outlive neither the window nor the book; the guard drops late clicks.
    QPointer<MainWindow> self(this);
    // The callbacks run after this method has returned, so they capture copies and not the local
    // item.
    const qint64 customerId = item->customerId;
    const QString key = item->key;
    const QString dueText = item->dueText;
    CornerReminderToast::showReminder(
        this, QStringLiteral("回访提醒"), body,
        [self, customerId, key] {
            if (self)
                self->openCornerReminderTarget(customerId, key);
        },
        [self, key, dueText] {
            // The sound does not depend on the window, so it is stopped even when the guard then
            // drops the click.
            stopReminderSound();
            if (self && self->context_.settings)
                snoozeCornerReminder(*self->context_.settings, key, dueText, kSnoozeMinutes);
        },
        [self, key] {
            if (self)
                self->openCornerReminderKeys_.remove(key);
        });
    markCornerReminderShown(*context_.settings, item->key, item->windowLabel);
}

void MainWindow::openCornerReminderTarget(qint64 customerId, const QString& key)
{
    stopReminderSound();
    if (!context_.settings)
        return;
    // The click comes from a card and not from a reminder window, so the label passed is empty,
    // unlike in tickCornerReminder.
    markCornerReminderShown(*context_.settings, key, QString());
    showNormal();
    raise();
    activateWindow();
    QString target = context_.settings->getString(kViewTargetKey).value_or(QStringLiteral("customer")).trimmed();
    // Any value but the exact word falls back to the customer: " followups " matches after
    // trimming, "Followups" does not.
    if (target != QLatin1String("followups"))
        target = QStringLiteral("customer");
    // Both targets are reached through the customers page, which also opens the follow-up entry,
    // so the navigation does not depend on the setting.
    navigateTo(QStringLiteral("customers"));
    if (!customersPage_)
        return;
    if (target == QLatin1String("followups"))
        customersPage_->addFollowupFor(customerId);
    else
        customersPage_->openCustomer(customerId);
}

// Looks for a knowledge file with the data folder and the program folder, and turns to the list in
// the program's assets when the first text is empty. Without a tip no box appears.
void MainWindow::showDailyKnowledge()
{
    if (!context_.settings || !isDailyKnowledgeEnabled(*context_.settings))
        return;
    const QString program = programFolder();
    const QString path = findKnowledgeFile(context_.paths.dataDir, program);
    QString text = readKnowledgeFile(path);
    if (text.isEmpty())
        text = readKnowledgeFile(QDir(program).filePath(QStringLiteral("assets/每日知识提醒清单.txt")));
    const QStringList items = parseKnowledgeItems(text);
    const QString tip = nextKnowledgeItem(*context_.settings, items);
    if (tip.isEmpty())
        return;
    showInformation(this, QStringLiteral("今日知识提醒"), tip);
}

// ---- tray and closing ----

void MainWindow::showFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

// tray_ must already exist, because its activated signal is connected here without a test.
void MainWindow::connectTray(QAction* open, QAction* userCenter, QAction* quit)
{
    connect(open, &QAction::triggered, this, &MainWindow::showFromTray);
    // The user centre opens on its page; the window itself stays where it is.
    connect(userCenter, &QAction::triggered, this, [this] { navigateTo(QStringLiteral("user_center")); });
    connect(quit, &QAction::triggered, this, [this] {
        // closeEvent turns a close into hiding only while the icon is visible. Hiding the icon
        // first lets a close that quitting sets off go through.
        if (tray_)
            tray_->setVisible(false);
        QCoreApplication::quit();
    });
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single and a double click both bring the window back; other reasons, such as opening
        // the context menu, are left alone.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            showFromTray();
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    const bool toTray = context_.settings && context_.settings->getBool(kCloseToTrayKey, true);
    // The window hides only while a visible tray icon offers a way back to it. Without an icon, or
    // without settings, the close is a real one.
    if (toTray && tray_ && tray_->isVisible()) {
        hide();
        tray_->showMessage(appName(), QStringLiteral("程序已最小化到托盘。"), QSystemTrayIcon::Information, 2000);
        // An accepted close event would let the close go on; ignoring it keeps the window and its
        // timers alive.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace tavrin
