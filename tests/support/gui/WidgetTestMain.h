#pragma once

#include "support/TestEnvironment.h"
#include "support/gui/TestFunctionEnds.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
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

// Two screens side by side, each as large as the program must serve, named by their size.
inline constexpr char kTwoScreens[] = R"({"screens": [
    {"name": "1366x768", "x": 0, "y": 0, "width": 1366, "height": 768},
    {"name": "1600x1000", "x": 1366, "y": 0, "width": 1600, "height": 1000}]})";

// The screen of that name, or null.
inline QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

} // namespace tavrin::test

// Widget tests: the offscreen platform and a temporary home; a whenShown wait still pending when
// its test function returns fails that function.
#define TAVRIN_WIDGET_TEST_MAIN(TestClass)                                \
    int main(int argc, char** argv)                                       \
    {                                                                     \
        tavrin::test::TestEnvironment environment;                        \
        QApplication app(argc, argv);                                     \
        TestClass tc;                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                        \
        return tavrin::test::execWidgetTest(&tc, argc, argv);             \
    }

// The same on the offscreen screens `screensJson` lays out.
#define TAVRIN_WIDGET_TEST_MAIN_ON_SCREENS(TestClass, screensJson)        \
    int main(int argc, char** argv)                                       \
    {                                                                     \
        tavrin::test::TestEnvironment environment;                        \
        if (!tavrin::test::useOffscreenScreens(environment, screensJson)) \
            return 1;                                                     \
        QApplication app(argc, argv);                                     \
        TestClass tc;                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                        \
        return tavrin::test::execWidgetTest(&tc, argc, argv);             \
    }
