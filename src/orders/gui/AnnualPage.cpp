/*
 * Shows one year of sales and receipts from a separate ledger database, which is synchronised from
 * the order book and also holds rows typed by hand. A sync, on its own thread or on the calling
 * one, ends in fillTables, which rereads the ledger only when something relevant changed and hands
 * the tables row sources over the member lists. Manual rows are edited in dialogs that write
 * before they close, after which the tables are filled again. The Excel export reads the same
 * table models, so it contains what the tabs show. The worker thread must be joined before the
 * ledger is closed.
 */
#include "orders/gui/AnnualPage.h"

#include "shell/gui/ColumnFitter.h"
#include "shell/gui/ElidedLabel.h"
#include "shell/gui/FormDialogLayout.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/WrapRowLayout.h"

#include "app/AppContext.h"
#include "common/DatabaseErrorText.h"
#include "common/KeptValue.h"
#include "office/XlsxWriter.h"
#include "orders/AnnualDatabase.h"
#include "orders/AnnualDates.h"
#include "orders/AnnualSync.h"
#include "orders/AnnualYearTable.h"
#include "platform/ExternalOpener.h"
#include "shell/AccessGuard.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/TextTableModel.h"
#include "shell/gui/UserPrompts.h"
#include "storage/ConnectionStamp.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QTabWidget>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>

#include <functional>

namespace tavrin {

namespace {

constexpr int IdRole = Qt::UserRole;
constexpr int SourceRole = Qt::UserRole + 1;
// What reportUserName gives for a book without a user name; never stored as a name.
const QString kUnsetUserName = QStringLiteral("用户名未设置");

// The cast is unchecked, so this may only be used on tables from makeAnnualTable, which installs a
// TextTableModel.
TextTableModel* modelOf(const QTableView* table)
{
    return static_cast<TextTableModel*>(table->model());
}

// Attaches the database id and the origin to the visible cells. selectedId later reads the id back
// to find the record, so rows that stand for a stored record must be built here; total rows are
// not.
TextTableRow storedRow(QStringList cells, qint64 id, const QString& source)
{
    TextTableRow row;
    row.cells = std::move(cells);
    row.key = id;
    row.secondKey = source;
    return row;
}

// The sync on connections of the calling thread, the book's opened read-only; both are gone
// when it returns.
bool syncOnOwnConnections(const QString& ledgerPath, const QString& bookPath, QString* error)
{
    // Connection names are shared by the whole process, and adding a name again replaces the
    // connection that has it. The random suffix keeps each run apart from the others.
    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString ledgerName = QStringLiteral("annual_sync_ledger_") + suffix;
    const QString bookName = QStringLiteral("annual_sync_book_") + suffix;
    // Declared outside the inner block because the block must end first: removeDatabase expects
    // that no QSqlDatabase handle of the connection is left, and the two handles die at the
    // closing brace.
    bool synced = false;
    {
        QSqlDatabase ledger = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ledgerName);
        ledger.setDatabaseName(ledgerPath);
        QSqlDatabase book = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), bookName);
        book.setDatabaseName(bookPath);
        book.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // Stops at the first failure, so the error text belongs to the step that failed and the
        // sync runs only with both files open.
        if (!ledger.open())
            *error = databaseErrorText(ledger.lastError());
        else if (!book.open())
            *error = databaseErrorText(book.lastError());
        else
            synced = syncAnnualFromCrm(ledger, book, error);
        book.close();
        ledger.close();
    }
    QSqlDatabase::removeDatabase(bookName);
    QSqlDatabase::removeDatabase(ledgerName);
    return synced;
}

// A blank payment date stays blank in the contract view; compactDateText would show today.
QString contractDateText(const QString& date)
{
    return date.trimmed().isEmpty() ? QString() : compactDateText(date);
}

// The box cannot show everything that may be stored: 12.346 appears as 12.35 and a negative amount
// as 0.00. For this reason the dialogs wrap it in KeptAmount instead of reading its value
// directly.
QDoubleSpinBox* amountBox(double value, QWidget* parent, bool limitWidth)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, 1e12);
    box->setDecimals(2);
    if (limitWidth)
        box->setMaximumWidth(160);
    box->setValue(value);
    return box;
}

// A text field of a manual row: it may show less than is stored (a date by its day), so the
// stored text goes back unless the field was typed over.
struct KeptLine
{
    // The baseline is what the field really shows after construction, not the stored text. With
    // "2024-03-07 10:15" stored and "2024-03-07" shown, an untouched field gives back the text
    // with its time, while " 2024-03-08 " typed over it gives "2024-03-08".
    KeptLine(QLineEdit* field, const QString& stored) : edit(field), kept(stored, field->text()) {}
    QString value() const
    {
        return kept.valueFor(edit->text(), [](const QString& text) { return text.trimmed(); });
    }
    QLineEdit* edit;
    KeptValue<QString> kept;
};

// An amount box rounds to cents and to its range; the stored amount goes back unless the box
// was changed.
struct KeptAmount
{
    // Compares displayed text with displayed text, so rounding alone never looks like a change. A
    // stored 12.346 shown as 12.35 is returned as 12.346 until the user alters the box.
    KeptAmount(QDoubleSpinBox* spin, double stored) : box(spin), kept(stored, spin->text()) {}
    double value() const
    {
        return kept.valueFor(box->text(), [this](const QString&) { return box->value(); });
    }
    QDoubleSpinBox* box;
    KeptValue<double> kept;
};

