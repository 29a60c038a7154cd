#pragma once

#include <QObject>

class QWidget;

namespace tavrin {

// Makes Tab and Shift+Tab leave a field of several sections (a date-time edit) at once, as
// they leave every other field, instead of stepping through its year, month, day … first.
class WholeFieldTabFilter : public QObject
{
    Q_OBJECT
public:
    // Installs itself on the field, which owns it.
    static void install(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace tavrin
