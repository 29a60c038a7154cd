/*
 * Supplies the frame and layout helpers from which the settings groups are built. A group first
 * installs one main layout, as a column or a form, and then adds rows to it; each row helper
 * returns the inner layout for the caller to fill.
 */
#include "settings/gui/SettingsGroup.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

SettingsGroup::SettingsGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{
}

// Empty by default, for groups with no stored values to show.
void SettingsGroup::refresh()
{
}

QVBoxLayout* SettingsGroup::columnLayout()
{
    // Constructing the layout on this widget installs it, and a widget takes only one, so a group
    // calls either columnLayout() or formLayout(), and once.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 18, 16, 14);
    return layout;
}

QFormLayout* SettingsGroup::formLayout()
{
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(16, 18, 16, 14);
    return layout;
}

QHBoxLayout* SettingsGroup::addRow(QBoxLayout* into)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    into->addWidget(row);
    return layout;
}

QHBoxLayout* SettingsGroup::addFormRow(QFormLayout* into, const QString& label)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a label the row spans both columns of the form instead of sitting in the field
    // column.
    if (label.isEmpty())
        into->addRow(row);
    else
        into->addRow(label, row);
    return layout;
}

QLabel* SettingsGroup::makeHint(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("pageSub"));
    label->setWordWrap(true);
    return label;
}

} // namespace tavrin
