/*
 * Sets LikePattern against SQLite itself, first on a hand-picked table and then on random pairs,
 * so no expected match is written by hand. A text is tried twice, as it is and with its ASCII
 * letters folded, and both must give SQLite's answer. The last test covers what a pattern reports
 * about its own shape: whether it is a plain substring, its literal and its required piece.
 */
#include "storage/LikePattern.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QRandomGenerator>
#include <QSqlQuery>

using namespace tavrin;
using tavrin::test::TestBook;

// The keyword search matches in memory what SQLite's LIKE matches: every pattern against every
// text, compared with SQLite's own answer on the same values.
class LikePatternTest : public QObject
{
    Q_OBJECT
private slots:
    void agreesWithSqlite();
    void agreesWithSqliteOnRandomPairs();
    void plainSubstring_data();
    void plainSubstring();
};

// Tries 30 keywords on 15 texts, 450 pairs in all. They cover case folding for ASCII letters
// alone, wildcards beside multi-byte characters, and pieces that need a second try, such as "ab"
// in "aab". An underscore stands for one character, not one byte: "情_符" must match across an emoji
// of four bytes.
void LikePatternTest::agreesWithSqlite()
{
    TestBook book;
    const QStringList texts = {
        QString(), QStringLiteral("远东机械有限公司"), QStringLiteral("远"), QStringLiteral("华东远大"),
        QStringLiteral("ABC Shop"), QStringLiteral("abc shop"), QStringLiteral("Äpfel äpfel"),
        QStringLiteral("a_b%c"), QStringLiteral("13900001234"), QStringLiteral("HT-2024-001"),
        QStringLiteral("表情😀符号"), QStringLiteral("ab"), QStringLiteral("aab"), QStringLiteral("  前后空格  "),
        QStringLiteral("東远东"),
    };
    const QStringList keywords = {
        QStringLiteral("远东"), QStringLiteral("远"), QStringLiteral("东"), QStringLiteral("abc"),
        QStringLiteral("SHOP"), QStringLiteral("äpfel"), QStringLiteral("Ä"), QStringLiteral("_"),
        QStringLiteral("%"), QStringLiteral("a_b"), QStringLiteral("a%b"), QStringLiteral("远_"),
        QStringLiteral("_东"), QStringLiteral("情_符"), QStringLiteral("ht-2024"), QStringLiteral("0_1"),
        QStringLiteral("%%"), QStringLiteral("a%"), QStringLiteral("b_"), QStringLiteral("😀"),
        QStringLiteral("东%东"), QStringLiteral("机械有限公司远"), QStringLiteral("ab%b"), QStringLiteral(" 前"),
        QStringLiteral("a%b%"), QStringLiteral("S%P"), QStringLiteral("%_%_%_"), QStringLiteral("00_1%4"),
        QStringLiteral("远%远%"), QStringLiteral("b%a"),
    };
    QSqlQuery q(book.db());
    // Prepared once and bound again for each pair, with the text first, since it stands to the
    // left of LIKE.
    QVERIFY(q.prepare(QStringLiteral("SELECT ? LIKE ?")));
    int compared = 0;
    for (const QString& keyword : keywords) {
        const QString pattern = QStringLiteral("%") + keyword + QStringLiteral("%");
        const LikePattern like(pattern.toUtf8());
        for (const QString& text : texts) {
            // A null string would be bound as NULL, and NULL LIKE anything is NULL, which reads as
            // 0. The empty text does match "%%%", so it has to be bound as ''.
            q.addBindValue(text.isNull() ? QStringLiteral("") : text);
            q.addBindValue(pattern);
            QVERIFY(q.exec() && q.next());
            const bool sqlite = q.value(0).toInt() == 1;
            QVERIFY2(like.matches(text.toUtf8()) == sqlite,
                     qPrintable(QStringLiteral("'%1' LIKE '%2'").arg(text, pattern)));
            // The search index holds its texts with ASCII letters in lower case.
            QByteArray folded = text.toUtf8();
            for (char& c : folded)
                c = LikePattern::foldAscii(c);
            // The second argument says that the text is already folded. It may save work but must
            // not change the answer.
            QVERIFY2(like.matches(folded, true) == sqlite,
                     qPrintable(QStringLiteral("folded '%1' LIKE '%2'").arg(text, pattern)));
            ++compared;
        }
    }
    // Makes sure the loops really covered the whole table.
    QCOMPARE(compared, int(texts.size() * keywords.size()));
}

