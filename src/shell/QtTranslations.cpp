#include "shell/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace tavrin {

namespace {

// Texts Qt shows that its own Chinese catalogue lacks.
struct Gap
{
    const char* context;
    const char* source;
    const char* text;
};
const Gap kGaps[] = {
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
};

class QtTextGaps : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !source)
            return QString();
        for (const Gap& gap : kGaps) {
            if (qstrcmp(context, gap.context) == 0 && qstrcmp(source, gap.source) == 0)
                return QString::fromUtf8(gap.text);
        }
        return QString();
    }

    bool isEmpty() const override { return false; }
};

// The translators of the process; a new application object (tests) may install again.
QPointer<QTranslator> g_translator;
QPointer<QTranslator> g_gaps;

} // namespace

bool installQtTranslations(QCoreApplication* application)
{
    if (!application)
        return false;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    if (g_translator)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(application);
    // "qt" names the catalogues of every Qt module; "qtbase" alone holds the widgets' texts.
    if (!translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), folder)
        && !translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    g_translator = translator;
    // Installed last, so it is asked first; it answers only for the gaps.
    g_gaps = new QtTextGaps(application);
    QCoreApplication::installTranslator(g_gaps);
    return true;
}

} // namespace tavrin
