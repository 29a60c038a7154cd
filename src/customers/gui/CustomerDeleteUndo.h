#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tavrin {

class AppContext;
class MainWindow;

// How long the undo toast of a customer deletion stays, and how long after it appears the
// deletion can still be taken back.
constexpr int kCustomerUndoToastMs = 8000;
constexpr int kCustomerUndoResultToastMs = 4000;

// The toast's on-shown callback: the undo window runs from the moment the toast is seen,
// not from the deletion (a message box may have stood in between).
std::function<void()> undoToastExtendCallback(AppContext& context, const QString& token);

// The main window the widget lives in, or null.
MainWindow* owningMainWindow(const QWidget* widget);

} // namespace tavrin
