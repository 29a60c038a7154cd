#pragma once

#include <functional>

class QDialog;
class QFormLayout;

namespace tavrin {

// Lays out a small record dialog: its form on top, OK and Cancel below, wired to accept and
// reject. With `canAccept`, OK closes the dialog only when it returns true; it says itself
// what is missing, and the dialog stays open with everything typed.
void layOutFormDialog(QDialog& dialog, QFormLayout* form, std::function<bool()> canAccept = {});

} // namespace tavrin
