#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin {

// What the AI assistant is told about one follow-up (estimate and assist).
struct AiAssistRequest
{
    QString customerProfile;
    QString historyText;
    QString ordersText;
    QString customerReply;
    QStringList styleTags; // sent trimmed, blank ones left out
    QString customRequirements;
};

struct AiEstimate
{
    bool ok = false;
    bool enough = false;
    double estimatedPower = 0;
    int estimatedTokens = 0;
    double remaining = 0;
    int tokensPerPower = 0;
    QString ratioLabel;
    QString message;
    QString code; // "INSUFFICIENT_POWER" when nothing remains
};

struct AiPowerStatus
{
    bool ok = false;
    double remaining = 0;
    int tokensPerPower = 0;
    double estimateDefault = 0;
    QString ratioLabel;
    QString message;
};

// One reply script written by the assistant.
struct AiReplyOption
{
    QString title;
    QString script;
    QString scriptZh;
    QString review;
};

struct AiAssistResult
{
    bool ok = false;
    QList<AiReplyOption> options; // exactly three when ok
    QString customerReplyZh;
    double cost = 0;
    int tokens = 0;
    double remaining = 0;
    int tokensPerPower = 0;
    QString ratioLabel;
    QString message;
    QString code;
};

} // namespace tavrin
