#include "shell/gui/FileDialogs.h"
#include "support/BookFixture.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace tavrin;
using tavrin::test::readWholeFile;
using tavrin::test::S;

namespace {

const QString kCustomerTypes = QStringLiteral("Excel (*.xlsx);;CSV (*.csv)");

// Acts on the modal widgets the code under test opens, one step per widget and in order,
// from inside their own loops. Polling ends with the script, so a step that never comes
// cannot outlive the test.
class ModalSteps : public QObject
{
public:
    using Step = std::function<bool(QWidget*)>;
    explicit ModalSteps(QList<Step> steps)
        : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (busy_ || steps_.isEmpty() || !w || !w->isVisible())
                return;
            busy_ = true;
            if (steps_.first()(w))
                steps_.removeFirst();
            busy_ = false;
        });
        timer_.start(20);
    }
    bool done() const { return steps_.isEmpty(); }

private:
    QList<Step> steps_;
    QTimer timer_;
    bool busy_ = false;
};

// In the real dialog, as the user does it: the type from the drop-down by keyboard, the name
// typed into the name box, Enter.
ModalSteps::Step chooseTypeAndName(const QString& type, const QString& name)
{
    return [type, name](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog)
            return false;
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !edit)
            return false;
        types->setFocus();
        while (types->currentText() != type && types->currentIndex() + 1 < types->count())
            QTest::keyClick(types, Qt::Key_Down);
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : name) // keyClicks takes Latin-1 only
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Queued: what Enter opens (the replace question) must not run inside this step.
        QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
        return true;
    };
}

} // namespace

class FileDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void completeSaveAnswer_data();
    void completeSaveAnswer();
    void aFolderIsLeftAsItIs();
    void handlerAnswersGoThroughTheCompletion();
    void realDialogAddsTheChosenSuffix();
    void realDialogAsksBeforeReplacingTheCompletedName();
};

void FileDialogsTest::cleanup()
{
    setFileDialogHandler({});
}

void FileDialogsTest::completeSaveAnswer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::newRow("CSV chosen, no suffix")
        << S("/d/客户") << S("CSV (*.csv)") << kCustomerTypes << S("/d/客户.csv") << S("CSV (*.csv)");
    QTest::newRow("Excel chosen, no suffix")
        << S("/d/客户") << S("Excel (*.xlsx)") << kCustomerTypes << S("/d/客户.xlsx") << S("Excel (*.xlsx)");
    QTest::newRow("nothing chosen: the first type")
        << S("/d/客户") << QString() << kCustomerTypes << S("/d/客户.xlsx") << S("Excel (*.xlsx)");
    QTest::newRow("the chosen type's suffix typed")
        << S("/d/客户.csv") << S("CSV (*.csv)") << kCustomerTypes << S("/d/客户.csv") << S("CSV (*.csv)");
    QTest::newRow("another offered suffix typed names its type")
        << S("/d/客户.CSV") << S("Excel (*.xlsx)") << kCustomerTypes << S("/d/客户.CSV") << S("CSV (*.csv)");
    QTest::newRow("a suffix no type lists stays, so does the type")
        << S("/d/客户.2024") << S("CSV (*.csv)") << kCustomerTypes << S("/d/客户.2024") << S("CSV (*.csv)");
    QTest::newRow("a trailing dot") << S("/d/客户.") << S("CSV (*.csv)") << kCustomerTypes << S("/d/客户.csv")
                                    << S("CSV (*.csv)");
    QTest::newRow("all files add nothing") << S("/d/汇报") << S("所有文件 (*.*)") << S("文本文件 (*.txt);;所有文件 (*.*)")
                                           << S("/d/汇报") << S("所有文件 (*.*)");
    QTest::newRow("text chosen") << S("/d/汇报") << QString() << S("文本文件 (*.txt);;所有文件 (*.*)") << S("/d/汇报.txt")
                                 << S("文本文件 (*.txt)");
    QTest::newRow("the first pattern of a type") << S("/d/表") << S("表格 (*.xlsx *.csv)") << S("表格 (*.xlsx *.csv)")
                                                 << S("/d/表.xlsx") << S("表格 (*.xlsx *.csv)");
    QTest::newRow("one type only") << S("/d/工作单_7") << QString() << S("PDF (*.pdf)") << S("/d/工作单_7.pdf")
                                   << S("PDF (*.pdf)");
    QTest::newRow("cancelled") << QString() << S("CSV (*.csv)") << kCustomerTypes << QString() << QString();
}

void FileDialogsTest::completeSaveAnswer()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, path);
    QFETCH(QString, type);
    const FileDialogAnswer answer = tavrin::completeSaveAnswer({typed, chosen}, filter);
    QCOMPARE(answer.path, path);
    QCOMPARE(answer.filter, type);
}

