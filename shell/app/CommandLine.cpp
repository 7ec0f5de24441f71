/*
 * Turns program parameters into text items and finds out what one item asks for.
 * BuildCopyDataParams packs a parameter list into bytes and ParseCopyDataParams unpacks it, so the
 * two must keep the same layout. GetCommandLineText joins parameters into lines, which
 * SelectCommandLine splits again to pick one. ClassifyCommandItem tells an item's kind, while
 * AttachPath and MapiRequestFile extract its payload. The functions share no state.
 */
#include "shell/app/CommandLine.h"

#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {
constexpr qsizetype kMaxParameters = 256;
constexpr qsizetype kMaxItemLength = 32 * 1024;
} // namespace

QString GetCommandLineText(const QStringList &parameters)
{
    QStringList lines;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        QString item = parameters.at(i);
        // The switch and its path are joined without a space: "-attach" and "/tmp/a.txt" become
        // "-attach/tmp/a.txt", which AttachPath cuts after the switch. A last "-attach" has
        // nothing to take and stays bare.
        if (item.compare(QStringLiteral("-attach"), Qt::CaseInsensitive) == 0 && i + 1 < parameters.size())
            item += parameters.at(++i);
        lines << item;
    }
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QByteArray BuildCopyDataParams(const QStringList &parameters)
{
    QByteArray out;
    for (const QString &p : parameters) {
        out.append(reinterpret_cast<const char *>(p.utf16()), p.size() * 2);
        out.append(2, '\0');
    }
    // One parameter "ab" gives 4 bytes of text, 2 of terminator and these 2, so 8 in all; an empty
    // list gives just these 2.
    out.append(2, '\0');
    return out;
}

QStringList ParseCopyDataParams(const QByteArray &data)
{
    QStringList result;
    if (data.size() % 2 != 0)
        return result;
    const QString text(reinterpret_cast<const QChar *>(data.constData()), data.size() / 2);
    qsizetype start = 0;
    while (start < text.size() && result.size() < kMaxParameters) {
        const qsizetype end = text.indexOf(QChar(0), start);
        if (end < 0 || end == start) // no terminator, or the closing empty string
            break;
        // An overlong item is cut to kMaxItemLength UTF-16 units, yet start moves past its real
        // terminator, so the cut tail is not read as another item.
        result << text.mid(start, qMin(end - start, kMaxItemLength));
        start = end + 1;
    }
    return result;
}

CommandItemKind ClassifyCommandItem(const QString &raw)
{
    const QString item = raw.trimmed();
    if (item.isEmpty())
        return CommandItemKind::None;
    if (item.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return CommandItemKind::MailTo;
    if (item.startsWith(QStringLiteral("-attach"), Qt::CaseInsensitive))
        return CommandItemKind::Attach;
    if (item.compare(QStringLiteral("-IELink"), Qt::CaseInsensitive) == 0)
        return CommandItemKind::IELink;
    if (item.startsWith(QStringLiteral("-tlvmapi"), Qt::CaseInsensitive))
        return CommandItemKind::Mapi;
    // "/home/a.eml" has a second slash and falls through to the .eml test, while "/x" stops here.
    if (item.startsWith(QLatin1Char('/')) && !item.mid(1).contains(QLatin1Char('/')))
        return CommandItemKind::JumpList;
    if (item.endsWith(QStringLiteral(".eml"), Qt::CaseInsensitive))
        return CommandItemKind::EmlFile;
    return CommandItemKind::None;
}

QString SelectCommandLine(const QString &text)
{
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString lower = line.toLower();
        if (line.contains(QLatin1Char('/')) || lower.endsWith(QStringLiteral(".eml")) || lower.contains(QStringLiteral("-attach"))
            || lower.contains(QStringLiteral("-tlvmapi")) || lower.contains(QStringLiteral("mailto:")))
            return line;
    }
    return QString();
}

QString AttachPath(const QString &item)
{
    const qsizetype at = item.indexOf(QStringLiteral("-attach"), 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : item.mid(at + 7).trimmed();
}

bool IsRegularFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st{};
    // lstat: a link is refused, whatever it points at.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString MapiRequestFile(const QString &item, const QString &handOverFolder)
{
    const qsizetype at = item.indexOf(QStringLiteral("-tlvmapi"), 0, Qt::CaseInsensitive);
    if (at < 0 || handOverFolder.isEmpty())
        return QString();
    const QByteArray bytes = QByteArray::fromBase64(item.mid(at + 8).trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An odd byte count cannot be whole UTF-16 units; 8192 bytes hold 4096 of them.
    if (bytes.isEmpty() || bytes.size() % 2 != 0 || bytes.size() > 8192)
        return QString();
    QString path(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    while (path.endsWith(QChar(0)))
        path.chop(1);
    // A zero inside the path would end the C string given to lstat early, so the file checked
    // would differ from the path returned.
    if (path.contains(QChar(0)) || !IsRegularFile(path) || !Platform::isInsideFolder(path, handOverFolder))
        return QString();
    return QFileInfo(path).absoluteFilePath();
}
