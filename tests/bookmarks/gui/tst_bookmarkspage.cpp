/*
 * Drives the bookmarks page with synthetic mouse, menu and dialog input, then checks both what the
 * widgets show and what the database holds. One AppContext serves the whole run; init() empties
 * the bookmark tables and routes opened links, message boxes and text prompts into members, so a
 * test reads opened_ and prompts_ instead of meeting a real dialog. A bare page comes from
 * makePage(), while the tests that compare stored rows around an edit put the page in a
 * MainWindow. What is to happen in a menu or modal dialog has to be queued with whenShown before
 * the event that opens it. Rows stored after the page was built need a reload() before they have
 * cards.
 */
#include "app/AppContext.h"
#include "bookmarks/gui/BookmarkCard.h"
#include "bookmarks/gui/BookmarksPage.h"
#include "platform/ExternalOpener.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/OtherConnection.h"
#include "support/gui/TypeOver.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tavrin;
using tavrin::test::OtherConnection;
using tavrin::test::rowsBut;
using tavrin::test::typeOver;
using tavrin::test::whenShown;

namespace {

// Reads the rows from top to bottom, so a comparison covers their order as well as their wording.
// The page must own a list with this object name.
QStringList listTexts(const BookmarksPage& page)
{
    QStringList out;
    const auto* list = page.findChild<QListWidget*>(QStringLiteral("bookmarkCatList"));
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Cards carry no meta-object of their own: find them by name.
QList<BookmarkCard*> cardsOf(const BookmarksPage& page)
{
    QList<BookmarkCard*> out;
    // The name filter works on QFrame, and dynamic_cast then picks out the cards. isVisible() also
    // depends on the parents, so a page that has not been shown yields an empty list; a card
    // merely scrolled out of view still counts.
    for (QFrame* frame : page.findChildren<QFrame*>(QStringLiteral("bookmarkCard")))
        if (auto* card = dynamic_cast<BookmarkCard*>(frame); card && card->isVisible())
            out << card;
    return out;
}

// Returns null when the bookmark has no visible card, for instance because the selected category
// or the search leaves it out. The pointer belongs to the page.
BookmarkCard* cardWithId(const BookmarksPage& page, qint64 id)
{
    for (BookmarkCard* card : cardsOf(page))
        if (card->id() == id)
            return card;
    return nullptr;
}

// Screen coordinates let a point taken from one card be used in events sent to another, as the
// drags below do. On a 240 × 148 card the local centre is (120, 74).
QPoint centreOf(const QWidget* w)
{
    return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
}

// Mouse events go to the card that got the press, wherever the pointer is, as on screen.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The local position is worked out from the global one so the two agree. During a drag it may
    // lie outside the target or be negative. sendEvent() delivers at once, so the event can live
    // on the stack and the handler has finished on return.
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void press(QWidget* card, const QPoint& global)
{
    // For a press, Qt counts the button that caused the event among the buttons held.
    sendMouse(card, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
}

void move(QWidget* card, const QPoint& global)
{
    // A move has no causing button; the held left button in the last argument is what sets a drag
    // apart from plain hovering.
    sendMouse(card, QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton);
}

void release(QWidget* card, const QPoint& global)
{
    // The released button is the cause of the event but is no longer among those held.
    sendMouse(card, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
}

// Picks `entry` in the next popup menu, with the keyboard as a user may.
void chooseInNextMenu(const QString& entry)
{
    // The lambda runs after this function has returned, so it holds its own copy of the entry
    // text. It answers false while no menu is open and true once it has acted.
    whenShown([entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        // The texts are compared whole, so the caller must pass the action's text exactly as it
        // was set, with nothing shortened.
        for (QAction* action : menu->actions())
            if (action->text() == entry)
                menu->setActiveAction(action);
        // Return triggers the active action and closes the popup, after which the code that opened
        // the menu can go on.
        QTest::keyClick(menu, Qt::Key_Return);
        return true;
    });
}

} // namespace

// The context is shared by the tests, while rows, seed flags, recorded calls and prepared answers
// are reset in init(). A test can therefore run alone or in another order.
class BookmarksPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freshBookShowsBothSetsAndTheTree();
    void searchFiltersAndStopsDragging();
    void columnsFollowTheWidth_data();
    void columnsFollowTheWidth();
    void columnsKeepTheirCountNearTheEdge();
    void letterColours_data();
    void letterColours();
    void cardTexts_data();
    void cardTexts();
    void clickOpensOnlyWebLinks_data();
    void clickOpensOnlyWebLinks();
    void dropReordersTheShownCardsAndSurvivesARestart_data();
    void dropReordersTheShownCardsAndSurvivesARestart();
    void dropAfterLeavingAllCardsLandsOnTheLastTarget();
    void editingUntouchedKeepsATopLevelCategory();
    void untouchedEditKeepsEveryRow_data();
    void untouchedEditKeepsEveryRow();
    void oneChangedFieldChangesOnlyItsColumn_data();
    void oneChangedFieldChangesOnlyItsColumn();
    void categoriesAddAndDelete();
    void shownOnTheRealWindow();

private:
    // Stores through the service, so the usual clean-up of title and address applies;
    // insertStoredRow() is the way round it. Returns the new id, or 0 when refused.
    qint64 addBookmark(const QString& title, const QString& url, std::optional<qint64> categoryId = std::nullopt);
    qint64 categoryId(const QString& name) const;
    void setViewportWidth(BookmarksPage& page, int width);
    std::unique_ptr<BookmarksPage> makePage();
    // Returns the new row's id, or 0 when the insert fails.
    qint64 insertStoredRow(const QString& category, const QString& title, const QString& url,
                           const QString& description, const QString& icon);
    // Blocks until the dialog has been saved, so `change` may use the caller's local variables by
    // reference.
    void editThroughCardMenu(BookmarksPage& page, qint64 id, const std::function<void(QDialog&)>& change);

    // Opened once in initTestCase(). The restart test reopens it in place, so queries made before
    // that must not be used afterwards.
    AppContext ctx_;
    // Links the page asked to open, in order. Nothing is really launched.
    QList<QUrl> opened_;
    // Message boxes and text prompts share this list, so a test that cares about one sort has to
    // look at the record's kind.
    QList<PromptRecord> prompts_;
    // The reply to questions; other messages are answered with Ok whatever this holds.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
    // What the next text prompt gets as typed text. The prompt handler never cancels.
    QString textAnswer_;
};

void BookmarksPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void BookmarksPageTest::init()
{
    // Starts each test and data row from an empty book. Bookmarks are deleted before the
    // categories they refer to.
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM url_bookmarks")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM url_bookmark_categories")));
    // The flags that say the built-in links were already given live in the settings. If they
    // stayed, a new page would not seed again and the tests that count seven cards would find
    // none.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'url_bookmark%' OR key LIKE '%bookmark%seed%'")));
    opened_.clear();
    prompts_.clear();
    answer_ = QMessageBox::Yes;
    textAnswer_.clear();
    // Answering true reports the link as opened, so the page follows its success path without
    // starting a browser.
    setExternalOpenHandler([this](const QUrl& url) {
        opened_ << url;
        return true;
    });
    // The record is kept before the answer is chosen, so a test can check the wording of a
    // question it also answers.
    setPromptHandler([this](const PromptRecord& record) {
        prompts_ << record;
        return record.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
    // Answering true stands for an accepted prompt; a blank textAnswer_ is thus an accepted blank
    // name, not a cancelled dialog.
    setTextPromptHandler([this](const PromptRecord& record, QString* answer) {
        prompts_ << record;
        *answer = textAnswer_;
        return true;
    });
}

void BookmarksPageTest::cleanup()
{
    // The handlers hold `this`, so they are taken out again after each test. Qt Test calls
    // cleanup() after a failed test too.
    setExternalOpenHandler({});
    setPromptHandler({});
    setTextPromptHandler({});
}

qint64 BookmarksPageTest::addBookmark(const QString& title, const QString& url, std::optional<qint64> categoryId)
{
    // The sort order keeps its default, so the service appends the bookmark. Bookmarks added one
    // after another are then shown in that order.
    Bookmark b;
    b.title = title;
    b.url = url;
    b.categoryId = categoryId;
    return ctx_.bookmarks->addBookmark(b);
}

// Answers 0 for an unknown name, which callers can test as "not above zero". Where a name occurs
// twice, the first in listCategories() order wins.
qint64 BookmarksPageTest::categoryId(const QString& name) const
{
    for (const BookmarkCategory& c : ctx_.bookmarks->listCategories())
        if (c.name == name && c.id)
            return *c.id;
    return 0;
}

std::unique_ptr<BookmarksPage> BookmarksPageTest::makePage()
{
    // The page has no parent widget, so the returned pointer is its owner and a test can destroy
    // it early with reset().
    auto page = std::make_unique<BookmarksPage>(ctx_);
    page->resize(1200, 800);
    page->show();
    // Pending show and layout events must run first: before that the cards have no final
    // positions, and the mouse tests aim at those positions.
    QCoreApplication::processEvents();
    return page;
}

// The viewport's width depends on the layout and the scroll bar: steer the page until the
// viewport has the width wanted.
void BookmarksPageTest::setViewportWidth(BookmarksPage& page, int width)
{
    auto* viewport = page.findChild<QScrollArea*>()->viewport();
    // Each round adds the missing width to the page: with a page of 1200, a viewport of 1180 and
    // 800 wanted, the page becomes 820. A scroll bar that comes or goes in the meantime shifts the
    // difference, hence up to six rounds.
    for (int round = 0; round < 6 && viewport->width() != width; ++round) {
        page.resize(page.width() + width - viewport->width(), page.height());
        // The viewport takes its new width when the layout events run; without this the next round
        // would measure the old one.
        QCoreApplication::processEvents();
    }
    // A failure here marks the test as failed but returns from this helper alone, so the caller's
    // next lines still run.
    QCOMPARE(viewport->width(), width);
}

void BookmarksPageTest::freshBookShowsBothSetsAndTheTree()
{
    auto page = makePage();
    // Sub-categories are indented by a full-width space (U+3000) and an arrow, which are part of
    // the item text. Code that looks up a sub-category in the list by text has to include them.
    const QString sub = QString(QChar(0x3000)) + QStringLiteral("▸ ");
    // No bookmarks are added by the test: the categories come from the seeding that goes with a
    // new page. 未分类 shows a count even when it is zero.
    QCOMPARE(listTexts(*page), (QStringList{QStringLiteral("全部分类"), QStringLiteral("未分类（0）"),
                                            QStringLiteral("自媒体"), sub + QStringLiteral("国内"),
                                            sub + QStringLiteral("国外"), QStringLiteral("实用工具")}));
    const auto* list = page->findChild<QListWidget*>(QStringLiteral("bookmarkCatList"));
    QCOMPARE(list->currentRow(), 0);
    // Row 2 is 自媒体, which has two sub-categories, and is bold; row 5 is 实用工具, which has none, and
    // is not.
    QCOMPARE(list->item(2)->font().weight(), QFont::Bold);
    QVERIFY(list->item(5)->font().weight() != QFont::Bold);
    // Three links of the 自媒体 set and four of the 实用工具 set.
    QCOMPARE(cardsOf(*page).size(), 7);
    for (BookmarkCard* card : cardsOf(*page)) {
        QCOMPARE(card->size(), QSize(240, 148));
        // The counterpart of the search test, where this label must be missing.
        QVERIFY(card->findChild<QLabel*>(QStringLiteral("bookmarkMeta")));
    }
}

void BookmarksPageTest::searchFiltersAndStopsDragging()
{
    // Stored before the page exists, so it has a card without a reload. Together with the built-in
    // links the page starts with eight cards.
    addBookmark(QStringLiteral("远东机械"), QStringLiteral("https://fareast.example"));
    auto page = makePage();
    auto* search = page->findChild<QLineEdit*>();
    // The cards are read straight afterwards, so the filtering has to happen within setText() and
    // not on a later timer.
    search->setText(QStringLiteral("远东"));
    const QList<BookmarkCard*> cards = cardsOf(*page);
    QCOMPARE(cards.size(), 1);
    // A search shows a part of the list, and on that part cards may not be reordered.
    QVERIFY(!cards.first()->isDraggable());
    QVERIFY(!cards.first()->findChild<QLabel*>(QStringLiteral("bookmarkMeta")));

    // A click still opens the link; a drag of a card that may not be dragged does nothing.
    BookmarkCard* card = cards.first();
    press(card, centreOf(card));
    release(card, centreOf(card));
    // Comparing the whole list also catches a link that is opened twice.
    QCOMPARE(opened_, QList<QUrl>{QUrl(QStringLiteral("https://fareast.example"))});
}

void BookmarksPageTest::columnsFollowTheWidth_data()
{
    // A column takes 260 px, so the count is the width divided by 260, with at least one and at
    // most four columns.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // 400 / 260 gives 1.
    QTest::newRow("399 counts as 400") << 399 << 1;
    // Exactly 2 × 260, so the second column already fits without a pixel to spare.
    QTest::newRow("520") << 520 << 2;
    QTest::newRow("1040") << 1040 << 4;
    // 2000 / 260 would give 7; the upper limit makes it 4.
    QTest::newRow("2000") << 2000 << 4;
}

void BookmarksPageTest::columnsFollowTheWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    auto page = makePage();
    setViewportWidth(*page, width);
    // reload() works out the count from the present width alone. After a mere resize the page may
    // keep an earlier count, as the next test shows, so without this line the result could depend
    // on the width the page started with.
    page->reload();
    QCOMPARE(page->columnCount(), columns);
}

