#pragma once

// Helpers of the office tests: raw package building for damaged and unusual files, and the
// independent readers (Debian's openpyxl and python-docx, seen only by /usr/bin/python3).

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QHash>
#include <QXmlStreamReader>
#include <zlib.h>

namespace tavrin::test {

inline void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

inline void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

inline quint16 get16(const QByteArray& b, qsizetype at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

inline quint32 get32(const QByteArray& b, qsizetype at)
{
    return quint32(get16(b, at)) | (quint32(get16(b, at + 2)) << 16);
}

inline QByteArray rawDeflate(const QByteArray& data)
{
    z_stream s{};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&s, uLong(data.size()))), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// One member as it goes into a hand-built package; the sizes are written as given, so a
// test can make them lie.
struct RawMember
{
    QByteArray name;
    quint16 method = 0;
    QByteArray payload; // the bytes as stored (deflated for method 8)
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint16 flags = 0;
    bool descriptor = false; // write a signed data descriptor after the payload

    static RawMember stored(const QByteArray& name, const QByteArray& data)
    {
        return {name, 0, data, quint32(data.size()), quint32(data.size())};
    }
    static RawMember deflated(const QByteArray& name, const QByteArray& data)
    {
        const QByteArray packed = rawDeflate(data);
        return {name, 8, packed, quint32(packed.size()), quint32(data.size())};
    }
};

// Local records, then (when asked) a central directory with the true sizes and an end record.
inline QByteArray buildZip(const QList<RawMember>& members, bool withCentralDirectory = true)
{
    QByteArray out;
    QByteArray central;
    for (const RawMember& m : members) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = 0; // the reader does not check it
        out.append("PK\x03\x04", 4);
        put16(out, 20);
        put16(out, m.flags);
        put16(out, m.method);
        put16(out, 0);
        put16(out, 0);
        put32(out, crc);
        put32(out, m.descriptor ? 0 : m.compressedSize);
        put32(out, m.descriptor ? 0 : m.uncompressedSize);
        put16(out, quint16(m.name.size()));
        put16(out, 0);
        out.append(m.name);
        out.append(m.payload);
        if (m.descriptor) {
            out.append("PK\x07\x08", 4);
            put32(out, crc);
            put32(out, m.compressedSize);
            put32(out, m.uncompressedSize);
        }
        central.append("PK\x01\x02", 4);
        put16(central, 20);
        put16(central, 20);
        put16(central, m.flags);
        put16(central, m.method);
        put32(central, 0);
        put32(central, crc);
        put32(central, m.compressedSize);
        put32(central, m.uncompressedSize);
        put16(central, quint16(m.name.size()));
        put32(central, 0);
        put32(central, 0);
        put32(central, 0);
        put32(central, offset);
        central.append(m.name);
    }
    if (!withCentralDirectory)
        return out;
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    out.append("PK\x05\x06", 4);
    put32(out, 0);
    put16(out, quint16(members.size()));
    put16(out, quint16(members.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a script with Debian's python3 and returns what it printed as JSON.
inline QJsonDocument runPythonJson(const QString& script, const QStringList& args, QString* failure)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *failure = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError)
        *failure = error.errorString();
    return doc;
}

// Children that break the sequence a schema fixes for their parent, as "parent: a before b".
// `order` maps a parent's qualified name to its children's qualified names in schema order;
// children not listed are not checked. Strict readers (Word, Excel) repair such files.
inline QStringList schemaOrderFaults(const QByteArray& xml, const QHash<QString, QStringList>& order)
{
    QStringList faults;
    QXmlStreamReader reader(xml);
    struct Open
    {
        QString name;
        int lastRank = -1;
        QString lastChild;
    };
    QList<Open> stack;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.qualifiedName().toString();
            if (!stack.isEmpty()) {
                Open& parent = stack.last();
                const int rank = order.value(parent.name).indexOf(name);
                if (rank >= 0) {
                    if (rank < parent.lastRank)
                        faults << QStringLiteral("%1: %2 before %3").arg(parent.name, parent.lastChild, name);
                    parent.lastRank = rank;
                    parent.lastChild = name;
                }
            }
            stack.append({name, -1, QString()});
        } else if (reader.isEndElement()) {
            stack.removeLast();
        }
    }
    if (reader.hasError())
        faults << reader.errorString();
    return faults;
}

} // namespace tavrin::test
