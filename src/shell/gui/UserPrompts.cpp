/*
 * Sends message boxes, questions and text inputs through two replaceable handlers and falls back
 * to the real Qt dialogs when none is set. The public functions fill a PromptRecord; notices and
 * questions pass it to prompt, text inputs build theirs in askTextWithEcho. The handlers last for
 * the whole process, so a replacement affects every later call until another is set.
 */
#include "shell/gui/UserPrompts.h"

#include <QInputDialog>

namespace tavrin {

namespace {

// The function-local static is built on first use, so it is ready even for a call made during
// static initialization. It is returned by reference so that setPromptHandler can replace it.
PromptHandler& handlerSlot()
{
    static PromptHandler handler;
    return handler;
}

TextPromptHandler& textHandlerSlot()
{
    static TextPromptHandler handler;
    return handler;
}

QMessageBox::StandardButton prompt(QWidget* parent, PromptRecord record)
{
    // A handler's answer is returned unchanged and no box opens; the parent is not passed to it.
    if (const PromptHandler& handler = handlerSlot())
        return handler(record);
    switch (record.kind) {
    case PromptKind::Information:
        return QMessageBox::information(parent, record.title, record.text);
    case PromptKind::Warning:
        return QMessageBox::warning(parent, record.title, record.text);
    case PromptKind::Critical:
        return QMessageBox::critical(parent, record.title, record.text);
    // Questions leave the switch for the call below, the only one that uses the record's buttons.
    // Text inputs go through askTextWithEcho instead and are listed to cover the whole enum.
    case PromptKind::Question:
    case PromptKind::TextInput:
        break;
    }
    return QMessageBox::question(parent, record.title, record.text, record.buttons, record.defaultButton);
}

PromptRecord notice(PromptKind kind, const QString& title, const QString& text)
{
    PromptRecord record;
    record.kind = kind;
    record.title = title;
    record.text = text;
    // The buttons of a notice only inform a handler; the real notice boxes are opened without
    // them.
    record.buttons = QMessageBox::Ok;
    record.defaultButton = QMessageBox::Ok;
    return record;
}

} // namespace

void showInformation(QWidget* parent, const QString& title, const QString& text)
{
    prompt(parent, notice(PromptKind::Information, title, text));
}

void showWarning(QWidget* parent, const QString& title, const QString& text)
{
    prompt(parent, notice(PromptKind::Warning, title, text));
}

void showCritical(QWidget* parent, const QString& title, const QString& text)
{
    prompt(parent, notice(PromptKind::Critical, title, text));
}

QMessageBox::StandardButton askQuestion(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    PromptRecord record;
    record.kind = PromptKind::Question;
    record.title = title;
    record.text = text;
    record.buttons = buttons;
    record.defaultButton = defaultButton;
    return prompt(parent, record);
}

bool askYesNo(QWidget* parent, const QString& title, const QString& text, bool defaultYes)
{
    // defaultYes only picks the preselected button.
    return askQuestion(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                       defaultYes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

namespace {

// answer may be null, and it is written only on acceptance, so a cancelled input leaves the
// caller's string untouched.
bool askTextWithEcho(QWidget* parent, const QString& title, const QString& label, const QString& initial,
                     bool password, QString* answer)
{
    PromptRecord record;
    record.kind = PromptKind::TextInput;
    record.title = title;
    // The label is stored twice, so a handler that reads only text, as for the other kinds, still
    // sees what was asked.
    record.text = label;
    record.label = label;
    record.initial = initial;
    record.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    record.defaultButton = QMessageBox::Ok;
    record.passwordEcho = password;
    // A handler that returns true without touching the text thereby accepts the initial one.
    QString text = initial;
    bool ok = false;
    if (const TextPromptHandler& handler = textHandlerSlot()) {
        ok = handler(record, &text);
    } else {
        text = QInputDialog::getText(parent, title, label, password ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    }
    if (ok && answer)
        *answer = text;
    return ok;
}

} // namespace

bool askText(QWidget* parent, const QString& title, const QString& label, const QString& initial, QString* answer)
{
    return askTextWithEcho(parent, title, label, initial, false, answer);
}

bool askPasswordText(QWidget* parent, const QString& title, const QString& label, QString* answer)
{
    return askTextWithEcho(parent, title, label, QString(), true, answer);
}

PromptHandler setPromptHandler(PromptHandler handler)
{
    // The old handler is moved out before the slot is overwritten. The caller can keep it and pass
    // it back later to restore the earlier behaviour.
    PromptHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

TextPromptHandler setTextPromptHandler(TextPromptHandler handler)
{
    TextPromptHandler previous = std::move(textHandlerSlot());
    textHandlerSlot() = std::move(handler);
    return previous;
}

} // namespace tavrin
