// The parts Qt draws itself speak Chinese like the rest of the program: the file chooser, the
// colour and input dialogs, the menus of text fields and the calendar of a date box, after the
// start-up's own preparation of the application.
#include "app/gui/StartupSequence.h"
#include "shell/gui/FileDialogs.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>

#include <functional>
#include <memory>

using namespace tavrin;

namespace {

// Words of Latin letters left after file patterns ("*.txt") are taken out. A single letter
// is an accelerator such as "(&U)".
QStringList englishWords(const QString& text)
{
    // A menu entry's shortcut ("\tCtrl+Z") names keys, the same in every language.
    QString rest = text.section(QLatin1Char('\t'), 0, 0);
    // "文本文件 (*.txt)" is cut to "文本文件 ()", so the "txt" of a pattern is not taken for an English
    // word.
    rest.remove(QRegularExpression(QStringLiteral("\\*\\.\\w+")));
    // A technical name, not English: the colour dialog's "HTML" colour code.
    rest.remove(QStringLiteral("HTML"));
    QStringList words;
    // Two letters in a row are the least that counts: "撤消(&U)" gives nothing, while "&Undo" gives
    // "Undo". An entry whose accelerator splits the word still shows up, as "U&ndo" gives "ndo".
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(rest);
    while (it.hasNext())
        words << it.next().captured();
    return words;
}

// Records a text only if englishWords() finds something in it, so an empty list at the end means
// the check passed. The whole text is kept with its place, not just the words found, to make the
// failure message easy to trace. The two-argument arg() fills both places in one pass, so a "%1"
// inside the text is left as it stands.
void addText(QStringList* texts, const QString& where, const QString& text)
{
    if (!englishWords(text).isEmpty())
        texts->append(QStringLiteral("%1: \"%2\"").arg(where, text));
}

// Walks the menu depth first and collects into the same list as addText(). A submenu's name is
// looked at twice, as the entry's text and as the submenu's title, so one English name there gives
// two lines. Separators without text add nothing.
void addMenu(QStringList* texts, const QString& where, const QMenu* menu)
{
    addText(texts, where, menu->title());
    for (const QAction* action : menu->actions()) {
        addText(texts, where, action->text());
        if (action->menu())
            addMenu(texts, where, action->menu());
    }
}

// Everything of Qt's own a user reads in a window: labels, buttons, tooltips, titles, menu
// entries, list headers and the columns beside the names. Names the user's files or folders
// carry (the first column, the folder path, the places list) are the user's, not Qt's.
QStringList englishTextsOf(QWidget* window, int* rowsRead = nullptr)
{
    QStringList texts;
    addText(&texts, QStringLiteral("title"), window->windowTitle());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the window itself is added to have its own
    // tooltip checked too.
    widgets.prepend(window);
    for (QWidget* w : std::as_const(widgets)) {
        // A hidden widget, or one inside a hidden parent, shows the user nothing and is skipped.
        // The second test keeps the window itself in, whatever its own state.
        if (!w->isVisibleTo(window) && w != window)
            continue;
        const QString where = QString::fromLatin1(w->metaObject()->className());
        addText(&texts, where + QStringLiteral(" tooltip"), w->toolTip());
        // The casts below are separate tests rather than a chain, because each picks out another
        // kind of text and a widget that matches none of them has still had its tooltip checked.
        if (auto* label = qobject_cast<QLabel*>(w))
            addText(&texts, where, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            addText(&texts, where, button->text());
        if (auto* box = qobject_cast<QGroupBox*>(w))
            addText(&texts, where, box->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            addText(&texts, where + QStringLiteral(" placeholder"), edit->placeholderText());
        // The combo named "lookInCombo" holds the folder path, which may well contain Latin
        // letters from the temporary directory. For the others every item is read, not just the
        // current one.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && w->objectName() != QLatin1String("lookInCombo")) {
            for (int i = 0; i < combo->count(); ++i)
                addText(&texts, where, combo->itemText(i));
        }
        // A header is an item view as well and shares the model of its table, so without the
        // exclusion the same cells would be read and counted a second time.
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model() && !qobject_cast<QHeaderView*>(w)
                                                               && w->objectName() != QLatin1String("sidebar")) {
            const QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            // The columns come from the model, not from what the view displays, so a plain list is
            // checked for the same size and date texts as the details view.
            for (int column = 0; column < model->columnCount(root); ++column) {
                addText(&texts, where + QStringLiteral(" header"),
                        model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
                // The skip comes after the header check: the heading of the name column is Qt's
                // text, while the cells under it are the user's.
                if (column == 0)
                    continue;
                // The counter goes up once per cell, not once per row: two rows in a model of four
                // columns add 6. Callers should use it only to tell "something was read" from
                // "nothing was read".
                for (int row = 0; row < model->rowCount(root); ++row) {
                    addText(&texts, where, model->index(row, column, root).data(Qt::DisplayRole).toString());
                    if (rowsRead)
                        ++*rowsRead;
                }
            }
        }
    }
    // Actions are not widgets, so no visibility test applies here, and entries of menus that have
    // not been opened are covered too. An action without a tooltip of its own returns one made
    // from its text, so one English action can give two lines.
    for (const QAction* action : window->findChildren<QAction*>()) {
        addText(&texts, QStringLiteral("action"), action->text());
        addText(&texts, QStringLiteral("action tooltip"), action->toolTip());
    }
    return texts;
}

// A folder a user might pick from: one file and one folder, both named in Chinese.
QString filledFolder(const QTemporaryDir& dir)
{
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("客户资料"));
    // mkpath() also makes the missing parent, so this one call creates both the folder and its
    // subfolder. It has to come before the file is opened, since opening a file does not create
    // its folder.
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("往年")));
    // Four bytes are written, and the chooser test expects exactly that size in the list. The file
    // is closed when the function returns, so its content is on disk before a chooser reads the
    // folder.
    QFile file(QDir(folder).filePath(QStringLiteral("说明.txt")));
    if (file.open(QIODevice::WriteOnly))
        file.write("1234");
    return folder;
}

