/*
 * Serves one page of customers to a Qt table view. setColumns fixes the column keys and titles,
 * then setPage works out each cell's text and each row's colour and font up front, so data() only
 * looks them up. rows_, cells_ and looks_ run in parallel by row, keys_ and titles_ by column, and
 * they change only inside a model reset. Columns must be set before a page, because the cells are
 * built from the keys.
 */
#include "customers/CustomerListModel.h"

#include "customers/CustomerListSettings.h"
#include "storage/CustomFields.h"

#include <QColor>

namespace tavrin {

CustomerListModel::CustomerListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Also drops the page, whose cells were laid out for the old columns; the table stays empty until
// setPage is called again.
void CustomerListModel::setColumns(const QList<CustomerColumn>& columns)
{
    beginResetModel();
    keys_.clear();
    titles_.clear();
    for (const CustomerColumn& column : columns) {
        keys_ << column.key;
        titles_ << (column.title.isEmpty() ? column.key : column.title);
    }
    rows_.clear();
    cells_.clear();
    looks_.clear();
    endResetModel();
}

// firstSeq is the number shown on the first row: with 51, rows 0, 1 and 2 show 51, 52 and 53.
void CustomerListModel::setPage(const QList<Customer>& rows, const QHash<qint64, QString>& summaries, int firstSeq,
                                const RowColors& colors, const QFont& baseFont)
{
    beginResetModel();
    rows_ = rows;
    cells_.clear();
    looks_.clear();
    cells_.reserve(rows.size());
    looks_.reserve(rows.size());
    const QColor converted(colors.converted);
    for (int r = 0; r < rows.size(); ++r) {
        const Customer& c = rows.at(r);
        QStringList texts;
        texts.reserve(keys_.size());
        for (const QString& key : std::as_const(keys_))
            texts << cellText(c, key, firstSeq + r, summaries);
        cells_.push_back(texts);

        RowLook look;
        // The customer's own colour wins, then the converted colour, then the stripe by position
        // on the page, where row 0 counts as even.
        const QString own = c.rowColor.trimmed();
        QColor color;
        if (!own.isEmpty())
            color = QColor(own); // a name that is no colour leaves the row untinted
        else if (c.status == QLatin1String("converted"))
            color = converted;
        else
            color = QColor(r % 2 == 0 ? colors.even : colors.odd);
        if (color.isValid())
            look.background = QBrush(color);
        // Only the pixel size departs from baseFont; a size of 0 or less leaves the row without a
        // font of its own.
        if (c.rowFontSize > 0) {
            QFont font = baseFont;
            font.setPixelSize(snapFontSize(c.rowFontSize));
            look.font = font;
        }
        looks_.push_back(look);
    }
    endResetModel();
}

// Gives 0 both for a row outside the page and for a customer without an id.
qint64 CustomerListModel::customerIdAt(int row) const
{
    if (row < 0 || row >= rows_.size())
        return 0;
    return rows_.at(row).id.value_or(0);
}

// Searches the current page only. Ids of 0 or less are turned away first, since a row without an
// id reads as 0 and would match.
int CustomerListModel::rowOfCustomer(qint64 id) const
{
    if (id <= 0)
        return -1;
    for (int r = 0; r < rows_.size(); ++r) {
        if (rows_.at(r).id.value_or(0) == id)
            return r;
    }
    return -1;
}

QString CustomerListModel::cellText(const Customer& c, const QString& key, int seq,
                                    const QHash<qint64, QString>& summaries)
{
    if (key == QLatin1String("seq"))
        return QString::number(seq);
    if (key == QLatin1String("country"))
        return c.countryRegion;
    if (key == QLatin1String("industry"))
        return c.industry;
    if (key == QLatin1String("company")) {
        // The arrow becomes part of the cell text, so a reader of DisplayRole gets it along with
        // the name.
        if (c.pinGroup == PinTop)
            return QStringLiteral("⬆ ") + c.companyName;
        if (c.pinGroup == PinBottom)
            return QStringLiteral("⬇ ") + c.companyName;
        return c.companyName;
    }
    if (key == QLatin1String("contact"))
        return c.contactName;
    if (key == QLatin1String("deal_status")) {
        // A converted customer shows its entry from summaries, or a dash when it has no id or no
        // entry.
        if (c.status == QLatin1String("converted"))
            return c.id ? summaries.value(*c.id, QStringLiteral("—")) : QStringLiteral("—");
        return customerStatusText(c.status);
    }
    if (key == QLatin1String("fu_progress"))
        return c.followupProgress;
    // Keeps the date and drops a time of day: "2024-03-05 14:30" becomes "2024-03-05".
    if (key == QLatin1String("first_contact"))
        return c.firstContactDate.left(10);
    if (key == QLatin1String("quality"))
        return c.customerQuality;
    if (key == QLatin1String("phone"))
        return c.phone;
    if (key == QLatin1String("wechat_yes"))
        return c.wechatWhatsapp;
    if (key == QLatin1String("address"))
        return c.address;
    if (key == QLatin1String("last_followup_time"))
        return c.lastFollowupTime;
    if (key == QLatin1String("fu_content"))
        return c.lastFollowupContent;
    if (key == QLatin1String("notes"))
        return c.notes;
    if (key == QLatin1String("updated_at"))
        return c.updatedAt;
    // What follows the prefix is the key looked up in the customer's custom field JSON.
    if (key.startsWith(kCustomFieldColumnPrefix))
        return parseCustomFieldValues(c.customFieldsJson).value(key.mid(kCustomFieldColumnPrefix.size()));
    return QString();
}

int CustomerListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CustomerListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const
{
    // Also turns away indexes of another model or beyond the current size, which keeps the at()
    // calls below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int r = index.row();
    const int col = index.column();
    const QString& key = keys_.at(col);
    switch (role) {
    case Qt::DisplayRole:
        return cells_.at(r).at(col);
    case Qt::ToolTipRole: {
        // The row shows one line: a text of several (成交与进度, one per order) is whole here.
        const QString& text = cells_.at(r).at(col);
        // These two columns get a tooltip even for a single line of text, the others only when the
        // text has a line break.
        if (key == QLatin1String("fu_content") || key == QLatin1String("notes") || text.contains(QLatin1Char('\n')))
            return text;
        return QVariant();
    }
    case CustomerIdRole:
        return QVariant::fromValue<qlonglong>(rows_.at(r).id.value_or(0));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (key == QLatin1String("seq") ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        return looks_.at(r).background;
    case Qt::FontRole:
        return looks_.at(r).font;
    default:
        return QVariant();
    }
}

QVariant CustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return titles_.at(section);
    // Lets a caller identify a column by its key, whatever title it carries.
    if (role == Qt::UserRole)
        return keys_.at(section);
    return QVariant();
}

Qt::ItemFlags CustomerListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tavrin
