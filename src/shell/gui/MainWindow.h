#pragma once

#include <QMainWindow>

namespace tavrin {

class AppContext;

// The program's main window over the open book.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context, QWidget* parent = nullptr);

    // Before a book switch: nothing of this window may touch the book any more.
    void stopTimers();

signals:
    void bookSwitchRequested();

private:
    AppContext& context_;
};

} // namespace tavrin