using WindowMaker = std::function<std::unique_ptr<QWidget>(const QString& folder)>;

} // namespace

// Lets a maker travel through the test table as a QVariant. It stands outside the unnamed
// namespace because the macro specialises a Qt template, which cannot be done from inside another
// namespace.
Q_DECLARE_METATYPE(WindowMaker)

class QtTextsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the tests and matches a "_data" slot to its test by name,
    // so the two names of a pair must be changed together.
    void initTestCase();
    void qtWindowsShowNoEnglish_data();
    void qtWindowsShowNoEnglish();
    void chooserListsInChineseAndReturnsTheFileTyped();
    void fieldMenusShowNoEnglish_data();
    void fieldMenusShowNoEnglish();
    void standardButtonsKeepTheProgramsTexts();
};

// Runs before any window of this test exists, so each one is built after the application has been
// prepared.
void QtTextsTest::initTestCase()
{
    prepareApplicationLook(*qApp);
}

void QtTextsTest::qtWindowsShowNoEnglish_data()
{
    QTest::addColumn<WindowMaker>("make");
    // The mode is captured by value because the maker runs later, in the test itself, when this
    // function and its parameter are gone.
    const auto chooser = [](QFileDialog::ViewMode mode) {
        return WindowMaker([mode](const QString& folder) -> std::unique_ptr<QWidget> {
            auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("导入客户"), folder,
                                                        QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
            // Qt's own dialog has to be asked for: a native one would show the system's texts and
            // have no child widgets to read. The option is set before the other properties, as Qt
            // wants it.
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            dialog->setViewMode(mode);
            return dialog;
        });
    };
    QTest::newRow("file chooser, details") << chooser(QFileDialog::Detail);
    QTest::newRow("file chooser, list") << chooser(QFileDialog::List);
    QTest::newRow("folder chooser") << WindowMaker([](const QString& folder) -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("选择目录"), folder);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::Directory);
        // With files left out, the subfolder is the one row remaining, which is enough for the row
        // checks in the test.
        dialog->setOption(QFileDialog::ShowDirsOnly);
        return dialog;
    });
    QTest::newRow("save chooser") << WindowMaker([](const QString& folder) -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("导出"), folder);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // Save mode gives the accept button another text than open mode, so it needs a row of its
        // own.
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        return dialog;
    });
    // Makers from here on ignore the folder; they take it so that one column type serves every
    // row.
    QTest::newRow("colour dialog") << WindowMaker([](const QString&) -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<QColorDialog>(QColor(0x35, 0x68, 0xD4));
        dialog->setOption(QColorDialog::DontUseNativeDialog);
        return dialog;
    });
    QTest::newRow("text input") << WindowMaker([](const QString&) -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<QInputDialog>();
        dialog->setLabelText(QStringLiteral("新名称："));
        return dialog;
    });
    QTest::newRow("number input") << WindowMaker([](const QString&) -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<QInputDialog>();
        // This mode puts a number field in place of the text field, so other widgets are searched
        // than in the row above.
        dialog->setInputMode(QInputDialog::DoubleInput);
        dialog->setLabelText(QStringLiteral("金额："));
        return dialog;
    });
    QTest::newRow("calendar of a date box") << WindowMaker([](const QString&) -> std::unique_ptr<QWidget> {
        auto calendar = std::make_unique<QCalendarWidget>();
        // A fixed date keeps the month and year on display the same on whatever day the test runs.
        calendar->setSelectedDate(QDate(2024, 5, 6));
        return calendar;
    });
}

void QtTextsTest::qtWindowsShowNoEnglish()
{
    QFETCH(WindowMaker, make);
    // Declared before the window and therefore destroyed after it, so the folder outlives the
    // chooser that lists it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<QWidget> window = make(filledFolder(dir));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The file list fills in from a thread of its own.
    if (auto* chooser = qobject_cast<QFileDialog*>(window.get())) {
        // Looked up by the object name Qt gives it, and used for the wait in details mode as well.
        // If the name were not found, the QVERIFY would end the test here instead of letting a
        // null pointer be used.
        auto* list = chooser->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QVERIFY(list);
        QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) > 0);
    }
    int rows = 0;
    const QStringList english = englishTextsOf(window.get(), &rows);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
    // An empty listing would also yield no English, so the chooser rows must prove that cells were
    // really read.
    if (qobject_cast<QFileDialog*>(window.get()))
        QVERIFY(rows > 0);
}

