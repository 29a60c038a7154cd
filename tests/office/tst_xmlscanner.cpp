/*
 * Checks that XmlScanner reads a document handed over in pieces exactly as it reads the same bytes
 * in one array. tokens() drives a scanner to its end and turns each step into a string, so two
 * runs can be compared as lists. The data rows mix sound documents with broken or cut ones, and
 * for those the pieces must fail at the same step as the whole. The last test streams one very
 * long comment through the callback and checks the texts around it and the final byte position.
 */
#include "office/XmlScanner.h"
#include "support/TestMain.h"

#include <QStringDecoder>
#include <QTest>

using namespace tavrin;

namespace {

// Every token with what the readers look at: names, attributes, texts, where it ended.
QStringList tokens(XmlScanner& r)
{
    QStringList out;
    while (!r.atEnd()) {
        switch (r.next()) {
        case XmlScanner::StartElement:
            out << QStringLiteral("<%1 q=%2 a=%3 b=%4").arg(QString::fromUtf8(r.name()), QString::fromUtf8(r.qualifiedName()),
                                                          r.attribute("a"), QString::fromUtf8(r.rawAttribute("b")));
            // Only t elements go through readElementText(), so their content is compared in full;
            // text met elsewhere is recorded as a bare #text.
            if (r.name() == "t")
                out << QStringLiteral("text(%1)").arg(r.readElementText());
            break;
        case XmlScanner::EndElement:
            out << QStringLiteral("</%1").arg(QString::fromUtf8(r.name()));
            break;
        case XmlScanner::Text:
            out << QStringLiteral("#text");
            break;
        case XmlScanner::End:
            out << QStringLiteral("end");
            break;
        // An error is recorded like a token, and the loop relies on atEnd() turning true after it.
        case XmlScanner::Error:
            out << QStringLiteral("error");
            break;
        }
    }
    return out;
}

} // namespace

class XmlScannerTest : public QObject
{
    Q_OBJECT
private slots:
    void piecesReadLikeTheWhole_data();
    void piecesReadLikeTheWhole();
    void commentOverManyPieces();
};

void XmlScannerTest::piecesReadLikeTheWhole_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("elements, attributes, entities")
        << QByteArray("<?xml version=\"1.0\"?><x:w xmlns:x=\"u\"><r a='1 &amp; 2' b=\"&lt;\"><t>甲&#x4E59;&amp;丙</t>"
                      "<c/><t>a\r\nb</t></r></x:w>");
    QTest::newRow("comments, CDATA, instructions")
        << QByteArray("<w><!-- <r><t>hidden</t></r> --><?pi <t>not</t> ?><t>x<![CDATA[<t>&amp;]]>y<!--z-->w</t></w>");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<w><t>甲</t></w>");
    QTest::newRow("mismatched end tag") << QByteArray("<w><t>a</x></w><t>b</t>");
    QTest::newRow("cut inside a tag") << QByteArray("<w><t a=\"1\"");
    QTest::newRow("cut inside a comment") << QByteArray("<w><t>a</t><!-- never closed");
    QTest::newRow("document type") << QByteArray("<!DOCTYPE w><w/>");
    QTest::newRow("whitespace in tags") << QByteArray("<w \n a = \"1\" ><t\t>x</t ></w  >");
    QString text = QStringLiteral("<w><t a=\"乙\">甲</t></w>");
    QByteArray utf16("\xFF\xFE");
    // size() counts UTF-16 units, so the byte length is twice that. The copy has the machine's
    // byte order, which the FF FE mark declares as little-endian.
    utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QTest::newRow("UTF-16") << utf16;
}

void XmlScannerTest::piecesReadLikeTheWhole()
{
    QFETCH(QByteArray, xml);
    XmlScanner whole(xml);
    const QStringList expected = tokens(whole);
    // Without this check, two runs that both gave nothing would compare as equal.
    QVERIFY(!expected.isEmpty());
    // Pieces of one byte cut every token somewhere; larger ones cut some of them.
    for (const qsizetype size : {1, 2, 3, 7, 64}) {
        // Advances by the real length of each piece, so the last one may be short. Five bytes at
        // size 2 come as 2, 2 and 1, then mid() past the end gives the empty piece that ends the
        // input.
        qsizetype at = 0;
        XmlScanner pieces([&]() {
            const QByteArray piece = xml.mid(at, size);
            at += piece.size();
            return piece;
        });
        QCOMPARE(tokens(pieces), expected);
    }
}

void XmlScannerTest::commentOverManyPieces()
{
    // A comment of 64 MiB reaches the scanner in a thousand pieces, skipped as they come.
    const QByteArray head = "<w><t>a</t><!--";
    const QByteArray tail = "--><t>b</t></w>";
    const qsizetype pieces = 1024;
    const QByteArray filler(64 * 1024, 'c');
    qsizetype given = 0;
    XmlScanner r([&]() -> QByteArray {
        ++given;
        if (given == 1)
            return head;
        // Calls 2 to 1025 give the 1024 fillers, call 1026 the tail, and later calls the empty
        // array that ends the input.
        if (given <= pieces + 1)
            return filler;
        if (given == pieces + 2)
            return tail;
        return QByteArray();
    });
    QStringList texts;
    while (!r.atEnd()) {
        if (r.next() == XmlScanner::StartElement && r.name() == "t")
            texts << r.readElementText();
    }
    QCOMPARE(r.token(), XmlScanner::End);
    QCOMPARE(texts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The position counts bytes over the whole input, not within the current piece: 15 + 67108864
    // + 15.
    QCOMPARE(r.position(), head.size() + pieces * filler.size() + tail.size());
}

TAVRIN_TEST_MAIN(XmlScannerTest)
#include "tst_xmlscanner.moc"
