// Controls that the platform style would draw on its own look like their styled neighbours in
// every theme: drop-down areas without a native frame, spin and date boxes like line edits,
// buttons with a menu like push buttons, dialog buttons without the platform's icons.
#include "shell/ThemeArrows.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/AppStyle.h"
#include "support/gui/WidgetTestMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyleFactory>
#include <QToolButton>

#include <memory>

using namespace tavrin;

namespace {

bool near(const QColor& a, const QColor& b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The bounding boxes of the groups of touching pixels in area that are not the background.
QList<QRect> marksIn(const QImage& image, const QRect& area, const QColor& background)
{
    QList<QRect> marks;
    QList<bool> seen(area.width() * area.height(), false);
    const auto at = [&](const QPoint& p) { return (p.y() - area.top()) * area.width() + (p.x() - area.left()); };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QPoint start(x, y);
            if (seen[at(start)] || near(image.pixelColor(start), background))
                continue;
            QRect box(start, start);
            QList<QPoint> todo{start};
            seen[at(start)] = true;
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                box = box.united(QRect(p, p));
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + step;
                    if (!area.contains(q) || seen[at(q)] || near(image.pixelColor(q), background))
                        continue;
                    seen[at(q)] = true;
                    todo.append(q);
                }
            }
            marks.append(box);
        }
    }
    return marks;
}

// The strip at the right of a box where its arrows live, up to its 1 px border and clear of
// the rounded corners; and the strip along its bottom edge below them.
QRect arrowStrip(const QWidget* box)
{
    return QRect(box->width() - 28, 7, 27, box->height() - 14);
}

QRect bottomStrip(const QWidget* box)
{
    return QRect(box->width() - 28, box->height() - 8, 20, 7);
}

QString describe(const QList<QRect>& marks)
{
    QStringList parts;
    for (const QRect& r : marks)
        parts << QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    return parts.join(QStringLiteral("; "));
}

// Shows the date box and opens its calendar from the arrow, as a user does; the calendar, or
// null when it did not open.
QWidget* openCalendar(QDateEdit& edit)
{
    edit.setCalendarPopup(true);
    edit.resize(260, 42);
    edit.show();
    if (!QTest::qWaitForWindowExposed(&edit))
        return nullptr;
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 12, edit.height() / 2));
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }))
        return nullptr;
    QTest::qWait(50);
    return QApplication::activePopupWidget();
}

// A base style that puts icons on dialog buttons, as the Linux desktop's does.
class IconsOnButtonsStyle : public QProxyStyle
{
public:
    IconsOnButtonsStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

class ControlLookTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void controlsLookLikeTheirNeighbours_data();
    void controlsLookLikeTheirNeighbours();
    void everyArrowOfTheSheetIsAPicture_data();
    void everyArrowOfTheSheetIsAPicture();
    void calendarShowsTheChosenDay_data();
    void calendarShowsTheChosenDay();
    void calendarHasAnEdgeAndAWholeYearBox_data();
    void calendarHasAnEdgeAndAWholeYearBox();
    void dialogButtonsCarryNoIcons();
    void closedDropDownEndsALongChoiceWithAnEllipsis_data();
    void closedDropDownEndsALongChoiceWithAnEllipsis();

private:
    struct Row
    {
        QWidget host;
        QLineEdit* line = nullptr;
        QComboBox* combo = nullptr;
        QComboBox* editableCombo = nullptr;
        QSpinBox* spin = nullptr;
        QDateEdit* date = nullptr;
        QDateEdit* popupDate = nullptr;
        QPushButton* push = nullptr;
        QToolButton* menuButton = nullptr;
        QPushButton* ghostPush = nullptr;
        QToolButton* ghostMenuButton = nullptr;
        QPushButton* barPush = nullptr; // on the top bar, whose buttons keep their own look
        QToolButton* barMenuButton = nullptr;
    };
    std::unique_ptr<Row> makeRow();
};

void ControlLookTest::initTestCase()
{
    QVERIFY(installAppStyle());
}

void ControlLookTest::cleanup()
{
    qApp->setStyleSheet(QString());
}

