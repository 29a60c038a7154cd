#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tavrin {

// The editors' title line: the linked customer's company name, masked until the user asks
// for it in full and passes the guard.
class CompanyNameBanner : public QWidget
{
    Q_OBJECT
public:
    explicit CompanyNameBanner(QWidget* parent = nullptr, const QString& caption = QStringLiteral("公司"));

    void setCompanyName(const QString& name, bool keepRevealed);
    // An empty guard lets every reveal through.
    void setRevealGuard(std::function<bool()> guard);
    void toggleReveal();
    void updateText();

    bool isRevealed() const { return revealed_; }
    QString companyName() const { return companyName_; }

private:
    QString caption_;
    QString companyName_;
    bool revealed_ = false;
    std::function<bool()> revealGuard_;
    QLabel* titleLabel_ = nullptr;
    QPushButton* toggleButton_ = nullptr;
};

} // namespace tavrin
