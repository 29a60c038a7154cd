#pragma once

class QDialog;
class QFormLayout;

namespace tavrin {

// Lays out a small record dialog: its form on top, OK and Cancel below, wired to accept and
// reject.
void layOutFormDialog(QDialog& dialog, QFormLayout* form);

} // namespace tavrin
