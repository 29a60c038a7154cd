// Opens the book of the data folder (CORVELLO_DATA_DIR) in the program's main window, as the
// program does after its start-up checks, shows each page asked for and saves the window as
// PNG files: page_shots OUT_FOLDER PAGE_ID... ("customers" is written to customers-page.png).
// The pseudo page "reminders" saves the whole screen with a corner reminder card stacked above
// the sponsor popup as reminders-corner.png; "settings-KEY" shows the settings page's tab of
// that key (appearance, business, remind, data, user) as settings-KEY-tab.png, with an avatar
// drawn by the tool.
// The pseudo page "main-window" saves the dashboard with every top shortcut switched on as
// main-window.png (the book's own shortcut setting is put back afterwards).
// The pseudo page "annual-dialog" saves the 新增手录业绩 dialog, fitted to the screen, as
// annual-manual-dialog.png.
// The pseudo pages "look-light" and "look-dark" save, with the desktop light or dark, the parts
// that Qt draws itself and the controls beside the styled ones: look-SCHEME-file-chooser.png,
// -context-menu.png, -combo-boxes.png, -menu-buttons.png, -customer-editor.png, -calendar.png and
// -calendar-year.png (its year box open); the pages after them are shot in the scheme they had.
// The pseudo page "dark" makes the desktop dark for every picture after it, each saved with
// "-dark" before ".png" (dark dashboard: dashboard-page-dark.png).
// The pseudo page "cell-editors" saves 收款明细 and 编辑工作单's equipment table with a cell of a
// middle row being edited: cell-editor-payments.png and cell-editor-equipment.png.
// Run under a real X server (scripts/screenshots uses Xvfb) so fonts and style are the program's.

#include "app/AppContext.h"
#include "app/gui/StartupSequence.h"
#include "common/AppInfo.h"
#include "common/DeviceCode.h"
#include "followups/ReminderSound.h"
#include "orders/PerformanceRecord.h"
#include "orders/gui/AnnualPage.h"
#include "orders/gui/PaymentEntriesDialog.h"
#include "reports/gui/DailyPage.h"
#include "customers/gui/CustomerEditor.h"
#include "customers/gui/CustomersPage.h"
#include "settings/AvatarFiles.h"
#include "settings/gui/SettingsPage.h"
#include "shell/AppIdentity.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/CornerAdPopup.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "storage/BarItems.h"
#include "storage/Followup.h"
#include "workorders/WorkOrdersService.h"
#include "workorders/gui/WorkOrderEditorDialog.h"
#include "workorders/gui/WorkOrdersPage.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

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

// The part of the window around a widget, with a margin, from a grab of the window.
QImage partOf(QWidget& window, const QWidget* part, int margin = 12)
{
    const QImage whole = window.grab().toImage();
    const QRect around = QRect(part->mapTo(&window, QPoint(0, 0)), part->size())
                             .adjusted(-margin, -margin, margin, margin)
                             .intersected(whole.rect());
    return whole.copy(around);
}

// Pictures one above the other on the window's background.
QImage stacked(const QList<QImage>& parts, const QColor& background)
{
    int width = 0;
    int height = 0;
    for (const QImage& part : parts) {
        width = std::max(width, part.width());
        height += part.height();
    }
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    int y = 0;
    for (const QImage& part : parts) {
        painter.drawImage(0, y, part);
        y += part.height();
    }
    return out;
}

// Set by the pseudo page "dark": the pictures after it are taken with the desktop dark.
bool darkDesktop = false;

// OUT/NAME.png, or OUT/NAME-dark.png with the desktop dark.
QString pictureFile(const QDir& out, const QString& name)
{
    return out.filePath(name + (darkDesktop ? QStringLiteral("-dark.png") : QStringLiteral(".png")));
}

// The scheme the pictures are taken in: dark, or the desktop's own.
void applyScheme(tavrin::MainWindow& window)
{
    using tavrin::ThemeEngine::SystemScheme;
    tavrin::ThemeEngine::setReportedSchemeForTesting(darkDesktop ? std::optional(SystemScheme::Dark) : std::nullopt);
    window.applyTheme();
    settle(300);
}

bool save(const QImage& picture, const QString& file)
{
    if (!picture.save(file))
        return false;
    QTextStream(stdout) << file << Qt::endl;
    return true;
}

