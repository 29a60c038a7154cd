/*
 * Shows reminder cards and stacks them upwards from the screen's bottom right corner, in further
 * columns to the left when one is full. setContent fills a card, enters it in the shared list
 * behind openToasts and shows it; relayoutAll then places every listed card afresh. Either button
 * runs its callback and then dismiss, which reports the closing, takes the card off the list and
 * closes it. The list's order is the stacking order, so the cards below keep their places when a
 * new one arrives.
 */
#include "shell/gui/CornerReminderToast.h"

#include "shell/ThemeEngine.h"
#include "shell/gui/CornerAdPopup.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

CornerReminderToast::CornerReminderToast(QWidget* parent)
    : QFrame(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // close() also deletes the card, so a pointer from showReminder must not be used after that;
    // the shared list holds QPointers for this reason.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("cornerReminderToast"));
    setStyleSheet(ThemeEngine::currentStyleSheet());
    setPalette(ThemeEngine::toQPalette(ThemeEngine::currentTokens()));

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("toastTitle"));
    body_ = new QLabel(this);
    body_->setObjectName(QStringLiteral("toastBody"));
    body_->setWordWrap(true);
    body_->setMinimumWidth(320);
    body_->setMaximumWidth(420);
    // The body comes from the book; never read it as markup.
    body_->setTextFormat(Qt::PlainText);
    title_->setTextFormat(Qt::PlainText);
    view_ = new QPushButton(QStringLiteral("查看"), this);
    view_->setObjectName(QStringLiteral("secondary"));
    later_ = new QPushButton(QStringLiteral("稍后"), this);
    later_->setObjectName(QStringLiteral("ghost"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(title_);
    layout->addWidget(body_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(later_);
    buttons->addWidget(view_);
    layout->addLayout(buttons);
    QWidget::setTabOrder(later_, view_); // as they stand, left to right

    connect(view_, &QPushButton::clicked, this, [this] { runView(); });
    connect(later_, &QPushButton::clicked, this, [this] { runLater(); });
}

CornerReminderToast::~CornerReminderToast()
{
    QList<QPointer<CornerReminderToast>>& list = openToasts();
    // QPointers to this card are not null yet at this point, so it is matched by address too;
    // otherwise relayoutAll would still find it.
    list.removeIf([this](const QPointer<CornerReminderToast>& t) { return t.isNull() || t.data() == this; });
    if (!list.isEmpty())
        relayoutAll();
}

QList<QPointer<CornerReminderToast>>& CornerReminderToast::openToasts()
{
    static QList<QPointer<CornerReminderToast>> list;
    return list;
}

QList<CornerReminderToast*> CornerReminderToast::openToastList()
{
    QList<CornerReminderToast*> out;
    for (const QPointer<CornerReminderToast>& t : std::as_const(openToasts()))
        if (t)
            out.append(t.data());
    return out;
}

CornerReminderToast* CornerReminderToast::showReminder(QWidget* parent, const QString& title, const QString& body,
                                                       std::function<void()> onView, std::function<void()> onLater,
                                                       std::function<void()> onClosed)
{
    auto* toast = new CornerReminderToast(parent);
    toast->setContent(title, body, std::move(onView), std::move(onLater), std::move(onClosed));
    return toast;
}

void CornerReminderToast::setContent(const QString& title, const QString& body, std::function<void()> onView,
                                     std::function<void()> onLater, std::function<void()> onClosed)
{
    onView_ = std::move(onView);
    onLater_ = std::move(onLater);
    onClosed_ = std::move(onClosed);
    dismissed_ = false;
    title_->setText(title);
    body_->setText(body);
    adjustSize();
    QList<QPointer<CornerReminderToast>>& list = openToasts();
    // A card given new content while listed keeps its place in the stack.
    if (!list.contains(this))
        list.append(this);
    show();
    raise();
    // show() sends no show event to a card already visible, whose size the new text may have
    // changed.
    relayoutAll();
}

void CornerReminderToast::runView()
{
    if (onView_)
        onView_();
    dismiss();
}

void CornerReminderToast::runLater()
{
    if (onLater_)
        onLater_();
    dismiss();
}

void CornerReminderToast::dismiss()
{
    // Lets onClosed_ run at most once for each setContent, which resets the flag.
    if (dismissed_)
        return;
    dismissed_ = true;
    if (onClosed_) {
        // Moved to a local first, so the function being run stays alive even if the call changes
        // onClosed_.
        std::function<void()> closed = std::move(onClosed_);
        onClosed_ = nullptr;
        closed();
    }
    // The card is still visible here, so relayoutAll would keep its place if it stayed listed.
    openToasts().removeAll(this);
    relayoutAll();
    // Deletion on close is deferred to the event loop, so the button's click handler can still
    // finish.
    close();
}

void CornerReminderToast::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    relayoutAll();
}

void CornerReminderToast::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
}

void CornerReminderToast::relayoutAll()
{
    QList<QPointer<CornerReminderToast>>& list = openToasts();
    // A hidden card leaves the list for good; only setContent enters it again.
    list.removeIf([](const QPointer<CornerReminderToast>& t) { return t.isNull() || !t->isVisible(); });
    if (list.isEmpty())
        return;

    QScreen* screen = nullptr;
    // The first card's parent decides the screen for the whole stack.
    if (QWidget* parent = list.first()->parentWidget())
        screen = parent->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int reserved = CornerAdPopup::reservedHeight();
    // An area 1040 high with 300 reserved for the popup leaves 1040 - 72 - 300 = 668 for a column.
    const int limit = std::max(120, area.height() - 72 - reserved);

    struct Column
    {
        int used = 0;
        int width = 0;
    };
    struct Place
    {
        int column;
        int w;
        int h;
        int y0;
    };
    QList<Column> columns;
    QList<Place> places;
    for (const QPointer<CornerReminderToast>& toast : std::as_const(list)) {
        toast->adjustSize();
        const QSize hint = toast->sizeHint();
        const int w = std::max(340, hint.width());
        const int h = std::max(120, hint.height());
        int c = 0;
        // Takes the first column with room. With a limit of 668, cards 200 high start at 0, 210
        // and 420; a fourth would need 630 + 200 = 830 and opens a new column. A card taller than
        // the limit gets a new column without a further check.
        while (c < columns.size() && columns[c].used + h > limit)
            ++c;
        if (c == columns.size())
            columns.append(Column{0, w});
        columns[c].width = std::max(columns[c].width, w);
        places.append(Place{c, w, h, columns[c].used});
        columns[c].used += h + 10;
    }

    QList<int> lefts;
    // Columns run right to left, 10 apart: with right() at 1919 and columns 340 wide, the left
    // edges are 1556 and 1206.
    int x = area.right() - 23;
    for (const Column& column : std::as_const(columns)) {
        x -= column.width;
        lefts.append(std::max(area.left(), x));
        x -= 10;
    }
    for (int i = 0; i < list.size(); ++i) {
        // places was filled in list order, so the same index gives the same card.
        const Place& p = places[i];
        list[i]->resize(p.w, p.h);
        // With bottom() at 1039 and 300 reserved, a first card 200 high gets y = 1039 - 47 - 300 -
        // 0 - 200 = 492, and the next, with y0 = 210, gets 282. Cards that would pass the top edge
        // are held at it.
        list[i]->move(lefts[p.column], std::max(area.top(), area.bottom() - 47 - reserved - p.y0 - p.h));
    }
}

} // namespace tavrin
