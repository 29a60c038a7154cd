#pragma once

// The command line of the book benchmarks (`bench_x BOOK [runs]`) and opening the book the way
// the program opens it.

#include "app/AppContext.h"
#include "storage/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTextStream>
#include <QtGlobal>

namespace tavrin::bench {

// Page benchmarks draw offscreen unless a platform is asked for; call before QApplication.
inline void preferOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The BOOK argument when it names a file; else the usage line is printed and "" returned.
inline QString bookArgument(int argc, char** argv, const QString& usage, QTextStream& out)
{
    if (argc < 2 || !QFileInfo::exists(QString::fromLocal8Bit(argv[1]))) {
        out << "usage: " << usage << Qt::endl;
        return QString();
    }
    return QString::fromLocal8Bit(argv[1]);
}

// The [runs] argument, 15 when it is not given.
inline int runsArgument(int argc, char** argv)
{
    return argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 15;
}

// Opens `bookFile` into `context`, with the data, attachment and runtime folders in `scratch` so
// that nothing beside the book is touched. False, with the reason printed, when it fails.
inline bool openBenchBook(AppContext& context, const QString& bookFile, const QString& scratch, QTextStream& out)
{
    AppPaths paths;
    paths.dataDir = scratch;
    paths.databasePath = QFileInfo(bookFile).absoluteFilePath();
    paths.attachmentsDir = QDir(scratch).filePath(QStringLiteral("attachments"));
    paths.runtimeDir = QDir(scratch).filePath(QStringLiteral("运行数据"));
    context.setPaths(paths);
    QString error;
    if (!context.openServices(&error)) {
        out << "cannot open the book: " << error << Qt::endl;
        return false;
    }
    return true;
}

} // namespace tavrin::bench
