/*
 * Builds the text of a freedesktop entry and saves it. Plain text fields pass through escapeValue
 * once, while the executable is first quoted as an Exec argument and then escaped as a value.
 * Optional keys are left out when their field is empty; Name and Exec are written regardless.
 * writeDesktopEntry prepares the folder and leaves the replacing of the file to writeFileSafely.
 */
#include "platform/DesktopEntry.h"

#include "common/SafeFileWriter.h"

#include <QDir>

namespace tavrin::platform {

namespace {

// Escapes of every string value: backslash, and the control characters that would
// otherwise end the line.
QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString quoteExecArgument(const QString& path)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        if (c == u'%')
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// The order matters, because a reader undoes the value escapes first and the quoting second. For
// /opt/a$b the first step gives "/opt/a\$b" and the second "/opt/a\\$b"; a backslash in the path
// itself ends up as four.
QString desktopExecValue(const QString& programPath)
{
    return escapeValue(quoteExecArgument(programPath));
}

QString desktopEntryText(const DesktopEntry& entry)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    // Each line gets its own arg() call, so a "%1" inside a value is kept as text and not filled
    // by a later argument.
    text += QStringLiteral("Name=%1\n").arg(escapeValue(entry.name));
    if (!entry.comment.isEmpty())
        text += QStringLiteral("Comment=%1\n").arg(escapeValue(entry.comment));
    text += QStringLiteral("Exec=%1\n").arg(desktopExecValue(entry.executable));
    if (!entry.workingFolder.isEmpty())
        text += QStringLiteral("Path=%1\n").arg(escapeValue(entry.workingFolder));
    if (!entry.icon.isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(escapeValue(entry.icon));
    text += QStringLiteral("Terminal=false\nCategories=Office;\n");
    if (!entry.wmClass.isEmpty())
        text += QStringLiteral("StartupWMClass=%1\n").arg(escapeValue(entry.wmClass));
    return text;
}

bool writeDesktopEntry(const QString& folder, const QString& fileName, const DesktopEntry& entry)
{
    if (folder.isEmpty() || fileName.isEmpty() || !QDir().mkpath(folder))
        return false;
    return writeFileSafely(QDir(folder).filePath(fileName), desktopEntryText(entry).toUtf8());
}

} // namespace tavrin::platform
