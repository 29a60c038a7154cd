/*
 * Shows one bookmark as a card of fixed height and turns mouse input on it into callbacks. The
 * constructor copies the id and address, builds the labels and picks either a picture or a letter
 * circle, so a changed bookmark needs a new card. The look lives in one style sheet that
 * applyNormalStyle and applyHighlight each replace as a whole. The mouse handlers pass on global
 * coordinates and keep no state between press, move and release, which leaves telling a click from
 * a drag to whoever sets the callbacks.
 */
#include "bookmarks/gui/BookmarkCard.h"

#include "shell/ThemeEngine.h"

#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// The site picture, or a coloured circle with the bookmark's first letter.
class LetterIcon : public QWidget
{
public:
    explicit LetterIcon(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(36, 36);
    }

    QString letter = QStringLiteral("?");
    QColor color = QColor(QStringLiteral("#1F3567"));
    // While this is null, paintEvent draws the circle with the letter instead.
    QPixmap pixmap;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (pixmap.isNull()) {
            painter.setBrush(color);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(1, 1, 34, 34);
            QFont font = this->font();
            font.setWeight(QFont::Bold);
            font.setPointSize(12);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(rect(), Qt::AlignCenter, letter);
        } else {
            painter.drawPixmap(QRect(0, 0, 36, 36), pixmap);
        }
    }
};

QString letterOf(const Bookmark& bookmark)
{
    // A title of blanks only still wins over the address here, then trims to nothing and gives
    // "?".
    const QString text = (bookmark.title.isEmpty() ? bookmark.url : bookmark.title).trimmed();
    return text.isEmpty() ? QStringLiteral("?") : text.left(1).toUpper();
}

QString descriptionOf(const Bookmark& bookmark)
{
    const QString description = bookmark.description.trimmed();
    const QString text = description.isEmpty() ? bookmark.url : description;
    // Up to 72 characters stay whole; 73 become 70 plus the ellipsis, 71 in all.
    return text.size() > 72 ? text.left(70) + QStringLiteral("…") : text;
}

QPoint globalPoint(const QMouseEvent* event)
{
    return event->globalPosition().toPoint();
}

} // namespace

QColor letterIconColor(const QString& text)
{
    static const char* const colors[] = {"#1F3567", "#22C55E", "#D7A569", "#64748B",
                                         "#038387", "#C239B3", "#004E8C", "#CA5010"};
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
    // The mask gives 0 to 7, one index for each of the eight colours, so a table of another size
    // needs another mask. The digest depends on the text alone, which keeps a letter's colour the
    // same between runs.
    return QColor(QLatin1String(colors[static_cast<unsigned char>(digest.at(0)) & 7]));
}

// A bookmark without an id gets id 0, which the page's delete path ignores.
BookmarkCard::BookmarkCard(const Bookmark& bookmark, const QString& iconFile, bool draggable, QWidget* parent)
    : QFrame(parent)
    , id_(bookmark.id.value_or(0))
    , url_(bookmark.url)
    , draggable_(draggable)
{
    // The style sheets below select the frame by this name, so their border does not spread to the
    // child labels.
    setObjectName(QStringLiteral("bookmarkCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(148);
    setMinimumWidth(220);
    setCursor(Qt::PointingHandCursor);

    // The theme colours are copied once, before applyNormalStyle reads them; a later theme change
    // does not reach an existing card.
    const ThemeTokens tokens = ThemeEngine::currentTokens();
    background_ = tokens.card;
    border_ = tokens.border;
    hoverBorder_ = tokens.primary;
    applyNormalStyle();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* icon = new LetterIcon(this);
    icon_ = icon;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* title = new QLabel(bookmark.title.isEmpty() ? bookmark.url : bookmark.title, this);
    title->setObjectName(QStringLiteral("bookmarkTitle"));
    title->setWordWrap(false);
    // A label without text interaction lets mouse events through to the card, so a press on the
    // text counts as a press on the card.
    title->setTextInteractionFlags(Qt::NoTextInteraction);
    top->addWidget(title, 1, Qt::AlignVCenter);
    auto* arrow = new QLabel(QStringLiteral("›"), this);
    arrow->setObjectName(QStringLiteral("bookmarkArrow"));
    arrow->setFixedSize(22, 22);
    arrow->setAlignment(Qt::AlignCenter);
    top->addWidget(arrow, 0, Qt::AlignTop);
    layout->addLayout(top);

    auto* description = new QLabel(descriptionOf(bookmark), this);
    description->setObjectName(QStringLiteral("bookmarkDesc"));
    description->setWordWrap(true);
    description->setMaximumHeight(36);
    description->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(description);
    layout->addStretch();

    auto* bottom = new QHBoxLayout;
    const QString path = bookmark.categoryPath.trimmed();
    auto* tag = new QLabel(path.isEmpty() ? QStringLiteral("未分类") : path, this);
    tag->setObjectName(QStringLiteral("bookmarkTag"));
    bottom->addWidget(tag, 0, Qt::AlignLeft);
    bottom->addStretch();
    if (draggable_) {
        auto* meta = new QLabel(QStringLiteral("拖动排序"), this);
        meta->setObjectName(QStringLiteral("bookmarkMeta"));
        bottom->addWidget(meta, 0, Qt::AlignRight);
    }
    layout->addLayout(bottom);

    const QString letter = letterOf(bookmark);
    QPixmap picture;
    // An empty path, a missing file and an unreadable picture all end at the letter circle. The
    // colour comes from the upper-case letter, so titles starting with "a" and "A" match.
    if (!iconFile.isEmpty() && picture.load(iconFile) && !picture.isNull()) {
        icon->pixmap = picture.scaled(36, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        icon->letter = letter;
        icon->color = letterIconColor(letter);
    }
    icon->update();
}

void BookmarkCard::applyNormalStyle()
{
    setStyleSheet(QStringLiteral("QFrame#bookmarkCard{background:%1;border:1px solid %2;border-radius:8px;}"
                                 "QFrame#bookmarkCard:hover{border:1px solid %3;}")
                      .arg(background_, border_, hoverBorder_));
}

void BookmarkCard::applyHighlight(const QString& color, int width)
{
    // There is no hover rule here, so the highlight stays the same under the pointer.
    setStyleSheet(QStringLiteral("QFrame#bookmarkCard{background:%1;border:%2px solid %3;border-radius:8px;}")
                      .arg(background_, QString::number(width), color));
}

void BookmarkCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // After this left press the card receives the moves and the release even when the pointer has
    // left it.
    if (onPress)
        onPress(id_, globalPoint(event));
    event->accept();
}

void BookmarkCard::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no single button, so the set of held buttons is tested instead.
    if (!(event->buttons() & Qt::LeftButton)) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    if (onMove)
        onMove(globalPoint(event));
    event->accept();
}

void BookmarkCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // The handler may rebuild the page's cards, yet this card is still used afterwards, so its
    // owner must put off the deletion.
    if (onRelease)
        onRelease(id_, url_, globalPoint(event));
    event->accept();
}

void BookmarkCard::contextMenuEvent(QContextMenuEvent* event)
{
    if (onContextMenu)
        onContextMenu(id_, event->globalPos());
}

} // namespace tavrin
