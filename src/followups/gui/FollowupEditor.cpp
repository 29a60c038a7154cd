#include "followups/gui/FollowupEditor.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

FollowupEditor::FollowupEditor(AppContext& context, qint64 customerId, std::optional<qint64> followupId, QWidget* parent)
    : QDialog(parent)
    , context_(context)
    , customerId_(customerId)
    , followupId_(followupId)
{
    buildHeaderOnlyDialog(this, QStringLiteral("录跟进"));
}

} // namespace tavrin