// The dialog's accept check for a field that must not be blank: a warning and the field
// focused instead of closing.
std::function<bool()> requireText(QDialog& dialog, QLineEdit* field, const QString& message)
{
    // The lambda holds the dialog by reference and the field by pointer, so it must not outlive
    // them. The message is copied. Text of blanks only counts as missing.
    return [&dialog, field, message] {
        if (!field->text().trimmed().isEmpty())
            return true;
        showWarning(&dialog, QStringLiteral("提示"), message);
        field->setFocus();
        return false;
    };
}

// The dialog's accept check for a row that is written before the dialog closes: a refused
// write is told over the dialog, which stays open with everything typed.
std::function<bool()> storedBeforeClosing(QDialog& dialog, std::function<bool()> valid,
                                          std::function<bool(QString*)> write)
{
    // Validation comes first, so the write is never tried with a missing required field. Both
    // functions are moved into the returned lambda, which therefore does not depend on this call's
    // parameters; the dialog itself is still held by reference.
    return [&dialog, valid = std::move(valid), write = std::move(write)] {
        if (!valid())
            return false;
        QString error;
        if (write(&error))
            return true;
        showWarning(&dialog, QStringLiteral("失败"), error);
        return false;
    };
}

// Runs a manual-row dialog whose OK checks the customer field and writes the typed row before
// the dialog closes; on OK the row takes what was typed.
template <typename Row, typename Typed>
bool runManualRowDialog(QDialog& dialog, QFormLayout* form, QLineEdit* customer, const QString& missing,
                        const Typed& typed, const AnnualPage::StoreRow<Row>& store, Row& row)
{
    // Without a store function the typed row is accepted and nothing is written here. The lambda
    // refers to typed and store of this call, which is fine because the dialog's exec returns
    // before they go away.
    layOutFormDialog(dialog, form,
                     storedBeforeClosing(dialog, requireText(dialog, customer, missing),
                                         [&](QString* error) { return !store || store(typed(), error); }));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The row is overwritten only at this point. On cancel it stays as it was, and the typed
    // function, which starts from a copy of that same row, had the original to start from when the
    // store ran.
    row = typed();
    return true;
}

// Returns 0 when nothing is selected. Whole rows are selected, so the first selected index is
// enough to find the row; the id is then read from column 0 whichever cell was clicked.
qint64 selectedId(const QTableView* table)
{
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return 0;
    return table->model()->index(selected.first().row(), 0).data(IdRole).toLongLong();
}

} // namespace

QTableView* makeAnnualTable(QWidget* parent, const QStringList& headers, QList<int> readColumns)
{
    auto* table = new QTableView(parent);
    // The table is the model's parent, so the model is deleted together with it.
    table->setModel(new TextTableModel(headers, table));
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    // The column numbers are zero-based and refer to the header list given by the caller, so
    // inserting a header means adjusting them too.
    fitColumnsToContents(table, std::move(readColumns));
    table->setShowGrid(false);
    table->setWordWrap(false);
    return table;
}

// Quarter totals are mixed at 0.55 and other totals at 0.82, which gives the two kinds different
// shades. The colours are taken from the theme current at the moment the row is made.
void styleTotalRow(TextTableRow& row, bool quarter)
{
    const ThemeTokens tokens = ThemeEngine::currentTokens();
    const QString base = ThemeEngine::isLightColor(tokens.card) ? QStringLiteral("#FFFFFF") : tokens.card;
    row.background = QColor(ThemeEngine::mixColor(tokens.primary, base, quarter ? 0.55 : 0.82));
    row.bold = true;
}

// Copies display texts, not the underlying numbers, so the sheet shows amounts and dates just as
// the table does. Total rows are ordinary model rows and are copied along in their place.
SheetTable sheetFromTable(const QAbstractItemModel* model)
{
    SheetTable sheet;
    const int columns = model->columnCount();
    for (int c = 0; c < columns; ++c) {
        const QString header = model->headerData(c, Qt::Horizontal).toString();
        // A column without a header gets its one-based number: column 0 becomes "1".
        sheet.headers << (header.isEmpty() ? QString::number(c + 1) : header);
    }
    const int rows = model->rowCount();
    sheet.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        cells.reserve(columns);
        for (int c = 0; c < columns; ++c)
            cells << model->index(r, c).data().toString();
        sheet.rows << cells;
    }
    return sheet;
}

