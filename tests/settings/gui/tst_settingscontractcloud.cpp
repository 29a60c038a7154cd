/*
 * Exercises the contract number and cloud sync groups of the settings page inside a real main
 * window, with a local HTTP server in place of the sync service. Context, server and address are
 * set up once; init() then clears orders, customers and the settings concerned and builds a new
 * window, since its page reads them on loading. Cases work through the widgets and compare three
 * views: what the page shows, what prompts_ recorded, and what stored() reads from the database
 * file. The cloud cases also look at the requests the server received.
 */
#include "app/AppContext.h"
#include "orders/ContractNumbers.h"
#include "settings/gui/CloudSyncGroup.h"
#include "settings/gui/ContractNumberGroup.h"
#include "settings/gui/SettingsPage.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/TestHttpServer.h"
#include "support/gui/ModalCloser.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <optional>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kUploadRoute = QStringLiteral("/db-sync/upload");
// Planted in the mail settings by initTestCase(). It must never appear in an uploaded copy, yet
// must survive in the local database.
const QString kMailSecret = QStringLiteral("Mail-Secret-9c41");

// Runs fn on a connection of its own to the database file.
template <typename Fn>
void withConnection(const QString& path, Fn fn)
{
    // Connection names are global to the process; a random one cannot replace the application's
    // own connection.
    const QString name = QUuid::createUuid().toString();
    {
        // The inner block ends the life of db before removeDatabase(), which requires that the
        // connection is no longer in use. For the same reason fn must not keep a query beyond its
        // own run.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // If the file does not open, fn is skipped without a message, so a caller that needs its
        // checks to have run must record that itself.
        if (db.open())
            fn(db);
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

class SettingsContractCloudTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modeComboStoresOnChangeOnly_data();
    void modeComboStoresOnChangeOnly();
    void switchingToGlobalFillsAMissingNext();
    void savePattern_data();
    void savePattern();
    void informationRows();
    void emptyBook();
    void perDateCountsToday();
    void fixNextSequence_data();
    void fixNextSequence();
    void rescan_data();
    void rescan();
    void saveModeAndSequence();

    void refreshWithCloudOnAsksNothing();
    void disclaimerRefused();
    void switchOnMakesTheFirstUpload_data();
    void switchOnMakesTheFirstUpload();
    void switchOff();
    void syncNowButton_data();
    void syncNowButton();
    void statusFollowsTheService();
    void windowWatchesOnlyAnEnabledBook_data();
    void windowWatchesOnlyAnEnabledBook();

private:
    void addOrder(const QString& contractNo, const QString& orderTime, const QString& subject, const QString& company);
    // The value of a setting in the database file, or std::nullopt if the key has no row; an empty
    // value is something different.
    std::optional<QString> stored(const QString& key) const;
    void removeSetting(const QString& key);
    QPushButton* button(const QString& text) const;
    QWidget* field(const QString& label) const; // the control beside a form label of the contract group
    QStringList listLines() const;
    QLabel* statusLabel() const;
    QCheckBox* cloudSwitch() const { return cloud_->findChild<QCheckBox*>(); }
    void clickYesOnDisclaimer(QString* title, QString* text, bool* noIsDefault);

    AppContext ctx_;
    // The order of these members matters at the end: they are destroyed in reverse, so the window
    // goes first, then the address, the server and last the context.
    std::unique_ptr<TestHttpServer> server_;
    std::unique_ptr<ScopedServiceUrl> address_;
    std::unique_ptr<MainWindow> window_;
    // This and the two group pointers are owned by the window and are valid only as long as the
    // window that init() built.
    SettingsPage* page_ = nullptr;
    ContractNumberGroup* contract_ = nullptr;
    CloudSyncGroup* cloud_ = nullptr;
    // Prompts that pass through the prompt handler. The disclaimer is a real message box and does
    // not show up here.
    QList<PromptRecord> prompts_;
    // The reply to questions only; other prompts get Ok. init() resets it to Yes.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

void SettingsContractCloudTest::initTestCase()
{
    server_ = std::make_unique<TestHttpServer>();
    QVERIFY(server_->isListening());
    // The address is replaced before the context opens, so its sync service meets the test server
    // from the start.
    address_ = std::make_unique<ScopedServiceUrl>(server_->baseUrl());
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QSqlQuery q(ctx_.db->handle());
    // REPLACE covers the case that row 1 already exists.
    QVERIFY(q.prepare(QStringLiteral("INSERT OR REPLACE INTO smtp_config (id, smtp_host, username, password) VALUES (1, ?, ?, ?)")));
    q.addBindValue(QStringLiteral("smtp.example.com"));
    q.addBindValue(QStringLiteral("sales@example.com"));
    q.addBindValue(kMailSecret);
    QVERIFY(q.exec());
}

void SettingsContractCloudTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM orders")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM customers")));
    // The rows are deleted, not emptied, because several cases depend on a setting that has never
    // been stored.
    for (const char* key : {"order_contract_pattern_v1", "contract_seq_mode", "contract_seq_next", "cloud_db_sync_enabled_v1",
                            "cloud_db_sync_last_at_v1", "cloud_db_sync_last_msg_v1"})
        removeSetting(QString::fromLatin1(key));
    server_->clearRules();
    server_->clearRequests();
    prompts_.clear();
    answer_ = QMessageBox::Yes;
    // Installed before the window is built, so a prompt raised during construction is answered
    // instead of blocking the run.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->navigateTo(QStringLiteral("settings"));
    page_ = window_->findChild<SettingsPage*>();
    QVERIFY(page_);
    contract_ = page_->findChild<ContractNumberGroup*>();
    cloud_ = page_->findChild<CloudSyncGroup*>();
    QVERIFY(contract_);
    QVERIFY(cloud_);
    // Drops what building the window or opening the page may have asked, so prompts_ holds only
    // what the case itself causes.
    prompts_.clear();
}