// Columns are dropped later than they are added. The gap keeps small changes of width near a
// boundary from switching the layout back and forth.
void BookmarksPageTest::columnsKeepTheirCountNearTheEdge()
{
    auto page = makePage();
    setViewportWidth(*page, 800);
    // Sets the starting point: 800 / 260 gives 3.
    page->reload();
    QCOMPARE(page->columnCount(), 3);
    setViewportWidth(*page, 700);
    QCOMPARE(page->columnCount(), 3); // above 2 × 260 + 130
    // 650 is the boundary itself. A width that is no longer above it gives up the third column.
    setViewportWidth(*page, 650);
    QCOMPARE(page->columnCount(), 2);
    // Growing has no such margin: 780 is just 3 × 260, and that is enough.
    setViewportWidth(*page, 780);
    QCOMPARE(page->columnCount(), 3); // more columns at once
}

void BookmarksPageTest::letterColours_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("colour");
    QTest::newRow("A") << QStringLiteral("A") << QStringLiteral("#ca5010");
    QTest::newRow("?") << QStringLiteral("?") << QStringLiteral("#22c55e");
}

void BookmarksPageTest::letterColours()
{
    QFETCH(QString, letter);
    QFETCH(QString, colour);
    // QColor::name() writes #rrggbb in lower case, so the expected values must be lower case too.
    QCOMPARE(letterIconColor(letter).name(), colour);
}

