/*
 * Checks the path and file type that the save, open and folder choosers hand back, and how the
 * choosers look on screen. Expected answers are tried first on the completion function directly,
 * then through a handler that stands in for the dialog, then in Qt's own dialog. The choosers
 * block in their own event loop, so whatever drives or measures one is set up before the call,
 * acts from a callback inside that loop, and leaves its findings in locals that are checked once
 * the call returns. The handler is shared state that outlives a test, so it is cleared after each
 * one.
 */
#include "app/gui/StartupSequence.h"
#include "shell/gui/FileDialogs.h"
#include "support/BookFixture.h"
#include "support/TestText.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <functional>
#include <optional>

#include <utime.h>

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
    // Must be constructed before the call that opens the dialog, since that call does not return
    // until the dialog closes. The ticks then arrive through the dialog's own event loop.
    explicit ModalSteps(QList<Step> steps)
        : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (busy_ || steps_.isEmpty() || !w || !w->isVisible())
                return;
            // If a step lets events run, the timer can fire again inside it. The flag makes that
            // inner tick return at once, so a step is not started twice or removed while it still
            // runs.
            busy_ = true;
            // False means the widget on top is not the one this step waits for, so the step stays
            // first and is tried again on the next tick. That is how a step for a message box
            // waits while the file dialog is still the active modal widget.
            if (steps_.first()(w))
                steps_.removeFirst();
            busy_ = false;
        });
        timer_.start(20);
    }
    // True once each step has met its widget and acted. Tests check it after the call, because a
    // dialog that returned without being driven could otherwise pass unnoticed.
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
    // Captured by value: the step runs later, from the timer, when the strings passed in may be
    // gone.
    return [type, name](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog)
            return false;
        // These are the object names Qt gives the parts of its own dialog. A native dialog has no
        // such children, so the step would go on returning false.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !edit)
            return false;
        types->setFocus();
        // Moves down one entry per key and stops at the last, so a type that is not listed cannot
        // loop for ever. With the customer types, CSV is one Down from Excel. An entry above the
        // current one is not reached.
        while (types->currentText() != type && types->currentIndex() + 1 < types->count())
            QTest::keyClick(types, Qt::Key_Down);
        edit->setFocus();
        // The box may already hold a proposed name such as customers.xlsx. With it selected, the
        // first typed character replaces it, so the suffix in the answer cannot come from the
        // proposal.
        edit->selectAll();
        for (const QChar c : name) // keyClicks takes Latin-1 only
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Queued: what Enter opens (the replace question) must not run inside this step.
        QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
        return true;
    };
}

// Gives `path` (a file or a folder) the modification time `when`.
bool setModified(const QString& path, const QDateTime& when)
{
    // The two fields are access and modification time, in whole seconds; milliseconds are dropped.
    const utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// What of the places list and of the listed entry `entry` the chooser cuts, as the user sees
// it; empty when all is whole. A null result: the entry is not listed yet.
std::optional<QStringList> chooserCuts(QFileDialog* chooser, const QString& entry)
{
    auto* places = chooser->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* files = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
    // Reported as a cut and not as a null result: a null result makes the caller wait and try
    // again, while this one ends the wait and fails the test with a message.
    if (!places || !files || !files->isVisible())
        return QStringList{QStringLiteral("no places list or no detail view")};
    const QModelIndex root = files->rootIndex();
    QModelIndex date;
    // Qt's file model fills its rows in the background, so the entry or its date may be missing at
    // first. Column 3 holds the modification date, after name, size and type.
    for (int row = 0; row < files->model()->rowCount(root); ++row) {
        const QModelIndex name = files->model()->index(row, 0, root);
        if (name.data().toString() == entry)
            date = name.siblingAtColumn(3);
    }
    if (!date.isValid() || date.data().toString().isEmpty())
        return std::nullopt;
    QStringList cuts;
    // A place is whole when its row shows all the text needs (else the view elides it) and the
    // list shows all of its row.
    const QRect shownPlaces = places->viewport()->rect();
    for (int row = 0; row < places->model()->rowCount(); ++row) {
        const QModelIndex place = places->model()->index(row, 0);
        const QRect at = places->visualRect(place);
        const int needs = places->sizeHintForIndex(place).width();
        // QRect::right() is the last pixel inside, hence the + 1. In a list 200 px wide right() is
        // 199: a row at x 0 that needs 200 passes, as 200 > 200 is false, and one that needs 201
        // is cut.
        if (at.width() < needs || at.left() < shownPlaces.left() || at.left() + needs > shownPlaces.right() + 1)
            cuts << QStringLiteral("place \"%1\" needs %2 px, has %3 of a list %4 px wide")
                        .arg(place.data().toString())
                        .arg(needs)
                        .arg(at.width())
                        .arg(shownPlaces.width());
    }
    const QRect at = files->visualRect(date);
    const int needs = files->sizeHintForIndex(date).width();
    // Both right() values are inclusive, so they compare directly: a column at x 500, 120 px wide,
    // ends at 619 and just fits a view 620 px wide.
    if (at.width() < needs || at.left() < 0 || at.right() > files->viewport()->rect().right())
        cuts << QStringLiteral("date \"%1\" needs %2 px, its column is %3 px at x %4 of a list %5 px wide")
                    .arg(date.data().toString())
                    .arg(needs)
                    .arg(at.width())
                    .arg(at.left())
                    .arg(files->viewport()->width());
    return cuts;
}

} // namespace

