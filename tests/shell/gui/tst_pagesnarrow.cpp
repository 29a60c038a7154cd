// Every page of the real window on the demo book with the application style sheet, from the
// window's minimum width up, on a 1366×768 and a 1600×1000 screen: each text of a button, box,
// field or one-line label in sight is whole (or cut with "…" by an ElidedLabel), and no two of
// them are drawn over each other.
#include "app/AppContext.h"
#include "customers/gui/CustomerDetailPanel.h"
#include "shell/gui/ElidedLabel.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/DemoBook.h"
#include "support/gui/ScreenPlacement.h"
#include "support/gui/WidgetTestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>

#include <memory>

using namespace tavrin;

namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString textOf(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return {};
}

QString describe(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), textOf(w).left(24));
}

bool isOneLineLabel(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    if (!label || label->wordWrap() || label->text().isEmpty())
        return false;
    // A label that elides shows what fits; it is whole or ends in "…" by itself.
    const auto* elided = qobject_cast<const ElidedLabel*>(label);
    return !elided || elided->text() == elided->fullText();
}

// A line editor inside a box (a spin or date box, an editable combo) is checked for its text.
bool isCheckedControl(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w))
        return !textOf(w).isEmpty();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->text().isEmpty();
    return isOneLineLabel(w);
}

// Controls made of other widgets, and the lists whose cells scroll sideways: what lies inside
// them is theirs to arrange.
bool ownsItsInside(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w)
           || qobject_cast<const QLineEdit*>(w);
}

// The rectangle of `w` in `page`, and whether every box around it up to the page holds it
// whole. A scroll area's viewport that does not is not a fault: the control is out of sight.
enum class Sight { Whole, Scrolled, Cut };

Sight sightOf(const QWidget* w, const QWidget* page, QString* cutBy)
{
    for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
        const QRect inUp(w->mapTo(up, QPoint(0, 0)), w->size());
        if (!up->rect().contains(inUp)) {
            const QWidget* area = up->parentWidget();
            if (qobject_cast<const QAbstractScrollArea*>(area)
                && static_cast<const QAbstractScrollArea*>(area)->viewport() == up)
                return Sight::Scrolled;
            if (cutBy)
                *cutBy = QStringLiteral("%1 %2 in %3").arg(QString::fromLatin1(up->metaObject()->className()),
                                                           rectText(inUp), rectText(up->rect()));
            return Sight::Cut;
        }
        if (up == page)
            break;
    }
    return Sight::Whole;
}

// How much wider than its text the editor shows: negative when the text scrolls inside it.
// Read from where the caret stands at either end of the text; the editor scrolls its text to
// the caret when it paints.
int lineEditRoom(QLineEdit* edit)
{
    const auto caretAt = [edit](int position) {
        edit->setCursorPosition(position);
        edit->grab();
        return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    };
    const int kept = edit->cursorPosition();
    const int home = caretAt(0);
    const int end = caretAt(int(edit->text().size()));
    caretAt(kept);
    return (end - home) - edit->fontMetrics().horizontalAdvance(edit->displayText());
}

// What the control needs to show its text whole; 0 when it shows it whole by other means.
int neededWidth(QWidget* w)
{
    if (qobject_cast<QAbstractButton*>(w))
        return w->sizeHint().width();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->isEditable() ? 0 : combo->sizeHint().width(); // any of its items, once chosen
    if (qobject_cast<QAbstractSpinBox*>(w))
        return w->minimumSizeHint().width();
    if (qobject_cast<QLabel*>(w))
        return w->sizeHint().width();
    return 0;
}

