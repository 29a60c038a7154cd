#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tavrin {

class AppContext;

// 用户中心: the open book's avatar, user name (signature) and access password. Every value
// is read again from the book's settings at each refresh; the page keeps none of its own.
class UserCenterPage : public QWidget
{
    Q_OBJECT
public:
    explicit UserCenterPage(AppContext& context, QWidget* parent = nullptr);

    void refresh();
    void loadAvatarPreview();
    void chooseAvatar();
    void clearAvatar();
    void saveUserName();
    void changeAccessPassword();
    // Embedded in the settings page: no title row, the tab's margins.
    void setEmbedded(bool embedded);

signals:
    void profileChanged();

private:
    AppContext& context_;
    QWidget* titleRow_ = nullptr;
    QLabel* avatarPreview_ = nullptr;
    QLabel* deviceCode_ = nullptr;
    QLabel* productId_ = nullptr;
    QLabel* runtimeFolder_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLabel* passwordState_ = nullptr;
};

} // namespace tavrin