void FileDialogsTest::aFolderIsLeftAsItIs()
{
    // The writer then fails on it with its own message; no file appears beside it.
    QTemporaryDir dir;
    const QString folder = dir.filePath(S("导出"));
    QVERIFY(QDir().mkpath(folder));
    FileDialogAnswer answer = tavrin::completeSaveAnswer({folder, S("CSV (*.csv)")}, kCustomerTypes);
    QCOMPARE(answer.path, folder);
    QCOMPARE(answer.filter, S("CSV (*.csv)"));
    // A folder named like a file still names its type.
    const QString named = dir.filePath(S("旧.csv"));
    QVERIFY(QDir().mkpath(named));
    answer = tavrin::completeSaveAnswer({named, QString()}, kCustomerTypes);
    QCOMPARE(answer.path, named);
    QCOMPARE(answer.filter, S("CSV (*.csv)"));
}

void FileDialogsTest::handlerAnswersGoThroughTheCompletion()
{
    QList<FileDialogRequest> requests;
    FileDialogAnswer next(S("/d/客户"), S("CSV (*.csv)"));
    setFileDialogHandler([&](const FileDialogRequest& r) {
        requests << r;
        return next;
    });
    QString type = S("<untouched>");
    QCOMPARE(chooseSaveFile(nullptr, S("导出客户"), S("customers.xlsx"), kCustomerTypes, &type), S("/d/客户.csv"));
    QCOMPARE(type, S("CSV (*.csv)"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().kind, FileDialogKind::SaveFile);
    QCOMPARE(requests.first().filter, kCustomerTypes);

    // A handler that answers with a path alone leaves the dialog's first type chosen.
    setFileDialogHandler([](const FileDialogRequest&) { return S("/d/年表"); });
    QCOMPARE(chooseSaveFile(nullptr, S("导出"), S("年表.xlsx"), S("Excel (*.xlsx)"), &type), S("/d/年表.xlsx"));
    QCOMPARE(type, S("Excel (*.xlsx)"));

    // Cancelling leaves nothing chosen; opening a file is never completed.
    setFileDialogHandler([](const FileDialogRequest&) { return QString(); });
    QCOMPARE(chooseSaveFile(nullptr, S("导出"), QString(), kCustomerTypes, &type), QString());
    QCOMPARE(type, QString());
    setFileDialogHandler([](const FileDialogRequest&) { return S("/d/客户"); });
    QCOMPARE(chooseOpenFile(nullptr, S("导入客户"), QString(), kCustomerTypes), S("/d/客户"));
}

void FileDialogsTest::realDialogAddsTheChosenSuffix()
{
    QTemporaryDir dir;
    ModalSteps steps({chooseTypeAndName(S("CSV (*.csv)"), S("客户名单"))});
    QString type;
    const QString path =
        chooseSaveFile(nullptr, S("导出客户"), dir.filePath(S("customers.xlsx")), kCustomerTypes, &type);
    QVERIFY(steps.done());
    QCOMPARE(QDir::cleanPath(path), QDir::cleanPath(dir.filePath(S("客户名单.csv"))));
    QCOMPARE(type, S("CSV (*.csv)"));
}

void FileDialogsTest::realDialogAsksBeforeReplacingTheCompletedName()
{
    QTemporaryDir dir;
    const QString mine = dir.filePath(S("客户名单.csv"));
    {
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("my own list");
    }
    QString asked;
    ModalSteps steps({chooseTypeAndName(S("CSV (*.csv)"), S("客户名单")),
                      [&asked](QWidget* w) {
                          auto* box = qobject_cast<QMessageBox*>(w);
                          if (!box)
                              return false;
                          asked = box->text();
                          box->button(QMessageBox::No)->click();
                          return true;
                      },
                      [](QWidget* w) {
                          auto* dialog = qobject_cast<QFileDialog*>(w);
                          if (!dialog)
                              return false;
                          dialog->reject();
                          return true;
                      }});
    QString type = S("<untouched>");
    const QString path =
        chooseSaveFile(nullptr, S("导出客户"), dir.filePath(S("customers.xlsx")), kCustomerTypes, &type);
    QVERIFY(steps.done());
    QVERIFY2(asked.contains(S("客户名单.csv")), qPrintable(asked));
    QCOMPARE(path, QString());
    QCOMPARE(type, QString());
    QCOMPARE(readWholeFile(mine), QByteArray("my own list"));
}

TAVRIN_WIDGET_TEST_MAIN(FileDialogsTest)
#include "tst_filedialogs.moc"
