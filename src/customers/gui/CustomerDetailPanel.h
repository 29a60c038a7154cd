#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavrin {

class AppContext;

// The card over the right side of the customer list: the selected customer at a glance,
// contacts masked until the access password is given for this customer.
class CustomerDetailPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerDetailPanel(AppContext& context, QWidget* parent = nullptr);
    ~CustomerDetailPanel() override;

    // Shows and places the panel for a customer (hides it for none). Another customer
    // masks the contacts again; the same one keeps a reveal.
    void showCustomer(std::optional<qint64> customerId);
    void refresh();
    void hidePanel();

    std::optional<qint64> currentCustomer() const { return current_; }
    bool contactsRevealed() const { return revealed_; }

    // Width 38 % of the host, 300 … 420, 8 pixels from its top and right edges.
    static QRect placementIn(const QSize& host);

signals:
    void editRequested(qlonglong customerId);
    void followupRequested(qlonglong customerId);
    void orderRequested(qlonglong customerId);
    void closeRequested();

private:
    void toggleReveal();
    void openFolder(bool contracts);
    QString shown(const QString& value, QString (*mask)(const QString&)) const;

    AppContext& context_;
    std::optional<qint64> current_;
    bool revealed_ = false;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* revealButton_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* overview_ = nullptr;
    QPlainTextEdit* followups_ = nullptr;
    QPlainTextEdit* orders_ = nullptr;
    QPlainTextEdit* attachments_ = nullptr;
    QLabel* footer_ = nullptr;
};

} // namespace tavrin