void BookmarksPageTest::cardTexts_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownDescription");
    const QString url = QStringLiteral("https://x.example");
    // One character over the limit: the text is cut to 70 characters and gets an ellipsis, so 71
    // are shown, not 72.
    QTest::newRow("73 characters") << QStringLiteral("T") << QString(73, QLatin1Char('d')) << QStringLiteral("T")
                                   << QString(70, QLatin1Char('d')) + QStringLiteral("…");
    // The longest text that is shown whole.
    QTest::newRow("72 characters") << QStringLiteral("T") << QString(72, QLatin1Char('d')) << QStringLiteral("T")
                                   << QString(72, QLatin1Char('d'));
    // The address stands in for both the missing title and the missing description.
    QTest::newRow("empty title and description") << QString() << QString() << url << url;
}

void BookmarksPageTest::cardTexts()
{
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownDescription);
    Bookmark b;
    // The card is built from a plain struct, with neither page nor stored row behind it, so the id
    // is made up.
    b.id = 1;
    b.title = title;
    b.url = QStringLiteral("https://x.example");
    b.description = description;
    BookmarkCard card(b, QString(), true);
    QCOMPARE(card.findChild<QLabel*>(QStringLiteral("bookmarkTitle"))->text(), shownTitle);
    QCOMPARE(card.findChild<QLabel*>(QStringLiteral("bookmarkDesc"))->text(), shownDescription);
    // No category was set on the bookmark, and the tag says so instead of staying blank.
    QCOMPARE(card.findChild<QLabel*>(QStringLiteral("bookmarkTag"))->text(), QStringLiteral("未分类"));
}

