#pragma once

#include "office/ZipMember.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace tavrin {

// Reads one member of a package in memory piece by piece, inflating as it goes, so that a
// large part never has to be held whole. The member's limits are checked first; like the
// whole-entry reader, a deflated member is cut at its declared size.
class ZipMemberReader
{
public:
    ZipMemberReader(const QByteArray& package, const ZipMember& member);
    ~ZipMemberReader();
    ZipMemberReader(const ZipMemberReader&) = delete;
    ZipMemberReader& operator=(const ZipMemberReader&) = delete;

    // The next piece, at most maxSize bytes; empty at the end and after a failure.
    QByteArray read(qsizetype maxSize = 256 * 1024);
    bool failed() const { return failed_; }
    QString error() const { return error_; }

private:
    void fail(const QString& text);

    struct Inflater;
    const QByteArray& package_;
    ZipMember member_;
    std::unique_ptr<Inflater> inflater_;
    qint64 produced_ = 0;
    bool done_ = false;
    bool failed_ = false;
    QString error_;
};

} // namespace tavrin
