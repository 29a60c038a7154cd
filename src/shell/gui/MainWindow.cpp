#include "shell/gui/MainWindow.h"

#include "app/AppContext.h"
#include "app/AppInfo.h"

#include <QLabel>

namespace tavrin {

MainWindow::MainWindow(AppContext& context, QWidget* parent)
    : QMainWindow(parent)
    , context_(context)
{
    setWindowTitle(appTitle());
    auto* label = new QLabel(context_.paths.activeBookName, this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1100, 720);
}

void MainWindow::stopTimers()
{
}

} // namespace tavrin
