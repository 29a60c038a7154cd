#pragma once

#include <functional>

class QDialog;
class QFormLayout;
class QSize;

namespace tavrin {

// Lays out a small record dialog: its form on top (scrolling where the screen is too low for
// it), OK and Cancel below, wired to accept and reject. With `canAccept`, OK closes the dialog
// only when it returns true; it says itself what is missing, and the dialog stays open with
// everything typed.
void layOutFormDialog(QDialog& dialog, QFormLayout* form, std::function<bool()> canAccept = {});

// Resizes a laid-out dialog to `preferred`, or larger where its content needs more with the
// style it has (a row of fixed-width fields, a text wrapped at that width), so that it does
// not open squeezed. The screen fit still keeps it on the screen.
void resizeForContent(QDialog& dialog, const QSize& preferred);

} // namespace tavrin