// Lets the enum travel through a test data column. It has to stand outside any namespace and ahead
// of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(tavrin::FileDialogKind)

class FileDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void completeSaveAnswer_data();
    void completeSaveAnswer();
    void aFolderIsLeftAsItIs();
    void handlerAnswersGoThroughTheCompletion();
    void realDialogAddsTheChosenSuffix();
    void realDialogAsksBeforeReplacingTheCompletedName();
    void chooserShowsPlacesAndDatesWhole_data();
    void chooserShowsPlacesAndDatesWhole();
};

// Text widths depend on the font and style, so the look has to be in place before a chooser is
// measured.
void FileDialogsTest::initTestCase()
{
    // The program's look: its style sheet, its texts and its dates in the file list.
    prepareApplicationLook(*qApp);
}

void FileDialogsTest::cleanup()
{
    // Done here and not at the end of a test, because a failed QCOMPARE returns early. A handler
    // left behind could answer for the later tests that need the real dialog.
    setFileDialogHandler({});
}

void FileDialogsTest::completeSaveAnswer_data()
{
    // The first two columns are what the dialog answered and the third is the filter it was opened
    // with; the last two are the completed answer expected.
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
    // The suffix is matched without regard to case, yet the path keeps the case typed; only the
    // type changes, from Excel to CSV.
    QTest::newRow("another offered suffix typed names its type")
        << S("/d/客户.CSV") << S("Excel (*.xlsx)") << kCustomerTypes << S("/d/客户.CSV") << S("CSV (*.csv)");
    QTest::newRow("a suffix no type lists stays, so does the type")
        << S("/d/客户.2024") << S("CSV (*.csv)") << kCustomerTypes << S("/d/客户.2024") << S("CSV (*.csv)");
    // The dot is not doubled: 客户. becomes 客户.csv, not 客户..csv.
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
    // An empty path also clears the type, although one was chosen, so a caller cannot take a
    // cancelled dialog for an answer.
    QTest::newRow("cancelled") << QString() << S("CSV (*.csv)") << kCustomerTypes << QString() << QString();
}

void FileDialogsTest::completeSaveAnswer()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, path);
    QFETCH(QString, type);
    // The namespace is spelled out because the test slot has the same name and would be found
    // first.
    const FileDialogAnswer answer = tavrin::completeSaveAnswer({typed, chosen}, filter);
    QCOMPARE(answer.path, path);
    QCOMPARE(answer.filter, type);
}

void FileDialogsTest::aFolderIsLeftAsItIs()
{
    // The writer then fails on it with its own message; no file appears beside it.
    QTemporaryDir dir;
    const QString folder = dir.filePath(S("导出"));
    // The folder has to exist on disk: the same path with nothing there would come back as 导出.csv.
    QVERIFY(QDir().mkpath(folder));
    FileDialogAnswer answer = tavrin::completeSaveAnswer({folder, S("CSV (*.csv)")}, kCustomerTypes);
    QCOMPARE(answer.path, folder);
    QCOMPARE(answer.filter, S("CSV (*.csv)"));
    // A folder named like a file still names its type.
    const QString named = dir.filePath(S("旧.csv"));
    QVERIFY(QDir().mkpath(named));
    // No type is passed, which would otherwise mean Excel as the first one, so CSV can only come
    // from the folder's own suffix.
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
    // A marker no filter contains, so the check below proves that the call wrote the type.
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
    // The type still holds Excel from the call before, so the empty string expected next shows
    // that cancelling clears it.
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
    // Both sides are normalised, so a difference in how the path is written does not count.
    QCOMPARE(QDir::cleanPath(path), QDir::cleanPath(dir.filePath(S("客户名单.csv"))));
    QCOMPARE(type, S("CSV (*.csv)"));
}

