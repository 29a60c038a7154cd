#pragma once

#include <QFrame>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace tavrin {

// The dark strip at the bottom centre of its parent that shows a transient message for a
// few seconds, optionally with an "撤销" button.
class UndoToast : public QFrame
{
    Q_OBJECT
public:
    explicit UndoToast(QWidget* parent = nullptr);

    // Shown for max(ms, 1000) ms; drops any undo callback of the previous message uncalled.
    void showMessage(const QString& text, int ms);
    // onShown runs once the toast is visible and placed, before its time starts.
    void showUndo(const QString& text, std::function<void()> undo, int ms, std::function<void()> onShown);

private:
    void present(const QString& text);
    void place();
    void onUndoClicked();

    QLabel* label_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QTimer hideTimer_;
    std::function<void()> undo_;
};

} // namespace tavrin
