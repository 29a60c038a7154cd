#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace tavrin {

// SQLite's LIKE without ESCAPE, on UTF-8 bytes: '%' matches any run of characters, '_' one
// character, and letters of the ASCII range match without regard to case. Built once per
// pattern and tried on many texts.
class LikePattern
{
public:
    explicit LikePattern(QByteArrayView utf8Pattern);

    // textFolded: the text's ASCII letters are in lower case already (it is then searched faster).
    bool matches(QByteArrayView utf8Text, bool textFolded = false) const;

    // A pattern "%literal%" whose literal holds no wildcard: the text only has to contain it.
    bool isPlainSubstring() const { return plain_; }
    // The literal of a plain pattern, its ASCII letters in lower case.
    const QByteArray& foldedLiteral() const { return literal_; }
    // The longest run of the folded pattern without wildcards: every matching text holds it.
    const QByteArray& requiredPiece() const { return required_; }
    // Every run of the folded pattern without wildcards, in pattern order.
    const QList<QByteArray>& pieces() const { return pieces_; }

    static char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

private:
    QByteArray folded_; // the pattern, ASCII letters in lower case
    QByteArray literal_;
    QByteArray required_;
    QList<QByteArray> pieces_;
    bool plain_ = false;
};

} // namespace tavrin
