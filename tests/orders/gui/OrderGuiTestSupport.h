/*
 * Helpers for GUI tests that work on an AppContext and its database. Some drive widgets: they wait
 * for a modal dialog, find form fields by label, list the Tab order and answer message boxes in
 * place of a user. The others run SQL on the context's own connection to empty the tables, insert
 * customers and orders and read single values back. The SQL helpers report failure through false,
 * 0 or an invalid QVariant, so the calling test has to check what they return.
 */
#pragma once

#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/gui/UserPrompts.h"
#include "support/OtherConnection.h"
#include "support/gui/ChildWithText.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tavrin::test {

// Runs fn on the next modal dialog with this title once its exec has started.
inline void onModal(const QString& title, std::function<void(QDialog*)> fn)
{
    // Call this before the code that opens the dialog, because exec() blocks its caller. The timer
    // fires inside exec's own event loop and looks again every 10 ms until the title matches.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, title, fn] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->windowTitle() != title)
            return;
        // Stopped before fn runs, since fn may process events and the timer would then call it a
        // second time. deleteLater() is needed because the timer is still sending its signal.
        timer->stop();
        timer->deleteLater();
        fn(dialog);
    });
    timer->start();
}

// The field of a form row by its label text (the first widget of that kind in the row).
template <typename T>
T* formField(QWidget* host, const QString& label)
{
    for (QFormLayout* form : host->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            // Rows without a label give a null item or another widget here and are passed over.
            QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
            auto* labelWidget = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
            if (!labelWidget || labelWidget->text() != label)
                continue;
            QWidget* field = form->itemAt(row, QFormLayout::FieldRole)->widget();
            // The field may be the wanted widget itself or a container around it, such as a line
            // edit with a button beside it.
            if (auto* direct = qobject_cast<T*>(field))
                return direct;
            return field->findChild<T*>();
        }
    }
    return nullptr;
}

// The widgets Tab visits from the window's first one, in order (visible, enabled, tab-focusable).
inline QList<QWidget*> tabChain(QWidget* window)
{
    QList<QWidget*> chain;
    QWidget* w = window;
    // The focus chain is a ring that leads back to the window. The bound ends the walk if it never
    // gets there.
    for (int guard = 0; guard < 500; ++guard) {
        w = w->nextInFocusChain();
        if (w == window)
            break;
        // isVisibleTo() asks whether the widget would be visible with its window shown, so the
        // chain can be read from a window that is still hidden.
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == window)
            chain.append(w);
    }
    return chain;
}

// Records every message box and answers questions with `answer`.
struct PromptRecorder
{
    explicit PromptRecorder(QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        // The handler captures this, so a recorder must stay where it is while installed. Keeping
        // the previous handler lets recorders nest, as long as they end in reverse order.
        previous = setPromptHandler([this, answer](const PromptRecord& r) {
            records.append(r);
            return answer;
        });
    }
    ~PromptRecorder() { setPromptHandler(previous); }
    QStringList titles() const
    {
        QStringList t;
        for (const PromptRecord& r : records)
            t << r.title;
        return t;
    }
    QList<PromptRecord> records;
    PromptHandler previous;
};

inline QString todayText(const char* format = "yyyy-MM-dd")
{
    return QDate::currentDate().toString(QString::fromLatin1(format));
}

inline bool execSql(AppContext& ctx, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(ctx.db->handle());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

inline QVariant scalar(AppContext& ctx, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(ctx.db->handle());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A failed query and an empty result both give an invalid QVariant, which toInt() turns into
    // 0.
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// Empties what the order tests touch, so each test starts on a fresh-looking book.
inline bool resetOrderBook(AppContext& ctx)
{
    // Orders go before customers, whose ids they hold in customer_id. The first failing statement
    // ends the loop, and deletions already made stay.
    for (const char* sql : {"DELETE FROM mold_orders", "DELETE FROM work_orders", "DELETE FROM orders",
                            "DELETE FROM followups", "DELETE FROM customers", "DELETE FROM equipment_catalog",
                            "DELETE FROM app_settings WHERE key IN ('order_contract_pattern_v1','contract_seq_mode',"
                            "'contract_seq_next','global_money_unit_v1','access_password_skip_verification_date_v1')"})
        if (!execSql(ctx, QString::fromLatin1(sql)))
            return false;
    return true;
}

inline qint64 insertCustomer(AppContext& ctx, const QString& name, double defaultRate = 20)
{
    QSqlQuery q(ctx.db->handle());
    q.prepare(QStringLiteral("INSERT INTO customers(company_name, default_commission_tax_percent) VALUES(?, ?)"));
    q.addBindValue(name);
    q.addBindValue(defaultRate);
    // 0 stands for failure; callers test for an id above 0.
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

// An order row given by column name.
inline qint64 insertOrder(AppContext& ctx, qint64 customerId, const QVariantMap& columns)
{
    QStringList names{QStringLiteral("customer_id")};
    QStringList marks{QStringLiteral("?")};
    // Names and values line up because a QVariantMap iterates in key order both times. With
    // amount_total and contract_no, the statement names customer_id, amount_total, contract_no and
    // has three marks. Column names go into the SQL as they are; only values are bound.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
    }
    QSqlQuery q(ctx.db->handle());
    q.prepare(QStringLiteral("INSERT INTO orders(%1) VALUES(%2)").arg(names.join(','), marks.join(',')));
    q.addBindValue(customerId);
    for (const QVariant& v : columns)
        q.addBindValue(v);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

} // namespace tavrin::test
