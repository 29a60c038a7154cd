#pragma once

#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QTest>

// Like QTEST_MAIN, but the process first moves into its own temporary home.
#define TAVRIN_TEST_MAIN(TestClass)                                      \
    int main(int argc, char** argv)                                      \
    {                                                                    \
        tavrin::test::TestEnvironment environment;                       \
        QGuiApplication app(argc, argv);                                 \
        TestClass tc;                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                       \
        return QTest::qExec(&tc, argc, argv);                            \
    }
