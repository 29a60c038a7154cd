#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace tavrin::test {

// Watches for modal dialogs while a test runs code that opens them, records each message
// box's title and text and closes it with its default (or first) button.
class ModalCloser : public QObject
{
    Q_OBJECT
public:
    explicit ModalCloser(QObject* parent = nullptr);

    QStringList titles;
    QStringList texts;

private:
    void poll();
    QTimer timer_;
};

} // namespace tavrin::test
