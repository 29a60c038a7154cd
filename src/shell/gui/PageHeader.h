#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace tavrin {

// The title block at the top of a page: "pageTitle" over a word-wrapped "pageSub".
// The caller adds the returned layout to its page and may put buttons to its right.
QHBoxLayout* makePageHeader(QWidget* parent, const QString& title, const QString& subtitle,
                            QLabel** titleOut = nullptr, QLabel** subtitleOut = nullptr);

} // namespace tavrin
