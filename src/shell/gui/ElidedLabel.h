#pragma once

#include <QLabel>

namespace tavrin {

// One line of text that may be longer than the room it has (a user or book name of any
// length): cut with "…" to the label's width, the whole text in the tooltip. Its minimum width
// is a few characters, so a long text never widens the page it sits on. Given less room than
// "…" takes, it shows nothing rather than part of a glyph.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return fullText_; }
    // The tooltip while the text is whole; a cut text has the whole one as its tooltip.
    void setToolTipWhenWhole(const QString& tip);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    int chrome() const;

    QString fullText_;
    QString wholeTip_;
    bool placed_ = false;
};

} // namespace tavrin