std::unique_ptr<ControlLookTest::Row> ControlLookTest::makeRow()
{
    auto row = std::make_unique<Row>();
    row->host.setObjectName(QStringLiteral("contentHost"));
    row->host.setAttribute(Qt::WA_StyledBackground);
    auto* grid = new QGridLayout(&row->host);
    row->line = new QLineEdit(QStringLiteral("文本"));
    row->combo = new QComboBox;
    row->combo->addItems({QStringLiteral("全部状态"), QStringLiteral("跟进中")});
    row->editableCombo = new QComboBox;
    row->editableCombo->setEditable(true);
    row->editableCombo->addItem(QStringLiteral("30 条/页"));
    row->spin = new QSpinBox;
    row->spin->setValue(12);
    row->date = new QDateEdit(QDate(2024, 5, 6));
    row->popupDate = new QDateEdit(QDate(2024, 5, 6));
    row->popupDate->setCalendarPopup(true);
    row->push = new QPushButton(QStringLiteral("复制日报"));
    auto* menu = new QMenu(&row->host);
    menu->addAction(QStringLiteral("导出周报"));
    row->menuButton = new QToolButton;
    row->menuButton->setText(QStringLiteral("导出日报"));
    row->menuButton->setPopupMode(QToolButton::InstantPopup);
    row->menuButton->setMenu(menu);
    row->ghostPush = new QPushButton(QStringLiteral("刷新"));
    row->ghostPush->setObjectName(QStringLiteral("ghost"));
    row->ghostMenuButton = new QToolButton;
    row->ghostMenuButton->setText(QStringLiteral("更多"));
    row->ghostMenuButton->setObjectName(QStringLiteral("ghost"));
    row->ghostMenuButton->setPopupMode(QToolButton::InstantPopup);
    row->ghostMenuButton->setMenu(menu);
    const QList<QWidget*> widgets{row->line,  row->combo,     row->editableCombo, row->spin,      row->date,
                                  row->popupDate, row->push, row->menuButton,    row->ghostPush, row->ghostMenuButton};
    for (int i = 0; i < widgets.size(); ++i)
        grid->addWidget(widgets.at(i), i / 4, i % 4);
    auto* topbar = new QWidget;
    topbar->setObjectName(QStringLiteral("topbar"));
    topbar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(topbar);
    row->barPush = new QPushButton(QStringLiteral("待回访"), topbar);
    row->barPush->setObjectName(QStringLiteral("ghost"));
    row->barMenuButton = new QToolButton(topbar);
    row->barMenuButton->setText(QStringLiteral("更多"));
    row->barMenuButton->setObjectName(QStringLiteral("ghost"));
    row->barMenuButton->setPopupMode(QToolButton::InstantPopup);
    row->barMenuButton->setMenu(menu);
    bar->addWidget(row->barPush);
    bar->addWidget(row->barMenuButton);
    grid->addWidget(topbar, 3, 0, 1, 4);
    row->host.resize(760, 260);
    return row;
}

void ControlLookTest::controlsLookLikeTheirNeighbours_data()
{
    QTest::addColumn<QString>("themeId");
    QTest::addColumn<bool>("dark");
    for (const ThemeTokens& preset : ThemeEngine::presets()) {
        for (bool dark : {false, true})
            QTest::addRow("%s, %s", qPrintable(preset.id), dark ? "dark" : "light") << preset.id << dark;
    }
}

