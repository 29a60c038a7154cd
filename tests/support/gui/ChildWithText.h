#pragma once

#include <QAction>
#include <QString>
#include <QWidget>

namespace tavrin::test {

// The first child of host (at any depth) of type T whose text is `text`, or nullptr.
template <typename T>
T* childWithText(const QWidget* host, const QString& text)
{
    for (T* w : host->findChildren<T*>())
        if (w->text() == text)
            return w;
    return nullptr;
}

// The action of a menu (or any widget) whose text is `text`, or nullptr.
inline QAction* actionWithText(const QWidget* host, const QString& text)
{
    for (QAction* a : host->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace tavrin::test
