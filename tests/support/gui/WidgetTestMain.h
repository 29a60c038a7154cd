#pragma once

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace tavrin::test {

// Lays out the offscreen platform's screens (the JSON list its configfile takes) in the test's
// own folder; called before the application object, which reads them at start.
inline bool useOffscreenScreens(const TestEnvironment& environment, const char* screensJson)
{
    const QString config = environment.path(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(screensJson) < 0)
        return false;
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    return true;
}

} // namespace tavrin::test

// Widget tests: the offscreen platform and a temporary home.
#define TAVRIN_WIDGET_TEST_MAIN(TestClass)                               \
    int main(int argc, char** argv)                                      \
    {                                                                    \
        tavrin::test::TestEnvironment environment;                       \
        QApplication app(argc, argv);                                    \
        TestClass tc;                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                       \
        return QTest::qExec(&tc, argc, argv);                            \
    }

// The same on the offscreen screens `screensJson` lays out.
#define TAVRIN_WIDGET_TEST_MAIN_ON_SCREENS(TestClass, screensJson)                        \
    int main(int argc, char** argv)                                                       \
    {                                                                                     \
        tavrin::test::TestEnvironment environment;                                        \
        if (!tavrin::test::useOffscreenScreens(environment, screensJson))                 \
            return 1;                                                                     \
        QApplication app(argc, argv);                                                     \
        TestClass tc;                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                        \
        return QTest::qExec(&tc, argc, argv);                                             \
    }
