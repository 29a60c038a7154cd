#pragma once

#include "customers/CustomerColumns.h"
#include "storage/Customer.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tavrin {

// One page of the customer list as a table: one column per shown column key. Every cell
// carries the customer's id under Qt::UserRole; rows are tinted and may have their own font.
class CustomerListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Row backgrounds: alternating even/odd, and the tint of converted customers.
    struct RowColors
    {
        QString even;
        QString odd;
        QString converted;
    };

    static constexpr int CustomerIdRole = Qt::UserRole;

    explicit CustomerListModel(QObject* parent = nullptr);

    // Replaces the columns; the rows are dropped until the next setPage.
    void setColumns(const QList<CustomerColumn>& columns);
    QStringList columnKeys() const { return keys_; }

    // Replaces the rows. firstSeq is the 序号 of row 0; summaries are the order-status
    // summaries of the converted customers by id; baseFont is the list's font.
    void setPage(const QList<Customer>& rows, const QHash<qint64, QString>& summaries, int firstSeq,
                 const RowColors& colors, const QFont& baseFont);

    const QList<Customer>& customers() const { return rows_; }
    qint64 customerIdAt(int row) const;
    // -1 when the customer is not on this page.
    int rowOfCustomer(qint64 id) const;

    // The text of one cell; seq is the customer's 序号.
    static QString cellText(const Customer& customer, const QString& key, int seq,
                            const QHash<qint64, QString>& summaries);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct RowLook
    {
        QVariant background; // a QBrush, or nothing: no tint of its own
        QVariant font;       // a QFont, or nothing: the list's font
    };

    QStringList keys_;
    QStringList titles_;
    QList<Customer> rows_;
    std::vector<QStringList> cells_;
    std::vector<RowLook> looks_;
};

} // namespace tavrin