void LikePatternTest::agreesWithSqliteOnRandomPairs()
{
    // Short texts and patterns over a few characters, so that wildcards meet every neighbour.
    TestBook book;
    const QStringList alphabet = {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("远"),
                                  QStringLiteral("东"), QStringLiteral("😀")};
    const QStringList patternExtra = {QStringLiteral("%"), QStringLiteral("_")};
    // The fixed seed gives the same pairs on each run, so a failure can be repeated.
    QRandomGenerator random(20240615);
    auto pick = [&random](const QStringList& from) { return from.at(int(random.bounded(quint32(from.size())))); };
    QSqlQuery q(book.db());
    QVERIFY(q.prepare(QStringLiteral("SELECT ? LIKE ?")));
    for (int round = 0; round < 3000; ++round) {
        QString text, keyword;
        // Gives 0 to 6 characters, so empty texts occur too. The bound is drawn once, when the
        // loop starts.
        for (int i = int(random.bounded(7u)); i > 0; --i)
            text += pick(alphabet);
        // Gives 1 to 4 pieces, about one in three of them a wildcard.
        for (int i = int(random.bounded(1u, 5u)); i > 0; --i)
            keyword += random.bounded(3u) == 0 ? pick(patternExtra) : pick(alphabet);
        const QString pattern = QStringLiteral("%") + keyword + QStringLiteral("%");
        // With no characters drawn, the text is still a null string and needs the same replacement
        // by ''.
        q.addBindValue(text.isNull() ? QStringLiteral("") : text);
        q.addBindValue(pattern);
        QVERIFY(q.exec() && q.next());
        const bool sqlite = q.value(0).toInt() == 1;
        const LikePattern like(pattern.toUtf8());
        QByteArray folded = text.toUtf8();
        for (char& c : folded)
            c = LikePattern::foldAscii(c);
        QVERIFY2(like.matches(text.toUtf8()) == sqlite && like.matches(folded, true) == sqlite,
                 qPrintable(QStringLiteral("'%1' LIKE '%2'").arg(text, pattern)));
    }
}

// A pattern is plain when nothing but its outer percent signs are wildcards; its literal is then
// the folded text between them. Otherwise the literal is empty and the required piece is the
// longer run between wildcards: "%a_bc%" splits into "a" and "bc" and gives "bc". With wildcards
// alone there is no such piece.
void LikePatternTest::plainSubstring_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("required");
    QTest::newRow("plain") << "%AbC远%" << true << "abc远" << "abc远";
    QTest::newRow("one wildcard") << "%a_bc%" << false << "" << "bc";
    QTest::newRow("percent inside") << "%远东%机械设备%" << false << "" << "机械设备";
    QTest::newRow("only wildcards") << "%%%" << false << "" << "";
}

void LikePatternTest::plainSubstring()
{
    QFETCH(QString, pattern);
    QFETCH(bool, plain);
    QFETCH(QString, literal);
    QFETCH(QString, required);
    const LikePattern like(pattern.toUtf8());
    QCOMPARE(like.isPlainSubstring(), plain);
    // Both values are UTF-8 bytes, so they are decoded before being compared with the expected
    // text.
    QCOMPARE(QString::fromUtf8(like.foldedLiteral()), literal);
    QCOMPARE(QString::fromUtf8(like.requiredPiece()), required);
}

TAVRIN_TEST_MAIN(LikePatternTest)
#include "tst_likepattern.moc"
