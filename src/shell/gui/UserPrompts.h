#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace tavrin {

// The plain message boxes of the pages and dialogs, in one place so a test can read what
// was said and answer a question without a modal loop.
enum class PromptKind { Information, Warning, Critical, Question, TextInput };

struct PromptRecord
{
    PromptKind kind = PromptKind::Information;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString label;    // TextInput only
    QString initial;  // TextInput only
    bool passwordEcho = false; // TextInput only
};

// Returns the button the user pressed; for the three notices the value is ignored.
using PromptHandler = std::function<QMessageBox::StandardButton(const PromptRecord&)>;
// A text input's answer: true accepts with *answer (which starts as the initial text).
using TextPromptHandler = std::function<bool(const PromptRecord&, QString* answer)>;

void showInformation(QWidget* parent, const QString& title, const QString& text);
void showWarning(QWidget* parent, const QString& title, const QString& text);
void showCritical(QWidget* parent, const QString& title, const QString& text);
QMessageBox::StandardButton askQuestion(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// Yes/No question; true only for Yes.
bool askYesNo(QWidget* parent, const QString& title, const QString& text, bool defaultYes = false);

// A one-line text input (QInputDialog::getText); false when cancelled.
bool askText(QWidget* parent, const QString& title, const QString& label, const QString& initial, QString* answer);
// The same with the entry masked.
bool askPasswordText(QWidget* parent, const QString& title, const QString& label, QString* answer);

// Replaces the real boxes; an empty handler restores them. Returns the previous one.
PromptHandler setPromptHandler(PromptHandler handler);
TextPromptHandler setTextPromptHandler(TextPromptHandler handler);

} // namespace tavrin