AnnualPage::AnnualPage(AppContext& context, QWidget* parent, FirstSync firstSync)
    : QWidget(parent)
    , context_(context)
{
    QString error;
    // A ledger that cannot be opened is reported, but the page is still built; reload checks later
    // whether the connection is open.
    if (!openAnnualDatabase(store_, context_.paths.dataDir, &error))
        showWarning(this, QStringLiteral("全年回款库"), error.isEmpty() ? QStringLiteral("无法打开独立库。") : error);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 22);
    root->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("全年销售回款表"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("pageSub"));
    titles->addWidget(title);
    titles->addWidget(statusLabel_);
    header->addLayout(titles, 1);
    // Too narrow for the titles and all of these, the controls continue on a further line
    // rather than squeeze the titles or the fields; each field stays with its caption.
    auto* controls = new WrapRowLayout;
    yearCombo_ = new QComboBox(this);
    const int currentYear = QDate::currentDate().year();
    // Years run downwards from next year to ten years back. In 2025 the list is 2026, 2025, ...
    // 2015, so index 1 is the current year; changing where the loop starts means changing that
    // index as well.
    for (int y = currentYear + 1; y >= currentYear - 10; --y)
        yearCombo_->addItem(QString::number(y), y);
    yearCombo_->setCurrentIndex(1);
    controls->addTogether({new QLabel(QStringLiteral("年份"), this), yearCombo_});
    signerEdit_ = new QLineEdit(this);
    signerEdit_->setPlaceholderText(QStringLiteral("署名"));
    signerEdit_->setMaximumWidth(100);
    controls->addTogether({new QLabel(QStringLiteral("署名"), this), signerEdit_});
    codeEdit_ = new QLineEdit(this);
    codeEdit_->setPlaceholderText(QStringLiteral("编号"));
    codeEdit_->setMaximumWidth(100);
    controls->addTogether({new QLabel(QStringLiteral("编号"), this), codeEdit_});
    auto* syncButton = makeNamedButton(QStringLiteral("从订单同步"), QString(), this);
    syncButton_ = syncButton;
    syncButton->setToolTip(QStringLiteral("同步 CRM 订单到独立库（保留手录）"));
    controls->addWidget(syncButton);
    auto* exportButton = makeNamedButton(QStringLiteral("导出 Excel"), QStringLiteral("secondary"), this);
    controls->addWidget(exportButton);
    header->addLayout(controls);
    root->addLayout(header);

    // The ledger's own signer wins. Only when it is blank does the book's user name fill the
    // field, and that may be the text shown for an unnamed book.
    QString signer = annualSetting(store_.db, QStringLiteral("report_signer_v1"), QString());
    if (signer.trimmed().isEmpty() && context_.settings)
        signer = reportUserName(*context_.settings);
    signerEdit_->setText(signer);
    codeEdit_->setText(annualSetting(store_.db, QStringLiteral("report_code_v1"), QStringLiteral("编号Y")));

    tabs_ = new QTabWidget(this);
    tabs_->setElideMode(Qt::ElideRight); // the signer's tab, however long the name
    // Tabs are numbered by the order of these calls: performance 0, contracts 1, receipts 2. Later
    // code addresses them by number, for instance to put the signer into the title of tab 2, so a
    // new tab in between would shift them.
    auto makeTab = [this](const QString& name) {
        auto* page = new QWidget(tabs_);
        page->setObjectName(QStringLiteral("pageCard"));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(10, 10, 10, 10);
        tabs_->addTab(page, name);
        return layout;
    };
    // The returned order is add, edit, delete. The connections further down pick the buttons by
    // position 0, 1 and 2 and depend on it.
    auto buttonRow = [](QWidget* parent, QVBoxLayout* layout) {
        auto* row = new QHBoxLayout;
        QList<QPushButton*> buttons{makeNamedButton(QStringLiteral("新增手录"), QString(), parent),
                                    makeNamedButton(QStringLiteral("编辑手录"), QStringLiteral("secondary"), parent),
                                    makeNamedButton(QStringLiteral("删除手录"), QStringLiteral("ghost"), parent)};
        for (QPushButton* b : buttons)
            row->addWidget(b);
        row->addStretch();
        layout->addLayout(row);
        return buttons;
    };

    QVBoxLayout* performanceLayout = makeTab(QStringLiteral("业绩"));
    QWidget* performanceTab = tabs_->widget(0);
    ledgerTitle_ = new ElidedLabel(performanceTab);
    ledgerTitle_->setObjectName(QStringLiteral("pageSub"));
    performanceLayout->addWidget(ledgerTitle_);
    const QList<QPushButton*> performanceButtons = buttonRow(performanceTab, performanceLayout);
    performanceTable_ = makeAnnualTable(performanceTab,
                                        {QStringLiteral("编号"), QStringLiteral("订单日期"), QStringLiteral("客户单位"),
                                         QStringLiteral("产品名称"), QStringLiteral("数量"), QStringLiteral("总金额"),
                                         QStringLiteral("已收货款"), QStringLiteral("未收货款"), QStringLiteral("实收余款"),
                                         QStringLiteral("收历年货款"), QStringLiteral("留质保金"), QStringLiteral("佣金"),
                                         QStringLiteral("备注")},
                                        {2, 3}); // 客户单位, 产品名称
    performanceLayout->addWidget(performanceTable_, 1);

    QVBoxLayout* contractLayout = makeTab(QStringLiteral("合同"));
    // This tab is a second view of the performance records, with payments and dates instead of the
    // received amounts. It has no buttons of its own; the records are edited on the first tab.
    contractTable_ = makeAnnualTable(tabs_->widget(1),
                                     {QStringLiteral("合同号"), QStringLiteral("单位名称"), QStringLiteral("产品型号规格"),
                                      QStringLiteral("数量"), QStringLiteral("总价"), QStringLiteral("付款1"),
                                      QStringLiteral("日期"), QStringLiteral("付款2"), QStringLiteral("日期"),
                                      QStringLiteral("付款3"), QStringLiteral("日期"), QStringLiteral("余款"),
                                      QStringLiteral("佣金"), QStringLiteral("票开"), QStringLiteral("调试"),
                                      QStringLiteral("地址")},
                                     {1, 2}); // 单位名称, 产品型号规格
    contractLayout->addWidget(contractTable_);

    QVBoxLayout* receiptLayout = makeTab(QStringLiteral("到账记录"));
    QWidget* receiptTab = tabs_->widget(2);
    const QList<QPushButton*> receiptButtons = buttonRow(receiptTab, receiptLayout);
    receiptTable_ = makeAnnualTable(receiptTab, {QStringLiteral("日期"), QStringLiteral("账户"), QStringLiteral("金额"),
                                                 QStringLiteral("单位"), QStringLiteral("用途")},
                                   {3}); // 单位
    receiptLayout->addWidget(receiptTable_, 1);
    root->addWidget(tabs_, 1);

    connect(syncButton, &QPushButton::clicked, this, &AnnualPage::syncFromOrders);
    connect(exportButton, &QPushButton::clicked, this, &AnnualPage::exportExcel);
    // Connected only after the year list is filled and the current year chosen, so building the
    // combo box does not call fillTables while the tables are still missing.
    connect(yearCombo_, &QComboBox::currentIndexChanged, this, [this] { fillTables(); });
    connect(signerEdit_, &QLineEdit::editingFinished, this, &AnnualPage::saveHeaderSettings);
    connect(codeEdit_, &QLineEdit::editingFinished, this, &AnnualPage::saveHeaderSettings);
    connect(performanceButtons.at(0), &QPushButton::clicked, this, &AnnualPage::addPerformanceRecord);
    connect(performanceButtons.at(1), &QPushButton::clicked, this, &AnnualPage::editSelectedPerformanceRecord);
    connect(performanceButtons.at(2), &QPushButton::clicked, this, &AnnualPage::deletePerformanceRecord);
    connect(receiptButtons.at(0), &QPushButton::clicked, this, &AnnualPage::addBankReceipt);
    connect(receiptButtons.at(1), &QPushButton::clicked, this, &AnnualPage::editSelectedBankReceipt);
    connect(receiptButtons.at(2), &QPushButton::clicked, this, &AnnualPage::deleteBankReceipt);
    // A double click takes the same path as the edit button, so on a synced or total row it ends
    // in a message instead of a dialog.
    connect(performanceTable_, &QTableView::doubleClicked, this, &AnnualPage::editSelectedPerformanceRecord);
    connect(receiptTable_, &QTableView::doubleClicked, this, &AnnualPage::editSelectedBankReceipt);

    // In the background case the constructor normally returns with the tables still empty, and
    // they are filled when the sync reports back. Otherwise the sync has finished and the tables
    // are filled before the constructor returns.
    if (firstSync == FirstSync::InBackground)
        reload();
    else
        syncFromOrders();
}