void SettingsContractCloudTest::cleanup()
{
    // The sync service belongs to the shared context and outlives the window, so it is deactivated
    // here; otherwise it could upload during a later case.
    ctx_.cloudSync->setActive(false);
    window_.reset();
    setPromptHandler({});
}

// Inserts an order along with a customer of its own, directly by SQL. Open pages learn nothing of
// it, so cases call refresh() afterwards.
void SettingsContractCloudTest::addOrder(const QString& contractNo, const QString& orderTime, const QString& subject,
                                         const QString& company)
{
    // A null QString would be bound as SQL NULL; this turns it into an empty string.
    const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO customers (company_name) VALUES (?)")));
    q.addBindValue(text(company));
    QVERIFY(q.exec());
    // Read before the query is prepared again, as that discards the result of the insert.
    const QVariant customer = q.lastInsertId();
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO orders (customer_id, contract_no, order_time, subject) VALUES (?, ?, ?, ?)")));
    q.addBindValue(customer);
    q.addBindValue(text(contractNo));
    q.addBindValue(text(orderTime));
    q.addBindValue(text(subject));
    QVERIFY(q.exec());
}

// Reads through a second connection, which sees only committed data. A match therefore proves that
// the value reached the file and is not just held by the running settings object.
std::optional<QString> SettingsContractCloudTest::stored(const QString& key) const
{
    std::optional<QString> value;
    withConnection(ctx_.paths.databasePath, [&](QSqlDatabase db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"));
        q.addBindValue(key);
        if (q.exec() && q.next())
            value = q.value(0).toString();
    });
    return value;
}

void SettingsContractCloudTest::removeSetting(const QString& key)
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.prepare(QStringLiteral("DELETE FROM app_settings WHERE key = ?")));
    q.addBindValue(key);
    QVERIFY(q.exec());
}

