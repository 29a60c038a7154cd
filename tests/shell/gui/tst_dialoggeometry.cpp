// Every dialog of the program, shown over the main window on a 1366×768 and on a 1600×1000
// screen and fitted to it as the program fits it, keeps each field whole and apart: no two
// controls drawn over each other, none cut by its dialog or its box, none under the buttons.
// Where the screen is too small for a form, the form scrolls inside the dialog: its fields are
// then checked within the scrolled area, which must reach each of them and lie above the buttons.
// A table's header, too, shows each column's title whole, scrolling sideways where it must.
// A scrolling form leaves the focus in its fields: clicks beside them and Tab never give it to
// the area.
#include "app/AppContext.h"
#include "app/gui/StartupSequence.h"
#include "bookmarks/gui/BookmarksPage.h"
#include "customers/gui/BatchDeleteDialog.h"
#include "customers/gui/ColumnSettingsDialog.h"
#include "customers/gui/CustomerEditor.h"
#include "customers/gui/CustomerImportOptionsDialog.h"
#include "customers/gui/CustomersToolbarDialog.h"
#include "customers/gui/ImportFromBookDialog.h"
#include "customers/gui/ListFontSizeDialog.h"
#include "followups/AiAssistRecords.h"
#include "followups/AiPowerClient.h"
#include "followups/gui/AiAssistConfirm.h"
#include "followups/gui/FollowupEditor.h"
#include "orders/BankReceipt.h"
#include "orders/PerformanceRecord.h"
#include "orders/gui/AnnualPage.h"
#include "orders/gui/CustomerOrdersDialog.h"
#include "orders/gui/OrderEditor.h"
#include "orders/gui/OrderEquipmentDialog.h"
#include "orders/gui/PaymentEntriesDialog.h"
#include "platform/ExternalOpener.h"
#include "settings/gui/AvatarCropDialog.h"
#include "settings/gui/BooksDialog.h"
#include "settings/gui/CustomFieldsDialog.h"
#include "settings/gui/CustomerEntryFieldsDialog.h"
#include "settings/gui/DatabasePickerDialog.h"
#include "settings/gui/KnowledgeListDialog.h"
#include "settings/gui/SettingsPage.h"
#include "settings/gui/ToolbarItemsDialog.h"
#include "shell/AccessGuard.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/ScreenFit.h"
#include "shell/gui/SidebarCustomizeDialog.h"
#include "shell/gui/ThemeSettingsDialog.h"
#include "storage/BarItems.h"
#include "storage/CustomFields.h"
#include "storage/CustomersService.h"
#include "storage/SettingsService.h"
#include "support/TestBook.h"
#include "support/TestEnvironment.h"
#include "support/gui/WidgetTestMain.h"
#include "support/TestHttpServer.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/WhenShown.h"
#include "update/UpgradeInfo.h"
#include "update/gui/UpgradeDialog.h"
#include "workorders/WorkOrdersService.h"
#include "workorders/gui/EquipmentPage.h"
#include "workorders/gui/MoldOrderEditorDialog.h"
#include "workorders/gui/WorkOrderEditorDialog.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

using namespace tavrin;

namespace {

bool isControl(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w)
           || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w)
           || qobject_cast<const QTextEdit*>(w);
}

// A scroll area that holds a form of widgets, checked within that form.
bool scrollsAForm(const QWidget* w)
{
    const auto* area = qobject_cast<const QScrollArea*>(w);
    return area && area->widget();
}

// Controls made of other widgets: what lies inside them is theirs to arrange.
bool drawsItsInside(const QWidget* w)
{
    return isControl(w) || qobject_cast<const QTabBar*>(w) || qobject_cast<const QCalendarWidget*>(w)
           || qobject_cast<const QDialogButtonBox*>(w)
           || (qobject_cast<const QAbstractScrollArea*>(w) && !scrollsAForm(w));
}

