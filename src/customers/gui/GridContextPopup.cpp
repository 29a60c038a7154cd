/*
 * Shows a right-click menu made of flat buttons and blocks until it is gone. The column count
 * comes from the number of entries and the available screen height; the frame is then built and
 * sized, and placed last, since its position depends on the final size. A local event loop holds
 * the caller until the self-deleting popup is destroyed, so a clicked entry's action has finished
 * by the time the call returns.
 */
#include "customers/gui/GridContextPopup.h"

#include "shell/gui/ScreenFit.h"

#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QString kPopupStyle = QStringLiteral(
    "QFrame#gridContextMenu{  background:#FFFFFF;border:1px solid #D0D7E2;border-radius:8px;}"
    "QFrame#gridContextMenu QPushButton{  text-align:left;padding:7px 14px;border:none;background:transparent;"
    "  border-radius:5px;color:#182230;font-size:13px;min-width:118px;}"
    "QFrame#gridContextMenu QPushButton:hover{background:#EFF4FF;color:#1E3A6E;}"
    "QFrame#gridContextMenu QPushButton:pressed{background:#DCE8FF;}"
    "QFrame#gridContextMenu QPushButton#danger{color:#C2413B;}"
    "QFrame#gridContextMenu QPushButton#danger:hover{background:#FEECEC;color:#9F2D28;}"
    "QFrame#gridSep{background:#E6EBF2;max-height:1px;min-height:1px;border:none;}");

// Flat buttons in one or two columns, groups split by thin lines. Deletes itself on close.
class GridContextPopup : public QFrame
{
public:
    GridContextPopup(QWidget* parent, const QList<GridContextItem>& items, int columns)
        : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("gridContextMenu"));
        setStyleSheet(kPopupStyle);

        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(6, 6, 6, 6);
        box->setSpacing(2);

        bool placed = false;
        bool separatorPending = false;
        QGridLayout* group = nullptr;
        int row = 0;
        int column = 0;
        const auto openGroup = [&] {
            auto* host = new QWidget(this);
            group = new QGridLayout(host);
            group->setContentsMargins(0, 0, 0, 0);
            group->setHorizontalSpacing(2);
            group->setVerticalSpacing(1);
            box->addWidget(host);
            row = 0;
            column = 0;
        };
        for (const GridContextItem& item : items) {
            if (item.separator) {
                // A separator is only remembered here and drawn before the next button. Leading
                // ones are dropped because nothing is placed yet, several in a row make one line,
                // and a trailing one is never drawn.
                separatorPending = placed;
                continue;
            }
            if (item.text.isEmpty())
                continue;
            if (!group)
                openGroup();
            if (separatorPending) {
                auto* line = new QFrame(this);
                line->setObjectName(QStringLiteral("gridSep"));
                line->setFrameShape(QFrame::NoFrame);
                line->setFixedHeight(1);
                box->addWidget(line);
                separatorPending = false;
                // A new grid restarts at row 0, column 0, so a half-filled last row of the
                // previous group is not continued.
                openGroup();
            }
            auto* button = new QPushButton(item.text, this);
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            if (item.danger)
                button->setObjectName(QStringLiteral("danger"));
            if (columns == 2) {
                // Fills left to right: three entries land at (0,0), (0,1) and (1,0).
                group->addWidget(button, row, column);
                if (++column == 2) {
                    column = 0;
                    ++row;
                }
            } else {
                group->addWidget(button, row++, 0);
            }
            placed = true;
            const std::function<void()> action = item.action;
            QObject::connect(button, &QPushButton::clicked, this, [this, action] {
                // close() only schedules the deletion, so this lambda and its copy of the action
                // stay valid while the action runs.
                close();
                if (action)
                    action();
            });
        }
        setMinimumWidth(columns == 2 ? 260 : 148);
    }

    ~GridContextPopup() override = default;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

} // namespace

// The first matching rule wins: 5 entries take one column on any screen, 6 take two at a height of
// 900, 8 take two at 1080 while 7 take one, and above 1080 two columns start at 14.
int gridContextColumns(int buttonCount, int screenHeight)
{
    if (buttonCount <= 5)
        return 1;
    if (screenHeight <= 900)
        return 2;
    if (screenHeight <= 1080 && buttonCount >= 8)
        return 2;
    return buttonCount >= 14 ? 2 : 1;
}

// QRect::right() is left + width - 1, hence the + 1. With available spanning x 0 to 1919, a popup
// 148 wide opened at 1850 moves to 1920 - 148 = 1772. The left and top limits come last, so a
// popup larger than the area keeps its top-left corner inside.
QPoint gridContextPosition(const QPoint& globalPos, const QSize& size, const QRect& available)
{
    int x = globalPos.x();
    int y = globalPos.y();
    if (x + size.width() > available.right())
        x = available.right() + 1 - size.width();
    if (y + size.height() > available.bottom())
        y = available.bottom() + 1 - size.height();
    x = qMax(x, available.left());
    y = qMax(y, available.top());
    return {x, y};
}

void showGridContextPopup(QWidget* parent, const QPoint& globalPos, const QList<GridContextItem>& items)
{
    if (items.isEmpty())
        return;
    int buttons = 0;
    for (const GridContextItem& item : items)
        if (!item.separator)
            ++buttons;
    const int columns = gridContextColumns(buttons, screen_fit::availableGeometry(parent).height());

    QPointer<GridContextPopup> popup = new GridContextPopup(parent, items, columns);
    popup->ensurePolished();
    popup->adjustSize();
    popup->resize(popup->sizeHint().expandedTo(popup->minimumSizeHint()));
    popup->move(gridContextPosition(globalPos, popup->size(), screen_fit::availableGeometry(popup)));
    popup->show();
    popup->setFocus(Qt::PopupFocusReason);

    QEventLoop loop;
    QObject::connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Once the popup is destroyed, quit can no longer arrive and the loop would not end, so
    // waiting is skipped then.
    if (popup)
        loop.exec();
}

} // namespace tavrin
