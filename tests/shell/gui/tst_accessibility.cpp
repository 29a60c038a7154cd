// What a screen reader reaches and hears, read through Qt's accessibility interfaces as an
// assistive technology reads them: the sidebar's customise buttons, and labels that show a
// value heard with that value.
#include "app/AppContext.h"
#include "followups/gui/FollowupEditor.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/SidebarCustomizeDialog.h"
#include "support/TestHttpServer.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStackedWidget>

#include <functional>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Every interface below root, depth first, as an assistive technology walks the tree.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0)
{
    // Covers a null root as well as null children, and the depth limit ends the walk should the
    // tree be very deep or lead back into itself.
    if (!root || depth > 40)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), visit, depth + 1);
}

// Collects names in tree order and leaves out buttons whose state is invisible, so a button
// scrolled away with its heading is missing from the result.
QStringList namesOfButtonsStartingWith(QWidget* window, const QString& prefix)
{
    QStringList names;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        const QString name = iface->text(QAccessible::Name);
        if (iface->role() == QAccessible::Button && name.startsWith(prefix) && !iface->state().invisible)
            names << name;
    });
    return names;
}

// Returns the first match in tree order, or null. Qt keeps ownership of the interface, so callers
// must not delete it.
QAccessibleInterface* buttonNamed(QWidget* window, const QString& name)
{
    QAccessibleInterface* found = nullptr;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        if (!found && iface->role() == QAccessible::Button && iface->text(QAccessible::Name) == name)
            found = iface;
    });
    return found;
}

// Labels whose name, as heard, is something other than what they show.
QStringList labelsHeardOtherThanShown(QWidget* root)
{
    QStringList wrong;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Skips labels with nothing to compare as plain text: empty ones, those set to rich text
        // and those showing a picture.
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
        if (!iface)
            continue;
        const QString heard = iface->text(QAccessible::Name);
        QString shown = label->text();
        // An ampersand marks a shortcut letter and is not part of the name heard, so it is removed
        // before comparing.
        shown.remove(QLatin1Char('&'));
        // Only labels given an accessible name of their own are checked. One that shows "剩余 3.5
        // 算力" but is named "余额" would be reported, since the value is never heard.
        if (!label->accessibleName().isEmpty() && heard != shown)
            wrong << QStringLiteral("\"%1\" heard as \"%2\"").arg(shown.left(30), heard.left(30));
    }
    return wrong;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sectionButtonsAreReachable();
    void balanceIsHeardWithItsValue();
    void pagesHaveNoLabelHeardOtherThanShown();

private:
    // Opened once and shared by the tests, so a customer added by one is still there for the next.
    AppContext ctx_;
};

void AccessibilityTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    // A stored user name is enough to keep the first-use setup from being offered.
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    // Switches accessibility on without a screen reader attached, as Qt otherwise waits for a
    // client to ask for it.
    QAccessible::setActive(true);
}