// The scrolled content a widget lies in, or the dialog.
QWidget* rootOf(QWidget* w, QDialog* dialog)
{
    for (QWidget* up = w->parentWidget(); up && up != dialog; up = up->parentWidget()) {
        QWidget* viewport = up->parentWidget();
        auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
        if (area && area->widget() == up)
            return up;
    }
    return dialog;
}

QString describe(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text().left(16);
    else if (auto* e = qobject_cast<const QLineEdit*>(w))
        text = e->placeholderText();
    if (text.isEmpty() && w->parentWidget()) {
        // A form field is known by its label.
        for (auto* form : w->parentWidget()->findChildren<QFormLayout*>()) {
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(w))))
                text = label->text();
        }
    }
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What a user would find wrong in the fitted dialog.
QStringList faultsOf(QDialog* dialog, const QRect& available)
{
    QStringList faults;
    if (!available.contains(dialog->frameGeometry()))
        faults << QStringLiteral("dialog %1 leaves the screen %2")
                      .arg(rectText(dialog->frameGeometry()), rectText(available));

    // The widgets to check: the controls, the scroll areas and the button boxes.
    QList<QWidget*> parts;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        bool inside = false;
        for (QWidget* up = w->parentWidget(); up && up != dialog; up = up->parentWidget())
            inside = inside || drawsItsInside(up);
        if (!inside && (drawsItsInside(w) || scrollsAForm(w) || qobject_cast<QLabel*>(w)))
            parts << w;
    }

    for (QWidget* w : parts) {
        QWidget* root = rootOf(w, dialog);
        // Whole: not pressed below the size it needs, and not cut by any box around it.
        // (What its layout grants it at least: its set minimum, else the size it asks for.)
        const int needed = w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
        // A scrolled form's area is held low on purpose; its reach is checked below.
        const bool sized = !qobject_cast<QLabel*>(w) && !scrollsAForm(w)
                           && w->sizePolicy().verticalPolicy() != QSizePolicy::Ignored;
        if (sized && w->height() < needed)
            faults << QStringLiteral("%1 is %2 px high, needs %3").arg(describe(w)).arg(w->height()).arg(needed);
        for (QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
            const QRect inUp(w->mapTo(up, QPoint(0, 0)), w->size());
            if (!up->rect().contains(inUp)) {
                faults << QStringLiteral("%1 %2 is cut by %3 %4")
                              .arg(describe(w), rectText(inUp), QString::fromLatin1(up->metaObject()->className()),
                                   rectText(up->rect()));
                break;
            }
            if (up == root)
                break;
        }
    }

    // Apart: two parts of the same surface never share a pixel.
    for (int i = 0; i < parts.size(); ++i) {
        for (int j = i + 1; j < parts.size(); ++j) {
            QWidget* a = parts.at(i);
            QWidget* b = parts.at(j);
            QWidget* root = rootOf(a, dialog);
            if (rootOf(b, dialog) != root || a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (qobject_cast<QLabel*>(a) && qobject_cast<QLabel*>(b))
                continue; // a caption over a caption hides no field
            const QRect ra(a->mapTo(root, QPoint(0, 0)), a->size());
            const QRect rb(b->mapTo(root, QPoint(0, 0)), b->size());
            if (ra.intersects(rb))
                faults << QStringLiteral("%1 %2 overlaps %3 %4").arg(describe(a), rectText(ra), describe(b), rectText(rb));
        }
    }

    // Scrolled forms: every field can be scrolled to.
    for (QWidget* w : parts) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget())
            continue;
        const QSize content = area->widget()->size();
        const QSize view = area->viewport()->size();
        if (content.height() - view.height() > area->verticalScrollBar()->maximum())
            faults << QStringLiteral("a form %1 px high cannot scroll in its %2 px").arg(content.height()).arg(view.height());
        if (content.width() - view.width() > area->horizontalScrollBar()->maximum())
            faults << QStringLiteral("a form %1 px wide cannot scroll in its %2 px").arg(content.width()).arg(view.width());
    }
    return faults;
}

