/*
 * Shows a table of due follow-ups and opens an editor on the selected one's customer. The
 * constructor builds the widgets, wires them and ends with a first reload(), which asks the
 * follow-up service for the rows and passes them to the model. The button and a double click share
 * one slot; once its dialog is accepted, the list is read again and then followupSaved is emitted.
 */
#include "followups/gui/DuePage.h"

#include "app/AppContext.h"
#include "followups/gui/DueFollowupsModel.h"
#include "followups/gui/FollowupEditor.h"
#include "shell/gui/ColumnFitter.h"
#include "shell/gui/PageHeader.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Passed to listDue as its limit; the subtitle counts the rows that come back from that call.
constexpr int kDueLimit = 200;

} // namespace

DuePage::DuePage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 24);
    layout->setSpacing(15);

    QHBoxLayout* header = makePageHeader(this, QStringLiteral("待回访"),
                                         QStringLiteral("从待办直接打开跟进表单，记录结果与下次回访时间。"), nullptr,
                                         &subtitle_);
    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    refresh->setObjectName(QStringLiteral("secondary"));
    auto* record = new QPushButton(QStringLiteral("录跟进"), this);
    header->addWidget(refresh);
    header->addWidget(record);
    layout->addLayout(header);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("pageCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    model_ = new DueFollowupsModel(this);
    table_ = new QTableView(card);
    table_->setModel(model_);
    table_->setStyleSheet(QStringLiteral("QTableView{border:0;border-radius:0;background:transparent;}"));
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    fitColumnsToContents(table_);
    table_->setShowGrid(false);
    cardLayout->addWidget(table_);
    layout->addWidget(card, 1);

    connect(refresh, &QPushButton::clicked, this, &DuePage::reload);
    connect(record, &QPushButton::clicked, this, &DuePage::recordFollowupForSelected);
    connect(table_, &QTableView::doubleClicked, this, &DuePage::recordFollowupForSelected);
    reload();
}

void DuePage::reload()
{
    // Year, month and day in this order make the text sort by date when compared as a string.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QList<DueFollowup> rows;
    // Without a follow-up service the page shows an empty table and a count of 0.
    if (context_.followups)
        rows = context_.followups->listDue(today, kDueLimit);
    // The count has to be taken before the next line moves the rows away.
    subtitle_->setText(QStringLiteral("截止 %1 · 共 %2 条待回访").arg(today).arg(rows.size()));
    model_->setRows(std::move(rows));
}

void DuePage::recordFollowupForSelected()
{
    const QModelIndexList selected = table_->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // Only column 0 answers Qt::UserRole, so the index is rebuilt from the selected row whichever
    // cell was clicked.
    const qint64 customerId = model_->index(selected.first().row(), 0).data(Qt::UserRole).toLongLong();
    // No follow-up id is passed, so the editor starts a new record rather than changing the listed
    // one.
    FollowupEditor editor(context_, customerId, std::nullopt, this);
    if (editor.exec() == QDialog::Accepted) {
        reload();
        emit followupSaved();
    }
}

} // namespace tavrin
