// The running program on a real X server: what a task bar or dock reads from its windows.
#include "common/AppInfo.h"
#include "shell/AppIdentity.h"
#include "support/TestEnvironment.h"
#include "support/gui/WidgetTestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

using namespace tavrin;

namespace {

// One child of the root window as xprop describes it. topLevelWindows() fills it and keeps only
// windows that have a name.
struct X11Window
{
    QString id;
    QString name; // _NET_WM_NAME
    // The strings of WM_CLASS in the order of the property, instance name first and class second.
    // Empty if the window does not set it.
    QStringList wmClass;
};

// "KEY(TYPE) = "a", "b"" -> the quoted values.
QStringList quotedValues(const QString& line)
{
    QStringList values;
    // A backslash and the character after it are consumed as a pair, so an escaped quote does not
    // end the value. The capture keeps its backslashes. A line without quotes gives an empty list.
    static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    for (auto it = quoted.globalMatch(line); it.hasNext();)
        values << it.next().captured(1);
    return values;
}

// Blocks until the program ends, for at most 20 seconds. A failed start and a timeout both give an
// empty string, and the exit code is not looked at, so callers see a failure as "no output".
QString run(const QString& program, const QStringList& args, const QString& display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // A UTF-8 locale makes the tools print titles as UTF-8, which the conversion at the end
    // expects.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Asks xwininfo for the direct children of the root, then xprop once for each of them. This finds
// the program's windows because the test starts a bare server: a window manager that reparents
// windows would put frames in between.
QList<X11Window> topLevelWindows(const QString& display)
{
    QList<X11Window> windows;
    const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}, display);
    // Child lines are indented and start with the hexadecimal id. The heading lines have words in
    // that place and do not match.
    static const QRegularExpression idPattern(QStringLiteral("^\\s+(0x[0-9a-fA-F]+)\\s"));
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = idPattern.match(line);
        if (!m.hasMatch())
            continue;
        X11Window w;
        w.id = m.captured(1);
        const QString props = run(QStringLiteral("xprop"),
                                  {QStringLiteral("-id"), w.id, QStringLiteral("WM_CLASS"), QStringLiteral("_NET_WM_NAME")},
                                  display);
        for (const QString& prop : props.split(QLatin1Char('\n'))) {
            // xprop writes "NAME(TYPE) = ..." for a property that is set and "NAME: not found."
            // for one that is not, so the opening bracket in the prefix leaves missing ones out.
            if (prop.startsWith(QLatin1String("WM_CLASS(")))
                w.wmClass = quotedValues(prop);
            else if (prop.startsWith(QLatin1String("_NET_WM_NAME(")) && !quotedValues(prop).isEmpty())
                w.name = quotedValues(prop).first();
        }
        if (!w.name.isEmpty())
            windows << w;
    }
    return windows;
}

// Takes the first matching line, whatever group of the file it stands in. The 15 below is the
// length of "StartupWMClass=". An unreadable file and a missing key both give an empty string.
QString startupWmClass(const QString& desktopFile)
{
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("StartupWMClass=")))
            return line.mid(15).trimmed();
    }
    return QString();
}

} // namespace

// The processes are members because they outlive the function that starts them: initTestCase()
// brings up the server and sets display_, the test starts the program on it, and cleanupTestCase()
// ends both.
class X11WindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void titleAndClassAsTheMenuEntrySays();

private:
    QProcess xvfb_;
    QProcess program_;
    QString display_;
};

void X11WindowTest::initTestCase()
{
    // Without Xvfb the whole test is skipped, but once it is there the two query tools are
    // required and their absence is a failure.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty(), "xprop (x11-utils) is missing");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty(), "xwininfo (x11-utils) is missing");

    // The server picks a free display itself and writes its number to standard output.
    xvfb_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb_.waitForStarted(10000))
        QSKIP("Xvfb cannot start here");
    QElapsedTimer wait;
    wait.start();
    QByteArray out;
    // The number may arrive in pieces, so only the line end shows that it is complete. The loop
    // also ends when the server exits or after 20 seconds; what was read then fails to convert if
    // it is no number, and the test is skipped.
    while (!out.contains('\n') && wait.elapsed() < 20000 && xvfb_.state() == QProcess::Running) {
        xvfb_.waitForReadyRead(500);
        out += xvfb_.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok)
        QSKIP("Xvfb cannot start here");
    // An output of "99" and a line end becomes the display ":99".
    display_ = QStringLiteral(":%1").arg(number);
}

void X11WindowTest::cleanupTestCase()
{
    // The program goes first, while its server is still running. The state check covers processes
    // that never started, as after a skip.
    for (QProcess* p : {&program_, &xvfb_}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(10000);
        }
    }
}

void X11WindowTest::titleAndClassAsTheMenuEntrySays()
{
    // The environment must name the program to run; an unset variable gives an empty path and
    // fails on the next line.
    const QString executable = qEnvironmentVariable("TAVRIN_PROGRAM");
    QVERIFY2(QFileInfo(executable).isExecutable(), qPrintable(executable));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    // Set explicitly because an inherited platform name could keep the windows off the X server.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("CORVELLO_DATA_DIR"), test::TestEnvironment::instance().path(QStringLiteral("x11-data")));
    // Under the sanitizers: libxkbcommon-x11 hands strndup a length-bounded keymap name,
    // which the strict string check counts as an overflow; that library is not ours.
    if (env.contains(QStringLiteral("ASAN_OPTIONS"))) {
        QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
        options.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), options);
    }
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program_.start(executable, {});
    QVERIFY(program_.waitForStarted(10000));

    // Until the main window is there and the first-show dialogs had their time.
    QList<X11Window> windows;
    QElapsedTimer wait;
    wait.start();
    // Captures the list by reference, so each call judges the latest poll.
    const auto hasMain = [&] {
        for (const X11Window& w : std::as_const(windows))
            if (w.name.startsWith(appName() + QLatin1String(" v")))
                return true;
        return false;
    };
    // Polls for at least three seconds even if the main window is there at once, so that later
    // dialogs get into the list too. It gives up after a minute or when the program exits. The
    // checks below use the list of the last poll.
    while (wait.elapsed() < 60000 && program_.state() == QProcess::Running) {
        windows = topLevelWindows(display_);
        if (hasMain() && wait.elapsed() > 3000)
            break;
        QThread::msleep(300);
    }
    QVERIFY2(hasMain(), "the main window never appeared");

    const QString id = AppIdentity::appUserModelId();
    const QString desktopFile = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("applications/%1.desktop").arg(id));
    // A missing entry file reads as an empty class and fails here.
    QCOMPARE(startupWmClass(desktopFile), id);

    for (const X11Window& w : std::as_const(windows)) {
        if (w.name.startsWith(appName() + QLatin1String(" v"))) {
            QCOMPARE(w.name, appTitle());
            // Instance and class both carry the id that StartupWMClass names, which lets a desktop
            // match the window to its menu entry.
            QCOMPARE(w.wmClass, (QStringList{id, id}));
        }
    }
    // Dialogs (the first-use setup among them) keep their own titles too.
    for (const X11Window& w : std::as_const(windows))
        QVERIFY2(!w.name.endsWith(QStringLiteral(" — ") + appName()), qPrintable(w.name));
}

TAVRIN_WIDGET_TEST_MAIN(X11WindowTest)
#include "tst_x11window.moc"