// A folder of the demo's own with files a user would pick, so the chooser shows real rows.
QString demoFilesFolder(const tavrin::AppContext& context)
{
    const QString folder = QDir(context.paths.dataDir).filePath(QStringLiteral("导入资料"));
    QDir().mkpath(folder);
    for (const char* name : {"客户名单.xlsx", "展会客户.xlsx", "报价单.docx"}) {
        QFile file(QDir(folder).filePath(QString::fromUtf8(name)));
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("demo");
    }
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("旧资料")));
    return folder;
}

// The look set for one desktop scheme. False when a part was not found or not written.
bool shootLook(tavrin::AppContext& context, tavrin::MainWindow& window, const QDir& out, bool dark)
{
    using tavrin::ThemeEngine::SystemScheme;
    tavrin::ThemeEngine::setReportedSchemeForTesting(dark ? SystemScheme::Dark : SystemScheme::Light);
    window.applyTheme();
    settle(300);
    const QString prefix = QStringLiteral("look-%1-").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    const QColor background(tavrin::ThemeEngine::currentTokens().bg);

    // The file chooser, as the customers page's import opens it (Qt's own dialog, at the size
    // and with the columns the program gives it), taken from inside its own event loop.
    {
        QImage shot;
        QTimer::singleShot(800, &window, [&shot] {
            if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                chooser->setViewMode(QFileDialog::Detail);
                settle(300);
                shot = chooser->grab().toImage();
                chooser->reject();
            }
        });
        tavrin::chooseOpenFile(&window, QStringLiteral("导入客户"), demoFilesFolder(context),
                               QStringLiteral("Excel 文件 (*.xlsx);;所有文件 (*)"));
        if (shot.isNull() || !save(shot, out.filePath(prefix + QStringLiteral("file-chooser.png"))))
            return false;
    }

    // The customers page: its filter bar's combo boxes, and the context menu of its search field.
    window.navigateTo(QStringLiteral("customers"));
    settle(400);
    auto* customers = window.findChild<tavrin::CustomersPage*>();
    QWidget* filterBar = customers ? customers->findChild<QWidget*>(QStringLiteral("filterBar")) : nullptr;
    auto* search = filterBar ? filterBar->findChild<QLineEdit*>() : nullptr;
    if (!filterBar || !search)
        return false;
    const QImage filters = filterBar->grab().toImage();
    {
        search->setFocus();
        search->setText(QStringLiteral("压片机"));
        search->selectAll();
        QMenu* menu = search->createStandardContextMenu();
        const QPoint at = search->mapToGlobal(QPoint(24, search->height() - 4));
        menu->popup(at);
        settle(400);
        const QRect around = QRect(search->mapToGlobal(QPoint(0, 0)), search->size())
                                 .united(menu->geometry())
                                 .adjusted(-16, -16, 16, 16);
        const QPixmap shot = window.screen()->grabWindow(0, around.x(), around.y(), around.width(), around.height());
        menu->close();
        delete menu;
        search->clear();
        if (!save(shot.toImage(), out.filePath(prefix + QStringLiteral("context-menu.png"))))
            return false;
    }

    // The daily page's row: a combo box and the 导出日报 menu beside push buttons.
    window.navigateTo(QStringLiteral("daily"));
    settle(400);
    auto* daily = window.findChild<tavrin::DailyPage*>();
    QToolButton* exportButton = nullptr;
    for (QToolButton* b : daily ? daily->findChildren<QToolButton*>() : QList<QToolButton*>())
        if (b->text() == QStringLiteral("导出日报"))
            exportButton = b;
    if (!exportButton || !exportButton->parentWidget())
        return false;
    QWidget* dailyRow = exportButton->parentWidget();
    const QRect rowRect = [&] {
        QRect r;
        for (QWidget* w : dailyRow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible() && std::abs(w->geometry().center().y() - exportButton->geometry().center().y()) < 12)
                r = r.united(w->geometry());
        return r;
    }();
    const QImage whole = window.grab().toImage();
    const QImage dailyPart =
        whole.copy(QRect(dailyRow->mapTo(&window, rowRect.topLeft()), rowRect.size()).adjusted(-8, -4, 8, 4));
    if (!save(stacked({filters, dailyPart}, background), out.filePath(prefix + QStringLiteral("combo-boxes.png"))))
        return false;

    // The work orders page's bar with its 更多 menu, above the daily row.
    window.navigateTo(QStringLiteral("workorders"));
    settle(400);
    auto* workOrders = window.findChild<tavrin::WorkOrdersPage*>();
    QWidget* bar = nullptr; // the overflow bar: the parent of its 更多 button
    for (QToolButton* b : workOrders ? workOrders->findChildren<QToolButton*>() : QList<QToolButton*>())
        if (b->text() == QStringLiteral("更多") && b->isVisible())
            bar = b->parentWidget();
    if (!bar)
        return false;
    if (!save(stacked({partOf(window, bar), dailyPart}, background),
              out.filePath(prefix + QStringLiteral("menu-buttons.png"))))
        return false;

    // A new customer: date fields, combo boxes and the dialog's buttons.
    {
        tavrin::CustomerEditor editor(context, std::nullopt, &window);
        editor.show();
        settle(600);
        if (!save(editor.grab().toImage(), out.filePath(prefix + QStringLiteral("customer-editor.png"))))
            return false;
        // The calendar of its first date field, opened from the field's arrow.
        QDateTimeEdit* date = editor.findChild<QDateTimeEdit*>();
        if (!date || !date->calendarPopup())
            return false;
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 12, date->height() / 2));
        settle(400);
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !save(popup->grab().toImage(), out.filePath(prefix + QStringLiteral("calendar.png"))))
            return false;
        // Its year box, opened by a click on the year.
        auto* year = popup->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        if (!year)
            return false;
        QTest::mouseClick(year, Qt::LeftButton);
        settle(300);
        if (!save(popup->grab().toImage(), out.filePath(prefix + QStringLiteral("calendar-year.png"))))
            return false;
        popup->close();
        editor.close();
    }
    return true;
}

