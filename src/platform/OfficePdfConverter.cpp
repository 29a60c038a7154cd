/*
 * Runs soffice as a child process and turns its outcome into a single finished() signal. start()
 * records what the PDF looked like beforehand, then launches the process and the timer; process
 * exit, failed launch and time-out each clear running_, so whichever comes first decides the
 * result and later ones are ignored. Every path ends in finish(), which removes the temporary
 * profile and queues the signal. The signal therefore needs a running event loop, which
 * waitForFinished() supplies.
 */
#include "platform/OfficePdfConverter.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tavrin {

namespace {

// One program name is shared by all converters in the process.
QString& programSlot()
{
    static QString program;
    return program;
}

} // namespace

OfficePdfConverter::OfficePdfConverter(OfficePdfSource source, QObject* parent)
    : QObject(parent)
    , source_(source)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &OfficePdfConverter::onTimeout);
    connect(&process_, &QProcess::finished, this, &OfficePdfConverter::onProcessFinished);
    connect(&process_, &QProcess::errorOccurred, this, &OfficePdfConverter::onProcessError);
    // soffice hands the work to a child of its own: a process group lets a time-out end both.
    process_.setChildProcessModifier([] { ::setpgid(0, 0); });
}

OfficePdfConverter::~OfficePdfConverter()
{
    // Signals are cut first so that no handler runs on an object being destroyed. The wait gives
    // soffice up to two seconds to go before the profile folder is deleted along with the members.
    if (running_) {
        process_.disconnect(this);
        killProcessGroup();
        process_.waitForFinished(2000);
    }
}

void OfficePdfConverter::setProgram(const QString& program)
{
    programSlot() = program;
}

QString OfficePdfConverter::program()
{
    return programSlot().isEmpty() ? QStringLiteral("soffice") : programSlot();
}

QString OfficePdfConverter::pdfPathFor(const QString& inputPath)
{
    // completeBaseName() drops only the last suffix: "/a/report.v2.docx" becomes
    // "/a/report.v2.pdf".
    const QFileInfo info(inputPath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".pdf");
}

QString OfficePdfConverter::missingText() const
{
    return source_ == OfficePdfSource::WordDocument ? QStringLiteral("源 Word 文件不存在")
                                                    : QStringLiteral("源 Excel 文件不存在");
}

QString OfficePdfConverter::timeoutText() const
{
    return source_ == OfficePdfSource::WordDocument ? QStringLiteral("LibreOffice Writer 导出超时或本机未响应")
                                                    : QStringLiteral("LibreOffice Calc 导出超时或本机未响应");
}

QString OfficePdfConverter::noOutputText() const
{
    return source_ == OfficePdfSource::WordDocument ? QStringLiteral("未检测到可用的 LibreOffice Writer，或导出失败")
                                                    : QStringLiteral("未检测到可用的 LibreOffice Calc，或导出失败");
}

void OfficePdfConverter::start(const QString& inputPath)
{
    finished_ = false;
    succeeded_ = false;
    error_.clear();
    const QFileInfo input(inputPath);
    if (inputPath.isEmpty() || !input.isFile()) {
        fail(missingText());
        return;
    }
    pdfPath_ = pdfPathFor(inputPath);
    const QFileInfo pdf(pdfPath_);
    // This has to be noted before the launch, as pdfWasWritten() compares against it afterwards.
    pdfExistedBefore_ = pdf.exists();
    pdfModifiedBefore_ = pdfExistedBefore_ ? pdf.lastModified() : QDateTime();

    profile_ = std::make_unique<QTemporaryDir>();
    if (!profile_->isValid()) {
        fail(noOutputText());
        return;
    }
    // Absolute paths: a file name that begins with "-" never reads as an option.
    const QStringList arguments{
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile_->path()).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf"),
        QStringLiteral("--outdir"),
        input.absolutePath(),
        input.absoluteFilePath(),
    };
    // Set before the launch, since a failed start can be reported while start() is still running
    // and onProcessError() ignores errors when running_ is false.
    running_ = true;
    timer_.start(kTimeLimitMs);
    process_.start(program(), arguments, QIODevice::ReadOnly);
}

void OfficePdfConverter::waitForFinished()
{
    // A start that failed at once has already set finished_, so there is nothing to wait for.
    if (finished_)
        return;
    QEventLoop loop;
    connect(this, &OfficePdfConverter::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool OfficePdfConverter::pdfWasWritten() const
{
    const QFileInfo pdf(pdfPath_);
    // With an old PDF stamped 10:00, a stamp still at 10:00 afterwards means nothing was written,
    // while 10:05 counts as new output.
    if (!pdf.isFile())
        return false;
    // A PDF left from an earlier run does not count as this conversion's output.
    return !pdfExistedBefore_ || pdf.lastModified() != pdfModifiedBefore_;
}

void OfficePdfConverter::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!running_)
        return;
    running_ = false;
    timer_.stop();
    // Exit code 0 alone is not enough: without a new PDF the run counts as failed. The error is
    // then the first 240 characters of the process's error output, or a general text when it
    // printed none.
    if (status == QProcess::NormalExit && exitCode == 0 && pdfWasWritten()) {
        succeeded_ = true;
        finish();
        return;
    }
    const QString errors = QString::fromLocal8Bit(process_.readAllStandardError());
    fail(errors.isEmpty() ? noOutputText() : errors.left(240));
}

void OfficePdfConverter::onProcessError(QProcess::ProcessError error)
{
    // Only a failed launch is handled here, because no finished signal follows it. A crash also
    // raises that signal and is dealt with in onProcessFinished().
    if (!running_ || error != QProcess::FailedToStart)
        return;
    running_ = false;
    timer_.stop();
    // No LibreOffice here: the same answer as an Office that is not installed.
    fail(noOutputText());
}

void OfficePdfConverter::onTimeout()
{
    if (!running_)
        return;
    // Cleared before the kill, because waitForFinished() can deliver the process's finished
    // signal, which must not replace the time-out text. Waiting also lets the process end before
    // fail() removes its profile.
    running_ = false;
    killProcessGroup();
    process_.waitForFinished(2000);
    fail(timeoutText());
}

void OfficePdfConverter::killProcessGroup()
{
    const qint64 pid = process_.processId();
    // A negative pid addresses the whole process group. The pid is 0 when no process runs, and
    // kill(0) would signal this program's own group, hence the check.
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process_.kill();
}

void OfficePdfConverter::fail(const QString& error)
{
    succeeded_ = false;
    error_ = error;
    finish();
}

void OfficePdfConverter::finish()
{
    finished_ = true;
    profile_.reset();
    // Always after start() has returned, so a caller can connect after starting.
    QMetaObject::invokeMethod(this, &OfficePdfConverter::finished, Qt::QueuedConnection);
}

} // namespace tavrin
