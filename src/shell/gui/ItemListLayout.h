#pragma once

#include <QLayout>
#include <QList>

namespace tavrin {

// The item list of a layout that places its items itself: they are kept in the order they
// were added and deleted with the layout.
class ItemListLayout : public QLayout
{
public:
    explicit ItemListLayout(QWidget* parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

protected:
    const QList<QLayoutItem*>& items() const { return items_; }

private:
    QList<QLayoutItem*> items_;
};

} // namespace tavrin