void BookmarksPageTest::clickOpensOnlyWebLinks_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("moveBy");
    QTest::addColumn<QString>("opened"); // empty: nothing opens
    QTest::newRow("no scheme") << QStringLiteral("example.com/a") << 0 << QStringLiteral("https://example.com/a");
    // The limit between click and drag lies above 5 px and no higher than 9 px; this row and the
    // next hold it from both sides.
    QTest::newRow("5 px is still a click") << QStringLiteral("https://example.com") << 5
                                          << QStringLiteral("https://example.com");
    QTest::newRow("9 px is a drag") << QStringLiteral("https://example.com") << 9 << QString();
    // An address with a scheme is stored unchanged, so the refusal has to come from the click
    // itself.
    QTest::newRow("file scheme") << QStringLiteral("file:///etc/passwd") << 0 << QString();
}

void BookmarksPageTest::clickOpensOnlyWebLinks()
{
    QFETCH(QString, stored);
    QFETCH(int, moveBy);
    QFETCH(QString, opened);
    const qint64 id = addBookmark(QStringLiteral("站点"), stored);
    QVERIFY(id > 0);
    auto page = makePage();
    BookmarkCard* card = cardWithId(*page, id);
    QVERIFY(card);
    // Starting 20 px left of the centre keeps even the 9 px move well inside the same card, so no
    // other card becomes the target.
    const QPoint start = centreOf(card) - QPoint(20, 0);
    press(card, start);
    // A move is sent even for a distance of 0, which must not turn the click into a drag.
    move(card, start + QPoint(moveBy, 0));
    release(card, start + QPoint(moveBy, 0));
    QCOMPARE(opened_, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
}

void BookmarksPageTest::dropReordersTheShownCardsAndSurvivesARestart_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("offset"); // from the target's centre line
    QTest::addColumn<QStringList>("order");
    // The half of the target decides the side. A is taken out, leaving B, C, and put before C: B,
    // A, C.
    QTest::newRow("A on C's left half") << "A" << "C" << -40 << QStringList{"B", "A", "C"};
    // C is taken out, leaving A, B, and put after A: A, C, B. The two rows cover a drag in each
    // direction.
    QTest::newRow("C on A's right half") << "C" << "A" << 40 << QStringList{"A", "C", "B"};
}

