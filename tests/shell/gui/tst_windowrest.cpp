#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BarItems.h"
#include "support/TestHttpServer.h"
#include "support/gui/NavEntry.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QMenu>
#include <QMetaEnum>
#include <QSet>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <ctime>
#include <memory>

using namespace tavrin;

namespace {

// A desktop wider than every window of the table, so the first show keeps the width.
const char kWideScreen[] = R"({"screens":[{"name":"wide","x":0,"y":0,"width":1920,"height":1200,)"
                           R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";

const int kSettleMs = 200;
const int kWatchMs = 1000;
// On a loaded machine (the sanitizer build, tests in parallel) the last posted layout steps may
// run late: the watch starts after a quiet tenth of a second, or after this long at most.
const int kQuietMs = 100;
const int kQuietCapMs = 3000;

// The overflow bars of the window, found by their "更多" buttons (the bar has no meta-object).
QSet<QObject*> overflowBars(QWidget* window)
{
    QSet<QObject*> bars;
    for (QToolButton* button : window->findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("更多") && button->parentWidget())
            bars.insert(button->parentWidget());
    return bars;
}

// Counts what the widgets of one window receive: everything, and what reaches its overflow
// bars (queued relayouts arrive as meta-calls, the row's layout asks with layout requests).
class EventCounter : public QObject
{
public:
    explicit EventCounter(QWidget* window)
        : window_(window)
    {
        qApp->installEventFilter(this);
    }
    ~EventCounter() override { qApp->removeEventFilter(this); }

    void restart()
    {
        bars_ = overflowBars(window_);
        all_.clear();
        atBars_.clear();
    }
    int atBars(QEvent::Type type) const { return atBars_.value(type); }
    int total() const
    {
        int sum = 0;
        for (int n : all_)
            sum += n;
        return sum;
    }
    QString summary() const
    {
        const QMetaEnum names = QMetaEnum::fromType<QEvent::Type>();
        QStringList parts;
        for (auto it = all_.constBegin(); it != all_.constEnd(); ++it)
            parts << QStringLiteral("%1×%2").arg(QString::fromLatin1(names.valueToKey(it.key()))).arg(it.value());
        return parts.join(QStringLiteral(", "));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_) {
            ++all_[event->type()];
            if (bars_.contains(watched))
                ++atBars_[event->type()];
        }
        return false;
    }

private:
    QWidget* window_;
    QSet<QObject*> bars_;
    QMap<QEvent::Type, int> all_;
    QMap<QEvent::Type, int> atBars_;
};

// Every shortcut of the top bar is reachable at rest: shown, or an entry of its "更多" menu.
int reachableShortcuts(QWidget* window)
{
    auto* topbar = window->findChild<QWidget*>(QStringLiteral("topbar"));
    for (QToolButton* more : topbar->findChildren<QToolButton*>()) {
        if (more->text() != QStringLiteral("更多"))
            continue;
        int shown = 0;
        for (QPushButton* button : more->parentWidget()->findChildren<QPushButton*>())
            shown += button->isVisible() ? 1 : 0;
        return shown + int(more->menu()->actions().size());
    }
    return -1;
}

} // namespace

class WindowRestTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void comesToRest_data();
    void comesToRest();

private:
    // After a short settling, one second in which nothing is laid out again and the process
    // uses next to no processor time.
    void verifyAtRest(EventCounter& counter, const char* when);

    AppContext ctx_;
    std::unique_ptr<test::TestHttpServer> server_;
    std::unique_ptr<test::ScopedServiceUrl> serviceUrl_;
};

void WindowRestTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
    server_ = std::make_unique<test::TestHttpServer>();
    serviceUrl_ = std::make_unique<test::ScopedServiceUrl>(server_->baseUrl());
    setPromptHandler([](const PromptRecord&) { return QMessageBox::No; });
}

void WindowRestTest::comesToRest_data()
{
    QTest::addColumn<int>("topItems");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("shownWidth");
    QTest::addColumn<int>("resizedWidth");

    const QList<int> widths{700, 900, 1100, 1366, 1600};
    const auto addRows = [&widths](int topItems, const QString& page) {
        for (qsizetype i = 0; i < widths.size(); ++i) {
            const int resized = widths.at((i + 2) % widths.size());
            QTest::addRow("%s, %d top items, %d → %d px", qPrintable(page), topItems, widths.at(i), resized)
                << topItems << page << widths.at(i) << resized;
        }
    };
    for (int topItems = 0; topItems <= 4; ++topItems)
        addRows(topItems, QStringLiteral("dashboard"));
    addRows(0, QStringLiteral("customers"));
    addRows(0, QStringLiteral("workorders"));
    addRows(0, QStringLiteral("daily"));
    addRows(0, QStringLiteral("stats"));
}

void WindowRestTest::comesToRest()
{
    QFETCH(int, topItems);
    QFETCH(QString, page);
    QFETCH(int, shownWidth);
    QFETCH(int, resizedWidth);

    QList<BarItem> top = defaultToolbarItems(QStringLiteral("top"));
    QVERIFY(top.size() >= topItems);
    for (qsizetype i = 0; i < top.size(); ++i)
        top[i].enabled = i < topItems;
    saveToolbarItems(*ctx_.settings, QStringLiteral("top"), top);

    auto window = std::make_unique<MainWindow>(ctx_);
    window->stopTimers(); // reminders and adverts are not what this is about
    window->resize(shownWidth, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (page != QStringLiteral("dashboard")) {
        QVERIFY(test::clickNavEntry(window.get(), page));
        QCOMPARE(window->currentPageId(), page);
    }
    QTest::qWait(kSettleMs);
    window->stopTimers(); // also the prompts the first show schedules
    QCOMPARE(window->width(), std::max(shownWidth, window->minimumWidth()));
    QVERIFY(!overflowBars(window.get()).isEmpty());

    EventCounter counter(window.get());
    verifyAtRest(counter, "after the first show");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(reachableShortcuts(window.get()), topItems);

    window->resize(resizedWidth, 800);
    QTest::qWait(kSettleMs);
    QCOMPARE(window->width(), std::max(resizedWidth, window->minimumWidth()));
    verifyAtRest(counter, "after a resize");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(reachableShortcuts(window.get()), topItems);
}

void WindowRestTest::verifyAtRest(EventCounter& counter, const char* when)
{
    QElapsedTimer waited;
    waited.start();
    do {
        counter.restart();
        QTest::qWait(kQuietMs);
    } while (counter.total() > 0 && waited.elapsed() < kQuietCapMs);

    counter.restart();
    const std::clock_t start = std::clock();
    QTest::qWait(kWatchMs);
    const double cpuSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;

    const QString detail = QStringLiteral("%1: %2 events (%3), %4 s of processor time")
                               .arg(QLatin1String(when))
                               .arg(counter.total())
                               .arg(counter.summary())
                               .arg(cpuSeconds, 0, 'f', 2);
    QVERIFY2(counter.atBars(QEvent::MetaCall) == 0, qPrintable(QStringLiteral("relayout queued ") + detail));
    QVERIFY2(counter.atBars(QEvent::LayoutRequest) == 0, qPrintable(QStringLiteral("bar laid out ") + detail));
    // A late timer of a page may still paint once; a loop delivers thousands of events.
    QVERIFY2(counter.total() < 40, qPrintable(detail));
    QVERIFY2(cpuSeconds < 0.2, qPrintable(detail));
}

TAVRIN_WIDGET_TEST_MAIN_ON_SCREENS(WindowRestTest, kWideScreen)

#include "tst_windowrest.moc"