void AccessibilityTest::sectionButtonsAreReachable()
{
    MainWindow window(ctx_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // On a small screen the list scrolls: a heading out of view takes its button along, and
    // scrolling brings it back.
    window.resize(1280, 560);
    auto* nav = window.findChild<QListWidget*>(QStringLiteral("navList"));
    QVERIFY(nav);
    // The list must really overflow, or the checks on buttons out of view would prove nothing. The
    // wait is for the layout after the resize.
    QTRY_VERIFY(nav->verticalScrollBar()->maximum() > 0);
    nav->scrollToBottom();
    QTRY_VERIFY(namesOfButtonsStartingWith(&window, QStringLiteral("自定义「")).contains(QStringLiteral("自定义「工具」栏目")));
    // Checked without waiting, because the button of the last section has just appeared and the
    // scrolling is therefore done.
    QVERIFY(!namesOfButtonsStartingWith(&window, QStringLiteral("自定义「")).contains(QStringLiteral("自定义「工作台」栏目")));
    nav->scrollToTop();
    QTRY_VERIFY(namesOfButtonsStartingWith(&window, QStringLiteral("自定义「")).contains(QStringLiteral("自定义「工作台」栏目")));

    window.resize(1440, 1100);
    // A maximum of 0 means the whole list fits, so all seven section buttons must now be found, in
    // sidebar order.
    QTRY_COMPARE(nav->verticalScrollBar()->maximum(), 0);
    QCOMPARE(namesOfButtonsStartingWith(&window, QStringLiteral("自定义「")),
             (QStringList{QStringLiteral("自定义「工作台」栏目"), QStringLiteral("自定义「客户」栏目"),
                          QStringLiteral("自定义「跟进」栏目"), QStringLiteral("自定义「订单与收款」栏目"),
                          QStringLiteral("自定义「工单」栏目"), QStringLiteral("自定义「报表」栏目"),
                          QStringLiteral("自定义「工具」栏目")}));

    // Pressed the way an assistive technology presses: through its action.
    QAccessibleInterface* reports = buttonNamed(&window, QStringLiteral("自定义「报表」栏目"));
    QVERIFY(reports && reports->actionInterface());
    QVERIFY(reports->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QString opened;
    // Set up before the press, since the press may not return until the dialog closes. Returning
    // false means the dialog is not there yet; rejecting it lets the press finish.
    test::whenShown([&] {
        auto* dialog = qobject_cast<SidebarCustomizeDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        opened = dialog->windowTitle();
        dialog->reject();
        return true;
    });
    reports->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(opened, QStringLiteral("自定义侧栏 · 报表"));
}

void AccessibilityTest::balanceIsHeardWithItsValue()
{
    TestHttpServer server;
    QVERIFY(server.isListening());
    ScopedServiceUrl address(server.baseUrl());
    const QJsonObject status{{"ok", true}, {"data", QJsonObject{{"remaining", 3.5}}}};
    // Both replies give the same remaining 3.5, so the label reads alike whichever arrives last.
    server.setReply(QStringLiteral("/ai/power/status"), TestHttpReply::json(status));
    server.setReply(QStringLiteral("/ai/power/estimate"),
                    TestHttpReply::json({{"ok", true},
                                         {"data", QJsonObject{{"estimatedPower", 0.8}, {"remaining", 3.5}, {"enough", true}}}}));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name, status) VALUES('无锡压片机厂', 'unconverted')")));
    const qint64 customer = q.lastInsertId().toLongLong();

    // Declared after the server and its address, so the editor is destroyed before them.
    FollowupEditor editor(ctx_, customer, std::nullopt);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QLabel* balance = nullptr;
    // The label is searched for by its full text, so finding it also shows that the reply has
    // arrived and been displayed.
    QTRY_VERIFY((balance = [&editor]() -> QLabel* {
        for (QLabel* l : editor.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("剩余 3.5 算力"))
                return l;
        return nullptr;
    }()));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(balance);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("剩余 3.5 算力"));
    // The same rule is then applied to the editor's other labels.
    const QStringList wrong = labelsHeardOtherThanShown(&editor);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void AccessibilityTest::pagesHaveNoLabelHeardOtherThanShown()
{
    MainWindow window(ctx_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* stack = window.findChild<QStackedWidget*>();
    QVERIFY(stack);
    QStringList wrong;
    // Goes through the pages without switching to them, as the label search does not depend on
    // visibility. The class name in front tells which page a finding belongs to.
    for (int i = 0; i < stack->count(); ++i)
        for (const QString& text : labelsHeardOtherThanShown(stack->widget(i)))
            wrong << QString::fromLatin1(stack->widget(i)->metaObject()->className()) + QStringLiteral(": ") + text;
    // Adds the labels outside the stack. Page labels are searched again here, so a fault on a page
    // is listed twice.
    wrong << labelsHeardOtherThanShown(&window);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

TAVRIN_WIDGET_TEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