void BookmarksPageTest::dropReordersTheShownCardsAndSurvivesARestart()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(int, offset);
    QFETCH(QStringList, order);
    const qint64 cat = ctx_.bookmarks->addCategory(QStringLiteral("客户网站"), std::nullopt);
    // Added first and without a category, so it holds a sort number but is not shown while 客户网站 is
    // selected.
    const qint64 outside = addBookmark(QStringLiteral("外部"), QStringLiteral("https://o.example"));
    QHash<QString, qint64> ids;
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        ids[name] = addBookmark(name, QStringLiteral("https://%1.example").arg(name), cat);
    QSqlQuery before(ctx_.db->handle());
    QVERIFY(before.exec(QStringLiteral("SELECT sort_order FROM url_bookmarks WHERE id=%1").arg(outside)));
    QVERIFY(before.next());
    const int outsideSort = before.value(0).toInt();
    // An unfinished SELECT keeps its read lock in SQLite, which could get in the way of the page's
    // writes and of the reopening.
    before.finish();

    auto page = makePage();
    auto* list = page->findChild<QListWidget*>(QStringLiteral("bookmarkCatList"));
    // The row is found by its text because its position depends on the built-in categories above
    // it.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == QStringLiteral("客户网站"))
            list->setCurrentRow(i);
    QCOMPARE(page->shownIds(), (QList<qint64>{ids["A"], ids["B"], ids["C"]}));

    BookmarkCard* from = cardWithId(*page, ids[dragged]);
    BookmarkCard* onto = cardWithId(*page, ids[target]);
    QVERIFY(from && onto);
    // 40 px to a side is well within the half width of 120, so the point lies clearly in the left
    // or right half of the target.
    const QPoint drop = centreOf(onto) + QPoint(offset, -10);
    press(from, centreOf(from));
    // 12 px is past the click distance, so the drag begins while the pointer is still over the
    // dragged card.
    move(from, centreOf(from) + QPoint(0, 12));
    move(from, drop);
    release(from, drop);
    // The release that ends a drag must not count as a click as well.
    QVERIFY(opened_.isEmpty());

    QList<qint64> expected;
    for (const QString& name : order)
        expected << ids[name];
    QCOMPARE(page->shownIds(), expected);

    // A new page over the same book, as after a restart.
    page.reset();
    // The page is destroyed before this because it was built on ctx_ and must not be left using a
    // connection that is being replaced.
    QString error;
    QVERIFY2(ctx_.reopen(&error), qPrintable(error));
    BookmarkFilter filter;
    filter.kind = BookmarkFilter::Category;
    filter.categoryId = cat;
    QList<qint64> stored;
    for (const Bookmark& b : ctx_.bookmarks->listBookmarks(filter))
        stored << *b.id;
    // Read through the service on the reopened book, so the order can only come from storage.
    QCOMPARE(stored, expected);
    QSqlQuery after(ctx_.db->handle());
    QVERIFY(after.exec(QStringLiteral("SELECT sort_order FROM url_bookmarks WHERE id=%1").arg(outside)));
    QVERIFY(after.next());
    QCOMPARE(after.value(0).toInt(), outsideSort); // the hidden bookmark keeps its number
}

void BookmarksPageTest::dropAfterLeavingAllCardsLandsOnTheLastTarget()
{
    // The category holds just the two cards, which leaves the rest of the viewport empty for the
    // second half of the drag.
    const qint64 cat = ctx_.bookmarks->addCategory(QStringLiteral("客户网站"), std::nullopt);
    const qint64 a = addBookmark(QStringLiteral("A"), QStringLiteral("https://a.example"), cat);
    const qint64 b = addBookmark(QStringLiteral("B"), QStringLiteral("https://b.example"), cat);
    auto page = makePage();
    auto* list = page->findChild<QListWidget*>(QStringLiteral("bookmarkCatList"));
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == QStringLiteral("客户网站"))
            list->setCurrentRow(i);
    BookmarkCard* cardA = cardWithId(*page, a);
    BookmarkCard* cardB = cardWithId(*page, b);
    press(cardA, centreOf(cardA));
    // A single long move both starts the drag and makes B's right half the target.
    move(cardA, centreOf(cardB) + QPoint(40, 0));
    // 400 px beyond B's right edge and 300 px below its bottom edge there is no card to hit.
    const QPoint empty = cardB->mapToGlobal(QPoint(cardB->width() + 400, cardB->height() + 300));
    move(cardA, empty);
    release(cardA, empty);
    // The right half of B was the last target, so A lands behind B. Without remembering it, the
    // order would stay A, B.
    QCOMPARE(page->shownIds(), (QList<qint64>{b, a}));
}

