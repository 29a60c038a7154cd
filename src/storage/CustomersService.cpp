#include "storage/CustomersService.h"

namespace tavrin {

Customer customerFromRecord(const QSqlRecord&) { return {}; }
QString customerFolderName(const QString&, qint64) { return {}; }

qint64 CustomersService::create(const Customer&, QString*) { return 0; }
bool CustomersService::update(const Customer&, QString*) { return false; }
bool CustomersService::setFolderPaths(qint64, const QString&, const QString&, QString*) { return false; }
bool CustomersService::setPinGroup(qint64, int, QString*) { return false; }
bool CustomersService::setRowColor(qint64, const QString&, QString*) { return false; }
bool CustomersService::setRowFontSize(qint64, int, QString*) { return false; }
bool CustomersService::setStatus(qint64, const QString&, QString*) { return false; }
bool CustomersService::moveUp(qint64 id, QString* error) { return move(id, true, error); }
bool CustomersService::moveDown(qint64 id, QString* error) { return move(id, false, error); }
bool CustomersService::move(qint64, bool, QString*) { return false; }
bool CustomersService::remove(qint64, QString*) { return false; }
CustomerListResult CustomersService::list(const CustomerQuery&) const { return {}; }
QList<Customer> CustomersService::listAll(const CustomerQuery&) const { return {}; }
std::optional<Customer> CustomersService::get(qint64) const { return std::nullopt; }
QList<Customer> CustomersService::findByCompanyName(const QString&, std::optional<qint64>) const { return {}; }
QStringList CustomersService::distinctCountries(int) const { return {}; }
QStringList CustomersService::distinctIndustries(int) const { return {}; }
QString CustomersService::ensureFilesFolder(qint64, const QString&, QString*) { return {}; }
QString CustomersService::ensureContractFolder(qint64, const QString&, QString*) { return {}; }
QString CustomersService::ensureFolder(qint64, const QString&, const QString&, const QString&, QString*) { return {}; }

} // namespace tavrin