// The join must come first: destroying a std::thread that is still joinable ends the program. A
// result the worker has already queued finds its QPointer empty afterwards and does nothing.
AnnualPage::~AnnualPage()
{
    waitForBackgroundSync();
    closeAnnualDatabase(store_);
}

void AnnualPage::reload()
{
    // A display must not wait for the sync: it runs on a thread of its own and the tables are
    // filled when it is done. Without a book or ledger file to open there, it runs here.
    if (syncThread_.joinable()) {
        // Requests made during a running sync collapse into one flag, so three calls lead to one
        // further sync, started by finishBackgroundSync.
        syncAgain_ = true;
        return;
    }
    // Only the file paths go to the worker. A Qt SQL connection may be used only in the thread
    // that created it, so the worker opens its own from these paths.
    const QString ledgerPath = store_.db.isOpen() ? store_.db.databaseName() : QString();
    const QString bookPath = context_.db ? context_.db->handle().databaseName() : QString();
    // An in-memory database belongs to its one connection; a second connection under the same name
    // would see a different, empty database.
    if (ledgerPath.isEmpty() || bookPath.isEmpty() || bookPath == QLatin1String(":memory:")) {
        syncFromOrders();
        return;
    }
    setSyncBusy(true);
    // The page may be destroyed before the queued result is handled. The worker merely carries
    // this pointer along; it is tested and used in the lambda that runs on the application's
    // thread.
    QPointer<AnnualPage> page(this);
    syncThread_ = std::thread([page, ledgerPath, bookPath] {
        QString error;
        const bool synced = syncOnOwnConnections(ledgerPath, bookPath, &error);
        // Posting to qApp moves the result to the application's thread, where widgets may be
        // touched. The call is queued and does not wait, so a page that is joining the worker
        // meanwhile cannot block it.
        QMetaObject::invokeMethod(
            qApp,
            [page, synced, error] {
                if (page)
                    page->finishBackgroundSync(synced, error);
            },
            Qt::QueuedConnection);
    });
}

// Blocks the caller until the worker has ended. After a join the thread is no longer joinable, so
// further calls return at once and callers need not check first.
void AnnualPage::waitForBackgroundSync()
{
    if (syncThread_.joinable())
        syncThread_.join();
}

