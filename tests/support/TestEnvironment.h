#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tavrin::test {

// Points HOME, the XDG folders, the Windows-style per-user folders and the data folder at a
// fresh temporary folder, so no test ever reads or writes the real user's files.
// Created by the test main before the application object.
class TestEnvironment
{
public:
    TestEnvironment();

    static TestEnvironment& instance();
    QString root() const { return dir_.path(); }
    QString path(const QString& relative) const;
    QString dataDir() const { return path(QStringLiteral("data")); }

private:
    QTemporaryDir dir_;
};

} // namespace tavrin::test
