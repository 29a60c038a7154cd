#pragma once

#include <QWidget>

namespace tavrin {

// 使用说明: a short usage guide, the data locations, the maker's contact lines and the
// interactive update check. Keeps no state.
class HelpPage : public QWidget
{
    Q_OBJECT
public:
    explicit HelpPage(QWidget* parent = nullptr);
};

} // namespace tavrin