// The chooser a page opens through the program's file dialogs: sizes and dates in the
// program's words, and the file typed is the file returned.
void QtTextsTest::chooserListsInChineseAndReturnsTheFileTyped()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = filledFolder(dir);
    QString size;
    QString date;
    // Set up before the chooser is opened, because chooseOpenFile() returns only after a file is
    // picked. The step answers false until the dialog is there and its listing is filled, and true
    // once it has typed the name. Capturing by reference is fine, as size and date live until the
    // end of this function.
    test::whenShown([&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = chooser ? chooser->findChild<QAbstractItemView*>(QStringLiteral("treeView")) : nullptr;
        if (!view)
            return false;
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex name = model->index(row, 0, view->rootIndex());
            if (name.data().toString() == QStringLiteral("说明.txt")) {
                size = name.siblingAtColumn(1).data().toString();
                date = name.siblingAtColumn(3).data().toString();
            }
        }
        // Empty means that the row has not arrived or its size is not known yet. Typing now would
        // close the chooser before there was anything to compare.
        if (size.isEmpty())
            return false;
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Just the bare name is typed, while the result is compared with the full path, so the
        // chooser must add the folder it was opened in.
        name->setText(QStringLiteral("说明.txt"));
        QTest::keyClick(name, Qt::Key_Return);
        return true;
    });
    const QString picked = chooseOpenFile(nullptr, QStringLiteral("导入客户"), folder,
                                          QStringLiteral("文本文件 (*.txt)"));
    QCOMPARE(picked, QDir(folder).filePath(QStringLiteral("说明.txt")));
    QCOMPARE(size, QStringLiteral("4 字节"));
    const QDateTime written = QFileInfo(picked).lastModified();
    // The expected text is built from the file's own time, so no fixed date is needed, and from a
    // named locale, so the system's language does not matter.
    QCOMPARE(date, QLocale(QLocale::Chinese, QLocale::China).toString(written, QLocale::ShortFormat));
}

void QtTextsTest::fieldMenusShowNoEnglish_data()
{
    // These makers return a bare pointer; the test takes ownership of it at once. The field is
    // created when its row runs, not while the table is filled.
    QTest::addColumn<std::function<QWidget*()>>("make");
    QTest::newRow("line edit") << std::function<QWidget*()>([] { return new QLineEdit(QStringLiteral("压片机")); });
    QTest::newRow("plain text") << std::function<QWidget*()>([] { return new QPlainTextEdit(QStringLiteral("跟进")); });
    QTest::newRow("rich text") << std::function<QWidget*()>([] { return new QTextEdit(QStringLiteral("备注")); });
    QTest::newRow("spin box") << std::function<QWidget*()>([] { return new QSpinBox; });
    QTest::newRow("date box") << std::function<QWidget*()>([] { return new QDateEdit(QDate(2024, 5, 6)); });
}

// The menu a right click opens, read while it is open, as the user sees it.
void QtTextsTest::fieldMenusShowNoEnglish()
{
    QFETCH(std::function<QWidget*()>, make);
    std::unique_ptr<QWidget> field(make());
    field->resize(240, 40);
    field->show();
    QVERIFY(QTest::qWaitForWindowExposed(field.get()));
    // In the text edits a real right click lands on the viewport, the inner widget that covers the
    // text area, so the event goes there. The line edit and the boxes receive it themselves.
    QWidget* target = field.get();
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(target))
        target = scroll->viewport();
    QStringList english;
    bool read = false;
    // The reader is in place before the event is sent, since a field may run its menu in a loop of
    // its own, and sendEvent() would then not return until the menu is closed.
    test::whenShown([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        // Read before closing, because a menu may be deleted once it closes.
        addMenu(&english, QStringLiteral("menu"), menu);
        // A menu without entries would contain no English either, so it leaves the flag false and
        // the wait below fails.
        read = !menu->actions().isEmpty();
        menu->close();
        return true;
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), target->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(target, &event);
    // A field may also just pop its menu up and return at once; the wait then lets events run
    // until the reader has done its work.
    QTRY_VERIFY(read);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
}

// Qt's catalogue has texts of its own for the standard buttons; the program's stay.
void QtTextsTest::standardButtonsKeepTheProgramsTexts()
{
    QInputDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList buttons;
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        buttons << b->text();
    // Button order differs between platforms, so the texts are sorted before comparing. Sorting
    // goes by character code, which puts 取 (U+53D6) before 确 (U+786E).
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
    // The buttons must carry text alone; on failure the message names the button that has an icon.
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        QVERIFY2(b->icon().isNull(), qPrintable(b->text()));
}

TAVRIN_WIDGET_TEST_MAIN(QtTextsTest)
#include "tst_qttexts.moc"
