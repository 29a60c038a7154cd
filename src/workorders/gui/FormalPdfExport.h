#pragma once

#include "platform/OfficePdfConverter.h"

#include <QString>

#include <functional>

class QWidget;

namespace tavrin {

// The PDF exports of the formal documents: writes the document beside the chosen PDF under a
// name no existing file has, converts it with LibreOffice behind a progress dialog, moves the
// PDF to the chosen name and removes the document again. When the conversion fails the
// document stays and is opened instead.
class FormalPdfExport
{
public:
    using Writer = std::function<bool(const QString& path, QString* error)>;

    static void run(QWidget* page, const QString& target, OfficePdfSource source, const Writer& writeDocument);
};

} // namespace tavrin
