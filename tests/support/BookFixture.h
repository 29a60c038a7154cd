#pragma once

#include <QString>

namespace tavrin::test {

// A real book database at `path` (full schema) holding `customers` customers and `orders`
// orders; the folder is created. False when it cannot be written.
bool makeBookDatabase(const QString& path, int customers, int orders = 0);

// Reads the file whole; empty when it cannot be read.
QByteArray readWholeFile(const QString& path);
// Writes the file, creating its folder.
bool writeWholeFile(const QString& path, const QByteArray& content);

} // namespace tavrin::test
