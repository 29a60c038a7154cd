#pragma once

class QScrollArea;
class QWidget;

namespace tavrin {

// A frameless scroll area that gives its one body widget the area's width, the way the long
// pages scroll; `body` receives that widget for the caller's layout.
QScrollArea* makeBodyScrollArea(QWidget* parent, QWidget** body);

} // namespace tavrin
