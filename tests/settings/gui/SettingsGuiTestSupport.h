#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrin::test {

// A setting as stored in the book file, read through a connection of its own.
inline std::optional<QString> storedSetting(const QString& databasePath, const QString& key)
{
    const QString name = QStringLiteral("check_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    std::optional<QString> value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT value FROM app_settings WHERE key=?"));
            q.addBindValue(key);
            if (q.exec() && q.next())
                value = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

inline QPushButton* buttonWithText(const QWidget* in, const QString& text)
{
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Answers the modal windows the code under test opens while a test waits in it: message
// boxes are recorded as "title/text" and closed with their default button; every other
// dialog is recorded as "[title]" and handed to onDialog (rejected when there is none).
class ModalAnswers : public QObject
{
public:
    ModalAnswers()
    {
        connect(&timer_, &QTimer::timeout, this, &ModalAnswers::poll);
        timer_.start(15);
    }

    QStringList seen;
    std::function<void(QDialog*)> onDialog;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == handled_)
            return;
        handled_ = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->windowTitle() + QLatin1Char('/') + box->text();
            QAbstractButton* button = box->defaultButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                button->click();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog)
            return;
        seen << QStringLiteral("[%1]").arg(dialog->windowTitle());
        if (onDialog)
            onDialog(dialog);
        else
            dialog->reject();
    }

    QTimer timer_;
    QPointer<QWidget> handled_;
};

} // namespace tavrin::test
