#pragma once

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTest>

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
