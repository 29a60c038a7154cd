#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

namespace tavrin::test {

// A real read-only mount needs a mount namespace of its own: a test that makes one runs
// again, as a copy of its test program inside such a namespace.
bool inPrivateMounts();

struct PrivateMountsRun
{
    const char* skipped = nullptr; // why it could not run there, or null
    bool passed = false;
    QByteArray output;
};
// Runs `testFunction` of this test program again in a mount namespace of its own.
PrivateMountsRun rerunInPrivateMounts(const char* testFunction);

// Runs a command to its end; true when it exited with 0.
bool runCommand(const QString& program, const QStringList& arguments);

} // namespace tavrin::test

// Outside the namespace, runs the calling test function again inside one and returns with its
// outcome; inside, goes on with the test.
#define TAVRIN_IN_PRIVATE_MOUNTS()                                                                  \
    if (!tavrin::test::inPrivateMounts()) {                                                        \
        const tavrin::test::PrivateMountsRun rerun =                                               \
            tavrin::test::rerunInPrivateMounts(QTest::currentTestFunction());                      \
        if (rerun.skipped)                                                                         \
            QSKIP(rerun.skipped);                                                                  \
        QVERIFY2(rerun.passed, rerun.output.constData());                                          \
        return;                                                                                    \
    }
