/*
 * Streams worksheet rows into one XML buffer. A row is beginRow, its cells, then endRow, in that
 * order, because beginRow sets the row number text and resets the column that beginCell uses for
 * the cell reference. Rows built separately join through append, and take closes a whole part and
 * hands the buffer over.
 */
#include "office/XlsxSheetXml.h"

#include "office/OfficeXml.h"
#include "office/XmlEscape.h"

namespace tavrin {

namespace {

constexpr char kSheetMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Bijective base 26: 1 is A, 26 is Z, 27 is AA, 703 is AAA.
QByteArray columnLetters(int column)
{
    // Taking 1 off first makes Z a digit: 28 becomes 27, giving B, then 1 becomes 0, giving A, so
    // AB.
    QByteArray letters;
    while (column > 0) {
        --column;
        letters.prepend(static_cast<char>('A' + column % 26));
        column /= 26;
    }
    return letters;
}

} // namespace

XlsxSheetXml::XlsxSheetXml(Form form, qint64 firstRow)
    : form_(form)
    , row_(firstRow)
{
    if (form_ == WholePart) {
        xml_ += office_xml::kDeclaration;
        xml_ += "<worksheet xmlns=\"";
        xml_ += kSheetMainNs;
        xml_ += "\"><sheetData>";
    }
}

void XlsxSheetXml::addRow(const QStringList& cells)
{
    beginRow();
    for (const QString& cell : cells)
        addCell(cell);
    endRow();
}

void XlsxSheetXml::beginRow()
{
    number_.setNum(row_);
    xml_ += "<row r=\"";
    xml_ += number_;
    xml_ += "\">";
    column_ = 0;
}

void XlsxSheetXml::beginCell()
{
    // Letters are kept across rows; column_ grows by one, so at most one entry is missing here.
    if (qsizetype(letters_.size()) <= column_)
        letters_.push_back(columnLetters(column_ + 1));
    xml_ += "<c r=\"";
    xml_ += letters_[size_t(column_)];
    xml_ += number_;
    xml_ += "\" t=\"inlineStr\"><is><t>";
    ++column_;
}

void XlsxSheetXml::addCell(QStringView text)
{
    beginCell();
    appendXmlEscapedUtf8(xml_, text);
    xml_ += "</t></is></c>";
}

void XlsxSheetXml::addCellUtf8(QByteArrayView text)
{
    beginCell();
    appendXmlEscapedUtf8(xml_, text);
    xml_ += "</t></is></c>";
}

void XlsxSheetXml::endRow()
{
    xml_ += "</row>";
    ++row_;
}

void XlsxSheetXml::append(XlsxSheetXml& rows)
{
    // Row numbers are already in the text, so these rows must have started at this builder's
    // nextRow().
    xml_ += rows.xml_;
    rows.xml_ = QByteArray();
    row_ = rows.row_;
}

QByteArray XlsxSheetXml::take()
{
    if (form_ == WholePart)
        xml_ += "</sheetData></worksheet>";
    QByteArray taken = std::move(xml_);
    xml_ = QByteArray();
    return taken;
}

} // namespace tavrin
