#pragma once

#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;

namespace tavrin {

// One picture advert as the corner popup shows it.
struct SponsorAdItem
{
    QPixmap picture; // may be null: the caption shows instead
    QString link;    // opened on a click when it is a web link
    QString caption;
};

// The sponsor card at the screen's bottom right: a title, one 180 x 180 picture that opens
// its link, rotation through several pictures and three ways to close it. It stores nothing:
// the window answers its two signals.
class CornerAdPopup : public QFrame
{
    Q_OBJECT
public:
    explicit CornerAdPopup(QWidget* parent = nullptr);
    ~CornerAdPopup() override;

    void showAds(const QString& title, const QList<SponsorAdItem>& items, int rotateSeconds);
    void showItem(int n);
    void clearAndHide();
    void placeAtCorner();

    // The height the reminder cards keep free above the popup: its height + 10 while shown.
    static int reservedHeight();

    int currentIndex() const { return index_; }
    QString currentLink() const { return link_; }
    int itemCount() const { return int(items_.size()); }
    QTimer* rotationTimer() { return &rotation_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* mediaLabel() const { return media_; }

signals:
    void dismissTodayRequested();
    void dismissForeverRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyThemeLook();
    void showMedia(const SponsorAdItem& item);
    void forgetItems();

    QLabel* title_ = nullptr;
    QLabel* media_ = nullptr;
    QPushButton* today_ = nullptr;
    QPushButton* forever_ = nullptr;
    QTimer rotation_;
    QList<SponsorAdItem> items_;
    int index_ = 0;
    QString link_;
};

} // namespace tavrin
