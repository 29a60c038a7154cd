#pragma once

class QScrollArea;
class QWidget;

namespace tavrin {

// The scroll area of a long page (a FormScrollArea, so it takes no focus either); `body`
// receives its one body widget for the caller's layout.
QScrollArea* makeBodyScrollArea(QWidget* parent, QWidget** body);

} // namespace tavrin