// Leaving the busy state does not restore the status text; the fillTables call that follows the
// sync writes the new one.
void AnnualPage::setSyncBusy(bool busy)
{
    syncButton_->setEnabled(!busy);
    if (busy) {
        statusLabel_->setText(QStringLiteral("正在从订单同步…"));
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void AnnualPage::finishBackgroundSync(bool synced, const QString& error)
{
    // The worker has posted its result but is still joinable, and reload would take that for a
    // running sync. Joining here lets the repeat below start a new thread. If syncFromOrders has
    // joined it already, this does nothing.
    waitForBackgroundSync();
    setSyncBusy(false);
    // After a failed sync the tables are still filled, with whatever the ledger holds.
    if (!synced)
        showWarning(this, QStringLiteral("同步失败"), error.isEmpty() ? QStringLiteral("无法从订单同步。") : error);
    takeSignerFromUserName();
    fillTables();
    if (syncAgain_) {
        // Cleared before reload, so that only a request arriving during the next run sets it again
        // and the repeats come to an end.
        syncAgain_ = false;
        reload();
    }
}

int AnnualPage::selectedYear() const
{
    return yearCombo_->currentData().toInt();
}

// A blank field yields a fixed word, so titles, tab names and the export always have some text to
// use.
QString AnnualPage::signerText() const
{
    const QString signer = signerEdit_->text().trimmed();
    return signer.isEmpty() ? QStringLiteral("工作") : signer;
}

void AnnualPage::syncFromOrders()
{
    // One sync at a time: one still running on its thread ends first.
    waitForBackgroundSync();
    // Without a book there is nothing to synchronise, but the ledger's own rows are still shown
    // below.
    if (context_.db) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QString error;
        const bool synced = syncAnnualFromCrm(store_.db, context_.db->handle(), &error);
        // The normal cursor returns before a warning opens, so the message box is not shown under
        // a wait cursor.
        QApplication::restoreOverrideCursor();
        if (!synced)
            showWarning(this, QStringLiteral("同步失败"), error.isEmpty() ? QStringLiteral("无法从订单同步。") : error);
    }
    takeSignerFromUserName();
    fillTables();
}

void AnnualPage::takeSignerFromUserName()
{
    // Only a name the user really set becomes the signer: the placeholder of an unnamed
    // book must never be taken (and stored back) as a name.
    if (context_.settings) {
        // Reads the raw setting and not reportUserName, because the latter gives a placeholder for
        // an unnamed book.
        const QString stored = context_.settings->getString(QStringLiteral("report_user_name_v1")).value_or(QString());
        const QString name = stored.trimmed();
        if (!name.isEmpty()) {
            // Stored and shown together: fillTables, which follows in both callers, saves whatever
            // the signer field contains, so an old text left in the field would overwrite the name
            // again. setText does not emit editingFinished, so no extra save is triggered.
            storeSetting(QStringLiteral("report_signer_v1"), name);
            signerEdit_->setText(name);
        }
    }
}

// An empty value is written every time, because a missing key and a stored empty text both read as
// empty here and cannot be told apart.
void AnnualPage::storeSetting(const QString& key, const QString& value)
{
    // Unchanged values are not written again: a write would make the ledger look changed.
    if (annualSetting(store_.db, key, QString()) != value || value.isEmpty())
        setAnnualSetting(store_.db, key, value);
}

// Brings the header fields, the ledger settings, the book's user name and the titles into
// agreement. It runs when a field is left and also in every fillTables, since the ledger title
// contains the selected year.
void AnnualPage::saveHeaderSettings()
{
    const QString signer = signerText();
    QString code = codeEdit_->text().trimmed();
    if (code.isEmpty())
        code = QStringLiteral("编号Y");
    // Replacing the text moves the cursor and drops the undo history, so the field is touched only
    // when trimming or the default really changed it.
    if (signerEdit_->text() != signer)
        signerEdit_->setText(signer);
    if (codeEdit_->text() != code)
        codeEdit_->setText(code);
    storeSetting(QStringLiteral("report_signer_v1"), signer);
    storeSetting(QStringLiteral("report_code_v1"), code);
    // The signer is passed on to the book as its user name, which takeSignerFromUserName reads
    // back after a sync. The placeholder is held back, or an unnamed book would seem to have a
    // name.
    if (context_.settings && signer != kUnsetUserName) {
        const QString stored = context_.settings->getString(QStringLiteral("report_user_name_v1")).value_or(QString());
        if (stored != signer)
            context_.settings->setString(QStringLiteral("report_user_name_v1"), signer);
    }
    ledgerTitle_->setFullText(annualTitleText(selectedYear(), signer, code));
    tabs_->setTabText(2, QStringLiteral("%1到账记录").arg(signer));
    tabs_->setTabToolTip(2, tabs_->tabText(2));
}

void AnnualPage::fillTables()
{
    // What the last read saw: the header settings below write only what changed, so an equal
    // stamp means no row of the ledger moved since.
    const std::optional<ConnectionStamp> stamp = readConnectionStamp(store_.db);
    saveHeaderSettings();
    const int year = selectedYear();
    const QDate today = QDate::currentDate();
    // The lists are read again when the ledger, the year or the day changed, and also whenever no
    // stamp could be read, since then nothing proves that the old lists still hold.
    if (!stamp || stamp != listedStamp_ || year != listedYear_ || today != listedDay_) {
        // One read serves two tabs: the contract tab shows these records directly, the performance
        // tab shows them with the total rows that buildAnnualYearTable adds.
        records_ = listPerformanceRecords(store_.db, year);
        receipts_ = listBankReceipts(store_.db, year);
        yearRows_ = buildAnnualYearTable(records_);
        receiptSum_ = 0;
        for (const BankReceipt& b : std::as_const(receipts_))
            receiptSum_ += b.amount;
        // Taken again after saveHeaderSettings, whose own writes may have moved the stamp; with
        // the earlier one, the next call would see a change and read everything again. An
        // unreadable first stamp is stored as none, which forces a new read next time.
        listedStamp_ = stamp ? readConnectionStamp(store_.db) : std::nullopt;
        listedYear_ = year;
        // A blank date shows today's date: a new day reads again.
        listedDay_ = today;
    }

    // The cells are made when the view shows them.
    modelOf(performanceTable_)->setRowSource(int(yearRows_.size()), [this](int r) {
        // The source looks into the member lists whenever a cell is needed, not just now. Whoever
        // replaces the lists must set the sources again, as this method does on every call; an
        // index outside the list gives an empty row.
        if (r < 0 || r >= yearRows_.size())
            return TextTableRow();
        const AnnualYearRow& row = yearRows_.at(r);
        if (row.kind == AnnualRowKind::RecordRow) {
            const PerformanceRecord& p = row.record;
            return storedRow({p.record_code, compactDateText(p.order_date), p.customer_name, p.product_name,
                              p.quantity, amountText(p.amount_total), amountText(p.amount_received),
                              amountText(p.amount_re_received), amountText(p.amount_balance),
                              amountText(p.amount_prior_year), amountText(p.warranty_amount),
                              amountText(p.commission), p.note},
                             p.id, p.source);
        }
        TextTableRow total;
        // The label and four blanks cover columns 0 to 4, so the totals begin under 总金额, column 5.
        // The blank added after them belongs to 备注.
        total.cells = QStringList{row.label, QString(), QString(), QString(), QString()};
        for (double value : row.totals)
            total.cells << amountText(value);
        total.cells << QString();
        styleTotalRow(total, row.kind == AnnualRowKind::QuarterTotal);
        return total;
    });

    modelOf(contractTable_)->setRowSource(int(records_.size()), [this](int r) {
        if (r < 0 || r >= records_.size())
            return TextTableRow();
        const PerformanceRecord& p = records_.at(r);
        // A total of 1000 with payments of 600 and 300 leaves 100. Payments of 700 and 400 exceed
        // the total and show 0, not -100.
        const double rest = qMax(0.0, p.amount_total - p.pay1 - p.pay2 - p.pay3);
        return storedRow({p.record_code, p.customer_name, p.product_name, p.quantity, amountText(p.amount_total),
                          amountText(p.pay1), contractDateText(p.pay1_date), amountText(p.pay2),
                          contractDateText(p.pay2_date), amountText(p.pay3), contractDateText(p.pay3_date),
                          amountText(rest), amountText(p.commission), p.invoice_no, p.debug_status, p.address},
                         p.id, p.source);
    });

    // The receipts' total row first, then one row per receipt.
    modelOf(receiptTable_)->setRowSource(int(receipts_.size()) + 1, [this](int r) {
        // Receipt i is shown in row i + 1, hence the r - 1 below. Without receipts the table still
        // has this one row, so its row count does not tell whether there is data.
        if (r == 0) {
            TextTableRow total;
            total.cells = QStringList{QString(), QString(), amountText(receiptSum_), QStringLiteral("合计"), QString()};
            styleTotalRow(total, false);
            return total;
        }
        if (r < 1 || r > receipts_.size())
            return TextTableRow();
        const BankReceipt& b = receipts_.at(r - 1);
        return storedRow({compactDateText(b.receipt_date), b.account, amountText(b.amount), b.customer_name,
                          b.purpose},
                         b.id, b.source);
    });

    statusLabel_->setText(QStringLiteral("%1 年：业绩 %2 条，到账 %3 条（独立库，含手录）")
                              .arg(year)
                              .arg(records_.size())
                              .arg(receipts_.size()));
    // Repeated from saveHeaderSettings with the same text; the tooltip shows the name in full
    // where the tab elides it.
    tabs_->setTabText(2, QStringLiteral("%1到账记录").arg(signerText()));
    tabs_->setTabToolTip(2, tabs_->tabText(2));
}

// An id below 1 marks a new row and changes only the window title. Whether the row is inserted or
// updated is decided by the store function the caller passes, so the dialog itself does not touch
// the ledger.
bool AnnualPage::editPerformanceRecord(QWidget* parent, PerformanceRecord& record, const StoreRow<PerformanceRecord>& store)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(record.id < 1 ? QStringLiteral("新增手录业绩") : QStringLiteral("编辑手录业绩"));
    dialog.resize(520, 640);
    dialog.setStyleSheet(ThemeEngine::currentStyleSheet());
    auto* form = new QFormLayout;
    // Stored and shown text are separate arguments because date fields show just the first ten
    // characters: "2024-03-07 10:15" appears as "2024-03-07", while the full text is kept for an
    // untouched field.
    auto line = [&dialog](const QString& stored, const QString& shown) {
        return KeptLine(new QLineEdit(shown, &dialog), stored);
    };
    auto amount = [&dialog](double stored) { return KeptAmount(amountBox(stored, &dialog, true), stored); };
    const KeptLine code = line(record.record_code, record.record_code);
    const KeptLine date = line(record.order_date, record.order_date.left(10));
    date.edit->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    const KeptLine customer = line(record.customer_name, record.customer_name);
    const KeptLine product = line(record.product_name, record.product_name);
    const KeptLine quantity = line(record.quantity, record.quantity);
    const KeptAmount total = amount(record.amount_total);
    const KeptAmount received = amount(record.amount_received);
    const KeptAmount reReceived = amount(record.amount_re_received);
    const KeptAmount balance = amount(record.amount_balance);
    const KeptAmount prior = amount(record.amount_prior_year);
    const KeptAmount warranty = amount(record.warranty_amount);
    const KeptAmount commission = amount(record.commission);
    const KeptAmount pay1 = amount(record.pay1);
    const KeptLine pay1Date = line(record.pay1_date, record.pay1_date.left(10));
    const KeptAmount pay2 = amount(record.pay2);
    const KeptLine pay2Date = line(record.pay2_date, record.pay2_date.left(10));
    const KeptAmount pay3 = amount(record.pay3);
    const KeptLine pay3Date = line(record.pay3_date, record.pay3_date.left(10));
    const KeptLine invoice = line(record.invoice_no, record.invoice_no);
    const KeptLine debug = line(record.debug_status, record.debug_status);
    const KeptLine address = line(record.address, record.address);
    const KeptLine note = line(record.note, record.note);
    form->addRow(QStringLiteral("编号/合同号"), code.edit);
    form->addRow(QStringLiteral("订单日期"), date.edit);
    form->addRow(QStringLiteral("客户单位"), customer.edit);
    form->addRow(QStringLiteral("产品名称"), product.edit);
    form->addRow(QStringLiteral("数量"), quantity.edit);
    form->addRow(QStringLiteral("总金额"), total.box);
    form->addRow(QStringLiteral("已收货款"), received.box);
    form->addRow(QStringLiteral("未收货款"), reReceived.box);
    form->addRow(QStringLiteral("实收余款"), balance.box);
    form->addRow(QStringLiteral("收历年货款"), prior.box);
    form->addRow(QStringLiteral("留质保金"), warranty.box);
    form->addRow(QStringLiteral("佣金"), commission.box);
    form->addRow(QStringLiteral("付款1/日期"), pay1.box);
    form->addRow(QString(), pay1Date.edit);
    form->addRow(QStringLiteral("付款2/日期"), pay2.box);
    form->addRow(QString(), pay2Date.edit);
    form->addRow(QStringLiteral("付款3/日期"), pay3.box);
    form->addRow(QString(), pay3Date.edit);
    form->addRow(QStringLiteral("票开"), invoice.edit);
    form->addRow(QStringLiteral("调试"), debug.edit);
    form->addRow(QStringLiteral("地址"), address.edit);
    form->addRow(QStringLiteral("备注"), note.edit);
    auto typed = [&] {
        // Starts from a copy, so members without a field in the dialog, such as the id and the
        // order links, survive the edit.
        PerformanceRecord r = record;
        r.record_code = code.value();
        r.order_date = date.value();
        r.customer_name = customer.value();
        r.product_name = product.value();
        r.quantity = quantity.value();
        r.amount_total = total.value();
        r.amount_received = received.value();
        r.amount_re_received = reReceived.value();
        r.amount_balance = balance.value();
        r.amount_prior_year = prior.value();
        r.warranty_amount = warranty.value();
        r.commission = commission.value();
        r.pay1 = pay1.value();
        r.pay1_date = pay1Date.value();
        r.pay2 = pay2.value();
        r.pay2_date = pay2Date.value();
        r.pay3 = pay3.value();
        r.pay3_date = pay3Date.value();
        r.invoice_no = invoice.value();
        r.debug_status = debug.value();
        r.address = address.value();
        r.note = note.value();
        r.source = QStringLiteral("manual");
        return r;
    };
    // Checked and written before the dialog closes, so neither a missing customer nor a
    // refused write costs anything typed.
    return runManualRowDialog(dialog, form, customer.edit, QStringLiteral("客户单位不能为空。"), typed, store, record);
}

