#pragma once

#include <QDialog>

#include <optional>

namespace tavrin {

class AppContext;

// Writes a new follow-up for a customer or edits one; accepted only after the follow-up
// was saved. Until the editor's own work lands it saves nothing and closes rejected.
class FollowupEditor : public QDialog
{
    Q_OBJECT
public:
    FollowupEditor(AppContext& context, qint64 customerId, std::optional<qint64> followupId,
                   QWidget* parent = nullptr);

private:
    AppContext& context_;
    qint64 customerId_;
    std::optional<qint64> followupId_;
};

} // namespace tavrin
