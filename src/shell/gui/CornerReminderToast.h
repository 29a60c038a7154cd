#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

namespace tavrin {

// An always-on-top card at the screen's bottom right for one due follow-up. Open cards
// stack in columns upwards and leftwards, above the corner advert popup while it shows.
class CornerReminderToast : public QFrame
{
public:
    explicit CornerReminderToast(QWidget* parent = nullptr);
    ~CornerReminderToast() override;

    // Creates a card that owns itself (deleted when it closes) and shows it.
    static CornerReminderToast* showReminder(QWidget* parent, const QString& title, const QString& body,
                                             std::function<void()> onView, std::function<void()> onLater,
                                             std::function<void()> onClosed);

    void setContent(const QString& title, const QString& body, std::function<void()> onView,
                    std::function<void()> onLater, std::function<void()> onClosed);
    // Runs the closed callback once, leaves the stack and closes.
    void dismiss();

    // Places every open card; the advert popup calls it whenever it shows, hides or changes.
    static void relayoutAll();
    static QList<CornerReminderToast*> openToastList();

    QLabel* titleLabel() const { return title_; }
    QLabel* bodyLabel() const { return body_; }
    QPushButton* viewButton() const { return view_; }
    QPushButton* laterButton() const { return later_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static QList<QPointer<CornerReminderToast>>& openToasts();
    void runView();
    void runLater();

    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QPushButton* view_ = nullptr;
    QPushButton* later_ = nullptr;
    std::function<void()> onView_;
    std::function<void()> onLater_;
    std::function<void()> onClosed_;
    bool dismissed_ = false;
};

} // namespace tavrin