bool AnnualPage::editBankReceipt(QWidget* parent, BankReceipt& receipt, const StoreRow<BankReceipt>& store)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(receipt.id < 1 ? QStringLiteral("新增手录到账") : QStringLiteral("编辑手录到账"));
    dialog.resize(420, 280);
    dialog.setStyleSheet(ThemeEngine::currentStyleSheet());
    auto* form = new QFormLayout;
    const KeptLine date(new QLineEdit(receipt.receipt_date.left(10), &dialog), receipt.receipt_date);
    date.edit->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    // An empty stored account is shown as 公司户. If the field is left alone, value() gives back the
    // stored empty text, and the check in typed then turns it into 公司户, so the row is saved with
    // what the user saw.
    const KeptLine account(
        new QLineEdit(receipt.account.isEmpty() ? QStringLiteral("公司户") : receipt.account, &dialog), receipt.account);
    const KeptAmount amount(amountBox(receipt.amount, &dialog, false), receipt.amount);
    const KeptLine customer(new QLineEdit(receipt.customer_name, &dialog), receipt.customer_name);
    const KeptLine purpose(new QLineEdit(receipt.purpose, &dialog), receipt.purpose);
    form->addRow(QStringLiteral("到账日期"), date.edit);
    form->addRow(QStringLiteral("账户"), account.edit);
    form->addRow(QStringLiteral("金额"), amount.box);
    form->addRow(QStringLiteral("单位"), customer.edit);
    form->addRow(QStringLiteral("用途"), purpose.edit);
    auto typed = [&] {
        BankReceipt r = receipt;
        r.receipt_date = date.value();
        r.account = account.value();
        if (r.account.trimmed().isEmpty())
            r.account = QStringLiteral("公司户");
        r.amount = amount.value();
        r.customer_name = customer.value();
        r.purpose = purpose.value();
        r.source = QStringLiteral("manual");
        return r;
    };
    return runManualRowDialog(dialog, form, customer.edit, QStringLiteral("单位不能为空。"), typed, store, receipt);
}

