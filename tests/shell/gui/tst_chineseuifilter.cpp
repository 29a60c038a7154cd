/*
 * Checks that standard buttons in dialogs and message boxes carry Chinese texts once shown, while
 * other buttons keep their own. The filter is installed on the application once, before the first
 * test, and every later test relies on that shared installation. The data-driven tests build a box
 * with one button, show it and compare the button's text with the row. The remaining tests cover a
 * modal question, a caller's own button, a repeated show and repeated installation.
 */
#include "shell/gui/ChineseUiFilter.h"
#include "support/gui/WidgetTestMain.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace tavrin;

class ChineseUiFilterTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void buttonBoxTexts_data();
    void buttonBoxTexts();
    void messageBoxTexts_data();
    void messageBoxTexts();
    void questionShowsYesAndNo();
    void ownButtonsKeepTheirTexts();
    void secondInstallDoesNothing();
};

void ChineseUiFilterTest::initTestCase()
{
    installChineseUiFilter(qApp);
}

void ChineseUiFilterTest::buttonBoxTexts_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text"); // empty: Qt's own text stays
    const QList<QPair<QDialogButtonBox::StandardButton, QString>> rows = {
        {QDialogButtonBox::Ok, QStringLiteral("确定")},      {QDialogButtonBox::Cancel, QStringLiteral("取消")},
        {QDialogButtonBox::Yes, QStringLiteral("是")},       {QDialogButtonBox::No, QStringLiteral("否")},
        {QDialogButtonBox::Save, QStringLiteral("保存")},    {QDialogButtonBox::Open, QStringLiteral("打开")},
        {QDialogButtonBox::Close, QStringLiteral("关闭")},   {QDialogButtonBox::Apply, QStringLiteral("应用")},
        {QDialogButtonBox::Reset, QStringLiteral("重置")},   {QDialogButtonBox::Discard, QStringLiteral("不保存")},
        {QDialogButtonBox::Abort, QStringLiteral("中止")},   {QDialogButtonBox::Retry, QStringLiteral("重试")},
        {QDialogButtonBox::Ignore, QStringLiteral("忽略")},  {QDialogButtonBox::Help, QStringLiteral("帮助")},
        {QDialogButtonBox::YesToAll, QString()},            {QDialogButtonBox::NoToAll, QString()},
        {QDialogButtonBox::SaveAll, QString()},             {QDialogButtonBox::RestoreDefaults, QString()},
    };
    // The button travels as an int and is cast back in the test. Its value in hex names the row,
    // so Ok (0x400) appears as "0x400".
    for (const auto& [button, text] : rows)
        QTest::addRow("0x%x", unsigned(button)) << int(button) << text;
}

void ChineseUiFilterTest::buttonBoxTexts()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const auto which = QDialogButtonBox::StandardButton(button);
    QDialog dialog;
    auto* box = new QDialogButtonBox(which, &dialog);
    (new QVBoxLayout(&dialog))->addWidget(box);
    // Read before the first show, while the text is still Qt's; rows with an empty text are
    // compared with it afterwards.
    const QString qtText = box->button(which)->text();
    if (!text.isEmpty())
        box->button(which)->setText(QStringLiteral("Whatever")); // replaced when shown
    dialog.show();
    // No event loop runs between show() and this check, so the text must already be in place when
    // show() returns.
    QCOMPARE(box->button(which)->text(), text.isEmpty() ? qtText : text);
}

void ChineseUiFilterTest::messageBoxTexts_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    const QList<QPair<QMessageBox::StandardButton, QString>> rows = {
        {QMessageBox::Ok, QStringLiteral("确定")},     {QMessageBox::Cancel, QStringLiteral("取消")},
        {QMessageBox::Save, QStringLiteral("保存")},   {QMessageBox::Open, QStringLiteral("打开")},
        {QMessageBox::Close, QStringLiteral("关闭")},  {QMessageBox::Abort, QStringLiteral("中止")},
        {QMessageBox::Retry, QStringLiteral("重试")},  {QMessageBox::Ignore, QStringLiteral("忽略")},
        {QMessageBox::Discard, QStringLiteral("不保存")}, {QMessageBox::Help, QStringLiteral("帮助")},
        {QMessageBox::YesToAll, QString()},
    };
    for (const auto& [button, text] : rows)
        QTest::addRow("0x%x", unsigned(button)) << int(button) << text;
}

void ChineseUiFilterTest::messageBoxTexts()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const auto which = QMessageBox::StandardButton(button);
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("正文"), which);
    // Taken before show() so that the YesToAll row, which has no Chinese text, has something to be
    // compared with.
    const QString qtText = box.button(which)->text();
    box.show();
    QCOMPARE(box.button(which)->text(), text.isEmpty() ? qtText : text);
}

void ChineseUiFilterTest::questionShowsYesAndNo()
{
    QStringList seen;
    // Queued before question() is called, because that call blocks until it is answered; the timer
    // fires inside the box's own event loop.
    QTimer::singleShot(0, this, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The texts are copied before the click, since the click ends the question and its box
        // does not outlive the call.
        seen << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    const auto answer = QMessageBox::question(nullptr, QStringLiteral("确认"), QStringLiteral("继续吗？"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Yes is the default button, so getting No shows that the answer came from the click in the
    // timer.
    QCOMPARE(answer, QMessageBox::No);
    QCOMPARE(seen, (QStringList{QStringLiteral("是"), QStringLiteral("否")}));
}

void ChineseUiFilterTest::ownButtonsKeepTheirTexts()
{
    QDialog dialog;
    auto* box = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    // A button added by text has no StandardButton value to look it up by, so the pointer is kept.
    // It shares AcceptRole with Save, so the role alone must not decide the text.
    QPushButton* own = box->addButton(QStringLiteral("跳过"), QDialogButtonBox::AcceptRole);
    (new QVBoxLayout(&dialog))->addWidget(box);
    dialog.show();
    QCOMPARE(box->button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(own->text(), QStringLiteral("跳过"));

    // A dialog that renames a standard button while shown sees the text again at its next show.
    box->button(QDialogButtonBox::Save)->setText(QStringLiteral("Save"));
    // Hiding first matters: show() on a dialog that is already visible would bring no new show
    // event.
    dialog.hide();
    dialog.show();
    QCOMPARE(box->button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
}

void ChineseUiFilterTest::secondInstallDoesNothing()
{
    // The filter is already installed by initTestCase(), so the count must stay the same after
    // both calls: a second filter parented to the application would raise it by one, and the null
    // call must simply return.
    const int before = qApp->children().size();
    installChineseUiFilter(qApp);
    installChineseUiFilter(nullptr);
    QCOMPARE(qApp->children().size(), before);
}

// The .moc file is included below because the Q_OBJECT class is defined in this .cpp file, not in
// a header.
TAVRIN_WIDGET_TEST_MAIN(ChineseUiFilterTest)
#include "tst_chineseuifilter.moc"