void BookmarksPageTest::editingUntouchedKeepsATopLevelCategory()
{
    auto page = makePage();
    // The category comes from the seeding, so the page has to be made before this lookup.
    const qint64 top = categoryId(QStringLiteral("自媒体"));
    QVERIFY(top > 0);
    // Stored behind the page's back, hence the reload() before its card can be found.
    const qint64 id = addBookmark(QStringLiteral("大类里的网址"), QStringLiteral("https://top.example"), top);
    page->reload();

    QString shownCategory;
    editThroughCardMenu(*page, id, [&shownCategory](QDialog& dialog) {
        shownCategory = dialog.findChild<QComboBox*>(QStringLiteral("bookmarkCategoryBox"))->currentText();
    });

    // If the box could not show a category that has sub-categories, it would stand on another
    // entry and Save would move the bookmark there.
    QCOMPARE(shownCategory, QStringLiteral("自媒体"));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT category_id FROM url_bookmarks WHERE id=%1").arg(id)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), top);
    q.finish();
}

// A row as another program or an older version may have left it. category: a category's
// name, "NULL", "0", or "missing" for an id no category has.
qint64 BookmarksPageTest::insertStoredRow(const QString& category, const QString& title, const QString& url,
                                          const QString& description, const QString& icon)
{
    // A typed null value binds as SQL NULL. It is kept apart from 0, since both occur in stored
    // rows and an edit has to leave each as it is.
    QVariant categoryValue;
    if (category == QLatin1String("NULL"))
        categoryValue = QVariant(QMetaType::fromType<qint64>());
    else if (category == QLatin1String("0"))
        categoryValue = qint64(0);
    else if (category == QLatin1String("missing"))
        categoryValue = qint64(987654);
    else
        categoryValue = categoryId(category);
    // Plain SQL goes round the service, which would trim the title, complete the address and cut
    // long texts.
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO url_bookmarks(category_id,title,url,icon_path,description,sort_order,"
                             "created_at,updated_at) VALUES(?,?,?,?,?,?,?,?)"));
    // A null QString would be bound as SQL NULL, so it is turned into an empty, non-null one
    // first.
    const auto text = [](const QString& v) { return v.isNull() ? QStringLiteral("") : v; };
    // The values must follow the column list of the INSERT, where the icon comes before the
    // description, not the order of this function's parameters.
    for (const QVariant& v : QVariantList{categoryValue, text(title), text(url), text(icon), text(description), 3,
                                          QStringLiteral("2023-01-02 03:04:05"), QStringLiteral("2023-01-02 03:04:05")})
        q.addBindValue(v);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

// 编辑 from the card's menu; `change` works in the open dialog, which is then saved.
void BookmarksPageTest::editThroughCardMenu(BookmarksPage& page, qint64 id, const std::function<void(QDialog&)>& change)
{
    BookmarkCard* card = cardWithId(page, id);
    QVERIFY(card);
    // Both the menu choice and the work in the dialog are queued before the event below, because
    // that call does not come back until menu and dialog are closed.
    chooseInNextMenu(QStringLiteral("编辑"));
    bool saved = false;
    // Holding references is fine here: `change` and `saved` live on until sendEvent() has
    // returned.
    whenShown([&change, &saved] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        // Runs while the dialog is open and filled, so `change` can read what is shown as well as
        // alter it.
        change(*dialog);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        saved = true;
        return true;
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), card->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(card, &event);
    // Catches a menu or dialog that never came up, which would otherwise look like an edit that
    // changed nothing.
    QVERIFY(saved);
}