// A null source means that no stored row is selected, either nothing at all or a total row, and
// shows noneText. A source other than "manual" shows syncedText. Callers may use the record only
// after a true result, as the null case is sorted out here.
bool AnnualPage::isManualRow(const QString* source, const QString& noneText, const QString& syncedText)
{
    if (!source || *source != QLatin1String("manual")) {
        showInformation(this, QStringLiteral("提示"), source ? syncedText : noneText);
        return false;
    }
    return true;
}

// A failed change leaves the tables untouched, since nothing new needs to be shown.
void AnnualPage::showChangeResult(bool ok, const QString& error)
{
    if (ok)
        fillTables();
    else
        showWarning(this, QStringLiteral("失败"), error);
}

void AnnualPage::addPerformanceRecord()
{
    PerformanceRecord record;
    record.order_date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    record.source = QStringLiteral("manual");
    // The insert counts as successful when it returns an id above 0. Otherwise its error appears
    // over the dialog, which stays open.
    if (editPerformanceRecord(this, record, [this](const PerformanceRecord& typed, QString* error) {
            return insertPerformanceRecord(store_.db, typed, error) > 0;
        }))
        fillTables();
}

void AnnualPage::addBankReceipt()
{
    BankReceipt receipt;
    receipt.receipt_date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    receipt.account = QStringLiteral("公司户");
    receipt.source = QStringLiteral("manual");
    // Works like the performance dialog: the tables are filled again only after the insert
    // succeeded and the dialog closed with OK.
    if (editBankReceipt(this, receipt, [this](const BankReceipt& typed, QString* error) {
            return insertBankReceipt(store_.db, typed, error) > 0;
        }))
        fillTables();
}

