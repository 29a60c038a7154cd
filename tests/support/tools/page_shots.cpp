// Opens the book of the data folder (CORVELLO_DATA_DIR) in the program's main window, as the
// program does after its start-up checks, shows each page asked for and saves the window as
// PNG files: page_shots OUT_FOLDER PAGE_ID... ("customers" is written to customers-page.png).
// The pseudo page "reminders" saves the whole screen with a corner reminder card stacked above
// the sponsor popup as reminders-corner.png; "settings-KEY" shows the settings page's tab of
// that key (appearance, business, remind, data, user) as settings-KEY-tab.png, with an avatar
// drawn by the tool.
// Run under a real X server (scripts/screenshots uses Xvfb) so fonts and style are the program's.

#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "common/DeviceCode.h"
#include "followups/ReminderSound.h"
#include "customers/gui/CustomersPage.h"
#include "settings/AvatarFiles.h"
#include "settings/gui/SettingsPage.h"
#include "shell/AppIdentity.h"
#include "shell/gui/CornerAdPopup.h"
#include "shell/gui/MainWindow.h"
#include "storage/Followup.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTextStream>

namespace {

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A picture advert drawn here: the tool asks no web service.
QPixmap demoAdvert()
{
    QPixmap picture(360, 360);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 360, 360);
    gradient.setColorAt(0, QColor(0x1F, 0x6F, 0xEB));
    gradient.setColorAt(1, QColor(0x12, 0xB8, 0x86));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 0, 0, -60), Qt::AlignCenter, QStringLiteral("液压机\n春季特惠"));
    font.setPixelSize(24);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 220, 0, 0), Qt::AlignCenter, QStringLiteral("整机九折 · 包安装"));
    return picture;
}

// A round-looking avatar drawn here, stored as the book's avatar the way the user centre does.
bool storeDemoAvatar(tavrin::AppContext& context)
{
    QImage picture(256, 256, QImage::Format_ARGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 256, 256);
    gradient.setColorAt(0, QColor(0xF5, 0x9E, 0x0B));
    gradient.setColorAt(1, QColor(0xD9, 0x46, 0x2E));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(150);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("林"));
    painter.end();
    const QString folder = tavrin::avatarFolder(context.paths);
    const QString file = QDir(folder).filePath(tavrin::avatarFileName(context.paths.activeBookId));
    return QDir().mkpath(folder) && picture.save(file, "PNG")
           && context.settings->setString(QStringLiteral("ui_user_avatar_path_v1"), QDir::toNativeSeparators(file));
}

// A follow-up of the first customer that fell due two minutes ago, then one corner card.
bool showReminderScene(tavrin::AppContext& context, tavrin::MainWindow& window)
{
    tavrin::CustomerQuery first;
    first.limit = 1;
    const QList<tavrin::Customer> customers = context.customers->listAll(first);
    if (customers.isEmpty() || !customers.first().id)
        return false;
    tavrin::Followup followup;
    followup.customerId = *customers.first().id;
    followup.content = QStringLiteral("客户要求再报一次含安装的价格，约好下午电话确认。");
    followup.method = QStringLiteral("电话");
    followup.followupTime = QDateTime::currentDateTime().addDays(-2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    followup.nextVisitTime = QDateTime::currentDateTime().addSecs(-120).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!context.followups->save(followup))
        return false;
    context.settings->setBool(QStringLiteral("reminder_corner_sound_enabled_v1"), false);
    window.cornerAdPopup()->showAds(QStringLiteral("赞助商广告"), {tavrin::SponsorAdItem{demoAdvert(), QString(), QString()}}, 8);
    window.tickCornerReminder();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 3 || qEnvironmentVariableIsEmpty("CORVELLO_DATA_DIR")) {
        err << "usage: CORVELLO_DATA_DIR=FOLDER page_shots OUT_FOLDER PAGE_ID..." << Qt::endl;
        return 2;
    }
    QCoreApplication::setApplicationName(tavrin::appName());
    QGuiApplication::setApplicationDisplayName(tavrin::appName());
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    const QIcon icon = tavrin::AppIdentity::appIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);

    tavrin::AppContext context;
    QString error;
    if (!context.open(&error)) {
        err << "cannot open the book: " << error << Qt::endl;
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << Qt::endl;
        return 1;
    }

    tavrin::MainWindow window(context);
    window.stopTimers(); // no reminders popping up over the page
    window.resize(1440, 860);
    window.show();
    settle(600);
    for (int i = 2; i < argc; ++i) {
        const QString page = QString::fromLocal8Bit(argv[i]);
        if (page == QLatin1String("reminders")) {
            window.navigateTo(QStringLiteral("dashboard"));
            if (!showReminderScene(context, window)) {
                err << "no customer for the reminder card" << Qt::endl;
                return 1;
            }
            settle(600);
            const QString file = out.filePath(QStringLiteral("reminders-corner.png"));
            if (!window.screen()->grabWindow(0).save(file)) {
                err << "cannot write " << file << Qt::endl;
                return 1;
            }
            QTextStream(stdout) << file << Qt::endl;
            continue;
        }
        if (page.startsWith(QLatin1String("settings-"))) {
            if (!storeDemoAvatar(context)) {
                err << "cannot store the demo avatar" << Qt::endl;
                return 1;
            }
            // The sound file lies in the demo's data folder, so no path of this machine shows.
            const QString builtIn = tavrin::reminderSoundPath(*context.settings);
            const QString demoSound = QDir(context.paths.dataDir).filePath(QStringLiteral("提示音.mp3"));
            if (!builtIn.isEmpty() && (QFile::exists(demoSound) || QFile::copy(builtIn, demoSound)))
                tavrin::setReminderSoundPath(*context.settings, demoSound);
            window.refreshAccountButton();
            window.navigateTo(QStringLiteral("settings"));
            if (auto* settings = window.findChild<tavrin::SettingsPage*>()) {
                settings->selectTab(page.mid(int(qstrlen("settings-"))));
                // This machine's own code stays out of the pictures.
                const QString own = tavrin::deviceCode();
                const QString demo = QString::fromLatin1(
                    QCryptographicHash::hash("demo-machine", QCryptographicHash::Sha256).toHex());
                for (QLabel* label : settings->findChildren<QLabel*>())
                    if (label->text() == own)
                        label->setText(demo);
            }
            settle(400);
            const QString file = out.filePath(page + QStringLiteral("-tab.png"));
            if (!window.grab().save(file)) {
                err << "cannot write " << file << Qt::endl;
                return 1;
            }
            QTextStream(stdout) << file << Qt::endl;
            continue;
        }
        window.navigateTo(page);
        if (page == QLatin1String("customers")) {
            // The panel shows the first customer, as after a click on it.
            if (auto* customers = window.findChild<tavrin::CustomersPage*>())
                customers->layoutDetailPanel();
        }
        settle(400);
        const QString file = out.filePath(page + QStringLiteral("-page.png"));
        if (!window.grab().save(file)) {
            err << "cannot write " << file << Qt::endl;
            return 1;
        }
        QTextStream(stdout) << file << Qt::endl;
    }
    return 0;
}
