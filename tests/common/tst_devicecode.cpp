/*
 * Checks that a device code comes from a non-empty machine id by hashing and, when that id is
 * empty, from a UUID kept in a device_id file in the given folder. The tests of deviceCodeFrom use
 * temporary folders, so no stored id leaks from one run to the next.
 */
#include "common/DeviceCode.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

using namespace tavrin;

class DeviceCodeTest : public QObject
{
    Q_OBJECT
private slots:
    void machineIdIsHashed();
    void fallbackUuidIsKeptOnce();
    void damagedStoreIsReplaced();
    void processCodeIsStable();
};

void DeviceCodeTest::machineIdIsHashed()
{
    QTemporaryDir dir;
    // SHA-256 of "abc"
    QCOMPARE(deviceCodeFrom("abc", dir.path()),
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QCOMPARE(deviceCodeFrom(" abc\n", dir.path()), deviceCodeFrom("abc", dir.path()));
    // A usable machine id must not leave a fallback file behind.
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("device_id"))));
}

void DeviceCodeTest::fallbackUuidIsKeptOnce()
{
    QTemporaryDir dir;
    // Neither level exists yet, so keeping the UUID means creating the whole path first.
    const QString store = QDir(dir.path()).filePath(QStringLiteral("sub/folder"));
    const QString first = deviceCodeFrom(QByteArray(), store);
    QVERIFY(!QUuid::fromString(first).isNull());
    QCOMPARE(deviceCodeFrom(QByteArray(), store), first);

    QTemporaryDir other;
    // Another folder gives another UUID, so the match above comes from the store and not from a
    // value cached in the process.
    QVERIFY(deviceCodeFrom(QByteArray(), other.path()) != first);
}

void DeviceCodeTest::damagedStoreIsReplaced()
{
    QTemporaryDir dir;
    QFile f(QDir(dir.path()).filePath(QStringLiteral("device_id")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("garbage");
    f.close();
    const QString code = deviceCodeFrom(QByteArray(), dir.path());
    QVERIFY(!QUuid::fromString(code).isNull());
    QCOMPARE(deviceCodeFrom(QByteArray(), dir.path()), code);
}

void DeviceCodeTest::processCodeIsStable()
{
    const QString code = deviceCode();
    QVERIFY(!code.isEmpty());
    QCOMPARE(deviceCode(), code);
}

TAVRIN_TEST_MAIN(DeviceCodeTest)
#include "tst_devicecode.moc"
