#pragma once

// The follow-up pages live in the real main window; their editors run modally, so a test
// answers them from inside the modal loop.

#include "followups/gui/FollowupEditor.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace tavrin::test {

// Runs the action on the next follow-up editor that comes up modally; the timer goes away
// with the guard, so a test that expects no editor leaves nothing behind.
class EditorAnswer
{
public:
    explicit EditorAnswer(std::function<void(FollowupEditor*)> action)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, action] {
            auto* editor = qobject_cast<FollowupEditor*>(QApplication::activeModalWidget());
            if (!editor || !editor->isVisible())
                return;
            timer_.stop();
            ++seen;
            title = editor->windowTitle();
            action(editor);
        });
        timer_.start(20);
    }
    int seen = 0;
    QString title;

private:
    QTimer timer_;
};

inline QPlainTextEdit* contentEditor(FollowupEditor* editor)
{
    for (QPlainTextEdit* t : editor->findChildren<QPlainTextEdit*>())
        if (t->placeholderText().startsWith(QStringLiteral("跟进内容")))
            return t;
    return nullptr;
}

inline void pressSave(FollowupEditor* editor)
{
    editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
}

} // namespace tavrin::test
