#pragma once

#include <QObject>

#include <functional>
#include <vector>

struct QMetaObject;

namespace tavrin::test {

// Stands in for a test object before QTest: it shows QTest the object's test functions and
// runs them on it, and calls `atEnd` after initTestCase(), after each test function's cleanup()
// (for every data row) and after cleanupTestCase(), whether the object has those or not. What
// `atEnd` reports through QTest counts for the function that just ran.
class TestFunctionEnds : public QObject
{
public:
    TestFunctionEnds(QObject* testObject, std::function<void()> atEnd);
    ~TestFunctionEnds() override;

    const QMetaObject* metaObject() const override;
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

private:
    static void staticMetacall(QObject* object, QMetaObject::Call call, int id, void** arguments);
    void invoke(int id);

    QObject* testObject_;
    std::function<void()> atEnd_;
    QMetaObject* meta_ = nullptr;
    // Per method of meta_ (relative index): the test object's method index, or -1 for an end
    // the test object does not have.
    std::vector<int> targets_;
    std::vector<bool> ends_;
};

// QTest::qExec over `testObject`, failing each test function that leaves a whenShown wait
// pending.
int execWidgetTest(QObject* testObject, int argc, char** argv);

} // namespace tavrin::test
