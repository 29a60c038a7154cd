#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>
#include <string_view>

#include <functional>
#include <vector>

namespace tavrin {

// A small streaming reader for the UTF-8 parts of the packages we read. It does what the
// workbook parts need and no more, several times faster than QXmlStreamReader on large
// sheets: elements by local name (any prefix), attributes, text with the predefined and
// numeric entities, CDATA, comments and processing instructions. A document type, a
// mismatched end tag or any other defect ends the document with Error.
class XmlScanner
{
public:
    enum Token : int { StartElement, EndElement, Text, End, Error };

    // The data must outlive the scanner. A UTF-16 part is turned into UTF-8 first.
    explicit XmlScanner(const QByteArray& data);
    // A slice of a UTF-8 document, read as if it were all of it.
    explicit XmlScanner(QByteArrayView slice);
    // A document that arrives in pieces: source gives the next piece, an empty one at the
    // end. Only the unread part is kept, so a large part never sits in memory whole.
    using Source = std::function<QByteArray()>;
    explicit XmlScanner(Source source);

    Token next();
    Token token() const { return token_; }
    bool atEnd() const { return token_ == End || token_ == Error; }

    // Local name of the current start or end element.
    QByteArrayView name() const { return name_; }
    // The name of the innermost open element as written, prefix included.
    QByteArrayView qualifiedName() const { return starts_.empty() ? QByteArrayView() : openName(starts_.size() - 1); }
    // Bytes read so far.
    qsizetype position() const { return dropped_ + pos_; }
    // Value of an attribute of the current start element, by local name; empty when absent.
    QString attribute(QByteArrayView localName) const;
    // The same as it stands in the file, entities not decoded: for quick checks of values
    // that are plain ASCII in every real file (a caller decodes when it holds "&").
    QByteArrayView rawAttribute(QByteArrayView localName) const;
    // On a start element: the text of the element and of all its children; the scanner is
    // left on its end element (or on Error).
    QString readElementText();

private:
    struct Attribute
    {
        QByteArrayView name;
        QByteArrayView rawValue;
    };

    // Returned by the tag parsers when the data ends inside the tag and more may come.
    static constexpr Token kIncomplete = Token(-1);

    Token fail() { return token_ = Error; }
    Token incomplete() { return sourceDone_ ? fail() : kIncomplete; }
    Token parseStartTag();
    Token parseEndTag();
    bool skipUntil(qsizetype from, std::string_view close);
    bool appendDecoded(QByteArrayView raw, QByteArray& out) const;
    // Drops what was read, appends at least one more piece; false at the end of the source.
    bool more();
    void adoptFirstPiece();
    QByteArrayView openName(size_t index) const;
    void pushOpen(QByteArrayView qualified);
    void popOpen();

    QByteArray owned_;
    Source source_;
    bool sourceDone_ = true;
    bool firstPiece_ = false;
    std::optional<QStringDecoder> utf16_;
    qsizetype dropped_ = 0;
    QByteArray scratch_;
    const char* data_ = nullptr;
    qsizetype size_ = 0;
    qsizetype pos_ = 0;
    Token token_ = Text;
    bool pendingEnd_ = false;
    QByteArrayView name_;
    QByteArrayView text_;
    bool textIsCdata_ = false;
    std::vector<Attribute> attributes_;
    // Names of the open elements, one after the other: they outlive the bytes of a source.
    std::vector<char> names_;
    std::vector<qsizetype> starts_;
    qsizetype namesUsed_ = 0;
};

} // namespace tavrin
