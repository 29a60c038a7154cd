#pragma once

#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>

class QTemporaryDir;

namespace tavrin {

enum class OfficePdfSource { WordDocument, Spreadsheet };

// Turns one DOCX or XLSX into a PDF beside it (same folder, same base name) with LibreOffice
// headless, started as a program with an argument list and a private profile so a running
// LibreOffice of the user does not take the job. Runs asynchronously; finished() follows
// every start, also one that fails at once.
class OfficePdfConverter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeLimitMs = 120000;

    explicit OfficePdfConverter(OfficePdfSource source, QObject* parent = nullptr);
    ~OfficePdfConverter() override;

    void start(const QString& inputPath);
    // Blocks until the conversion has ended (or the time limit has passed).
    void waitForFinished();

    bool isFinished() const { return finished_; }
    bool succeeded() const { return succeeded_; }
    QString pdfPath() const { return pdfPath_; }
    QString errorText() const { return error_; }

    // The program that converts: "soffice" from the search path unless replaced; an empty
    // text restores it. Tests point it at a missing program.
    static void setProgram(const QString& program);
    static QString program();
    // The PDF beside the input: its absolute folder, its complete base name and ".pdf".
    static QString pdfPathFor(const QString& inputPath);

signals:
    void finished();

private:
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void onProcessError(QProcess::ProcessError error);
    void onTimeout();
    void fail(const QString& error);
    void finish();
    void killProcessGroup();
    bool pdfWasWritten() const;
    QString missingText() const;
    QString timeoutText() const;
    QString noOutputText() const;

    OfficePdfSource source_;
    QProcess process_;
    QTimer timer_;
    std::unique_ptr<QTemporaryDir> profile_;
    QString pdfPath_;
    bool pdfExistedBefore_ = false;
    QDateTime pdfModifiedBefore_;
    bool running_ = false;
    bool finished_ = false;
    bool succeeded_ = false;
    QString error_;
};

} // namespace tavrin