struct Seen
{
    bool done = false;
    QString title;
    QStringList faults;
};

} // namespace

class DialogGeometryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fieldsStayWholeAndApart_data();
    void fieldsStayWholeAndApart();
    void equipmentHeaderStaysWhole_data();
    void equipmentHeaderStaysWhole();
    void scrollingFormsLeaveTheFocus_data();
    void scrollingFormsLeaveTheFocus();

private:
    // Puts the window on that screen, fitted there as the program fits it.
    void placeWindowOn(QScreen* target);
    // Shows the dialog `name` over the window; it waits in it until the test closes it.
    void open(const QString& name);

    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    qint64 customerId_ = 0;
    qint64 workOrderId_ = 0;
    qint64 moldOrderId_ = 0;
};

void DialogGeometryTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name, contact_name, phone) "
                                  "VALUES('远东机械有限公司', '张三', '13800000000')")));
    customerId_ = q.lastInsertId().toLongLong();
    QVERIFY(q.exec(QStringLiteral("INSERT INTO orders(customer_id, contract_no, subject, amount_total) "
                                  "VALUES(%1, 'HT-001', '压片机', 12000)")
                       .arg(customerId_)));
    const qint64 orderId = q.lastInsertId().toLongLong();
    workOrderId_ = ctx_.workOrders->createWorkOrder(orderId, &error);
    moldOrderId_ = ctx_.workOrders->createMoldOrder(orderId, &error);
    QVERIFY2(workOrderId_ > 0 && moldOrderId_ > 0, qPrintable(error));
    // As the program starts: its style, its Chinese buttons and the fitting of every dialog.
    prepareApplicationLook(*qApp);
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->stopTimers();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QVERIFY(test::screenNamed(QStringLiteral("1366x768")) && test::screenNamed(QStringLiteral("1600x1000")));
}

void DialogGeometryTest::cleanupTestCase()
{
    window_.reset();
}

void DialogGeometryTest::fieldsStayWholeAndApart_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title"); // the start of its window title
    const QList<std::pair<const char*, const char*>> dialogs{
        {"annual-performance", "新增手录业绩"},
        {"annual-receipt", "新增手录到账"},
        {"customer-editor", "新增客户（自动草稿）"},
        {"customer-end-reason", "已结束设置"},
        {"customer-orders", "订单/收款"},
        {"order-editor", "新增订单"},
        {"payment-entries", "收款明细"},
        {"order-equipment", "订单设备明细"},
        {"order-equipment-line", "订单设备行"},
        {"followup-editor", "新增跟进（自动草稿）"},
        {"import-from-book", "从其他帐套导入客户"},
        {"column-settings", "列显示设置"},
        {"list-font-size", "字号设置"},
        {"batch-delete", "批量删除重复客户"},
        {"customers-toolbar", "客户页工具条"},
        {"import-options", "导入方式"},
        {"sidebar-customize", "自定义侧栏"},
        {"theme-settings", "主题设置"},
        {"avatar-crop", "裁剪头像"},
        {"database-picker", "切换已有数据库"},
        {"entry-fields", "新增客户项目设置"},
        {"knowledge-list", "每日知识提醒清单"},
        {"custom-fields", "客户自定义字段"},
        {"books", "帐套管理"},
        {"toolbar-items", "全局工具条"},
        {"work-order", "编辑工作单"},
        {"mold-order", "编辑模具单"},
        {"equipment-item", "新增设备"},
        {"bookmark", "添加网址"},
        {"customer-folder-name", "创建客户文件夹"},
        {"ai-assist", "确认使用 AI 帮写"},
        {"first-use", "首次使用"},
        {"access-check", "访问验证"},
        {"new-access-password", "设置访问密码"},
        {"user-name", "修改用户名（署名）"},
        {"upgrade", "软件升级"},
    };
    for (const char* screen : {"1366x768", "1600x1000"})
        for (const auto& [name, title] : dialogs)
            QTest::addRow("%s@%s", name, screen)
                << QString::fromLatin1(screen) << QString::fromLatin1(name) << QString::fromUtf8(title);
}