// The table of the dialog that runDialog shows, with the cell (row, column) being edited once
// the dialog is shown and fitted (after `prepare`, which may add rows as a user would); the
// picture is the table with a margin around it. Null when not shown.
QImage editedCell(const std::function<void()>& runDialog, int row, int column,
                  const std::function<void(QTableWidget*)>& prepare = {})
{
    QImage shot;
    QTimer::singleShot(800, [&shot, &prepare, row, column] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* table = dialog ? dialog->findChild<QTableWidget*>() : nullptr;
        if (!table) {
            if (dialog)
                dialog->reject();
            return;
        }
        if (prepare)
            prepare(table);
        // A table inside a scrolling form is scrolled into sight first.
        for (QWidget* up = table->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up))
                area->ensureWidgetVisible(table, 0, 0);
        settle(100);
        const QModelIndex cell = table->model()->index(row, column);
        table->setCurrentIndex(cell);
        table->edit(cell);
        settle(300);
        if (auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(cell)))
            editor->end(false);
        settle(200);
        shot = partOf(*dialog, table);
        dialog->reject();
    });
    runDialog();
    return shot;
}

bool shootCellEditors(tavrin::AppContext& context, tavrin::MainWindow& window, const QDir& out)
{
    QList<tavrin::PaymentEntry> entries;
    const QStringList notes{QStringLiteral("定金"), QStringLiteral("首付"), QStringLiteral("进度款"),
                            QStringLiteral("到货款"), QStringLiteral("尾款")};
    for (int i = 0; i < notes.size(); ++i)
        entries.append(tavrin::PaymentEntry{20000.0 * (i + 1), QStringLiteral("2026-0%1-15").arg(i + 3), notes.at(i)});
    const QImage payments = editedCell(
        [&] { tavrin::PaymentEntriesDialog(entries, QStringLiteral("元"), &window).exec(); }, 2, 0);
    if (payments.isNull() || !save(payments, pictureFile(out, QStringLiteral("cell-editor-payments"))))
        return false;
    const QList<tavrin::WorkOrderSummary> orders = context.workOrders->listSummaries(1);
    if (orders.isEmpty())
        return false;
    const qint64 id = orders.first().id;
    // Three machines typed in (the dialog is cancelled: nothing is stored).
    const auto typeMachines = [](QTableWidget* table) {
        const QList<QStringList> rows{{QStringLiteral("1"), QStringLiteral("ZP-35D 旋转式压片机"), QStringLiteral("1"),
                                       QStringLiteral("380V/三相"), QStringLiteral("A2601"), QStringLiteral("木箱")},
                                      {QStringLiteral("2"), QStringLiteral("GZPK-26"), QStringLiteral("2"),
                                       QStringLiteral("380V/三相"), QStringLiteral("A2602"), QStringLiteral("木箱")},
                                      {QStringLiteral("3"), QStringLiteral("除尘器"), QStringLiteral("1"),
                                       QStringLiteral("220V/单相"), QString(), QStringLiteral("纸箱")}};
        table->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c)
                table->setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));
    };
    const QImage equipment =
        editedCell([&] { tavrin::WorkOrderEditorDialog::edit(&window, context, id); }, 1, 1, typeMachines);
    return !equipment.isNull() && save(equipment, pictureFile(out, QStringLiteral("cell-editor-equipment")));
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
    tavrin::prepareApplicationLook(app);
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
    // TAVRIN_SHOTS_WIDTH tries the pages at another window width (880 is the narrowest).
    const int width = qEnvironmentVariableIntValue("TAVRIN_SHOTS_WIDTH");
    window.resize(width >= 880 ? width : 1440, 860);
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
            const QString file = pictureFile(out, QStringLiteral("reminders-corner"));
            if (!window.screen()->grabWindow(0).save(file)) {
                err << "cannot write " << file << Qt::endl;
                return 1;
            }
            QTextStream(stdout) << file << Qt::endl;
            continue;
        }
        if (page == QLatin1String("main-window")) {
            const QString key = tavrin::toolbarItemsKey(QStringLiteral("top"));
            const QString stored = context.settings->getString(key).value_or(QString());
            QList<tavrin::BarItem> top = tavrin::loadToolbarItems(*context.settings, QStringLiteral("top"));
            for (tavrin::BarItem& item : top)
                item.enabled = true;
            tavrin::saveToolbarItems(*context.settings, QStringLiteral("top"), top);
            window.rebuildToolbarButtons();
            window.navigateTo(QStringLiteral("dashboard"));
            settle(400);
            const bool saved = save(window.grab().toImage(), pictureFile(out, QStringLiteral("main-window")));
            context.settings->setString(key, stored);
            window.rebuildToolbarButtons();
            if (!saved) {
                err << "cannot make the main window picture" << Qt::endl;
                return 1;
            }
            continue;
        }
        if (page == QLatin1String("annual-dialog")) {
            window.navigateTo(QStringLiteral("annual"));
            settle(300);
            // Taken once the dialog is shown and fitted, from inside its own event loop.
            QImage shot;
            QTimer::singleShot(800, &window, [&shot] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    shot = dialog->grab().toImage();
                    dialog->reject();
                }
            });
            tavrin::PerformanceRecord record;
            window.findChild<tavrin::AnnualPage*>()->editPerformanceRecord(&window, record);
            if (shot.isNull() || !save(shot, pictureFile(out, QStringLiteral("annual-manual-dialog")))) {
                err << "cannot make the annual dialog picture" << Qt::endl;
                return 1;
            }
            continue;
        }
        if (page == QLatin1String("look-light") || page == QLatin1String("look-dark")) {
            const bool shot = shootLook(context, window, out, page.endsWith(QLatin1String("dark")));
            // The pages after it in the scheme asked for before it again.
            applyScheme(window);
            if (!shot) {
                err << "cannot make the " << page << " pictures" << Qt::endl;
                return 1;
            }
            continue;
        }
        if (page == QLatin1String("dark")) {
            darkDesktop = true;
            applyScheme(window);
            continue;
        }
        if (page == QLatin1String("cell-editors")) {
            if (!shootCellEditors(context, window, out)) {
                err << "cannot make the cell editor pictures" << Qt::endl;
                return 1;
            }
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
            const QString file = pictureFile(out, page + QStringLiteral("-tab"));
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
        const QString file = pictureFile(out, page + QStringLiteral("-page"));
        if (!window.grab().save(file)) {
            err << "cannot write " << file << Qt::endl;
            return 1;
        }
        QTextStream(stdout) << file << Qt::endl;
    }
    return 0;
}
