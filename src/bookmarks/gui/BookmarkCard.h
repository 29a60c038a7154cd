#pragma once

#include "bookmarks/BookmarksService.h"

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QString>

#include <functional>

namespace tavrin {

// The colour of a bookmark's letter circle: equal letters always share one.
QColor letterIconColor(const QString& text);

// One bookmark of the bookmarks page: icon, title, description and category. It reports
// presses, moves, releases and menu requests to the page, which keeps the drag state.
class BookmarkCard : public QFrame
{
public:
    BookmarkCard(const Bookmark& bookmark, const QString& iconFile, bool draggable, QWidget* parent = nullptr);

    void applyNormalStyle();
    // The pressed, dragged or target look: replaces the normal sheet until the next restyle.
    void applyHighlight(const QString& color, int width);

    qint64 id() const { return id_; }
    QString url() const { return url_; }
    bool isDraggable() const { return draggable_; }
    QWidget* icon() const { return icon_; }

    std::function<void(qint64, QPoint)> onPress;
    std::function<void(QPoint)> onMove;
    std::function<void(qint64, QString, QPoint)> onRelease;
    std::function<void(qint64, QPoint)> onContextMenu;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    qint64 id_ = 0;
    QString url_;
    bool draggable_ = false;
    QString background_;
    QString border_;
    QString hoverBorder_;
    QWidget* icon_ = nullptr;
};

} // namespace tavrin