void BookmarksPageTest::untouchedEditKeepsEveryRow_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("icon");
    QTest::newRow("no scheme, query string, blanks")
        << QStringLiteral("NULL") << QStringLiteral("  报价系统  ") << QStringLiteral("erp.example.cn/quote?id=12&lang=zh")
        << QStringLiteral("  两行\n介绍\t ") << QString();
    // 0 must not turn into NULL, although both count as uncategorised.
    QTest::newRow("category 0, other scheme, icon")
        << QStringLiteral("0") << QStringLiteral("FTP 资料") << QStringLiteral("ftp://files.example/a b?x=1&y=")
        << QString() << QStringLiteral("icons/ftp.png");
    // Title and address are longer than the 120 and 2000 characters the service stores, so passing
    // them through it would cut them.
    QTest::newRow("missing category, over-long title and address")
        << QStringLiteral("missing") << QString(150, QChar(0x957F))
        << QStringLiteral("https://search.example/?q=") + QString(2100, QLatin1Char('x')) << QStringLiteral("长")
        << QString();
    // A blank title would become 未命名网址 if it were treated as newly entered.
    QTest::newRow("top-level category with sub-categories, blank title")
        << QStringLiteral("自媒体") << QStringLiteral("   ") << QStringLiteral("HTTPS://Example.COM/Path/")
        << QStringLiteral("介绍") << QString();
    // The plain case: the service's clean-up would leave these values as they are anyway.
    QTest::newRow("sub-category, nothing to trim") << QStringLiteral("国内") << QStringLiteral("视频号")
                                                   << QStringLiteral("https://channels.example/") << QString()
                                                   << QString();
}

// Opened from the card in the real window and saved untouched, a bookmark keeps every
// column as stored; only its update time moves, and no other row changes.
void BookmarksPageTest::untouchedEditKeepsEveryRow()
{
    QFETCH(QString, category);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(QString, description);
    QFETCH(QString, icon);
    MainWindow window(ctx_);
    window.resize(1400, 900);
    window.show();
    window.navigateTo(QStringLiteral("bookmarks"));
    auto* page = window.findChild<BookmarksPage*>();
    // The row goes in after the window is up, because the category names used in the data exist
    // only once the built-in set is stored.
    const qint64 id = insertStoredRow(category, title, url, description, icon);
    QVERIFY(id > 0);
    page->reload();

    // A second connection sees committed data only, so the comparison shows what really reached
    // the book.
    const OtherConnection other(ctx_.paths.databasePath);
    // The edited row's update time is allowed to move, so that column is left out here.
    const QStringList before = other.rows(QStringLiteral("url_bookmarks"), {QStringLiteral("updated_at")});
    const QStringList categoriesBefore = other.rows(QStringLiteral("url_bookmark_categories"));
    // The other rows are compared with their update times included; touching one of them would
    // show.
    const QStringList othersBefore = rowsBut(other.rows(QStringLiteral("url_bookmarks")), id);
    editThroughCardMenu(*page, id, [](QDialog&) {});

    QCOMPARE(other.rows(QStringLiteral("url_bookmarks"), {QStringLiteral("updated_at")}), before);
    QCOMPARE(rowsBut(other.rows(QStringLiteral("url_bookmarks")), id), othersBefore);
    QCOMPARE(other.rows(QStringLiteral("url_bookmark_categories")), categoriesBefore);
}

void BookmarksPageTest::oneChangedFieldChangesOnlyItsColumn_data()
{
    QTest::addColumn<QString>("field"); // the dialog's object name
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("name") << QStringLiteral("bookmarkNameEdit") << QStringLiteral(" 新名称  ")
                          << QStringLiteral("title") << QVariant(QStringLiteral("新名称"));
    QTest::newRow("address") << QStringLiteral("bookmarkUrlEdit") << QStringLiteral("new.example/?a=1&b=2")
                             << QStringLiteral("url") << QVariant(QStringLiteral("https://new.example/?a=1&b=2"));
    QTest::newRow("description") << QStringLiteral("bookmarkDescriptionEdit") << QStringLiteral(" 新介绍 ")
                                 << QStringLiteral("description") << QVariant(QStringLiteral("新介绍"));
    // The id of 实用工具 is not known before the run, so the test fills in the expected value.
    QTest::newRow("category") << QStringLiteral("bookmarkCategoryBox") << QStringLiteral("实用工具")
                              << QStringLiteral("category_id") << QVariant();
}

