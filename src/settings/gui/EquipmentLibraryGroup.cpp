/*
 * Shows a hint and a button whose click is passed on as openEquipmentRequested(); the group opens
 * no page itself, so the button has an effect only where that signal is connected.
 */
#include "settings/gui/EquipmentLibraryGroup.h"

#include "shell/gui/NamedButton.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

EquipmentLibraryGroup::EquipmentLibraryGroup(QWidget* parent)
    : SettingsGroup(QStringLiteral("设备库"), parent)
{
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(makeHint(QStringLiteral("维护设备分类、型号与参考价格，供订单选用。")));
    QPushButton* open = makeNamedButton(QStringLiteral("打开设备管理…"), QString(), this);
    layout->addWidget(open);
    connect(open, &QPushButton::clicked, this, &EquipmentLibraryGroup::openEquipmentRequested);
}

} // namespace tavrin
