/*
 * Puts Chinese captions on standard dialog buttons through one event filter on the application
 * object, which sees the events of the dialogs too. When a button box or message box is shown or
 * polished, applyTexts goes through the table for that class and sets the texts. The filter is a
 * child of the application object and goes with it.
 */
#include "shell/gui/ChineseUiFilter.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace tavrin {

namespace {

// Fixed texts of the standard buttons. Buttons missing here (Yes to All, Save All, Restore
// Defaults, ...) keep Qt's own texts.
const std::pair<QDialogButtonBox::StandardButton, const char*> kButtonBoxTexts[] = {
    {QDialogButtonBox::Ok, "确定"},     {QDialogButtonBox::Cancel, "取消"},
    {QDialogButtonBox::Yes, "是"},      {QDialogButtonBox::No, "否"},
    {QDialogButtonBox::Save, "保存"},   {QDialogButtonBox::Open, "打开"},
    {QDialogButtonBox::Close, "关闭"},  {QDialogButtonBox::Apply, "应用"},
    {QDialogButtonBox::Reset, "重置"},  {QDialogButtonBox::Discard, "不保存"},
    {QDialogButtonBox::Abort, "中止"},  {QDialogButtonBox::Retry, "重试"},
    {QDialogButtonBox::Ignore, "忽略"}, {QDialogButtonBox::Help, "帮助"},
};

// A separate table, because QMessageBox::button takes its own class's enum, a different type from
// QDialogButtonBox::StandardButton.
const std::pair<QMessageBox::StandardButton, const char*> kMessageBoxTexts[] = {
    {QMessageBox::Ok, "确定"},      {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"},
    {QMessageBox::No, "否"},        {QMessageBox::Save, "保存"},   {QMessageBox::Open, "打开"},
    {QMessageBox::Close, "关闭"},   {QMessageBox::Abort, "中止"},  {QMessageBox::Retry, "重试"},
    {QMessageBox::Ignore, "忽略"},  {QMessageBox::Discard, "不保存"}, {QMessageBox::Help, "帮助"},
};

template <typename Box, typename Table>
void applyTexts(Box* box, const Table& table)
{
    for (const auto& [which, text] : table) {
        // button() returns null for a standard button the box does not have, so such entries are
        // skipped.
        if (QAbstractButton* button = box->button(which))
            button->setText(QString::fromUtf8(text));
    }
}

class ChineseUiFilter : public QObject
{
public:
    using QObject::QObject;
    ~ChineseUiFilter() override = default;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Setting the same text again does no harm, and a button added between two showings is
        // still caught.
        if (event && (event->type() == QEvent::Show || event->type() == QEvent::PolishRequest
                      || event->type() == QEvent::Polish)) {
            if (auto* buttonBox = qobject_cast<QDialogButtonBox*>(watched))
                applyTexts(buttonBox, kButtonBoxTexts);
            else if (auto* messageBox = qobject_cast<QMessageBox*>(watched))
                applyTexts(messageBox, kMessageBoxTexts);
        }
        // The base returns false, so the dialog still receives the event.
        return QObject::eventFilter(watched, event);
    }
};

// The one filter of the process; a QPointer so that a new application object after the old
// one was destroyed (tests) can install again.
QPointer<QObject> g_filter;

} // namespace

void installChineseUiFilter(QObject* application)
{
    // While the filter lives, a second call does nothing; two filters would handle each event
    // twice.
    if (!application || g_filter)
        return;
    g_filter = new ChineseUiFilter(application);
    application->installEventFilter(g_filter);
}

} // namespace tavrin