void BookmarksPageTest::oneChangedFieldChangesOnlyItsColumn()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    MainWindow window(ctx_);
    window.resize(1400, 900);
    window.show();
    window.navigateTo(QStringLiteral("bookmarks"));
    auto* page = window.findChild<BookmarksPage*>();
    // The untouched fields hold blanks, an address without a scheme and category 0. If the save
    // rewrote more than the changed field, at least one of them would come out different.
    const qint64 id = insertStoredRow(QStringLiteral("0"), QStringLiteral("  报价系统  "),
                                      QStringLiteral("erp.example.cn/quote?id=12"), QStringLiteral(" 介绍 "), QString());
    QVERIFY(id > 0);
    page->reload();
    if (column == QLatin1String("category_id"))
        stored = categoryId(typed);

    const OtherConnection other(ctx_.paths.databasePath);
    // Leaves out the column that is meant to change; its new value is checked on its own at the
    // end.
    const QStringList before = other.rows(QStringLiteral("url_bookmarks"), {column, QStringLiteral("updated_at")});
    const QStringList othersBefore = rowsBut(other.rows(QStringLiteral("url_bookmarks")), id);
    editThroughCardMenu(*page, id, [&field, &typed](QDialog& dialog) {
        QWidget* w = dialog.findChild<QWidget*>(field);
        // The category is picked from a list, so it is set by index; the other fields are typed
        // over like a user would.
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            combo->setCurrentIndex(combo->findText(typed));
        } else {
            typeOver(w, typed);
        }
    });

    QCOMPARE(other.rows(QStringLiteral("url_bookmarks"), {column, QStringLiteral("updated_at")}), before);
    QCOMPARE(rowsBut(other.rows(QStringLiteral("url_bookmarks")), id), othersBefore);
    QCOMPARE(other.scalar(QStringLiteral("SELECT %1 FROM url_bookmarks WHERE id=?").arg(column), {id}), stored);
}

void BookmarksPageTest::categoriesAddAndDelete()
{
    auto page = makePage();
    // The lambda is called on the spot. The button is known by its caption, as it is looked up
    // among the page's push buttons.
    auto* add = [&] {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("新建分类"))
                return b;
        // The cast gives both return statements the same type, which the deduced return type
        // requires.
        return static_cast<QPushButton*>(nullptr);
    }();
    QVERIFY(add);

    // With 全部分类 selected a top-level category comes without a question.
    textAnswer_ = QStringLiteral("  展会  ");
    // click() runs the whole action, prompt included, before it returns. The blanks around the
    // name are trimmed, so the list shows 展会.
    add->click();
    QVERIFY(listTexts(*page).contains(QStringLiteral("展会")));
    // prompts_ also holds the record of the text prompt, so the check looks for questions instead
    // of an empty list.
    QVERIFY(std::none_of(prompts_.cbegin(), prompts_.cend(),
                         [](const PromptRecord& r) { return r.kind == PromptKind::Question; }));

    // A blank name is ignored without a message.
    prompts_.clear();
    textAnswer_ = QStringLiteral("   ");
    const QStringList before = listTexts(*page);
    add->click();
    QCOMPARE(listTexts(*page), before);

    // A bookmark in the category becomes uncategorised when it goes; 全部分类 is selected.
    const qint64 fair = categoryId(QStringLiteral("展会"));
    addBookmark(QStringLiteral("广交会"), QStringLiteral("https://fair.example"), fair);
    // The bookmark was stored behind the page's back and has no card before this.
    page->reload();
    auto* list = page->findChild<QListWidget*>(QStringLiteral("bookmarkCatList"));
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == QStringLiteral("展会"))
            list->setCurrentRow(i);
    QCOMPARE(cardsOf(*page).size(), 1);

    prompts_.clear();
    answer_ = QMessageBox::Yes;
    // Queued before the signal below, since the menu opens inside that call.
    chooseInNextMenu(QStringLiteral("删除分类"));
    // Both the rectangle and the signal use the list viewport's coordinates, so the menu opens for
    // the selected category.
    const QRect rect = list->visualItemRect(list->currentItem());
    emit list->customContextMenuRequested(rect.center());
    QVERIFY(!listTexts(*page).contains(QStringLiteral("展会")));
    QCOMPARE(list->currentRow(), 0);
    // The count went from 0 to 1: the bookmark survived the removal of its category.
    QCOMPARE(listTexts(*page).at(1), QStringLiteral("未分类（1）"));
    QCOMPARE(prompts_.first().text, QStringLiteral("删除后该分类下的网址将变为「未分类」，确定删除？"));
}

void BookmarksPageTest::shownOnTheRealWindow()
{
    MainWindow window(ctx_);
    window.resize(1400, 900);
    window.show();
    // The edit tests navigate by the name "bookmarks"; this one must lead to the same page.
    window.navigateTo(QStringLiteral("url_bookmarks"));
    auto* page = window.findChild<BookmarksPage*>();
    QVERIFY(page && page->isVisible());
    QCOMPARE(cardsOf(*page).size(), 7);
}

// The .moc include after this is needed because a Q_OBJECT class is defined in the .cpp itself.
TAVRIN_WIDGET_TEST_MAIN(BookmarksPageTest)
#include "tst_bookmarkspage.moc"
