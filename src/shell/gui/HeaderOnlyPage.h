#pragma once

#include <QString>

class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace tavrin {

// Gives a page its standard frame: the page header with the title on top, room below.
// Returns the page's layout so the page can add its content under the header.
QVBoxLayout* buildHeaderOnlyPage(QWidget* page, const QString& title, QLabel** titleOut = nullptr,
                                 QLabel** subtitleOut = nullptr);

// The same frame for a dialog whose own work has not landed yet: window title, header and
// a "关闭" button that rejects.
void buildHeaderOnlyDialog(QDialog* dialog, const QString& title);

} // namespace tavrin
