#include "followups/AiPowerStatusQuery.h"

#include "common/DeviceCode.h"
#include "followups/AiPowerClient.h"

#include <QNetworkAccessManager>
#include <QThread>

namespace tavrin {

struct AiPowerStatusQuery::Request
{
    quint64 serial = 0;
    QThread* worker = nullptr;
    // Written by the worker, read after it finished.
    std::shared_ptr<AiPowerStatus> status = std::make_shared<AiPowerStatus>();
};

AiPowerStatusQuery::AiPowerStatusQuery(QObject* parent)
    : QObject(parent)
{
}

AiPowerStatusQuery::~AiPowerStatusQuery()
{
    // Quitting the thread ends the request's local event loop at once; the reply is aborted.
    for (Request* request : std::as_const(requests_))
        request->worker->quit();
    for (Request* request : std::as_const(requests_)) {
        request->worker->wait();
        delete request->worker;
        delete request;
    }
}

bool AiPowerStatusQuery::isRunning() const
{
    return !requests_.isEmpty();
}

void AiPowerStatusQuery::start()
{
    // Read here: the code may be made and kept on first use.
    const QString device = deviceCode();
    auto* request = new Request;
    request->serial = ++latest_;
    std::shared_ptr<AiPowerStatus> status = request->status;
    request->worker = QThread::create([status, device] {
        QNetworkAccessManager manager;
        AiPowerClient client([device] { return device; });
        client.setNetworkManager(&manager);
        *status = client.status();
    });
    requests_ << request;
    connect(request->worker, &QThread::finished, this, [this, request] { deliver(request); }, Qt::QueuedConnection);
    request->worker->start();
}

void AiPowerStatusQuery::deliver(Request* request)
{
    if (!requests_.removeOne(request))
        return;
    request->worker->wait();
    delete request->worker;
    const bool latest = request->serial == latest_;
    const AiPowerStatus status = *request->status;
    delete request;
    if (latest)
        emit finished(status);
}

} // namespace tavrin
