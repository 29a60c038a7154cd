#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace tavrin {

// One member as the ZIP central directory lists it, with the Unix file type and
// permission bits that archivers on Unix store there (0 when none were stored).
struct ZipMemberMode
{
    QString name;
    std::uint32_t unixMode = 0;
    bool fromUnix = false;
};

// Every member of the central directory, in order. False when it cannot be read.
bool readZipMemberModes(const QByteArray& bytes, QList<ZipMemberMode>* members, QString* error = nullptr);

} // namespace tavrin