void ControlLookTest::controlsLookLikeTheirNeighbours()
{
    QFETCH(QString, themeId);
    QFETCH(bool, dark);
    const ThemeTokens tokens =
        ThemeEngine::adaptTokens(ThemeEngine::tokensForId(themeId, ThemeEngine::defaultPalette()), dark);
    ThemeEngine::applyGlobally(tokens);
    std::unique_ptr<Row> row = makeRow();
    row->host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row->host));
    // No box shows the focus frame.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    const QColor card(tokens.card);

    // The drop-down areas hold nothing but their arrows on the box's own colour: no frame
    // line, no sunken edge. Each arrow is a small mark; a frame would be a long one.
    for (QWidget* box : QList<QWidget*>{row->combo, row->editableCombo, row->spin, row->date, row->popupDate}) {
        const QImage shot = box->grab().toImage();
        const QString name = QString::fromLatin1(box->metaObject()->className());
        QCOMPARE(ThemeEngine::hexColor(shot.pixelColor(box->width() / 2 - 20, 4)), tokens.card);
        const QList<QRect> marks = marksIn(shot, arrowStrip(box), card);
        const int arrows = qobject_cast<QSpinBox*>(box) || box == row->date ? 2 : 1;
        QVERIFY2(marks.size() == arrows, qPrintable(name + QStringLiteral(": ") + describe(marks)));
        for (const QRect& mark : marks)
            QVERIFY2(mark.width() <= 12 && mark.height() <= 8, qPrintable(name + QStringLiteral(": ") + describe(marks)));
        const QList<QRect> below = marksIn(shot, bottomStrip(box), card);
        QVERIFY2(below.isEmpty(), qPrintable(name + QStringLiteral(" bottom: ") + describe(below)));
    }

    // One row, one height: single-line fields are as tall as the push buttons beside them.
    QCOMPARE(row->line->height(), row->push->height());
    // Spin and date boxes: the height and the border of the line edit beside them.
    const QImage lineShot = row->line->grab().toImage();
    const QColor lineBorder = lineShot.pixelColor(0, row->line->height() / 2);
    for (QWidget* box : QList<QWidget*>{row->spin, row->date, row->popupDate, row->combo}) {
        QCOMPARE(box->height(), row->line->height());
        QCOMPARE(ThemeEngine::hexColor(box->grab().toImage().pixelColor(0, box->height() / 2)),
                 ThemeEngine::hexColor(lineBorder));
    }

    // A button with a menu: the height, face, edge and corners of the push button beside it,
    // and a menu arrow on its face.
    const auto compareButtons = [](QWidget* menuButton, QWidget* push) {
        QCOMPARE(menuButton->height(), push->height());
        const QImage a = menuButton->grab().toImage();
        const QImage b = push->grab().toImage();
        for (const QPoint p : {QPoint(10, a.height() / 2), QPoint(0, a.height() / 2), QPoint(1, 1), QPoint(a.width() / 2, 0)})
            QVERIFY2(a.pixelColor(p) == b.pixelColor(p),
                     qPrintable(QStringLiteral("%1,%2: %3 vs %4")
                                    .arg(p.x())
                                    .arg(p.y())
                                    .arg(ThemeEngine::hexColor(a.pixelColor(p)), ThemeEngine::hexColor(b.pixelColor(p)))));
        const QColor face = a.pixelColor(10, a.height() / 2);
        const QList<QRect> marks = marksIn(a, QRect(a.width() - 26, 6, 22, a.height() - 12), face);
        QVERIFY2(marks.size() == 1 && marks.first().width() <= 12 && marks.first().height() <= 8, qPrintable(describe(marks)));
    };
    compareButtons(row->menuButton, row->push);
    if (QTest::currentTestFailed())
        return;
    compareButtons(row->ghostMenuButton, row->ghostPush);
    if (QTest::currentTestFailed())
        return;
    compareButtons(row->barMenuButton, row->barPush);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ThemeEngine::hexColor(row->menuButton->grab().toImage().pixelColor(10, row->menuButton->height() / 2)),
             tokens.primary);
}

void ControlLookTest::everyArrowOfTheSheetIsAPicture_data()
{
    controlsLookLikeTheirNeighbours_data();
}

// The sheet names its arrows by a search path; each must load as a picture in the colour its
// name gives, or the box would show no arrow at all.
void ControlLookTest::everyArrowOfTheSheetIsAPicture()
{
    QFETCH(QString, themeId);
    QFETCH(bool, dark);
    const QString sheet = ThemeEngine::appStyleSheet(
        ThemeEngine::adaptTokens(ThemeEngine::tokensForId(themeId, ThemeEngine::defaultPalette()), dark));
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("url\\((themearrows:(\\w+)-([0-9A-F]{6})\\.png)\\)")).globalMatch(sheet);
    int arrows = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QImage picture(m.captured(1));
        QVERIFY2(!picture.isNull(), qPrintable(m.captured(1)));
        QColor strongest(0, 0, 0, 0);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = picture.pixelColor(x, y);
        strongest.setAlpha(255);
        QCOMPARE(strongest.name().mid(1).toUpper(), m.captured(3));
        const bool across = m.captured(2) == QLatin1String("left") || m.captured(2) == QLatin1String("right");
        QCOMPARE(picture.size(), across ? QSize(6, 10) : QSize(10, 6));
        QVERIFY2(!QImage(QString(m.captured(1)).replace(QStringLiteral(".png"), QStringLiteral("@2x.png"))).isNull(),
                 qPrintable(m.captured(1)));
        ++arrows;
    }
    QVERIFY(arrows > 0);
    QVERIFY(!sheet.contains(QStringLiteral("image:none")));
}

