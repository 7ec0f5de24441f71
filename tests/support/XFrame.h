#pragma once
// A window as the window manager frames it, read from the X server with xprop and xwininfo: Qt's own
// frame margins were seen stale after a window was shown again.
#include "support/TestTime.h"

#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace XFrame {

// What an X tool prints, or an empty text where it did not finish within its (scaled) ceiling.
inline QString runX(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    p.start(tool, arguments);
    return p.waitForFinished(scaledMs(5000)) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// The number after "<label>:" in xwininfo's report.
inline int xwininfoValue(const QString &report, const QString &label)
{
    const qsizetype at = report.indexOf(label + u':');
    return at < 0 ? -1 : report.mid(at + label.size() + 1).section(u'\n', 0, 0).trimmed().toInt();
}

// The frame of a mapped client window (id as xwininfo takes it), or an empty rectangle while it is not
// viewable or the window manager has not set its frame extents yet.
inline QRect managedFrame(const QString &id)
{
    const QString info = runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    if (!info.contains(QLatin1String("IsViewable")))
        return {};
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 4": left, right, top, bottom.
    const QString extents = runX(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!extents.contains(u'='))
        return {};
    const QStringList frame = extents.section(u'=', 1).split(u',');
    const int left = frame.value(0).trimmed().toInt(), right = frame.value(1).trimmed().toInt(),
              top = frame.value(2).trimmed().toInt(), bottom = frame.value(3).trimmed().toInt();
    const QRect client(xwininfoValue(info, QStringLiteral("Absolute upper-left X")),
                       xwininfoValue(info, QStringLiteral("Absolute upper-left Y")), xwininfoValue(info, QStringLiteral("Width")),
                       xwininfoValue(info, QStringLiteral("Height")));
    return client.adjusted(-left, -top, right, bottom);
}

// The program's client windows from the bottom to the top, as the window manager stacks them.
inline QList<WId> stacking()
{
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400006, 0x400010"
    QList<WId> ids;
    const QString out = runX(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    for (const QString &id : out.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
        ids << WId(id.trimmed().toULongLong(nullptr, 16));
    return ids;
}

inline bool stackedAbove(QWidget *window, QWidget *other)
{
    const QList<WId> stack = stacking();
    const qsizetype at = stack.indexOf(window->winId());
    return at >= 0 && at > stack.indexOf(other->winId());
}

} // namespace XFrame
