/*
 * Sends the process's per-user folders below one temporary root by setting environment variables,
 * and notes the object in a global pointer. instance() hands out the object built last, so one
 * must exist before the call and for as long as the reference is used.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace tavrin::test {

namespace {
TestEnvironment* g_instance = nullptr;
}

TestEnvironment::TestEnvironment()
{
    g_instance = this;
    const QString base = dir_.path();
    const struct { const char* name; const char* sub; } vars[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_STATE_HOME", "home/.local/state"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"LOCALAPPDATA", "localappdata"},
        {"APPDATA", "appdata"},
        {"CORVELLO_DATA_DIR", "data"},
    };
    for (const auto& v : vars) {
        const QString p = QDir(base).filePath(QString::fromLatin1(v.sub));
        QDir().mkpath(p);
        qputenv(v.name, p.toUtf8());
    }
    // The XDG runtime folder has to be open to its owner alone, and Qt checks this.
    QFile::setPermissions(path(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Values from the calling shell would otherwise reach the tests.
    qunsetenv("TAVRIN_SERVICE_URL");
    qunsetenv("SystemDrive");
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

TestEnvironment& TestEnvironment::instance()
{
    return *g_instance;
}

QString TestEnvironment::path(const QString& relative) const
{
    return QDir(dir_.path()).filePath(relative);
}

} // namespace tavrin::test