// Finds a button of the settings page by its exact label, or returns nullptr.
QPushButton* SettingsContractCloudTest::button(const QString& text) const
{
    for (QPushButton* b : page_->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Walks the rows of the form layout and returns the widget beside the label with this exact text.
// Rows without a label or field are passed over; nullptr means that no row matched.
QWidget* SettingsContractCloudTest::field(const QString& label) const
{
    auto* form = qobject_cast<QFormLayout*>(contract_->layout());
    if (!form)
        return nullptr;
    for (int row = 0; row < form->rowCount(); ++row) {
        auto* l = form->itemAt(row, QFormLayout::LabelRole);
        auto* f = form->itemAt(row, QFormLayout::FieldRole);
        if (l && f && qobject_cast<QLabel*>(l->widget()) && qobject_cast<QLabel*>(l->widget())->text() == label)
            return f->widget();
    }
    return nullptr;
}

QStringList SettingsContractCloudTest::listLines() const
{
    QStringList lines;
    auto* list = contract_->findChild<QListWidget*>();
    // The list pointer is part of the loop condition, so a group without a list gives no lines.
    for (int i = 0; list && i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// The label has no fixed text, so it is found by the prefix its states share. It is looked up anew
// at each call.
QLabel* SettingsContractCloudTest::statusLabel() const
{
    for (QLabel* l : cloud_->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("状态：")))
            return l;
    return nullptr;
}

// Must be called before the click that opens the disclaimer: the box is modal, and that click
// returns only once the box is closed. The three pointers are written later, from the callback, so
// they must point to variables that still exist then.
void SettingsContractCloudTest::clickYesOnDisclaimer(QString* title, QString* text, bool* noIsDefault)
{
    whenShown([title, text, noIsDefault] {
        // Reports false while no message box is the active modal window, and true once one has
        // been read and answered.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return false;
        *title = box->windowTitle();
        *text = box->text();
        *noIsDefault = box->defaultButton() == box->button(QMessageBox::No) && box->icon() == QMessageBox::Warning;
        box->button(QMessageBox::Yes)->click();
        return true;
    });
}

void SettingsContractCloudTest::modeComboStoresOnChangeOnly_data()
{
    QTest::addColumn<QString>("storedMode"); // empty: no row
    QTest::addColumn<QString>("shown");
    // A missing mode and an unknown one both show as global, while the older "manual" shows as
    // per_date.
    QTest::newRow("none") << "" << "global";
    QTest::newRow("per_date") << "per_date" << "per_date";
    QTest::newRow("older manual") << "manual" << "per_date";
    QTest::newRow("unknown") << "weekly" << "global";
}

// Loading a value that is shown differently, such as "manual" as per_date, must not rewrite it.
// Only a change made in the combo box is stored.
void SettingsContractCloudTest::modeComboStoresOnChangeOnly()
{
    QFETCH(QString, storedMode);
    QFETCH(QString, shown);
    if (!storedMode.isEmpty())
        QVERIFY(ctx_.settings->setString(QStringLiteral("contract_seq_mode"), storedMode));
    page_->refresh();
    auto* combo = qobject_cast<QComboBox*>(field(QStringLiteral("编号模式")));
    QVERIFY(combo);
    QCOMPARE(combo->currentData().toString(), shown);
    // Loading stores nothing of the mode.
    QCOMPARE(stored(QStringLiteral("contract_seq_mode")),
             storedMode.isEmpty() ? std::optional<QString>() : std::optional<QString>(storedMode));

    // Takes the mode that is not shown, since setting the present index again would emit no change
    // signal.
    const QString other = shown == QLatin1String("global") ? QStringLiteral("per_date") : QStringLiteral("global");
    combo->setCurrentIndex(combo->findData(other));
    QCOMPARE(stored(QStringLiteral("contract_seq_mode")), other);
    QVERIFY(prompts_.isEmpty());
}

void SettingsContractCloudTest::switchingToGlobalFillsAMissingNext()
{
    addOrder(QStringLiteral("20240301-007"), QStringLiteral("2024-03-01 10:00:00"), QStringLiteral("包装机"), QStringLiteral("甲公司"));
    QVERIFY(ctx_.settings->setString(QStringLiteral("contract_seq_mode"), QStringLiteral("per_date")));
    page_->refresh();
    // Removed after the refresh, so a value stored by the refresh cannot pass for the one that
    // switching to global has to write.
    removeSetting(QStringLiteral("contract_seq_next"));
    auto* combo = qobject_cast<QComboBox*>(field(QStringLiteral("编号模式")));
    combo->setCurrentIndex(combo->findData(QStringLiteral("global")));
    QCOMPARE(stored(QStringLiteral("contract_seq_mode")), QStringLiteral("global"));
    // The one order ends in 007, so the next number is 7 + 1 = 8.
    QCOMPARE(stored(QStringLiteral("contract_seq_next")), QStringLiteral("8"));
    QCOMPARE(contract_->findChild<QSpinBox*>()->value(), 8);
}

void SettingsContractCloudTest::savePattern_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved"); // empty: refused

    // Small letters become capitals and each # an X.
    QTest::newRow("lower case and #") << "yyyymmdd-###" << "YYYYMMDD-XXX";
    // The Y after H and the one before XXX do not belong to the date; the template must come back
    // unchanged.
    QTest::newRow("prefix and middle Y") << "HYYYYYMMDDYXXX" << "HYYYYYMMDDYXXX";
    QTest::newRow("first token of the list wins") << "YYYYMM-YYYYMMDD-XXX" << "YYYYMM-YYYYMMDD-XXX";
    // Runs longer than eight X are cut to eight, and the blanks at the end go.
    QTest::newRow("ten X give eight") << "HT-YYMMDD-XXXXXXXXXX  " << "HT-YYMMDD-XXXXXXXX";
    // The last three rows are refused for different reasons: no date token, a sequence of only one
    // X, and nothing but blanks.
    QTest::newRow("no date token") << "HY-XXX" << "";
    QTest::newRow("single X") << "YYYYMMDD-X" << "";
    QTest::newRow("empty") << "   " << "";
}

void SettingsContractCloudTest::savePattern()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    // A refused template must leave the stored value as it was, including not stored at all.
    const std::optional<QString> before = stored(QStringLiteral("order_contract_pattern_v1"));
    auto* edit = contract_->findChild<QLineEdit*>();
    edit->setText(typed);
    button(QStringLiteral("保存格式"))->click();
    QCOMPARE(prompts_.size(), 1);
    if (saved.isEmpty()) {
        QCOMPARE(prompts_[0].kind, PromptKind::Warning);
        QCOMPARE(prompts_[0].title, QStringLiteral("格式无效"));
        QCOMPARE(prompts_[0].text,
                 QStringLiteral("请包含日期占位（如 YYYYMMDD）和流水占位（如 XXX 或 ###）。\n示例：HYYYYYMMDDYXXX"));
        QCOMPARE(stored(QStringLiteral("order_contract_pattern_v1")), before);
        // The refused text stays in the field for correction; a saved one is replaced by its
        // normalised form.
        QCOMPARE(edit->text(), typed);
        return;
    }
    QCOMPARE(prompts_[0].title, QStringLiteral("已保存"));
    QCOMPARE(prompts_[0].text, QStringLiteral("合同号格式已更新为：\n%1").arg(saved));
    QCOMPARE(edit->text(), saved);
    // Read back from the file: a fresh settings reader of the same book.
    withConnection(ctx_.paths.databasePath, [&](QSqlDatabase db) {
        SettingsService second(db);
        QCOMPARE(contractPatternTemplate(loadContractNumberPattern(second)), saved);
    });
    const ContractNumberPattern pattern = loadContractNumberPattern(*ctx_.settings);
    // The book has no orders, so the preview uses sequence 1. With YYYYMMDD-XXX it would read
    // 20240301-001 on 1 March 2024.
    auto* next = qobject_cast<QLabel*>(field(QStringLiteral("下一条")));
    QCOMPARE(next->text(), formatContractNumber(pattern, QDateTime::currentDateTime(), 1));
}

// The newest order has no contract number and is left out of the list, which otherwise runs by
// order time from the newest down.
void SettingsContractCloudTest::informationRows()
{
    // Eight orders; the list shows the six newest, newest first.
    for (int i = 1; i <= 7; ++i)
        addOrder(QStringLiteral("2024030%1-00%1").arg(i), QStringLiteral("2024-03-0%1 09:00:00").arg(i),
                 QStringLiteral("设备%1").arg(i), QStringLiteral("公司%1").arg(i));
    // A time in ISO form with a T must be read like the others. Subject and company are empty and
    // show as dashes.
    addOrder(QStringLiteral("20240309-003"), QStringLiteral("2024-03-09T08:30:00"), QString(), QString());
    addOrder(QString(), QStringLiteral("2024-03-10 08:00:00"), QStringLiteral("无合同号"), QStringLiteral("公司X"));
    // With the stored value gone, the refresh has to work it out from the orders.
    removeSetting(QStringLiteral("contract_seq_next"));
    page_->refresh();

    // The maximum goes by sequence, not by date: 007 from 7 March counts although the later order
    // of 9 March has 003. The next is 8, padded to the three X of the default pattern as 008.
    QCOMPARE(qobject_cast<QLabel*>(field(QStringLiteral("已用最大")))->text(), QStringLiteral("007"));
    QCOMPARE(stored(QStringLiteral("contract_seq_next")), QStringLiteral("8"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QCOMPARE(qobject_cast<QLabel*>(field(QStringLiteral("下一条")))->text(), today + QStringLiteral("-008"));
    QCOMPARE(contract_->findChild<QSpinBox*>()->value(), 8);
    QCOMPARE(contract_->findChild<QLineEdit*>()->text(), QStringLiteral("YYYYMMDD-XXX"));
    // An ideographic space separates the four columns: contract number, date, company and subject.
    const QString sep = QStringLiteral("\u3000");
    QCOMPARE(listLines(), (QStringList{
                              QStringList{"20240309-003", "2024-03-09", "—", "—"}.join(sep),
                              QStringList{"20240307-007", "2024-03-07", "公司7", "设备7"}.join(sep),
                              QStringList{"20240306-006", "2024-03-06", "公司6", "设备6"}.join(sep),
                              QStringList{"20240305-005", "2024-03-05", "公司5", "设备5"}.join(sep),
                              QStringList{"20240304-004", "2024-03-04", "公司4", "设备4"}.join(sep),
                              QStringList{"20240303-003", "2024-03-03", "公司3", "设备3"}.join(sep),
                          }));
}

// With no orders the refresh stores 1 as the next sequence, and the list shows one placeholder row
// instead of staying blank.
void SettingsContractCloudTest::emptyBook()
{
    page_->refresh();
    QCOMPARE(qobject_cast<QLabel*>(field(QStringLiteral("已用最大")))->text(), QStringLiteral("尚无已用合同号"));
    QCOMPARE(listLines(), QStringList{QStringLiteral("（暂无）")});
    QCOMPARE(stored(QStringLiteral("contract_seq_next")), QStringLiteral("1"));
    QCOMPARE(contract_->findChild<QSpinBox*>()->value(), 1);
}

void SettingsContractCloudTest::perDateCountsToday()
{
    const QDate today = QDate::currentDate();
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    addOrder(day + QStringLiteral("-004"), today.toString(Qt::ISODate), QStringLiteral("今天"), QStringLiteral("甲"));
    // Has a higher sequence than today's order but another date. In per_date mode it must not
    // count, so the highest is 004 and the next 005.
    addOrder(QStringLiteral("20200101-090"), QStringLiteral("2020-01-01"), QStringLiteral("旧单"), QStringLiteral("乙"));
    QVERIFY(ctx_.settings->setString(QStringLiteral("contract_seq_mode"), QStringLiteral("per_date")));
    page_->refresh();
    QCOMPARE(qobject_cast<QLabel*>(field(QStringLiteral("已用最大")))->text(), QStringLiteral("004"));
    QCOMPARE(qobject_cast<QLabel*>(field(QStringLiteral("下一条")))->text(), day + QStringLiteral("-005"));
}

void SettingsContractCloudTest::fixNextSequence_data()
{
    QTest::addColumn<int>("typed");
    QTest::addColumn<QString>("storedNext");
    QTest::addColumn<int>("shown");
    // The highest sequence in use is 7.
    QTest::newRow("below the highest used") << 3 << "3" << 8;
    QTest::newRow("above") << 20 << "20" << 20;
}

void SettingsContractCloudTest::fixNextSequence()
{
    QFETCH(int, typed);
    QFETCH(QString, storedNext);
    QFETCH(int, shown);
    addOrder(QStringLiteral("20240301-007"), QStringLiteral("2024-03-01"), QStringLiteral("包装机"), QStringLiteral("甲"));
    page_->refresh();
    auto* spin = contract_->findChild<QSpinBox*>();
    spin->setValue(typed);
    button(QStringLiteral("修正下一个编号"))->click();
    QCOMPARE(stored(QStringLiteral("contract_seq_next")), storedNext);
    QCOMPARE(spin->value(), shown);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_[0].title, QStringLiteral("已修正"));
    // The message names the number that will take effect, the same one the spin box shows, which
    // can be higher than the stored one.
    QCOMPARE(prompts_[0].text, QStringLiteral("下一个合同号序列已设为 %1。").arg(shown));
}

void SettingsContractCloudTest::rescan_data()
{
    QTest::addColumn<bool>("withOrders");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("storedNext");
    QTest::addColumn<QString>("report"); // empty: no report

    // The highest sequence is 12 and the next 13; the report pads both to four digits because the
    // pattern has four X.
    QTest::newRow("yes") << true << int(QMessageBox::Yes) << "13"
                         << "已扫描全部订单，最大序列号: 0012\n下一个合同号序列已设为 0013";
    QTest::newRow("no") << true << int(QMessageBox::No) << "50" << "";
    // Closing the question counts as No: the stored 50 stays and no report follows.
    QTest::newRow("closed") << true << int(QMessageBox::Cancel) << "50" << "";
    // Without orders the highest is 0, so counting starts again at 1.
    QTest::newRow("empty book") << false << int(QMessageBox::Yes) << "1"
                                << "已扫描全部订单，最大序列号: 0000\n下一个合同号序列已设为 0001";
}

void SettingsContractCloudTest::rescan()
{
    QFETCH(bool, withOrders);
    QFETCH(int, answer);
    QFETCH(QString, storedNext);
    QFETCH(QString, report);
    // Dereferenced without a check, so the literal here must remain a valid template.
    ContractNumberPattern pattern = *parseContractTemplate(QStringLiteral("HT-YYYYMMDD-XXXX"));
    saveContractNumberPattern(*ctx_.settings, pattern);
    if (withOrders) {
        addOrder(QStringLiteral("HT-20240301-0012"), QStringLiteral("2024-03-01"), QStringLiteral("a"), QStringLiteral("甲"));
        addOrder(QStringLiteral("HT-20240302-0005"), QStringLiteral("2024-03-02"), QStringLiteral("b"), QStringLiteral("乙"));
    }
    // Lies well above the numbers in use, so reaching 13 shows that a rescan can also lower the
    // stored value.
    QVERIFY(ctx_.settings->setString(QStringLiteral("contract_seq_next"), QStringLiteral("50")));
    page_->refresh();
    answer_ = QMessageBox::StandardButton(answer);
    button(QStringLiteral("重新扫描计算"))->click();
    QVERIFY(!prompts_.isEmpty());
    QCOMPARE(prompts_[0].kind, PromptKind::Question);
    QCOMPARE(prompts_[0].title, QStringLiteral("确认重新扫描"));
    // A Return pressed by mistake must not start the rescan.
    QCOMPARE(prompts_[0].defaultButton, QMessageBox::No);
    QCOMPARE(stored(QStringLiteral("contract_seq_next")), storedNext);
    if (report.isEmpty()) {
        QCOMPARE(prompts_.size(), 1);
        return;
    }
    QCOMPARE(prompts_.size(), 2);
    QCOMPARE(prompts_[1].title, QStringLiteral("扫描完成"));
    QCOMPARE(prompts_[1].text, report);
    // The spin box follows the rescan without a page refresh.
    QCOMPARE(contract_->findChild<QSpinBox*>()->value(), storedNext.toInt());
}

void SettingsContractCloudTest::saveModeAndSequence()
{
    addOrder(QStringLiteral("20240301-007"), QStringLiteral("2024-03-01"), QStringLiteral("包装机"), QStringLiteral("甲"));
    page_->refresh();
    auto* combo = qobject_cast<QComboBox*>(field(QStringLiteral("编号模式")));
    {
        const QSignalBlocker quiet(combo); // only the button stores this time
        combo->setCurrentIndex(combo->findData(QStringLiteral("per_date")));
    }
    // Lies above the highest used 7. The click must then store both the mode and this number, with
    // a single prompt.
    contract_->findChild<QSpinBox*>()->setValue(42);
    button(QStringLiteral("保存模式与流水"))->click();
    QCOMPARE(stored(QStringLiteral("contract_seq_mode")), QStringLiteral("per_date"));
    QCOMPARE(stored(QStringLiteral("contract_seq_next")), QStringLiteral("42"));
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_[0].title, QStringLiteral("已保存"));
    QCOMPARE(prompts_[0].text, QStringLiteral("合同号模式与流水已更新。"));
}

// Setting the check box while the page loads must not act like a click by the user: no disclaimer,
// no prompt and no upload.
void SettingsContractCloudTest::refreshWithCloudOnAsksNothing()
{
    setCloudDbSyncEnabled(*ctx_.settings, true);
    ModalCloser closer;
    page_->refresh();
    window_->navigateTo(QStringLiteral("settings"));
    // Gives delayed work a chance to run before the checks that nothing happened.
    QTest::qWait(50);
    QVERIFY(cloudSwitch()->isChecked());
    QVERIFY(closer.titles.isEmpty());
    QVERIFY(prompts_.isEmpty());
    QVERIFY(server_->requestsFor(kUploadRoute).isEmpty());
    QCOMPARE(statusLabel()->text(), QStringLiteral("状态：已开启 · 尚未同步"));
}

void SettingsContractCloudTest::disclaimerRefused()
{
    QCOMPARE(statusLabel()->text(), QStringLiteral("状态：未开启（默认）"));
    // Has to exist before the click, which returns only after the modal box has been closed.
    ModalCloser closer; // answers with the default button, No
    cloudSwitch()->click();
    QCOMPARE(closer.titles, QStringList{QStringLiteral("开启云数据库同步")});
    QCOMPARE(closer.texts, QStringList{cloudDbSyncDisclaimer()});
    // The click has already ticked the box, so a refusal must untick it again.
    QVERIFY(!cloudSwitch()->isChecked());
    // Refusing writes nothing at all: the key has no row, whereas switching off later stores
    // "false".
    QCOMPARE(stored(QStringLiteral("cloud_db_sync_enabled_v1")), std::nullopt);
    QVERIFY(server_->requestsFor(kUploadRoute).isEmpty());
    QVERIFY(prompts_.isEmpty());
}

void SettingsContractCloudTest::switchOnMakesTheFirstUpload_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("statusResult");

    QTest::newRow("accepted") << TestHttpReply::json({{"ok", true}})
                              << "已开启云同步。之后数据有更新将自动上传。\n提醒：不提供永久保存服务。"
                              << "上传成功";
    // The server's own message is passed on in the prompt. Sync is on all the same, since only the
    // first upload failed.
    QTest::newRow("refused")
        << TestHttpReply::json({{"ok", false}, {"message", QStringLiteral("空间已满")}}, 507)
        << "已开启云同步，但首次上传未成功：\n空间已满\n稍后可点「立即同步上传」重试。" << "";
}

