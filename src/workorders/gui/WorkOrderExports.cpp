/*
 * Exports one work order or mould order as HTML, CSV, XLSX, DOCX or PDF. The public methods share
 * one order of steps: check the id, for mould orders have the store create the record, read the
 * data, ask for a target, then write. Text goes through saveText and office files through saveAs,
 * which both open the result, while the PDF methods pass a writer to FormalPdfExport. The check
 * has to come first, because the later steps use the store pointer without testing it again.
 * Nothing is kept between calls except the page and the context.
 */
#include "workorders/gui/WorkOrderExports.h"

#include "app/AppContext.h"
#include "common/SafeFileWriter.h"
#include "office/DocxWriter.h"
#include "office/XlsxWriter.h"
#include "platform/ExternalOpener.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/UserPrompts.h"
#include "workorders/MoldOrderXlsx.h"
#include "workorders/WorkOrderBrand.h"
#include "workorders/WorkOrderDocx.h"
#include "workorders/gui/FormalPdfExport.h"

namespace tavrin {

WorkOrderExports::WorkOrderExports(QWidget* page, AppContext& ctx)
    : page_(page)
    , ctx_(ctx)
{
}

// Covers two conditions with one message: an id of 0 and a context without a work order store. A
// true result is therefore also the callers' proof that ctx_.workOrders may be dereferenced.
bool WorkOrderExports::hasSelection(qint64 id) const
{
    if (id != 0 && ctx_.workOrders)
        return true;
    showInformation(page_, QStringLiteral("提示"), QStringLiteral("请先选中工作单。"));
    return false;
}

// Call it only after hasSelection, since it uses the store directly. It runs before the mould
// order is read, so that the read has a record to find; exporting a mould order can thus write to
// the store even if the user then cancels the file dialog.
bool WorkOrderExports::prepareMoldOrder(qint64 orderId) const
{
    QString error;
    if (ctx_.workOrders->createMoldOrder(orderId, &error) != 0)
        return true;
    // The store may fail without giving a reason; the fixed text keeps the warning from being
    // blank.
    failed(error.isEmpty() ? QStringLiteral("无法准备模具单。") : error);
    return false;
}

QString WorkOrderExports::askTarget(const QString& caption, const QString& defaultName, const QString& filter) const
{
    return chooseSaveFile(page_, caption, defaultName, filter);
}

void WorkOrderExports::failed(const QString& text) const
{
    showWarning(page_, QStringLiteral("失败"), text);
}

// Takes text that is already generated, so a failed generation is reported before the user is
// asked to pick a file. The file is opened only after a successful write.
void WorkOrderExports::saveText(const QString& text, const QString& emptyText, const QString& caption,
                                const QString& defaultName, const QString& filter) const
{
    if (text.isEmpty()) {
        failed(emptyText);
        return;
    }
    const QString path = askTarget(caption, defaultName, filter);
    // An empty path ends the export silently: unlike the failures around it, having no target is
    // not reported as an error.
    if (path.isEmpty())
        return;
    // A full disk shows only when the file is finished: report it instead of opening half a file.
    if (!writeFileSafely(path, text.toUtf8())) {
        failed(QStringLiteral("无法写入文件。"));
        return;
    }
    openLocalFile(path);
}

// The caller supplies only the writing step, as a callback that gets the chosen path and an error
// slot. The callback runs before this method returns and is not stored, so callers may capture
// their local data by reference.
void WorkOrderExports::saveAs(const QString& caption, const QString& defaultName, const QString& filter,
                              const QString& fallback, const std::function<bool(const QString&, QString*)>& write) const
{
    const QString path = askTarget(caption, defaultName, filter);
    if (path.isEmpty())
        return;
    // Starts empty for each export, so text found here after a failed write came from this writer;
    // if it left none, the caller's fallback is shown.
    QString error;
    if (!write(path, &error)) {
        failed(error.isEmpty() ? fallback : error);
        return;
    }
    openLocalFile(path);
}

// Without settings the built-in short and full names are used, so a document can still be
// produced. The Word exports of work orders take shortName from the result, the mould order
// spreadsheets companyFull.
WorkOrderBrand WorkOrderExports::brand() const
{
    return ctx_.settings ? printedWorkOrderBrand(*ctx_.settings)
                         : WorkOrderBrand{defaultWorkOrderBrandShort(), defaultWorkOrderCompanyFull(), QString()};
}

void WorkOrderExports::previewWorkOrder(qint64 workOrderId)
{
    if (!hasSelection(workOrderId))
        return;
    // The HTML is generated as an argument, before saveText runs, so an empty result leads to the
    // warning and not to a file dialog. For id 12 the proposed name is 工作单_12.html.
    saveText(ctx_.workOrders->workOrderHtml(workOrderId), QStringLiteral("无法生成预览。"), QStringLiteral("保存工作单预览"),
             QStringLiteral("工作单_%1.html").arg(workOrderId), QStringLiteral("HTML (*.html)"));
}

void WorkOrderExports::exportWorkOrderCsv(qint64 workOrderId)
{
    if (!hasSelection(workOrderId))
        return;
    saveText(ctx_.workOrders->exportWorkOrderCsv(workOrderId), QStringLiteral("无法生成工作单 CSV。"), QStringLiteral("导出工作单 CSV"),
             QStringLiteral("工作单_%1.csv").arg(workOrderId), QStringLiteral("CSV (*.csv)"));
}

void WorkOrderExports::exportMoldOrderCsv(qint64 orderId)
{
    // The order of the two tests matters: the short circuit keeps prepareMoldOrder from running
    // with an id of 0 or without a store.
    if (!hasSelection(orderId) || !prepareMoldOrder(orderId))
        return;
    saveText(ctx_.workOrders->exportMoldOrderCsv(orderId), QStringLiteral("无法生成模具单 CSV。"), QStringLiteral("导出模具单 CSV"),
             QStringLiteral("模具单_%1.csv").arg(orderId), QStringLiteral("CSV (*.csv)"));
}

void WorkOrderExports::exportWorkOrderXlsx(qint64 workOrderId)
{
    if (!hasSelection(workOrderId))
        return;
    // An empty field list means there is nothing to export, and it is caught here so that no sheet
    // without content is written.
    const FieldList fields = ctx_.workOrders->workOrderFields(workOrderId);
    if (fields.isEmpty()) {
        failed(QStringLiteral("无法生成工作单数据。"));
        return;
    }
    saveAs(QStringLiteral("导出工作单 XLSX"), QStringLiteral("工作单_%1.xlsx").arg(workOrderId),
           QStringLiteral("Excel (*.xlsx)"), QStringLiteral("无法写入 xlsx。"), [&fields](const QString& path, QString* error) {
               return XlsxWriter::writeFieldSheet(path, QStringLiteral("工作单"), fields, error);
           });
}

void WorkOrderExports::exportMoldOrderXlsx(qint64 orderId)
{
    if (!hasSelection(orderId) || !prepareMoldOrder(orderId))
        return;
    // Read after prepareMoldOrder has succeeded; the result is still tested, because the writer
    // below dereferences it.
    const std::optional<MoldOrder> order = ctx_.workOrders->getMoldOrder(orderId);
    if (!order) {
        failed(QStringLiteral("无法读取模具单。"));
        return;
    }
    // Resolved before saveAs, so the writer callback only needs the finished title.
    const QString title = brand().companyFull;
    saveAs(QStringLiteral("导出正式模具单 XLSX"), QStringLiteral("模具单_%1.xlsx").arg(orderId),
           QStringLiteral("Excel (*.xlsx)"), QStringLiteral("无法写入正式模具单。"),
           [&order, &title](const QString& path, QString* error) { return writeMoldOrderXlsx(*order, path, title, error); });
}

// Unlike the XLSX export, which writes a plain field list, this one reads the whole record and
// hands it to the work order's own Word writer.
void WorkOrderExports::exportWorkOrderDocx(qint64 workOrderId)
{
    if (!hasSelection(workOrderId))
        return;
    const std::optional<WorkOrder> order = ctx_.workOrders->getWorkOrder(workOrderId);
    if (!order) {
        failed(QStringLiteral("无法读取工作单。"));
        return;
    }
    WorkOrderDocOptions options;
    options.brandShortName = brand().shortName;
    saveAs(QStringLiteral("导出正式工作单 DOCX"), QStringLiteral("工作单_%1.docx").arg(workOrderId),
           QStringLiteral("Word (*.docx)"), QStringLiteral("无法写入正式工作单。"),
           [&order, &options](const QString& path, QString* error) { return writeWorkOrderDocx(*order, path, options, error); });
}

// Does not use saveAs, because the chosen path is for the PDF while the writer fills an
// intermediate Word document. The record is read first, so a missing one is reported before a
// target is asked for.
void WorkOrderExports::exportWorkOrderPdf(qint64 workOrderId)
{
    if (!hasSelection(workOrderId))
        return;
    const std::optional<WorkOrder> order = ctx_.workOrders->getWorkOrder(workOrderId);
    if (!order) {
        failed(QStringLiteral("无法读取工作单。"));
        return;
    }
    const QString path = askTarget(QStringLiteral("导出正式工作单 PDF"), QStringLiteral("工作单_%1.pdf").arg(workOrderId),
                                   QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    WorkOrderDocOptions options;
    options.brandShortName = brand().shortName;
    // The source kind must agree with what the callback writes: writeWorkOrderDocx produces a Word
    // document, so WordDocument is passed. Change both together.
    FormalPdfExport::run(page_, path, OfficePdfSource::WordDocument,
                         [&order, options](const QString& intermediate, QString* error) {
                             return writeWorkOrderDocx(*order, intermediate, options, error);
                         });
}

// Built from the flat field list with the general DocxWriter, so no brand or company title is
// passed here, in contrast to the XLSX and PDF exports of the same mould order.
void WorkOrderExports::exportMoldOrderDocx(qint64 orderId)
{
    if (!hasSelection(orderId) || !prepareMoldOrder(orderId))
        return;
    const FieldList fields = ctx_.workOrders->moldOrderFields(orderId);
    if (fields.isEmpty()) {
        failed(QStringLiteral("无法生成模具单数据。"));
        return;
    }
    saveAs(QStringLiteral("导出模具单 DOCX"), QStringLiteral("模具单_%1.docx").arg(orderId),
           QStringLiteral("Word (*.docx)"), QStringLiteral("无法写入 docx。"), [&fields](const QString& path, QString* error) {
               return DocxWriter::writeDocument(path, QStringLiteral("模具单"), fields, error);
           });
}

void WorkOrderExports::exportMoldOrderPdf(qint64 orderId)
{
    if (!hasSelection(orderId) || !prepareMoldOrder(orderId))
        return;
    const std::optional<MoldOrder> order = ctx_.workOrders->getMoldOrder(orderId);
    if (!order) {
        failed(QStringLiteral("无法读取模具单。"));
        return;
    }
    const QString path = askTarget(QStringLiteral("导出正式模具单 PDF"), QStringLiteral("模具单_%1.pdf").arg(orderId),
                                   QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    const QString title = brand().companyFull;
    // The intermediate file is the same spreadsheet that exportMoldOrderXlsx writes, hence
    // Spreadsheet as the source kind; both exports take their content from writeMoldOrderXlsx.
    FormalPdfExport::run(page_, path, OfficePdfSource::Spreadsheet,
                         [&order, title](const QString& intermediate, QString* error) {
                             return writeMoldOrderXlsx(*order, intermediate, title, error);
                         });
}

} // namespace tavrin
