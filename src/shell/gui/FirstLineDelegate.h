#pragma once

#include <QStyledItemDelegate>

namespace tavrin {

// Draws each text of a table one line high on one line, centred on the row like its
// neighbours: a text of several lines as its first line followed by "…", and a line wider
// than its cell cut to the cell with "…". Left to Qt, several lines are set as one block and
// the first shows cut at the row's top with nothing to tell that more follows; and a line cut
// down to glyphs lower than those of its whole text stands higher than the row's other texts.
// The texts themselves stay as the model holds them.
class FirstLineDelegate : public QStyledItemDelegate
{
public:
    explicit FirstLineDelegate(QObject* parent = nullptr);

    // The first line of `text` with "…" after it; `text` itself when it is one line.
    static QString firstLine(const QString& text);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tavrin