// Searches the records already listed for the year and returns a copy, so the caller's record
// stays valid when a later fillTables replaces the list. A selection without a stored record's id
// ends in an empty optional.
std::optional<PerformanceRecord> AnnualPage::selectedPerformanceRecord() const
{
    const qint64 id = selectedId(performanceTable_);
    if (id > 0)
        for (const PerformanceRecord& r : records_)
            if (r.id == id)
                return r;
    return std::nullopt;
}

std::optional<BankReceipt> AnnualPage::selectedBankReceipt() const
{
    const qint64 id = selectedId(receiptTable_);
    if (id > 0)
        for (const BankReceipt& r : receipts_)
            if (r.id == id)
                return r;
    return std::nullopt;
}

void AnnualPage::editSelectedPerformanceRecord()
{
    std::optional<PerformanceRecord> record = selectedPerformanceRecord();
    if (!isManualRow(record ? &record->source : nullptr, QStringLiteral("请选手录业绩明细行。"), QStringLiteral("CRM 同步行请到订单页修改；此处仅可改手录。")))
        return;
    // The dialog works on a copy that keeps the id, which tells the update which row to change.
    PerformanceRecord copy = *record;
    if (editPerformanceRecord(this, copy, [this](const PerformanceRecord& typed, QString* error) {
            return updateManualPerformanceRecord(store_.db, typed, error);
        }))
        fillTables();
}

void AnnualPage::editSelectedBankReceipt()
{
    std::optional<BankReceipt> receipt = selectedBankReceipt();
    if (!isManualRow(receipt ? &receipt->source : nullptr, QStringLiteral("请选手录到账行。"), QStringLiteral("CRM 同步到账请到订单收款明细修改。")))
        return;
    BankReceipt copy = *receipt;
    if (editBankReceipt(this, copy, [this](const BankReceipt& typed, QString* error) {
            return updateManualBankReceipt(store_.db, typed, error);
        }))
        fillTables();
}

void AnnualPage::deletePerformanceRecord()
{
    std::optional<PerformanceRecord> record = selectedPerformanceRecord();
    // The origin is checked before the question is asked, so nobody confirms a deletion that would
    // then be refused.
    if (!isManualRow(record ? &record->source : nullptr, QStringLiteral("请选手录业绩明细行。"), QStringLiteral("仅可删除手录记录。")))
        return;
    if (!askYesNo(this, QStringLiteral("确认"), QStringLiteral("删除该手录业绩？")))
        return;
    QString error;
    // The error text is taken by reference, so showChangeResult sees what the delete wrote into
    // it, whichever argument is evaluated first.
    showChangeResult(deleteManualPerformanceRecord(store_.db, record->id, &error), error);
}

void AnnualPage::deleteBankReceipt()
{
    std::optional<BankReceipt> receipt = selectedBankReceipt();
    if (!isManualRow(receipt ? &receipt->source : nullptr, QStringLiteral("请选手录到账行。"), QStringLiteral("仅可删除手录到账。")))
        return;
    if (!askYesNo(this, QStringLiteral("确认"), QStringLiteral("删除该手录到账？")))
        return;
    QString error;
    showChangeResult(deleteManualBankReceipt(store_.db, receipt->id, &error), error);
}

void AnnualPage::exportExcel()
{
    // Brings the lists, the titles and the normalised signer up to date before anything is
    // exported.
    fillTables();
    // Tests the lists and not the tables, because the receipts table has its total row even when
    // there are no receipts.
    if (records_.isEmpty() && receipts_.isEmpty()) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("当前年份没有可导出的数据。"));
        return;
    }
    const QString signer = signerText();
    const QString path = chooseSaveFile(this, QStringLiteral("导出全年销售回款表"),
                                        QStringLiteral("%1年回款业绩表.xlsx").arg(selectedYear()),
                                        QStringLiteral("Excel (*.xlsx)"));
    // An empty path means that the file dialog was cancelled, so nothing is written and no message
    // appears.
    if (path.isEmpty())
        return;
    SheetTable performance = sheetFromTable(performanceTable_->model());
    performance.name = QStringLiteral("业绩");
    SheetTable contracts = sheetFromTable(contractTable_->model());
    contracts.name = QStringLiteral("合同");
    SheetTable receipts = sheetFromTable(receiptTable_->model());
    // Uses the same wording as the tab, so the sheet carries the signer's name too.
    receipts.name = QStringLiteral("%1到账记录").arg(signer);
    QString error;
    // The file is opened for the user only after it was written completely; a failure shows the
    // writer's text, or a general one if that is empty.
    if (XlsxWriter::writeWorkbook(path, {performance, contracts, receipts}, &error))
        openLocalFile(path);
    else
        showWarning(this, QStringLiteral("导出失败"), error.isEmpty() ? QStringLiteral("无法写入文件") : error);
}

} // namespace tavrin