// Accepts the disclaimer, then checks the prompt and the status, and finally opens the uploaded
// file as a database to see what it really contains.
void SettingsContractCloudTest::switchOnMakesTheFirstUpload()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(QString, message);
    QFETCH(QString, statusResult);
    // The company name serves to recognise this book's data in the uploaded copy.
    addOrder(QStringLiteral("20240301-001"), QStringLiteral("2024-03-01"), QStringLiteral("包装机"), QStringLiteral("云端公司"));
    server_->setReply(kUploadRoute, reply);
    QString title;
    QString text;
    bool noIsDefault = false;
    clickYesOnDisclaimer(&title, &text, &noIsDefault);
    cloudSwitch()->click();

    QCOMPARE(title, QStringLiteral("开启云数据库同步"));
    QVERIFY(noIsDefault); // a warning whose default is No
    QCOMPARE(text, cloudDbSyncDisclaimer());
    // Stored for both replies: a failed first upload does not take back the consent.
    QCOMPARE(stored(QStringLiteral("cloud_db_sync_enabled_v1")), QStringLiteral("true"));
    QVERIFY(cloudSwitch()->isChecked());
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_[0].title, QStringLiteral("已开启"));
    QCOMPARE(prompts_[0].text, message);
    // A failed upload is not counted as a sync, so the status still says that none has taken
    // place.
    if (statusResult.isEmpty())
        QCOMPARE(statusLabel()->text(), QStringLiteral("状态：已开启 · 尚未同步"));
    else
        QCOMPARE(statusLabel()->text(), QStringLiteral("状态：已开启 · %1").arg(ctx_.cloudSync->statusText()));
    if (!statusResult.isEmpty())
        QVERIFY(statusLabel()->text().endsWith(statusResult));

    const QList<RecordedRequest> uploads = server_->requestsFor(kUploadRoute);
    QCOMPARE(uploads.size(), 1);
    const QByteArray bytes = uploads[0].files.value(QStringLiteral("file")).bytes;
    // Searches the raw bytes because SQLite can keep old content in unused parts of the file,
    // where a query would not find it.
    QVERIFY(!bytes.contains(kMailSecret.toUtf8()));
    QTemporaryDir dir;
    const QString received = dir.filePath(QStringLiteral("received.sqlite3"));
    {
        // The block closes the file, so its content is fully written before SQLite opens it.
        QFile f(received);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // A failing check inside the lambda returns only from the lambda, and a file that does not
    // open skips it altogether. The flag proves that it ran to the end.
    bool read = false;
    withConnection(received, [&](QSqlDatabase db) {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        QVERIFY(q.exec(QStringLiteral("SELECT username, password FROM smtp_config WHERE id = 1")) && q.next());
        // Only the password is emptied in the copy; the rest of the mail settings row stays.
        QCOMPARE(q.value(0).toString(), QStringLiteral("sales@example.com"));
        QCOMPARE(q.value(1).toString(), QString());
        QVERIFY(q.exec(QStringLiteral("SELECT company_name FROM customers")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("云端公司"));
        read = true;
    });
    QVERIFY(read);
    withConnection(ctx_.paths.databasePath, [&](QSqlDatabase db) {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT password FROM smtp_config WHERE id = 1")) && q.next());
        // The local database keeps its password, so the removal affects the uploaded copy alone.
        QCOMPARE(q.value(0).toString(), kMailSecret);
    });
}

// Unlike switching on, switching off asks nothing and sends nothing. It stores "false" and the
// status returns to its default text.
void SettingsContractCloudTest::switchOff()
{
    setCloudDbSyncEnabled(*ctx_.settings, true);
    page_->refresh();
    ModalCloser closer;
    cloudSwitch()->click();
    QVERIFY(!cloudSwitch()->isChecked());
    QCOMPARE(stored(QStringLiteral("cloud_db_sync_enabled_v1")), QStringLiteral("false"));
    QCOMPARE(statusLabel()->text(), QStringLiteral("状态：未开启（默认）"));
    QVERIFY(closer.titles.isEmpty());
    QVERIFY(prompts_.isEmpty());
    QVERIFY(server_->requestsFor(kUploadRoute).isEmpty());
}

void SettingsContractCloudTest::syncNowButton_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<int>("uploads");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // "%status" stands for the service's status text

    // With sync off the button only explains what to tick first; no request may go out.
    QTest::newRow("off") << false << TestHttpReply::json({{"ok", true}}) << 0 << "未开启"
                         << "请先勾选「开启云数据库同步上传」。";
    QTest::newRow("accepted") << true << TestHttpReply::json({{"ok", true}}) << 1 << "同步完成"
                              << "已上传到服务器。\n%status";
    // On a refusal the prompt carries the server's message alone, without the status text.
    QTest::newRow("refused") << true << TestHttpReply::json({{"ok", false}, {"message", QStringLiteral("设备未授权")}}, 403)
                             << 1 << "同步失败" << "设备未授权";
}

