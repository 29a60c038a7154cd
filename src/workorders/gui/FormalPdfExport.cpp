/*
 * Turns a formal document into a PDF by writing an office file, converting it and opening the
 * result. The caller supplies the writer, and the source kind decides the file extension and the
 * wording of the messages. Although the converter reports back by signal, the call returns only
 * when all is finished, since a local event loop waits behind the progress dialog. Each failure is
 * shown to the user, and nothing is returned to the caller.
 */
#include "workorders/gui/FormalPdfExport.h"

#include "platform/ExternalOpener.h"
#include "shell/gui/UserPrompts.h"
#include "workorders/PdfExportFiles.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>

namespace tavrin {

namespace {

// The conversion cannot be cancelled halfway: Esc and the close button leave it showing.
class ConversionProgress : public QProgressDialog
{
public:
    // The 0 to 0 range gives a busy bar without a percentage, and the null button text leaves out
    // the cancel button.
    explicit ConversionProgress(QWidget* parent)
        : QProgressDialog(QStringLiteral("正在用 LibreOffice 生成 PDF，请稍候…"), QString(), 0, 0, parent)
    {
        setWindowTitle(QStringLiteral("导出 PDF"));
        setWindowModality(Qt::WindowModal);
        // Without this the dialog would hold back for its default delay before appearing.
        setMinimumDuration(0);
        setAutoClose(false);
        setAutoReset(false);
    }
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

void FormalPdfExport::run(QWidget* page, const QString& target, OfficePdfSource source, const Writer& writeDocument)
{
    const bool word = source == OfficePdfSource::WordDocument;
    PdfExportFiles files = PdfExportFiles::plan(target, word ? QStringLiteral(".docx") : QStringLiteral(".xlsx"));

    QString error;
    // Nothing has been converted yet, so a failed write ends here. The writer's own text is
    // preferred, with a general one when it gives none.
    if (!writeDocument(files.intermediate, &error)) {
        showWarning(page, QStringLiteral("失败"),
                    !error.isEmpty() ? error
                    : word           ? QStringLiteral("无法生成 Word 中间文件。")
                                     : QStringLiteral("无法生成 Excel 中间文件。"));
        return;
    }

    const QPointer<QWidget> guard(page);
    OfficePdfConverter converter(source);
    {
        ConversionProgress progress(page);
        progress.show();
        QEventLoop loop;
        QObject::connect(&converter, &OfficePdfConverter::finished, &loop, &QEventLoop::quit);
        // The converter may finish within start(). Its signal would then quit a loop that is not
        // running yet, which has no effect, and exec() would wait for good; hence the check first.
        converter.start(files.intermediate);
        if (!converter.isFinished())
            loop.exec();
    }
    QWidget* parent = guard.data();

    if (!converter.succeeded()) {
        const QString reason = !converter.errorText().isEmpty() ? converter.errorText()
                               : word ? QStringLiteral("请确认本机已安装 LibreOffice Writer。")
                                      : QStringLiteral("请确认本机已安装 LibreOffice Calc。");
        const QString kept = word ? QStringLiteral("%1\n\n已保留 Word 文件：\n%2") : QStringLiteral("%1\n\n已保留 Excel 文件：\n%2");
        showWarning(parent, QStringLiteral("PDF 导出失败"),
                    kept.arg(reason, QDir::toNativeSeparators(files.intermediate)));
        openLocalFile(files.intermediate);
        return;
    }

    // placeConverted works from this path, so it is set beforehand. If the move fails, the PDF is
    // opened from where the converter left it.
    files.converted = converter.pdfPath();
    QString result = files.target;
    QString moveError;
    if (!files.placeConverted(&moveError)) {
        result = files.converted;
        showWarning(parent, QStringLiteral("提示"),
                    QStringLiteral("PDF 已生成，但无法保存为：\n%1\n（%2）\n\n文件位于：\n%3")
                        .arg(QDir::toNativeSeparators(files.target), moveError,
                             QDir::toNativeSeparators(files.converted)));
    }
    // Only the document this export wrote; its name was free before.
    QFile::remove(files.intermediate);
    openLocalFile(result);
}

} // namespace tavrin
