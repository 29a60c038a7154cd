/*
 * Checks a link, folder or file and passes it on as a URL. The open functions refuse unsuitable
 * input with false and send the rest through hand(), which prefers an installed handler over
 * QDesktopServices. The handler lives in one process-wide slot.
 */
#include "platform/ExternalOpener.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace tavrin {

namespace {

// A function-local static is built on first use, so the slot also works when reached during static
// initialisation elsewhere.
ExternalOpenHandler& handlerSlot()
{
    static ExternalOpenHandler handler;
    return handler;
}

bool hand(const QUrl& url)
{
    if (const ExternalOpenHandler& handler = handlerSlot())
        return handler(url);
    return QDesktopServices::openUrl(url);
}

} // namespace

bool isOpenableWebLink(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openWebLink(const QString& text)
{
    if (!isOpenableWebLink(text))
        return false;
    return hand(QUrl(text.trimmed(), QUrl::StrictMode));
}

bool openLocalFolder(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || !QFileInfo(trimmed).isDir())
        return false;
    // The path is made absolute because fromLocalFile() would turn a relative one into a relative
    // URL.
    return hand(QUrl::fromLocalFile(QFileInfo(trimmed).absoluteFilePath()));
}

bool openLocalFile(const QString& path)
{
    const QFileInfo info(path.trimmed());
    if (path.trimmed().isEmpty() || !info.isFile())
        return false;
    return hand(QUrl::fromLocalFile(info.absoluteFilePath()));
}

ExternalOpenHandler setExternalOpenHandler(ExternalOpenHandler handler)
{
    // The old handler is moved out before the slot is overwritten, so a caller can put it back
    // later.
    ExternalOpenHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace tavrin