void SettingsContractCloudTest::syncNowButton()
{
    QFETCH(bool, enabled);
    QFETCH(TestHttpReply, reply);
    QFETCH(int, uploads);
    QFETCH(QString, title);
    QFETCH(QString, text);
    setCloudDbSyncEnabled(*ctx_.settings, enabled);
    page_->refresh();
    server_->setReply(kUploadRoute, reply);
    button(QStringLiteral("立即同步上传"))->click();
    QCOMPARE(server_->requestsFor(kUploadRoute).size(), uploads);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_[0].title, title);
    // Filled in after the click, because the status text only takes its final form through the
    // upload.
    QCOMPARE(prompts_[0].text, QString(text).replace(QStringLiteral("%status"), ctx_.cloudSync->statusText()));
    if (enabled)
        QCOMPARE(statusLabel()->text(), QStringLiteral("状态：已开启 · %1").arg(ctx_.cloudSync->statusText()));
    else
        QCOMPARE(statusLabel()->text(), QStringLiteral("状态：未开启（默认）"));

    if (uploads == 1 && title == QLatin1String("同步完成")) {
        // Nothing changed since: the same answer, naming the earlier upload.
        prompts_.clear();
        button(QStringLiteral("立即同步上传"))->click();
        // The count stays at 1: an unchanged book is not sent again, though the button still
        // reports success.
        QCOMPARE(server_->requestsFor(kUploadRoute).size(), 1);
        QCOMPARE(prompts_.size(), 1);
        QCOMPARE(prompts_[0].title, QStringLiteral("同步完成"));
    }
}