void DialogGeometryTest::fieldsStayWholeAndApart()
{
    QFETCH(QString, screen);
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QScreen* target = test::screenNamed(screen);
    QVERIFY(target);
    placeWindowOn(target);

    const auto seen = std::make_shared<Seen>();
    const QRect available = target->availableGeometry();
    auto ticks = std::make_shared<int>(0);
    test::whenShown([seen, ticks, title, available] {
        // A notice on the way (say, that there is no other book yet) is answered as a user would.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QAbstractButton* button = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
            if (button)
                button->click();
            return false;
        }
        QDialog* shown = test::shownDialog(title);
        // The fit runs right after the show; a few more rounds let it settle.
        if (!shown || ++*ticks < 5)
            return false;
        seen->title = shown->windowTitle();
        seen->faults = faultsOf(shown, available);
        seen->done = true;
        shown->reject();
        return true;
    });
    open(dialog);
    QTRY_VERIFY2(seen->done, qPrintable(QStringLiteral("no dialog %1 shown").arg(title)));
    // The first faults say enough; the rest usually follow from them.
    QVERIFY2(seen->faults.isEmpty(), qPrintable(QStringLiteral("%1: %2 faults\n  %3")
                                                    .arg(seen->title)
                                                    .arg(seen->faults.size())
                                                    .arg(seen->faults.mid(0, 4).join(QStringLiteral("\n  ")))));
}

void DialogGeometryTest::placeWindowOn(QScreen* target)
{
    window_->move(target->availableGeometry().topLeft() + QPoint(10, 10));
    screen_fit::fitMainWindow(window_.get(), QSize(1360, 860), QSize(880, 560));
    QTRY_COMPARE(window_->screen(), target);
}

