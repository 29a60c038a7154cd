#pragma once

class QObject;

namespace tavrin {

// Gives the standard dialog buttons their Chinese texts, application-wide.
void installChineseUiFilter(QObject* application);

} // namespace tavrin
