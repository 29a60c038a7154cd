/*
 * Builds the standard page frame, a header above free room, and reuses it for a dialog with one
 * close button at the bottom right. The dialog's button row lands below the stretch that the page
 * builder adds, which keeps it at the lower edge.
 */
#include "shell/gui/HeaderOnlyPage.h"

#include "shell/gui/PageHeader.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

QVBoxLayout* buildHeaderOnlyPage(QWidget* page, const QString& title, QLabel** titleOut, QLabel** subtitleOut)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(12);
    layout->addLayout(makePageHeader(page, title, QString(), titleOut, subtitleOut));
    layout->addStretch(1);
    return layout;
}

void buildHeaderOnlyDialog(QDialog* dialog, const QString& title)
{
    dialog->setWindowTitle(title);
    QVBoxLayout* layout = buildHeaderOnlyPage(dialog, title);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"), dialog);
    close->setObjectName(QStringLiteral("ghost"));
    // Closing this way gives the caller of exec() a Rejected result.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(close);
    layout->addLayout(row);
}

} // namespace tavrin
