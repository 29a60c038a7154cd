/*
 * Describes contract numbers as data and declares the functions that work on them. A pattern comes
 * from settings, an example or a template, and together with a date and a sequence it is formatted
 * into a number. The counter and its mode are read and written through the settings service, while
 * the functions that look at used numbers take a database handle. Proposing a number and
 * committing one are separate calls.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace tavrin {

// A forward declaration is enough here because the service is only passed by reference.
class SettingsService;

// prefix + date part + middle + zero-padded sequence, e.g. "HT-20240307-001".
struct ContractNumberPattern
{
    QString prefix;
    QString middle; // a null text means "not given" and becomes "-"
    QString dateToken = QStringLiteral("YYYYMMDD");
    // dateToken and dateStrftime spell the same date layout in two notations, so change them
    // together: YYYYMMDD and %Y%m%d both stand for 20240307.
    QString dateStrftime = QStringLiteral("%Y%m%d");
    // Matches the three X of the default template, so sequence 1 is written 001.
    int seqWidth = 3;
    QString templateText = QStringLiteral("YYYYMMDD-XXX");
};

struct ContractDateToken
{
    QString token;
    QString strftime;
};

struct ContractNumberPreview
{
    QString mode;
    QString nextNumber;
    // The defaults agree with each other: with 0 as the highest used sequence, the next is 1.
    int nextSequence = 1;
    int highestUsed = 0;
    int width = 3;
    QString templateText;
};

struct RecentContractNumber
{
    QString contractNo;
    QString orderTime;
    QString subject;
    QString companyName;
};

QList<ContractDateToken> contractDateTokens();

ContractNumberPattern loadContractNumberPattern(const SettingsService& settings);
void saveContractNumberPattern(SettingsService& settings, const ContractNumberPattern& pattern);
ContractNumberPattern normalizeContractPattern(const ContractNumberPattern& pattern);
QString contractPatternTemplate(const ContractNumberPattern& pattern);
QString formatContractNumber(const ContractNumberPattern& pattern, const QDateTime& dateTime, int sequence);
int trailingSequenceNumber(const QString& text, int width);

QString contractSequenceMode(const SettingsService& settings); // "global" or "per_date"
void setContractSequenceMode(SettingsService& settings, const QString& mode);
int contractSequenceNext(const SettingsService& settings);
void setContractSequenceNext(SettingsService& settings, int next);

int maxUsedContractSequence(QSqlDatabase db, const ContractNumberPattern& pattern);
void ensureContractSequence(QSqlDatabase db, SettingsService& settings);
// now is the clock of the proposal; the program passes none (the current time).
QString generateContractNumber(QSqlDatabase db, SettingsService& settings, const QString& orderTimeText,
                               const QDateTime& now = QDateTime());
void commitContractNumber(QSqlDatabase db, SettingsService& settings, const QString& contractNo);
void learnContractPatternIfUnset(SettingsService& settings, const QString& contractNo);
// An empty optional lets a caller tell unusable text from a pattern that merely equals the
// defaults.
std::optional<ContractNumberPattern> parseContractExample(const QString& text);
std::optional<ContractNumberPattern> parseContractTemplate(const QString& text);
QDateTime parseOrderTime(const QString& text);
ContractNumberPreview previewContractNumbers(QSqlDatabase db, SettingsService& settings, const QDateTime& now = QDateTime());
QList<RecentContractNumber> recentContractNumbers(QSqlDatabase db, int limit);

} // namespace tavrin
