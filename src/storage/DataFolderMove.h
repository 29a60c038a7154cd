#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrin {

// The stages of a data-folder move, in the order they run.
enum class MoveStep
{
    Prepare,  // the target folder and the record of what it held before
    Database, // the open book's database
    File,     // one file of the rest of the folder (item: its path relative to the folder)
    Merge,    // older installations' files
    Verify,   // every copied file checked against its source
    Switch,   // the location file names the new place
};

struct MoveProgress
{
    qint64 doneBytes = 0;
    qint64 totalBytes = 0;
    QString item; // what is being copied, relative to the folder; empty between files
};

// Copies the database and everything beside it from the old data folder into the new one
// and only then switches the location file to the new place. The old folder is only read.
// On any failure the location file is left as it was (the move stays registered) and
// everything the move put into the target is removed again; what the target held before
// stays. A process killed half-way leaves a record, and the next run first clears what that
// earlier run copied, then starts over.
class DataFolderMove
{
public:
    using ProgressHandler = std::function<void(const MoveProgress&)>;

    DataFolderMove(const QString& sourceDatabase, const QString& targetDatabase, bool mergeLegacy);

    // Called from the thread that runs the move.
    void setProgressHandler(ProgressHandler handler) { progress_ = std::move(handler); }

    // True only when the location file names the new place. error: what failed, in Chinese.
    bool run(QString* error);

    // The record of a move in progress, a hidden file in the target folder.
    static QString journalName();

private:
    struct Entry
    {
        QString relative;
        bool isDir = false;
        qint64 size = 0;
    };

    bool prepare(QString* error);
    bool copyDatabaseFile(QString* error);
    bool copyEntries(QString* error);
    bool copyOneFile(const Entry& entry, QString* error);
    bool verify(QString* error);
    bool switchLocation(QString* error);
    void listSource(const QString& relativeDir);
    bool removeWhatTheMoveAdded();
    void report(const QString& item);
    QString journalFile() const;

    QString sourceDir_;
    QString targetDir_;
    QString sourceDb_;
    QString targetDb_;
    QString dbName_;
    bool merge_ = true;
    bool recorded_ = false; // the record of this move is in place
    bool wrote_ = false;    // something was copied into the target
    QSet<QString> existing_; // relative paths the target held before the move
    QList<Entry> entries_;
    QHash<QString, qint64> writtenSizes_; // the files this run copied
    qint64 done_ = 0;
    qint64 total_ = 0;
    ProgressHandler progress_;
};

// Tests only: asked before each step (and before each file); false makes that step fail as
// if its work had failed. An empty function removes the hook.
using MoveFaultHook = std::function<bool(MoveStep step, const QString& item)>;
void setMoveFaultHookForTesting(MoveFaultHook hook);

} // namespace tavrin
