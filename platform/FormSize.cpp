#include "platform/FormSize.h"

#include "platform/IniFile.h"

TFormSize ReadFormSize(const QString &iniFile, const QString &section)
{
    Platform::IniFile ini(iniFile);
    TFormSize size;
    if (!ini.valueExists(section, QStringLiteral("Width")) || !ini.valueExists(section, QStringLiteral("Height")))
        return size;
    size.geometry = QRect(ini.readInteger(section, QStringLiteral("Left")), ini.readInteger(section, QStringLiteral("Top")),
                          ini.readInteger(section, QStringLiteral("Width")), ini.readInteger(section, QStringLiteral("Height")));
    size.maximized = ini.readBool(section, QStringLiteral("Maximized"));
    size.valid = true;
    return size;
}

void WriteFormSize(const QString &iniFile, const QString &section, const TFormSize &size)
{
    Platform::IniFile ini(iniFile);
    ini.writeInteger(section, QStringLiteral("Left"), size.geometry.x());
    ini.writeInteger(section, QStringLiteral("Top"), size.geometry.y());
    ini.writeInteger(section, QStringLiteral("Width"), size.geometry.width());
    ini.writeInteger(section, QStringLiteral("Height"), size.geometry.height());
    ini.writeBool(section, QStringLiteral("Maximized"), size.maximized);
    ini.updateFile();
}

QRect BoundedGeometry(const QRect &stored, const QList<QRect> &screens, const QSize &minimum)
{
    if (screens.isEmpty())
        return stored;
    // The screen that shows most of the window; the primary when it is off every screen.
    const QRect candidate(stored.topLeft(), stored.size().expandedTo(minimum));
    QRect screen = screens.first();
    qint64 best = 0;
    for (const QRect &s : screens) {
        const QRect part = s.intersected(candidate);
        const qint64 area = part.isValid() ? qint64(part.width()) * part.height() : 0;
        if (area > best)
            best = area, screen = s;
    }
    const QSize size = candidate.size().boundedTo(screen.size());
    QRect result(stored.topLeft(), size);
    // A window must keep enough of itself on the screen to be grabbed and moved.
    constexpr int kGrab = 100;
    const QRect visible = result.intersected(screen);
    const bool usable = best > 0 && visible.width() >= qMin(kGrab, size.width()) && visible.height() >= qMin(kGrab, size.height())
                        && result.top() >= screen.top();
    if (!usable)
        result.moveCenter(screen.center());
    if (result.top() < screen.top())
        result.moveTop(screen.top());
    return result;
}
