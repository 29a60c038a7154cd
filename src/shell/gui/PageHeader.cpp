/*
 * Lays out a page's title and subtitle as a column that takes the row's spare width, and hands the
 * two labels back through pointers when asked for.
 */
#include "shell/gui/PageHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

QHBoxLayout* makePageHeader(QWidget* parent, const QString& title, const QString& subtitle, QLabel** titleOut,
                            QLabel** subtitleOut)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);

    auto* titleLabel = new QLabel(title, parent);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    auto* subLabel = new QLabel(subtitle, parent);
    subLabel->setObjectName(QStringLiteral("pageSub"));
    subLabel->setWordWrap(true);

    texts->addWidget(titleLabel);
    texts->addWidget(subLabel);
    // The stretch keeps anything added later at the right end and gives the wrapping subtitle its
    // width.
    row->addLayout(texts, 1);
    if (titleOut)
        *titleOut = titleLabel;
    if (subtitleOut)
        *subtitleOut = subLabel;
    return row;
}

} // namespace tavrin