void DialogGeometryTest::equipmentHeaderStaysWhole_data()
{
    QTest::addColumn<QString>("screen");
    for (const char* screen : {"1366x768", "1600x1000"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

namespace {

// Sections of the header narrower than their text needs, as the style sheet sizes it.
QStringList cutSections(const QHeaderView* header)
{
    QStringList cut;
    for (int i = 0; i < header->count(); ++i) {
        if (header->sectionSize(i) < header->sectionSizeHint(i))
            cut << QStringLiteral("\"%1\" %2 px of %3")
                       .arg(header->model()->headerData(i, Qt::Horizontal).toString())
                       .arg(header->sectionSize(i))
                       .arg(header->sectionSizeHint(i));
    }
    return cut;
}

} // namespace

// The equipment table of 编辑工作单 fits the dialog at the size it opens with: each column's
// header whole, no sideways scrolling, 机型名称 wider than 序号. Where the dialog is made too
// narrow for all headers the table scrolls sideways instead.
void DialogGeometryTest::equipmentHeaderStaysWhole()
{
    QFETCH(QString, screen);
    QScreen* target = test::screenNamed(screen);
    QVERIFY(target);
    placeWindowOn(target);

    const auto seen = std::make_shared<Seen>();
    auto ticks = std::make_shared<int>(0);
    test::whenShown([seen, ticks] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->windowTitle() != QStringLiteral("编辑工作单"))
            return false;
        auto* table = dialog->findChild<QTableWidget*>();
        if (!table) {
            seen->faults << QStringLiteral("no equipment table");
            seen->done = true;
            dialog->reject();
            return true;
        }
        QHeaderView* header = table->horizontalHeader();
        const int view = table->viewport()->width();
        // The header lays out its stretched sections a moment after a resize: a few rounds each.
        ++*ticks;
        if (*ticks == 5) {
            // At its opening size every column fits: 机型名称 takes what the others leave.
            for (const QString& cut : cutSections(header))
                seen->faults << QStringLiteral("at %1 px: %2").arg(view).arg(cut);
            if (table->horizontalScrollBar()->isVisible())
                seen->faults << QStringLiteral("at %1 px the table scrolls sideways over %2 px")
                                    .arg(view)
                                    .arg(header->length());
            if (header->sectionSize(1) <= header->sectionSize(0))
                seen->faults << QStringLiteral("机型名称 is %1 px, 序号 %2 px")
                                    .arg(header->sectionSize(1))
                                    .arg(header->sectionSize(0));
            dialog->resize(420, dialog->height());
            return false;
        }
        if (*ticks < 10)
            return false;

        int needed = 0;
        for (int i = 0; i < header->count(); ++i)
            needed += header->sectionSizeHint(i);
        if (view >= needed)
            seen->faults << QStringLiteral("the table is %1 px wide, not narrower than the %2 px its columns need")
                                .arg(view)
                                .arg(needed);
        for (const QString& cut : cutSections(header))
            seen->faults << QStringLiteral("at %1 px: %2").arg(view).arg(cut);
        QScrollBar* bar = table->horizontalScrollBar();
        bar->setValue(bar->maximum());
        const int last = header->count() - 1;
        const int lastRight = table->columnViewportPosition(last) + std::min(header->sectionSize(last), view);
        if (!bar->isVisible() || bar->maximum() <= 0 || lastRight > view)
            seen->faults << QStringLiteral("scrolled to its end (a %1 bar), the last column ends at %2 of %3 px")
                                .arg(bar->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                                .arg(lastRight)
                                .arg(view);
        seen->done = true;
        dialog->reject();
        return true;
    });
    open(QStringLiteral("work-order"));
    QTRY_VERIFY2(seen->done, "no dialog 编辑工作单 shown");
    QVERIFY2(seen->faults.isEmpty(), qPrintable(seen->faults.join(QStringLiteral("\n  "))));
}

namespace {

// What goes wrong with the focus in the scrolling form of a dialog or page: a click on one of
// its labels or on a gap between its rows takes the focus from the field, or Tab (either way)
// stops on the area instead of a field (or, in a dialog, leaves the dialog).
QStringList focusFaultsOf(QWidget* root)
{
    QScrollArea* area = nullptr;
    for (auto* candidate : root->findChildren<QScrollArea*>())
        if (candidate->isVisible() && candidate->widget())
            area = area ? area : candidate;
    if (!area)
        return {QStringLiteral("no scrolling form")};
    QWidget* body = area->widget();
    // The field being typed in: the first line edit of the form, or of the dialog.
    QLineEdit* field = nullptr;
    for (QWidget* scope : {body, root})
        for (auto* edit : scope->findChildren<QLineEdit*>())
            if (!field && edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()
                && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget())
                && !qobject_cast<QComboBox*>(edit->parentWidget()))
                field = edit;
    if (!field)
        return {QStringLiteral("no field to type in")};

    QStringList faults;
    const auto typeIn = [&] {
        if (body->isAncestorOf(field))
            area->ensureWidgetVisible(field);
        QTest::mouseClick(field, Qt::LeftButton);
        return QApplication::focusWidget() == field;
    };
    const auto focusName = [] {
        QWidget* f = QApplication::focusWidget();
        return f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("nothing");
    };
    if (!typeIn())
        return {QStringLiteral("a click does not put the focus in the field %1").arg(describe(field))};

    QLabel* label = nullptr;
    for (auto* candidate : body->findChildren<QLabel*>())
        if (!label && candidate->isVisible() && candidate->focusPolicy() == Qt::NoFocus
            && !candidate->text().isEmpty())
            label = candidate;
    if (label) {
        area->ensureWidgetVisible(label, 0, 0);
        QTest::mouseClick(label, Qt::LeftButton);
        if (QApplication::focusWidget() != field)
            faults << QStringLiteral("a click on the label \"%1\" moves the focus to %2").arg(label->text(), focusName());
    } else {
        faults << QStringLiteral("no label in the form");
    }

    // A point of the form that no row covers, in sight.
    std::optional<QPoint> gap;
    for (int y = 1; y < area->viewport()->height() && !gap; y += 3)
        for (int x = 1; x < area->viewport()->width() && !gap; x += 3)
            if (area->viewport()->childAt(x, y) == body)
                gap = body->mapFrom(area->viewport(), QPoint(x, y));
    if (gap) {
        typeIn();
        QTest::mouseClick(body, Qt::LeftButton, {}, *gap);
        if (QApplication::focusWidget() != field)
            faults << QStringLiteral("a click on a gap at %1,%2 moves the focus to %3").arg(gap->x()).arg(gap->y()).arg(focusName());
    } else {
        faults << QStringLiteral("no gap in sight in the form");
    }

    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        typeIn();
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QWidget* stop = QApplication::focusWidget();
            if (!stop || (root->isWindow() && !root->isAncestorOf(stop)) || qobject_cast<QScrollArea*>(stop)
                || (stop->parentWidget() && qobject_cast<QScrollArea*>(stop->parentWidget()))) {
                faults << QStringLiteral("%1 %2 times stops on %3")
                              .arg(key == Qt::Key_Tab ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab"))
                              .arg(i + 1)
                              .arg(focusName());
                break;
            }
        }
    }
    return faults;
}

} // namespace

