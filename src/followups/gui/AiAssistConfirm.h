#pragma once

#include "followups/AiAssistRecords.h"

#include <QStringList>

class QWidget;

namespace tavrin {

class AiPowerClient;
class SettingsService;

// The style tags the confirmation offers, in their order.
QStringList aiAssistStyleTags();

// Asks before the AI assistant writes three scripts: style tags, a custom requirement and the
// credit estimate. On OK the choice is put into the request, remembered in the settings, and
// a fresh estimate is handed back; Cancel changes nothing.
bool confirmAiAssist(QWidget* parent, SettingsService& settings, const AiPowerClient& client,
                     AiAssistRequest& request, AiEstimate* estimate);

} // namespace tavrin