// The page has to listen to the service, as uploads can start without its button. The label must
// change although refresh() is not called again.
void SettingsContractCloudTest::statusFollowsTheService()
{
    setCloudDbSyncEnabled(*ctx_.settings, true);
    page_->refresh();
    QCOMPARE(statusLabel()->text(), QStringLiteral("状态：已开启 · 尚未同步"));
    // An upload of the service's own (as its timers make) shows without a page refresh.
    QVERIFY(ctx_.cloudSync->syncNow());
    QVERIFY(statusLabel()->text().endsWith(QStringLiteral(" · 上传成功")));
    QCOMPARE(statusLabel()->text(), QStringLiteral("状态：已开启 · %1").arg(ctx_.cloudSync->statusText()));
}

void SettingsContractCloudTest::windowWatchesOnlyAnEnabledBook_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

// Checks that a window makes the sync service watch the book when sync is enabled, and leaves it
// idle otherwise. The same change to the data must lead to an upload in one row and to none in the
// other.
void SettingsContractCloudTest::windowWatchesOnlyAnEnabledBook()
{
    QFETCH(bool, enabled);
    setCloudDbSyncEnabled(*ctx_.settings, enabled);
    ctx_.cloudSync->setTimings(50, 50, 30000);
    // Built after the setting and the timings are in place, so it starts with both. From here on
    // page_, contract_ and cloud_ refer to the window just replaced and must not be used.
    window_ = std::make_unique<MainWindow>(ctx_);
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES ('云端客户')")));
    if (enabled) {
        // Ends as soon as the first upload arrives; the limit matters only on failure.
        QTRY_VERIFY_WITH_TIMEOUT(!server_->requestsFor(kUploadRoute).isEmpty(), 20000);
    } else {
        // The absence of an upload has no event to wait for, so this waits a fixed time, much
        // longer than the short timings set above.
        QTest::qWait(600);
        QVERIFY(server_->requestsFor(kUploadRoute).isEmpty());
    }
    // The service is shared by the cases, so the short timings must not remain in force after this
    // one.
    ctx_.cloudSync->setTimings(4000, 3500, 120000);
}

TAVRIN_WIDGET_TEST_MAIN(SettingsContractCloudTest)
#include "tst_settingscontractcloud.moc"
