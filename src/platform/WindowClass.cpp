/*
 * Sets a window's X11 class by writing the property straight through Qt's own xcb connection; in
 * builds without xcb it reports false.
 */
#include "platform/WindowClass.h"

#include <QGuiApplication>
#include <QWindow>

#if defined(TAVRIN_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace tavrin::platform {

bool setWindowClass(QWindow* window, const QString& name)
{
    // handle() is tested first because winId() further down would otherwise create the native
    // window.
    if (!window || name.isEmpty() || !window->handle())
        return false;
#if defined(TAVRIN_HAVE_XCB) && QT_CONFIG(xcb)
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    // ICCCM: instance name and class name, each ended by a zero byte, as Latin-1 STRING.
    QByteArray value = name.toLatin1();
    // The zero bytes are part of the value: "abc" gives 8 bytes, so the length is passed
    // explicitly.
    value.append('\0');
    value.append(name.toLatin1());
    value.append('\0');
    xcb_connection_t* connection = x11->connection();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(value.size()), value.constData());
    // xcb buffers requests; flushing sends this one now.
    xcb_flush(connection);
    return true;
#else
    return false;
#endif
}

} // namespace tavrin::platform
