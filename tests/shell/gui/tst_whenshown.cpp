// The widget tests' whenShown: a wait belongs to the test function that started it. One that is
// never answered fails that function, at the line that started it, and ends there; the next test
// function runs clean. Failing tests are the point here, so they run in a child process of this
// same executable and the parent reads what QTest printed.
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>

#include <cstring>

using tavrin::test::whenShown;

namespace {

const char kProbeVariable[] = "TAVRIN_WHENSHOWN_PROBE";

int staleSteps = 0;

} // namespace

// The probe: what a test class does wrong, run only in the child process.
class UnansweredWaits : public QObject
{
    Q_OBJECT
private slots:
    void leavesAWaitPending()
    {
        int local = 0; // a step that captures by reference must not outlive this frame
        const auto step = [&local] {
            ++local;
            if (std::strcmp(QTest::currentTestFunction(), "leavesAWaitPending") != 0)
                ++staleSteps;
            return false;
        };
        const int line = __LINE__ + 1;
        whenShown(step, QStringLiteral("the dialog that never shows"), 300);
        qInfo("wait started at line %d", line);
    }
    void unrelatedLaterTest()
    {
        QTest::qWait(600);
        QCOMPARE(staleSteps, 0);
    }
    void answeredWait()
    {
        bool answered = false;
        whenShown([&answered] { return answered = true; });
        QTRY_VERIFY(answered);
    }
    void timesOutInItsOwnFunction()
    {
        const int line = __LINE__ + 1;
        whenShown([] { return false; }, QStringLiteral("the menu that never opens"), 100);
        qInfo("wait started at line %d", line);
        QTest::qWaitFor([] { return QTest::currentTestFailed(); }, 10000);
    }
    void lastTest() { QCOMPARE(staleSteps, 0); }
};

class WhenShownTest : public QObject
{
    Q_OBJECT
private slots:
    void unansweredWaitFailsTheFunctionThatStartedIt();
};

namespace {

// The failure QTest printed for `function`, at the line the probe said its wait started on.
QString failureAt(const QString& out, const char* function, const QString& text)
{
    const QString name = QStringLiteral("UnansweredWaits::%1()").arg(QString::fromLatin1(function));
    const QRegularExpressionMatch started =
        QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(" wait started at line (\\d+)")).match(out);
    return QStringLiteral("FAIL!  : %1 %2\n   Loc: [%3(%4)]")
        .arg(name, text, QString::fromUtf8(__FILE__), started.hasMatch() ? started.captured(1) : QStringLiteral("?"));
}

} // namespace

void WhenShownTest::unansweredWaitFailsTheFunctionThatStartedIt()
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kProbeVariable), QStringLiteral("1"));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(probe.waitForFinished(60000));
    const QString out = QString::fromUtf8(probe.readAll());
    const auto shown = [&out](const QString& part) { return QStringLiteral("%1\nnot in:\n%2").arg(part, out).toLocal8Bit(); };

    const QString pending = failureAt(out, "leavesAWaitPending",
                                      QStringLiteral("the test function ended while waiting for the dialog that never shows"));
    QVERIFY2(out.contains(pending), shown(pending).constData());
    const QString timedOut =
        failureAt(out, "timesOutInItsOwnFunction", QStringLiteral("waited 100 ms for the menu that never opens"));
    QVERIFY2(out.contains(timedOut), shown(timedOut).constData());
    for (const char* passed : {"unrelatedLaterTest", "answeredWait", "lastTest"}) {
        const QString line = QStringLiteral("PASS   : UnansweredWaits::%1()").arg(QString::fromLatin1(passed));
        QVERIFY2(out.contains(line), shown(line).constData());
    }
    const QString totals = QStringLiteral("Totals: \\d+ passed, 2 failed");
    QVERIFY2(QRegularExpression(totals).match(out).hasMatch(), shown(totals).constData());
    QCOMPARE(probe.exitCode(), 2);
}

int main(int argc, char** argv)
{
    tavrin::test::TestEnvironment environment;
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(kProbeVariable)) {
        UnansweredWaits probe;
        return tavrin::test::execWidgetTest(&probe, argc, argv);
    }
    WhenShownTest tc;
    return tavrin::test::execWidgetTest(&tc, argc, argv);
}

#include "tst_whenshown.moc"
