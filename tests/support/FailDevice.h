#pragma once

#include <QByteArray>
#include <QIODevice>

namespace tavrin::test {

// A write-only device that takes the first failAt bytes and refuses every byte after them,
// as a full disk would; a negative failAt never fails. What it took is kept.
class FailDevice : public QIODevice
{
public:
    explicit FailDevice(qint64 failAt = -1);

    const QByteArray& written() const { return written_; }
    bool refused() const { return refused_; } // some write was refused

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    qint64 failAt_;
    QByteArray written_;
    bool refused_ = false;
};

} // namespace tavrin::test
