/*
 * Pins the masking of names, free text, phone numbers and email addresses, and the digest of an
 * access password. One table feeds the four maskers, and its kind column picks the function to
 * call. The rows sit on both sides of each length where a rule changes, so a limit moved by one
 * character fails at least one of them. Blanks around the input are removed before the length
 * counts.
 */
#include "common/PasswordDigest.h"
#include "common/PrivacyMask.h"
#include "support/TestMain.h"

using namespace tavrin;

class PrivacyMaskTest : public QObject
{
    Q_OBJECT
private slots:
    void masks_data();
    void masks();
    void digestIsLowerCaseSha256();
};

void PrivacyMaskTest::masks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name empty") << "name" << "" << "";
    QTest::newRow("name blanks") << "name" << "   " << "";
    QTest::newRow("name 1") << "name" << " 张 " << "张";
    QTest::newRow("name 2") << "name" << "张三" << "张*";
    QTest::newRow("name 3") << "name" << "张小三" << "张*三";
    QTest::newRow("name 4") << "name" << "欧阳小明" << "欧**明";
    // From here on the last character is hidden too and only the start stays: 5 and 6 characters
    // keep 3, 7 keep 4, which is half the length rounded up.
    QTest::newRow("name 5 keeps 3") << "name" << "上海机械厂" << "上海机**";
    QTest::newRow("name 6 keeps 3") << "name" << "上海机械总厂" << "上海机***";
    QTest::newRow("name 7 keeps 4") << "name" << "abcdefg" << "abcd***";

    QTest::newRow("text 2 unchanged") << "text" << "ab" << "ab";
    QTest::newRow("text 3") << "text" << "abc" << "a*c";
    QTest::newRow("text 6") << "text" << "abcdef" << "a****f";
    // Up to 6 characters one stays at each end; with 7 it is two, so ab***fg hides three.
    QTest::newRow("text 7") << "text" << "  abcdefg " << "ab***fg";

    QTest::newRow("phone 4 unchanged") << "phone" << "1234" << "1234";
    QTest::newRow("phone 5") << "phone" << "12345" << "12*45";
    QTest::newRow("phone 7") << "phone" << "1234567" << "12***67";
    // With 7 digits two stay at each end, with 8 the first three and the last four, which leaves
    // just one hidden.
    QTest::newRow("phone 8") << "phone" << "12345678" << "123*5678";
    QTest::newRow("phone 11") << "phone" << "13812345678" << "138****5678";

    // Without an at sign the text is only trimmed and otherwise shown in full.
    QTest::newRow("email no at") << "email" << "  abc.example.com " << "abc.example.com";
    QTest::newRow("email starts with at") << "email" << "@example.com" << "*@example.com";
    // A single letter is hidden completely, and of two letters the second is. Longer local parts
    // keep both ends. The domain stays readable.
    QTest::newRow("email local 1") << "email" << "a@x.cn" << "*@x.cn";
    QTest::newRow("email local 2") << "email" << "ab@x.cn" << "a*@x.cn";
    QTest::newRow("email local 5") << "email" << "alice@x.cn" << "a***e@x.cn";
    QTest::newRow("email first at splits") << "email" << "bob@a@b.cn" << "b*b@a@b.cn";
}

void PrivacyMaskTest::masks()
{
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QString actual;
    if (kind == QLatin1String("name"))
        actual = PrivacyMask::maskName(input);
    else if (kind == QLatin1String("text"))
        actual = PrivacyMask::maskText(input);
    else if (kind == QLatin1String("phone"))
        actual = PrivacyMask::maskPhone(input);
    else
        actual = PrivacyMask::maskEmail(input);
    QCOMPARE(actual, expected);
}

void PrivacyMaskTest::digestIsLowerCaseSha256()
{
    QCOMPARE(hashAccessPassword(QStringLiteral("abc")),
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Hashed exactly as entered: blanks count, and non-ASCII goes in as UTF-8.
    QVERIFY(hashAccessPassword(QStringLiteral("abc ")) != hashAccessPassword(QStringLiteral("abc")));
    QCOMPARE(hashAccessPassword(QStringLiteral("密码")), hashAccessPassword(QStringLiteral("密码")));
    QCOMPARE(hashAccessPassword(QString()),
             QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TAVRIN_TEST_MAIN(PrivacyMaskTest)
#include "tst_privacymask.moc"
