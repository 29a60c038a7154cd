#pragma once

#include "followups/AiAssistRecords.h"

#include <QList>
#include <QObject>

#include <memory>

class QThread;

namespace tavrin {

// Asks the AI service for the credit balance on a thread of its own, so a slow service never
// holds up the window. The answer comes back as finished() on the owner's thread; only the
// latest request answers. Destroying the query cuts running requests short and drops them.
class AiPowerStatusQuery : public QObject
{
    Q_OBJECT
public:
    explicit AiPowerStatusQuery(QObject* parent = nullptr);
    ~AiPowerStatusQuery() override;

    void start();
    bool isRunning() const;

signals:
    void finished(const tavrin::AiPowerStatus& status);

private:
    struct Request;

    void deliver(Request* request);

    QList<Request*> requests_;
    quint64 latest_ = 0;
};

} // namespace tavrin