void DialogGeometryTest::scrollingFormsLeaveTheFocus_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    // Every dialog whose form scrolls.
    QTest::newRow("work-order") << QStringLiteral("work-order") << QStringLiteral("编辑工作单");
    QTest::newRow("mold-order") << QStringLiteral("mold-order") << QStringLiteral("编辑模具单");
    QTest::newRow("theme-settings") << QStringLiteral("theme-settings") << QStringLiteral("主题设置");
    QTest::newRow("order-editor") << QStringLiteral("order-editor") << QStringLiteral("新增订单");
    QTest::newRow("customer-editor") << QStringLiteral("customer-editor") << QStringLiteral("新增客户（自动草稿）");
    QTest::newRow("annual-performance") << QStringLiteral("annual-performance") << QStringLiteral("新增手录业绩");
    QTest::newRow("annual-receipt") << QStringLiteral("annual-receipt") << QStringLiteral("新增手录到账");
    QTest::newRow("equipment-item") << QStringLiteral("equipment-item") << QStringLiteral("新增设备");
    // The long pages of the window scroll the same way (page id, the tab of the settings page).
    QTest::newRow("settings-page") << QStringLiteral("settings:business") << QString();
    QTest::newRow("user-center-page") << QStringLiteral("user_center:user_center") << QString();
    QTest::newRow("bookmarks-page") << QStringLiteral("bookmarks") << QString();
}

// In a dialog or page whose form scrolls, the focus stays in the field the user types in.
void DialogGeometryTest::scrollingFormsLeaveTheFocus()
{
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    placeWindowOn(test::screenNamed(QStringLiteral("1366x768")));
    if (title.isEmpty()) {
        window_->navigateTo(dialog.section(QLatin1Char(':'), 0, 0));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QWidget* page = window_->findChild<QStackedWidget*>()->currentWidget();
        const QString tab = dialog.section(QLatin1Char(':'), 1);
        if (!tab.isEmpty()) {
            // A tab of the settings page; the scroll area in sight is the chosen tab's.
            auto* settings = window_->findChild<SettingsPage*>();
            QVERIFY(settings && settings->isVisible());
            settings->selectTab(tab);
            page = settings;
        }
        QVERIFY(page && page->isVisible());
        // A click on a bookmark's card opens its link: not on this desktop.
        const ExternalOpenHandler desktop = setExternalOpenHandler([](const QUrl&) { return true; });
        const QStringList faults = focusFaultsOf(page);
        setExternalOpenHandler(desktop);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
        return;
    }
    const auto seen = std::make_shared<Seen>();
    auto ticks = std::make_shared<int>(0);
    test::whenShown([seen, ticks, title] {
        QDialog* shown = test::shownDialog(title);
        if (!shown || ++*ticks < 5)
            return false;
        seen->faults = focusFaultsOf(shown);
        seen->done = true;
        shown->reject();
        return true;
    });
    open(dialog);
    QTRY_VERIFY2(seen->done, qPrintable(QStringLiteral("no dialog %1 shown").arg(title)));
    QVERIFY2(seen->faults.isEmpty(), qPrintable(seen->faults.join(QStringLiteral("\n  "))));
}

