#include "shell/gui/FileDialogs.h"

#include "shell/gui/ScreenFit.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>

namespace tavrin {

namespace {

FileDialogHandler& handlerSlot()
{
    static FileDialogHandler handler;
    return handler;
}

// "Excel (*.xlsx);;CSV (*.csv)" gives its two entries.
QStringList filterEntries(const QString& filter)
{
    QStringList entries;
    for (const QString& entry : filter.split(QStringLiteral(";;"))) {
        if (!entry.trimmed().isEmpty())
            entries << entry;
    }
    return entries;
}

// The patterns of one entry: those in its last brackets, or the entry itself without any.
QStringList entryPatterns(const QString& entry)
{
    static const QRegularExpression described(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = described.match(entry);
    const QString patterns = match.hasMatch() ? match.captured(1) : entry;
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "*.csv" gives "csv"; a pattern with wildcards in its suffix ("*.*", "*") gives none.
QString plainSuffix(const QString& entry)
{
    static const QRegularExpression plain(QStringLiteral("^\\*\\.([^*?\\[\\]]+)$"));
    for (const QString& pattern : entryPatterns(entry)) {
        const QRegularExpressionMatch match = plain.match(pattern);
        if (match.hasMatch())
            return match.captured(1);
    }
    return QString();
}

bool entryListsSuffix(const QString& entry, const QString& suffix)
{
    static const QRegularExpression anySuffix(QStringLiteral("^\\*\\.(.+)$"));
    for (const QString& pattern : entryPatterns(entry)) {
        const QRegularExpressionMatch match = anySuffix.match(pattern);
        if (match.hasMatch() && match.captured(1).compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Column of the modification date in Qt's file list.
constexpr int kDateColumn = 3;
// Characters of a place name that the places list shows whole at the least.
constexpr int kPlaceCharacters = 12;

// The width a cell of `view` needs to show `text` whole, as its items are drawn (the style
// sheet's item padding included).
int cellWidthFor(const QAbstractItemView* view, const QString& text)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
}

// Qt's own chooser opens with a places list as wide as its first place and a date column sized
// for an English date; a place name of this user or a date of this program's locale is cut. Both
// are widened to what those texts need, and the chooser to what its list then takes, within its
// screen. The desktop's chooser has none of these widgets and is left as it is.
void fitChooser(QFileDialog& dialog, QWidget* parent)
{
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!places || !files || !splitter || !places->model() || splitter->count() != 2 || !dialog.layout())
        return;
    dialog.ensurePolished();
    const QRect available = screen_fit::availableGeometry(parent ? parent->window() : &dialog);

    // The widest place, and at least a name of about twelve characters.
    int placesWidth = 0;
    for (int row = 0; row < places->model()->rowCount(); ++row)
        placesWidth = std::max(placesWidth, places->sizeHintForIndex(places->model()->index(row, 0)).width());
    const QModelIndex first = places->model()->index(0, 0);
    const int beside = std::max(0, places->sizeHintForIndex(first).width()
                                       - places->fontMetrics().horizontalAdvance(first.data().toString()));
    placesWidth = std::max(placesWidth, beside + places->fontMetrics().averageCharWidth() * kPlaceCharacters);
    placesWidth += 2 * places->frameWidth();

    // The widest date of this year: two-digit month, day and hour.
    QHeaderView* header = files->header();
    if (!header->isSectionHidden(kDateColumn)) {
        const QDateTime late(QDate(QDate::currentDate().year(), 12, 28), QTime(23, 58));
        const int dateWidth = std::max(cellWidthFor(files, QLocale().toString(late, QLocale::ShortFormat)),
                                       header->sectionSizeHint(kDateColumn));
        if (header->sectionSize(kDateColumn) < dateWidth)
            header->resizeSection(kDateColumn, dateWidth);
    }
    // The file list shows all its columns side by side, beside a scroll bar.
    const int filesWidth = header->length() + 2 * files->frameWidth()
        + files->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, files->verticalScrollBar());
    int aroundFiles = 0;
    for (const QWidget* w = files->parentWidget(); w && w != splitter; w = w->parentWidget()) {
        if (const auto* frame = qobject_cast<const QFrame*>(w))
            aroundFiles += 2 * frame->frameWidth();
        if (w->layout())
            aroundFiles += w->layout()->contentsMargins().left() + w->layout()->contentsMargins().right();
    }

    const QMargins margins = dialog.layout()->contentsMargins();
    const int wanted = margins.left() + placesWidth + splitter->handleWidth() + aroundFiles + filesWidth
        + margins.right();
    // The screen's own margin for dialogs is kept (see screen_fit).
    const int width = std::min(std::max(dialog.width(), wanted), available.width() - 40);
    const int height = std::min(std::max(dialog.height(), dialog.sizeHint().height()), available.height() - 40);
    dialog.resize(width, height);
    // On a screen too narrow for both, the file list keeps two thirds.
    const int inside = width - margins.left() - margins.right() - splitter->handleWidth();
    const int side = std::min(placesWidth, inside / 3);
    splitter->setSizes({side, inside - side});
}

int runChooser(QFileDialog& dialog, QWidget* parent)
{
    fitChooser(dialog, parent);
    return dialog.exec();
}

FileDialogAnswer askOpenFile(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.startPath, request.filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (runChooser(dialog, parent) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

FileDialogAnswer askFolder(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.startPath);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (runChooser(dialog, parent) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

FileDialogAnswer askSaveFile(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.startPath, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog completes the name itself, so its overwrite question names the real file.
    const auto followType = [&dialog](const QString& entry) { dialog.setDefaultSuffix(plainSuffix(entry)); };
    followType(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followType);
    if (runChooser(dialog, parent) != QDialog::Accepted)
        return {};
    return {dialog.selectedFiles().value(0), dialog.selectedNameFilter()};
}

FileDialogAnswer ask(QWidget* parent, const FileDialogRequest& request)
{
    if (const FileDialogHandler& handler = handlerSlot())
        return handler(request);
    switch (request.kind) {
    case FileDialogKind::OpenFile:
        return askOpenFile(parent, request);
    case FileDialogKind::SaveFile:
        return askSaveFile(parent, request);
    case FileDialogKind::Folder:
        break;
    }
    return askFolder(parent, request);
}

} // namespace

FileDialogAnswer completeSaveAnswer(const FileDialogAnswer& typed, const QString& filter)
{
    if (typed.path.isEmpty())
        return {};
    const QStringList entries = filterEntries(filter);
    FileDialogAnswer answer{typed.path, typed.filter.isEmpty() ? entries.value(0) : typed.filter};
    const QFileInfo info(typed.path);
    if (info.fileName().isEmpty())
        return answer;
    const QString suffix = info.suffix();
    if (!suffix.isEmpty()) {
        // A typed suffix of another offered type names that type.
        if (!entryListsSuffix(answer.filter, suffix)) {
            for (const QString& entry : entries) {
                if (entryListsSuffix(entry, suffix)) {
                    answer.filter = entry;
                    break;
                }
            }
        }
        return answer;
    }
    const QString added = plainSuffix(answer.filter);
    if (added.isEmpty() || info.isDir())
        return answer;
    QString path = typed.path;
    while (path.endsWith(QLatin1Char('.')))
        path.chop(1);
    answer.path = path + QLatin1Char('.') + added;
    return answer;
}

QString chooseOpenFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter)
{
    return ask(parent, {FileDialogKind::OpenFile, title, startPath, filter}).path;
}

QString chooseSaveFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter,
                       QString* chosenFilter)
{
    const FileDialogAnswer typed = ask(parent, {FileDialogKind::SaveFile, title, startPath, filter});
    const FileDialogAnswer answer = completeSaveAnswer(typed, filter);
    if (chosenFilter)
        *chosenFilter = answer.filter;
    return answer.path;
}

QString chooseFolder(QWidget* parent, const QString& title, const QString& startPath)
{
    return ask(parent, {FileDialogKind::Folder, title, startPath, QString()}).path;
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler)
{
    FileDialogHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace tavrin
