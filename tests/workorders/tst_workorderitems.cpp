/*
 * Checks the conversion between the JSON text of a work order's item list and its rows, in both
 * directions. Reading accepts alternative key names and several value types, and numbers the rows
 * that come without a seq. Writing trims the cells, drops empty rows and gives one fixed text
 * form, which is compared character by character.
 */
#include "support/TestMain.h"
#include "support/TestText.h"
#include "workorders/WorkOrderItems.h"

#include <QJsonDocument>

using namespace tavrin;
using tavrin::test::S;

class TestWorkOrderItems : public QObject
{
    Q_OBJECT

private slots:
    void fieldText_data();
    void fieldText();
    void editorReader();
    void writerForm_data();
    void writerForm();
};

// The keys are tried in the order a, b, and the first one holding a string, number or boolean
// decides, even if the string is empty. Null, arrays and objects count as absent. Numbers are
// printed with few digits, so 1000000 turns into 1e+06.
void TestWorkOrderItems::fieldText_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");
    QTest::newRow("string") << "{\"a\":\"x\"}" << "x";
    QTest::newRow("empty string wins") << "{\"a\":\"\",\"b\":\"y\"}" << "";
    QTest::newRow("integer") << "{\"a\":3}" << "3";
    QTest::newRow("fraction") << "{\"a\":2.50}" << "2.5";
    QTest::newRow("million") << "{\"a\":1000000}" << "1e+06";
    QTest::newRow("true") << "{\"a\":true}" << "1";
    QTest::newRow("false") << "{\"a\":false}" << "0";
    QTest::newRow("null passes over") << "{\"a\":null,\"b\":\"y\"}" << "y";
    QTest::newRow("array passes over") << "{\"a\":[1],\"b\":7}" << "7";
    QTest::newRow("object passes over") << "{\"a\":{},\"b\":false}" << "0";
    QTest::newRow("nothing") << "{\"c\":\"z\"}" << "";
}

void TestWorkOrderItems::fieldText()
{
    QFETCH(QString, object);
    QFETCH(QString, expected);
    QCOMPARE(itemFieldText(QJsonDocument::fromJson(object.toUtf8()).object(), {S("a"), S("b")}), expected);
}

void TestWorkOrderItems::editorReader()
{
    // Missing numbers count the rows without a seq, not the position: the second element gets 1
    // and the fourth gets 2, although 4 and 9 are given elsewhere. The first element uses the
    // other key names model, qty and serial.
    const QList<WorkOrderItem> items = readEditorItems(
        S("[{\"seq\":\"4\",\"model\":\"M\",\"qty\":2.5,\"serial\":\"S1\"},{\"model_name\":\"\",\"model\":\"X\",\"seq\":null},"
          "{\"seq\":\"9\"},\"text\"]"));
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0).seq, S("4"));
    QCOMPARE(items.at(0).model_name, S("M"));
    QCOMPARE(items.at(0).quantity, S("2.5"));
    QCOMPARE(items.at(0).serial_no, S("S1"));
    QCOMPARE(items.at(1).model_name, QString()); // model_name wins even when empty
    QCOMPARE(items.at(1).seq, S("1"));           // the first element without seq
    QCOMPARE(items.at(3).seq, S("2"));           // an element that is no object reads as empty
    QVERIFY(readEditorItems(S("[]")).isEmpty());
    // Valid JSON that is no array and text that does not parse both give an empty list.
    QVERIFY(readEditorItems(S("{}")).isEmpty());
    QVERIFY(readEditorItems(S("[1,")).isEmpty());
}

void TestWorkOrderItems::writerForm_data()
{
    QTest::addColumn<QList<WorkOrderItem>>("rows");
    QTest::addColumn<QString>("json");
    // A seq alone is enough to keep a row.
    QTest::newRow("one empty numbered row")
        << QList<WorkOrderItem>{{S("1"), {}, {}, {}, {}, {}, {}}}
        << "[{\"model_name\":\"\",\"packing\":\"\",\"quantity\":\"\",\"remark\":\"\",\"seq\":\"1\",\"serial_no\":\"\",\"voltage\":\"\"}]";
    // Cells are trimmed before the test for emptiness, so a seq of two blanks counts as cleared.
    // The dropped first row uses up no number, and the second row becomes 1.
    QTest::newRow("empty row left out, cleared seq numbered by position")
        << QList<WorkOrderItem>{{}, {S("  "), S(" ZP-35 "), S("2"), S("380V"), {}, {}, {}}}
        << "[{\"model_name\":\"ZP-35\",\"packing\":\"\",\"quantity\":\"2\",\"remark\":\"\",\"seq\":\"1\",\"serial_no\":\"\",\"voltage\":\"380V\"}]";
    QTest::newRow("empty table") << QList<WorkOrderItem>{{}, {}} << "[]";
    QTest::newRow("quotes and chinese")
        << QList<WorkOrderItem>{{S("3"), S("压片机\"A\""), {}, {}, {}, {}, S("备注")}}
        << "[{\"model_name\":\"压片机\\\"A\\\"\",\"packing\":\"\",\"quantity\":\"\",\"remark\":\"备注\",\"seq\":\"3\",\"serial_no\":\"\",\"voltage\":\"\"}]";
}

void TestWorkOrderItems::writerForm()
{
    QFETCH(QList<WorkOrderItem>, rows);
    QFETCH(QString, json);
    QCOMPARE(workOrderItemsJson(rows), json);
}

TAVRIN_TEST_MAIN(TestWorkOrderItems)
#include "tst_workorderitems.moc"
