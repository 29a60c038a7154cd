#pragma once

#include "followups/AiAssistRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;

namespace tavrin {

// Unwraps the service's reply: the "data" object when there is one (taking "ok", "message"
// and "code" from the envelope where it lacks them), else the object itself; empty when
// the body is empty or no JSON object. An HTTP status above 399 fills error (when still
// empty) with the reply's message or "HTTP <status>", and the object is still returned.
QJsonObject parseServiceReply(const QByteArray& body, int httpStatus, QString* error = nullptr);

// Client of the AI assistant of the maker's web service: cost estimate, credit balance and
// three reply scripts for a follow-up. Every call blocks in the HTTP layer's local event
// loop and never retries. Customer data travels only over https (or to this machine), and
// neither requests nor answers are logged.
class AiPowerClient
{
public:
    using DeviceIdProvider = std::function<QString()>;

    struct Timeouts
    {
        int estimateMs = 15000;
        int statusMs = 10000;
        int assistMs = 90000;
    };

    explicit AiPowerClient(DeviceIdProvider deviceId = {});

    AiEstimate estimate(const AiAssistRequest& request) const;
    AiPowerStatus status() const;
    AiAssistResult assist(const AiAssistRequest& request) const;

    void setTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }
    // A call made off the GUI thread needs a manager living on that thread.
    void setNetworkManager(QNetworkAccessManager* manager) { manager_ = manager; }

    QJsonObject buildRequestBody(const AiAssistRequest& request) const;

private:
    QString routeUrl(const QString& route, QString* error) const;
    // status gets the HTTP status (0 without a reply): an error answer's fields are read,
    // but the call did not succeed.
    QJsonObject postJson(const QString& route, const QJsonObject& body, int timeoutMs, QString* error,
                         int* status) const;

    DeviceIdProvider deviceId_;
    Timeouts timeouts_;
    QNetworkAccessManager* manager_ = nullptr;
};

} // namespace tavrin