void DialogGeometryTest::open(const QString& name)
{
    MainWindow* w = window_.get();
    if (name == QLatin1String("annual-performance")) {
        PerformanceRecord record;
        w->findChild<AnnualPage*>()->editPerformanceRecord(w, record);
    } else if (name == QLatin1String("annual-receipt")) {
        BankReceipt receipt;
        w->findChild<AnnualPage*>()->editBankReceipt(w, receipt);
    } else if (name == QLatin1String("customer-editor")) {
        CustomerEditor(ctx_, std::nullopt, w).exec();
    } else if (name == QLatin1String("customer-end-reason")) {
        CustomerEditor editor(ctx_, std::nullopt, w);
        editor.show();
        auto* status = editor.findChild<QComboBox*>(QStringLiteral("customerStatusBox"));
        status->setCurrentIndex(status->findData(QStringLiteral("blacklisted")));
    } else if (name == QLatin1String("customer-folder-name")) {
        CustomerEditor editor(ctx_, customerId_, w);
        editor.show();
        const QString parent = test::TestEnvironment::instance().path(QStringLiteral("folders"));
        QDir().mkpath(parent);
        const FileDialogHandler before = setFileDialogHandler([parent](const FileDialogRequest&) { return parent; });
        test::childWithText<QPushButton>(&editor, QStringLiteral("创建并绑定"))->click();
        setFileDialogHandler(before);
    } else if (name == QLatin1String("ai-assist")) {
        // The estimate it shows comes from a local stand-in for the service.
        test::TestHttpServer server;
        const test::ScopedServiceUrl address(server.baseUrl());
        server.setReply(QStringLiteral("/ai/power/estimate"),
                        test::TestHttpReply::json(QJsonObject{
                            {"ok", true},
                            {"data", QJsonObject{{"estimatedPower", 0.8}, {"remaining", 3.5}, {"enough", true}}}}));
        AiAssistRequest request;
        request.customerProfile = QStringLiteral("远东机械有限公司");
        confirmAiAssist(w, *ctx_.settings, AiPowerClient(), request, nullptr);
    } else if (name == QLatin1String("first-use")) {
        // Offered only on a new, empty book.
        test::TestBook fresh;
        SettingsService settings(fresh.db());
        CustomersService customers(fresh.db());
        runFirstUseSetup(settings, customers, w);
    } else if (name == QLatin1String("customer-orders")) {
        CustomerOrdersDialog(ctx_, customerId_, w).exec();
    } else if (name == QLatin1String("order-editor")) {
        OrderEditor(ctx_, customerId_, std::nullopt, w).exec();
    } else if (name == QLatin1String("payment-entries")) {
        PaymentEntriesDialog({PaymentEntry{1000, QStringLiteral("2026-03-01"), QStringLiteral("首付")}},
                             QStringLiteral("元"), w)
            .exec();
    } else if (name == QLatin1String("order-equipment")) {
        OrderEquipmentDialog(ctx_, {OrderEquipmentLine{QStringLiteral("压片机"), QStringLiteral("ZP-35"), QStringLiteral("1"), QStringLiteral("台"), std::nullopt}}, w).exec();
    } else if (name == QLatin1String("order-equipment-line")) {
        OrderEquipmentDialog lines(ctx_, {}, w);
        lines.show();
        test::childWithText<QPushButton>(&lines, QStringLiteral("手填一行"))->click();
    } else if (name == QLatin1String("followup-editor")) {
        FollowupEditor(ctx_, customerId_, std::nullopt, w).exec();
    } else if (name == QLatin1String("import-from-book")) {
        ImportFromBookDialog(ctx_, w).exec();
    } else if (name == QLatin1String("column-settings")) {
        ColumnSettingsDialog(ctx_, w).exec();
    } else if (name == QLatin1String("list-font-size")) {
        ListFontSizeDialog(13, 14, true, w).exec();
    } else if (name == QLatin1String("batch-delete")) {
        BatchDeleteDialog(ctx_, w).exec();
    } else if (name == QLatin1String("customers-toolbar")) {
        CustomersToolbarDialog(defaultCustomersActionBar(), w).exec();
    } else if (name == QLatin1String("import-options")) {
        CustomerImportOptionsDialog(w).exec();
    } else if (name == QLatin1String("sidebar-customize")) {
        SidebarCustomizeDialog(ctx_.settings.get(), QStringLiteral("customers"), QStringLiteral("客户"), w).exec();
    } else if (name == QLatin1String("theme-settings")) {
        ThemeSettingsDialog(ctx_, w).exec();
    } else if (name == QLatin1String("avatar-crop")) {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        AvatarCropDialog(picture, test::TestEnvironment::instance().path(QStringLiteral("avatars")),
                         QStringLiteral("a.png"), w)
            .exec();
    } else if (name == QLatin1String("database-picker")) {
        DatabasePickerDialog(w, ctx_.paths.databasePath, ctx_.paths.dataDir).exec();
    } else if (name == QLatin1String("entry-fields")) {
        CustomerEntryFieldsDialog(*ctx_.settings, {}, w).exec();
    } else if (name == QLatin1String("knowledge-list")) {
        KnowledgeListDialog(*ctx_.settings, test::TestEnvironment::instance().path(QStringLiteral("knowledge.txt")),
                            QStringLiteral("每天一条：先听客户说完。"), w)
            .exec();
    } else if (name == QLatin1String("custom-fields")) {
        CustomFieldsDialog({CustomFieldDef{QStringLiteral("f1"), QStringLiteral("规格")}}, w).exec();
    } else if (name == QLatin1String("books")) {
        BooksDialog(ctx_, w).exec();
    } else if (name == QLatin1String("toolbar-items")) {
        ToolbarItemsDialog(defaultToolbarItems(QStringLiteral("top")), defaultToolbarItems(QStringLiteral("bottom")), w)
            .exec();
    } else if (name == QLatin1String("work-order")) {
        WorkOrderEditorDialog::edit(w, ctx_, workOrderId_);
    } else if (name == QLatin1String("mold-order")) {
        MoldOrderEditorDialog::edit(w, ctx_, moldOrderId_);
    } else if (name == QLatin1String("equipment-item")) {
        w->findChild<EquipmentPage*>()->addItem();
    } else if (name == QLatin1String("bookmark")) {
        test::childWithText<QPushButton>(w->findChild<BookmarksPage*>(), QStringLiteral("添加网址"))->click();
    } else if (name == QLatin1String("access-check")) {
        QVERIFY(storeAccessPassword(*ctx_.settings, QStringLiteral("secret")));
        requireAccessPassword(*ctx_.settings, w, QStringLiteral("导出"));
    } else if (name == QLatin1String("new-access-password")) {
        askNewAccessPassword(*ctx_.settings, w);
    } else if (name == QLatin1String("user-name")) {
        editReportUserName(*ctx_.settings, w);
    } else if (name == QLatin1String("upgrade")) {
        UpgradeInfo info;
        info.version = QStringLiteral("9.9.9");
        info.title = QStringLiteral("新版本");
        info.changelog = QStringLiteral("修复若干问题。\n界面更清晰。");
        info.downloadUrl = QStringLiteral("https://127.0.0.1/none.deb");
        UpgradeDialog(w, info, false).exec();
    } else {
        QFAIL(qPrintable(QStringLiteral("no way to open %1").arg(name)));
    }
}

TAVRIN_WIDGET_TEST_MAIN_ON_SCREENS(DialogGeometryTest, test::kTwoScreens)

#include "tst_dialoggeometry.moc"
