/*
 * Declares the page widget that ties a category list, a search box and a scrolled grid of cards to
 * one list of loaded bookmarks. A press on a card, the moves after it and the release arrive in
 * three separate handlers, so the pressed id, press point, dragging flag and drop target are
 * members that carry the gesture from one to the next. The column count and last width are
 * likewise kept between layouts.
 */
#pragma once

#include "bookmarks/BookmarksService.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;

namespace tavrin {

class AppContext;
class BookmarkCard;
class SettingsService;

// Web bookmarks as a grid of cards beside their category list; cards open their link on a
// click and are reordered by dragging one onto another.
class BookmarksPage : public QWidget
{
    Q_OBJECT
public:
    explicit BookmarksPage(AppContext& context, QWidget* parent = nullptr);
    ~BookmarksPage() override;

    void reload();

    int columnCount() const { return columns_; }
    // Returns the list by value, so a caller's copy stays as it was when the page shows other
    // cards.
    QList<qint64> shownIds() const { return shownIds_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void reloadCategoryList();
    BookmarkFilter filterState() const;
    void selectFilterItem(int kind, std::optional<qint64> categoryId);
    void selectCategoryOf(const Bookmark& bookmark);
    Bookmark bookmarkById(qint64 id) const;
    bool editBookmark(Bookmark& record, const QList<BookmarkCategory>& categories,
                      std::optional<qint64> defaultCategoryId, SettingsService* settings);
    void addBookmark();
    void updateBookmark(qint64 id);
    void deleteBookmark(qint64 id);
    void addCategory();
    void renameCategory();
    void deleteCategory();
    void showCardMenu(qint64 id, const QPoint& globalPoint);
    void showCategoryMenu(const QPoint& point);

    void renderCards();
    void relayoutColumns(bool force);
    std::optional<qint64> cardAt(const QPoint& globalPoint) const;
    void onCardPressed(qint64 id, const QPoint& globalPoint);
    void onCardDragMove(const QPoint& globalPoint);
    void onCardReleased(qint64 id, const QString& url, const QPoint& globalPoint);
    void restyleCards();
    void setCardBorder(qint64 id, const QString& color, int width);
    int viewportWidth() const;

    // Held by reference, so the context must outlive the page.
    AppContext& context_;
    QListWidget* categoryList_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QList<Bookmark> bookmarks_;
    // Looked up by bookmark id; the hash holds plain pointers, and removing an entry does not
    // delete its card.
    QHash<qint64, BookmarkCard*> cards_;
    QList<qint64> shownIds_;
    int columns_ = 0;
    int lastWidth_ = 0;
    bool renderPending_ = true;
    std::optional<qint64> pressedId_;
    QPoint pressPoint_;
    bool dragging_ = false;
    // Empty means no target; an optional keeps that apart from every possible id, 0 included.
    std::optional<qint64> dropTargetId_;
};

} // namespace tavrin