void ControlLookTest::calendarShowsTheChosenDay_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QDate>("day");
    QTest::newRow("light, a weekday") << false << QDate(2024, 5, 8);
    QTest::newRow("light, a Sunday") << false << QDate(2024, 5, 12);
    QTest::newRow("dark, a weekday") << true << QDate(2024, 5, 8);
}

// The calendar a date box drops down: its month bar has room, and the chosen day's number
// shows on its highlight.
void ControlLookTest::calendarShowsTheChosenDay()
{
    QFETCH(bool, dark);
    QFETCH(QDate, day);
    ThemeEngine::applyGlobally(ThemeEngine::adaptTokens(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), dark));
    QDateEdit edit(day);
    QWidget* popup = openCalendar(edit);
    QVERIFY(popup);
    auto* bar = popup->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* view = popup->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(bar && view);
    QVERIFY2(bar->height() >= 20, qPrintable(QString::number(bar->height())));
    const QModelIndexList chosen = view->selectionModel()->selectedIndexes();
    QCOMPARE(chosen.size(), 1);
    const QRect cell = view->visualRect(chosen.first());
    const QImage shot = view->viewport()->grab().toImage();
    const QColor highlight = shot.pixelColor(cell.topLeft() + QPoint(1, 1));
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            ink += near(shot.pixelColor(x, y), highlight, 60) ? 0 : 1;
    QVERIFY2(ink >= 8, qPrintable(QStringLiteral("%1 pixels of ink in the %2x%3 cell")
                                      .arg(ink).arg(cell.width()).arg(cell.height())));
    popup->close();
}

void ControlLookTest::calendarHasAnEdgeAndAWholeYearBox_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The calendar lies over forms and cards of its own colour: it needs an outline. Its year box,
// opened by a click on the year, fits the month bar it sits in.
void ControlLookTest::calendarHasAnEdgeAndAWholeYearBox()
{
    QFETCH(bool, dark);
    const ThemeTokens tokens = ThemeEngine::adaptTokens(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), dark);
    ThemeEngine::applyGlobally(tokens);
    // August 2026 starts on a Saturday and has 31 days: its last days need the sixth week row.
    QDateEdit edit(QDate(2026, 8, 15));
    QWidget* popup = openCalendar(edit);
    QVERIFY(popup);
    auto* bar = popup->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* view = popup->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    auto* yearButton = popup->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    auto* yearBox = popup->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    QVERIFY(bar && view && yearButton && yearBox);

    // An edge unlike the fill on every side.
    const QImage shot = popup->grab().toImage();
    const QColor fill(tokens.card);
    const int w = shot.width();
    const int h = shot.height();
    for (const QPoint p : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1),
                           QPoint(0, bar->height() / 2), QPoint(w - 1, bar->height() / 2)})
        QVERIFY2(!near(shot.pixelColor(p), fill, 6),
                 qPrintable(QStringLiteral("%1,%2 of %3x%4 is %5, the fill is %6")
                                .arg(p.x()).arg(p.y()).arg(w).arg(h)
                                .arg(ThemeEngine::hexColor(shot.pixelColor(p)), tokens.card)));

    // Every week row whole, the sixth one too.
    const QRect viewport = view->viewport()->rect();
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QRect cell = view->visualRect(model->index(r, c));
            QVERIFY2(cell.isEmpty() || viewport.contains(cell),
                     qPrintable(QStringLiteral("row %1: %2,%3 %4x%5 in %6x%7").arg(r).arg(cell.x()).arg(cell.y())
                                    .arg(cell.width()).arg(cell.height()).arg(viewport.width()).arg(viewport.height())));
        }

    // The year box lies whole in the month bar, and its number has the height of a line.
    QTest::mouseClick(yearButton, Qt::LeftButton);
    QTRY_VERIFY(yearBox->isVisible());
    const QRect inBar(yearBox->mapTo(bar, QPoint(0, 0)), yearBox->size());
    QVERIFY2(bar->rect().contains(inBar),
             qPrintable(QStringLiteral("year box %1,%2 %3x%4 in a %5x%6 bar")
                            .arg(inBar.x()).arg(inBar.y()).arg(inBar.width()).arg(inBar.height())
                            .arg(bar->width()).arg(bar->height())));
    auto* number = yearBox->findChild<QLineEdit*>();
    QVERIFY(number);
    QCOMPARE(number->text(), QStringLiteral("2026"));
    const QRect numberInBar(number->mapTo(bar, QPoint(0, 0)), number->size());
    QVERIFY2(bar->rect().contains(numberInBar) && number->height() >= number->fontMetrics().height(),
             qPrintable(QStringLiteral("number %1,%2 %3x%4, a line is %5 high")
                            .arg(numberInBar.x()).arg(numberInBar.y()).arg(numberInBar.width())
                            .arg(numberInBar.height()).arg(number->fontMetrics().height())));
    popup->close();
}