void FileDialogsTest::realDialogAsksBeforeReplacingTheCompletedName()
{
    QTemporaryDir dir;
    // The file has the completed name while the user types it without a suffix. The replace
    // question can therefore come up only if the suffix is added before the dialog looks for an
    // existing file.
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
                          // Answering No closes the question and leaves the file dialog open,
                          // which makes it the active modal widget again for the third step.
                          box->button(QMessageBox::No)->click();
                          return true;
                      },
                      [](QWidget* w) {
                          auto* dialog = qobject_cast<QFileDialog*>(w);
                          if (!dialog)
                              return false;
                          // Ends the dialog's loop; without it the choosing call would not return.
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

void FileDialogsTest::chooserShowsPlacesAndDatesWhole_data()
{
    QTest::addColumn<FileDialogKind>("kind");
    QTest::addColumn<QString>("screenName");
    // Three kinds on two screens give six rows. The names must match screens the test's main sets
    // up, or the lookup finds none and the row fails.
    for (const char* screen : {"1366x768", "1600x1000"}) {
        QTest::addRow("open, %s", screen) << FileDialogKind::OpenFile << QString::fromLatin1(screen);
        QTest::addRow("save, %s", screen) << FileDialogKind::SaveFile << QString::fromLatin1(screen);
        QTest::addRow("folder, %s", screen) << FileDialogKind::Folder << QString::fromLatin1(screen);
    }
}

// The chooser as a page opens it, over a window on either screen: a place of twelve characters
// in the places list and a date of this year in the file list, both whole, and the
// chooser inside the screen.
void FileDialogsTest::chooserShowsPlacesAndDatesWhole()
{
    QFETCH(FileDialogKind, kind);
    QFETCH(QString, screenName);
    QScreen* screen = test::screenNamed(screenName);
    QVERIFY(screen);
    QTemporaryDir dir;
    const QString place = dir.filePath(S("华东区销售部王晓客户资料"));
    const QString folder = QDir(place).filePath(S("报价"));
    // Creates the whole chain of folders at once. The innermost one is there for the folder
    // chooser, which needs a folder to list.
    QVERIFY(QDir().mkpath(QDir(folder).filePath(S("往年合同"))));
    const QString file = QDir(folder).filePath(S("报价单.xlsx"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1234");
    }
    // The widest date of the year: two-digit month, day and hour.
    const QDateTime late(QDate(QDate::currentDate().year(), 12, 28), QTime(23, 58));
    // Comes after the file is written and closed and the subfolder made, since either would set
    // the time to now.
    QVERIFY(setModified(file, late));
    QVERIFY(setModified(QDir(folder).filePath(S("往年合同")), late));
    // A folder the user added to the places in an earlier chooser, which Qt keeps for the next.
    QSettings(QSettings::UserScope, S("QtProject")).remove(S("FileDialog"));
    {
        // The block matters: Qt stores the places when the dialog is destroyed, so this one has to
        // be gone before the chooser under test reads them.
        QFileDialog earlier(nullptr, S("导入客户"), folder);
        earlier.setOption(QFileDialog::DontUseNativeDialog);
        earlier.setSidebarUrls({QUrl(S("file:")), QUrl::fromLocalFile(QDir::homePath()), QUrl::fromLocalFile(place)});
        earlier.show();
        QVERIFY(QTest::qWaitForWindowExposed(&earlier));
    }

    QWidget window;
    // Places the window on the wanted screen, so that the chooser opened over it belongs there
    // too. From the corner it reaches 940 by 640, which fits the smaller screen.
    window.setGeometry(QRect(screen->availableGeometry().topLeft() + QPoint(40, 40), QSize(900, 600)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString entry = kind == FileDialogKind::Folder ? S("往年合同") : S("报价单.xlsx");
    QStringList cuts;
    QRect frame;
    QString places;
    // Registered before the blocking call below. The callback returns false until the entry is
    // listed with its date, then copies what it needs, as the chooser is gone once the call
    // returns.
    test::whenShown(
        [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return false;
            const std::optional<QStringList> seen = chooserCuts(chooser, entry);
            if (!seen)
                return false;
            cuts = *seen;
            frame = chooser->frameGeometry();
            auto* sidebar = chooser->findChild<QListView*>(QStringLiteral("sidebar"));
            for (int row = 0; sidebar && row < sidebar->model()->rowCount(); ++row)
                places += sidebar->model()->index(row, 0).data().toString() + QLatin1Char(' ');
            chooser->reject();
            return true;
        },
        S("the chooser listing %1").arg(entry));
    switch (kind) {
    case FileDialogKind::OpenFile:
        chooseOpenFile(&window, S("导入客户"), folder, S("表格 (*.xlsx *.csv);;所有文件 (*.*)"));
        break;
    case FileDialogKind::SaveFile:
        chooseSaveFile(&window, S("导出客户"), QDir(folder).filePath(S("customers.xlsx")), kCustomerTypes);
        break;
    case FileDialogKind::Folder:
        chooseFolder(&window, S("选择目录"), folder);
        break;
    }
    // Checked first because an empty list of cuts proves nothing if the added place was not shown,
    // or if the callback did not get to run.
    QVERIFY2(places.contains(S("华东区销售部王晓客户资料")), qPrintable(places));
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    QVERIFY2(screen->availableGeometry().contains(frame),
             qPrintable(S("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
}

TAVRIN_WIDGET_TEST_MAIN_ON_SCREENS(FileDialogsTest, tavrin::test::kTwoScreens)
#include "tst_filedialogs.moc"
