/*
 * Puts a proxy object between QTest and a test object so that a callback runs after each test
 * function. The constructor builds a meta-object that lists the test's private slots, QTest calls
 * them on the proxy, and each call is forwarded by its index. The callback follows the slots
 * marked as ends.
 */
#include "support/gui/TestFunctionEnds.h"

#include "support/gui/WhenShown.h"

#include <QTest>
#include <QtCore/private/qmetaobjectbuilder_p.h>

#include <cstdlib>

namespace tavrin::test {

namespace {

// The slots QTest runs around the test functions, after which the end is called.
bool isEnd(const QByteArray& name)
{
    return name == "initTestCase" || name == "cleanup" || name == "cleanupTestCase";
}

} // namespace

TestFunctionEnds::TestFunctionEnds(QObject* testObject, std::function<void()> atEnd)
    : testObject_(testObject)
    , atEnd_(std::move(atEnd))
{
    // QTest only runs private slots without arguments; those of every class between QObject
    // and the test's own are copied flat onto QObject, so each call comes here.
    const QMetaObject* source = testObject->metaObject();
    QMetaObjectBuilder builder;
    builder.setClassName(source->className());
    builder.setSuperClass(&QObject::staticMetaObject);
    builder.setStaticMetacallFunction(&TestFunctionEnds::staticMetacall);
    QList<QByteArray> ends = {"initTestCase", "cleanup", "cleanupTestCase"};
    // Starting at QObject's method count leaves out the methods the proxy inherits itself.
    for (int i = QObject::staticMetaObject.methodCount(); i < source->methodCount(); ++i) {
        const QMetaMethod method = source->method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0)
            continue;
        builder.addMethod(method);
        // Both lists grow with each method added to the builder, so a slot's local id indexes all
        // three alike.
        targets_.push_back(i);
        ends_.push_back(isEnd(method.name()));
        ends.removeAll(method.name());
    }
    // Ends the test does not define become slots with target -1, which forward nothing but still
    // run the callback. A test with only cleanup gains initTestCase and cleanupTestCase.
    for (const QByteArray& name : ends) {
        builder.addSlot(name + "()").setAccess(QMetaMethod::Private);
        targets_.push_back(-1);
        ends_.push_back(true);
    }
    meta_ = builder.toMetaObject();
}

TestFunctionEnds::~TestFunctionEnds()
{
    // The builder allocates the meta-object with malloc, hence free and not delete.
    std::free(meta_);
}

const QMetaObject* TestFunctionEnds::metaObject() const
{
    return meta_;
}

int TestFunctionEnds::qt_metacall(QMetaObject::Call call, int id, void** arguments)
{
    // QObject takes its own methods off the id; what is left counts from the first copied slot,
    // and a negative id means the call was handled.
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0)
        return id;
    if (call == QMetaObject::InvokeMetaMethod) {
        if (id < int(targets_.size()))
            invoke(id);
        id -= int(targets_.size());
    }
    return id;
}

void TestFunctionEnds::staticMetacall(QObject* object, QMetaObject::Call call, int id, void** arguments)
{
    Q_UNUSED(arguments);
    if (call == QMetaObject::InvokeMetaMethod && id >= 0)
        static_cast<TestFunctionEnds*>(object)->invoke(id);
}

void TestFunctionEnds::invoke(int id)
{
    if (id >= int(targets_.size()))
        return;
    // The target is an index into the test object's full method table. The direct connection runs
    // the slot to its end before the callback.
    if (const int target = targets_[std::size_t(id)]; target >= 0)
        testObject_->metaObject()->method(target).invoke(testObject_, Qt::DirectConnection);
    if (ends_[std::size_t(id)] && atEnd_)
        atEnd_();
}

int execWidgetTest(QObject* testObject, int argc, char** argv)
{
    TestFunctionEnds ends(testObject, &failPendingWaits);
    return QTest::qExec(&ends, argc, argv);
}

} // namespace tavrin::test