void ControlLookTest::dialogButtonsCarryNoIcons()
{
    // The fixture shows the fault: the desktop's style puts icons on the buttons.
    IconsOnButtonsStyle withIcons;
    {
        QDialogButtonBox box;
        box.setStyle(&withIcons);
        box.setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QVERIFY(!box.button(QDialogButtonBox::Cancel)->icon().isNull());
    }
    AppStyle style(new IconsOnButtonsStyle);
    QCOMPARE(style.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
    QDialogButtonBox box;
    box.setStyle(&style);
    box.setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QCOMPARE(box.buttons().size(), 3);
    for (QAbstractButton* button : box.buttons())
        QVERIFY2(button->icon().isNull(), qPrintable(button->text()));

    // The application's own style, as every dialog and message box gets it.
    QVERIFY(qobject_cast<AppStyle*>(QApplication::style()));
    QMessageBox message(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("确定删除？"),
                        QMessageBox::Yes | QMessageBox::No);
    for (QAbstractButton* button : message.buttons())
        QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
}

void ControlLookTest::closedDropDownEndsALongChoiceWithAnEllipsis_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The sales-order chooser of 工作单 at its least width, with a long company name: the choice
// ends in "…" (three small dots on one line after the last glyph), not cut mid-letter.
void ControlLookTest::closedDropDownEndsALongChoiceWithAnEllipsis()
{
    QFETCH(bool, dark);
    const ThemeTokens tokens =
        ThemeEngine::adaptTokens(ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), dark);
    ThemeEngine::applyGlobally(tokens);
    QWidget host;
    host.setObjectName(QStringLiteral("contentHost"));
    host.setAttribute(Qt::WA_StyledBackground);
    auto* combo = new QComboBox(&host);
    combo->addItem(QStringLiteral("闽东海洋生物公司 International Trading & Engineering Co., Ltd. · HT-2026-014"));
    combo->setFixedWidth(220);
    host.resize(260, 60);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QImage shot = combo->grab().toImage();
    const QColor background = shot.pixelColor(4, combo->height() / 2);
    // The text's line, left of the arrow.
    const QRect field(2, 4, combo->width() - 30, combo->height() - 8);
    QList<QRect> marks = marksIn(shot, field, background);
    QVERIFY(marks.size() > 3);
    std::sort(marks.begin(), marks.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    const QList<QRect> last = marks.mid(marks.size() - 3);
    const QRect glyph = marks.at(marks.size() - 4);
    bool dots = true;
    for (const QRect& r : last)
        dots = dots && r.width() <= 3 && r.height() <= 3 && std::abs(r.bottom() - last.first().bottom()) <= 1
               && r.bottom() >= glyph.bottom() - 2;
    QVERIFY2(dots, qPrintable(QStringLiteral("the choice ends in %1").arg(describe(marks.mid(marks.size() - 4)))));
}

TAVRIN_WIDGET_TEST_MAIN(ControlLookTest)
#include "tst_controllook.moc"
