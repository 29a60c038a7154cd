#include "settings/gui/CloudUploadStop.h"

#include "app/AppContext.h"
#include "shell/gui/UserPrompts.h"

namespace tavrin {

bool endCloudUploadFirst(AppContext& context, QWidget* parent, const QString& action)
{
    if (!context.cloudSync || !context.cloudSync->isSyncing())
        return true;
    if (!askYesNo(parent, QStringLiteral("云同步正在上传"),
                  QStringLiteral("云数据库同步正在上传当前帐套。\n%1前需先取消这次上传"
                                 "（本地数据不受影响，之后有更新时会重新上传）。\n\n是否取消上传并继续？")
                      .arg(action)))
        return false;
    // The question waited in an event loop: the upload may have ended, or the book closed.
    if (context.cloudSync)
        context.cloudSync->cancelUpload();
    return true;
}

} // namespace tavrin
