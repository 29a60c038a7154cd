#pragma once

#include <QLineEdit>

namespace tavrin {

// A line edit that a layout never makes narrower than its text: its usual width is at most
// `widthCap`, and with Growth::PastCap it widens beyond that for a longer value, so a figure is
// never shown cut.
class FitTextLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum class Growth { UpToCap, PastCap };
    FitTextLineEdit(int widthCap, Growth growth, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    int widthForText() const;
    void refit();

    int widthCap_;
    Growth growth_;
};

} // namespace tavrin
