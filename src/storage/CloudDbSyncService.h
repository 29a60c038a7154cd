#pragma once

#include <QObject>
#include <QString>

namespace tavrin {

class AppContext;

// Keeps a copy of the open book's database file with the maker's web service while
// cloud keeping is switched on.
class CloudDbSyncService : public QObject
{
    Q_OBJECT
public:
    explicit CloudDbSyncService(AppContext& context, QObject* parent = nullptr);

    void setActive(bool on);

signals:
    void statusChanged(const QString& text);

private:
    AppContext& context_;
};

} // namespace tavrin