QStringList faultsOf(QWidget* page)
{
    QStringList faults;
    QList<QWidget*> checked;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || !isCheckedControl(w))
            continue;
        bool inside = false;
        for (QWidget* up = w->parentWidget(); up && up != page && !inside; up = up->parentWidget())
            inside = ownsItsInside(up) && !(qobject_cast<QLineEdit*>(w) && up == w->parentWidget());
        if (inside)
            continue;
        QString cutBy;
        const Sight sight = sightOf(w, page, &cutBy);
        if (sight == Sight::Scrolled)
            continue;
        if (sight == Sight::Cut) {
            faults << QStringLiteral("%1 is cut by %2").arg(describe(w), cutBy);
            continue;
        }
        checked << w;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const int room = lineEditRoom(edit);
            if (room < 0) {
                const QWidget* box = qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ? w->parentWidget() : w;
                faults << QStringLiteral("%1 %2 px wide: its text lacks %3 px")
                              .arg(describe(box))
                              .arg(box->width())
                              .arg(-room);
            }
            continue;
        }
        const int needed = neededWidth(w);
        if (w->width() < needed)
            faults << QStringLiteral("%1 is %2 px wide, needs %3").arg(describe(w)).arg(w->width()).arg(needed);
    }

    // The customer card floats over the list on purpose.
    const auto floating = [page](const QWidget* w) {
        for (const QWidget* up = w; up && up != page; up = up->parentWidget())
            if (qobject_cast<const CustomerDetailPanel*>(up))
                return true;
        return false;
    };
    for (int i = 0; i < checked.size(); ++i) {
        for (int j = i + 1; j < checked.size(); ++j) {
            QWidget* a = checked.at(i);
            QWidget* b = checked.at(j);
            if (a->isAncestorOf(b) || b->isAncestorOf(a) || floating(a) != floating(b))
                continue;
            const QRect ra(a->mapTo(page, QPoint(0, 0)), a->size());
            const QRect rb(b->mapTo(page, QPoint(0, 0)), b->size());
            if (ra.intersects(rb))
                faults << QStringLiteral("%1 %2 overlaps %3 %4").arg(describe(a), rectText(ra), describe(b), rectText(rb));
        }
    }
    return faults;
}

void settle()
{
    // Layouts, the labels' eliding and the columns' fitting run as posted steps.
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
}

} // namespace

class PagesNarrowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void textsStayWholeAndApart_data();
    void textsStayWholeAndApart();

private:

    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
};

void PagesNarrowTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY2(test::fillDemoBook(ctx_, &error), qPrintable(error));
    setPromptHandler([](const PromptRecord&) { return QMessageBox::No; });
    QVERIFY(test::showMainWindow(ctx_, window_));
}

void PagesNarrowTest::cleanupTestCase()
{
    window_.reset();
}

void PagesNarrowTest::textsStayWholeAndApart_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("width");
    const char* pages[] = {"dashboard", "stats",     "customers", "due",       "orders",
                           "annual",    "workorders", "equipment", "followups", "daily",
                           "bookmarks", "backup",    "help",      "settings",  "user_center"};
    for (const char* screen : {"1366x768", "1600x1000"})
        for (const char* page : pages)
            for (int width : {880, 1000, 1180, 1366})
                QTest::addRow("%s@%d@%s", page, width, screen) << QString::fromLatin1(screen)
                                                               << QString::fromLatin1(page) << width;
}

void PagesNarrowTest::textsStayWholeAndApart()
{
    QFETCH(QString, screen);
    QFETCH(QString, page);
    QFETCH(int, width);
    QString error;
    QVERIFY2(test::placeMainWindow(window_.get(), screen, width, &error), qPrintable(error));
    QCOMPARE(window_->minimumWidth(), 880);
    window_->navigateTo(page);
    settle();

    QWidget* shown = window_->findChild<QStackedWidget*>()->currentWidget();
    QVERIFY(shown);
    const QStringList faults = faultsOf(shown);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults\n  %2")
                                              .arg(faults.size())
                                              .arg(faults.mid(0, 6).join(QStringLiteral("\n  ")))));
}

TAVRIN_WIDGET_TEST_MAIN_ON_SCREENS(PagesNarrowTest, test::kTwoScreens)

#include "tst_pagesnarrow.moc"
