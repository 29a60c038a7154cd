#pragma once

#include <QWidget>

namespace tavrin {

// How to use the program.
// Until its own work lands the page shows only its header and its operations change nothing.
class HelpPage : public QWidget
{
    Q_OBJECT
public:
    explicit HelpPage(QWidget* parent = nullptr);
};

} // namespace tavrin
