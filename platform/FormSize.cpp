#include "platform/FormSize.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

namespace {

class FormSizeKeeper : public QObject
{
public:
    FormSizeKeeper(QWidget *window, const QString &section, std::function<QString()> iniFile, const QSize &minimum,
                   bool restore)
        : QObject(window), m_window(window), m_section(section), m_iniFile(std::move(iniFile)), m_minimum(minimum),
          m_restore(restore)
    {
        window->installEventFilter(this);
    }

    // Called while the window is new on the screen, until it has a frame.
    void settleFrame() { frameToStoredPlace(); }

    // The stored size and place, given once before the window is first placed on the screen.
    void restoreOnce()
    {
        if (m_restored)
            return;
        m_restored = true;
        if (m_restore)
            restore();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show) {
            restoreOnce();
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && m_restored) {
            m_framePending = false;
            save();
            // Shown again, the window keeps the size and place it was left with: without these marks Qt
            // gives it its first size again (and a dialog its centre), which the next hide would store.
            m_window->setAttribute(Qt::WA_Resized);
            m_window->setAttribute(Qt::WA_Moved);
        }
        return false;
    }

private:
    void restore()
    {
        const QString file = m_iniFile ? m_iniFile() : QString();
        if (file.isEmpty() || !QFileInfo::exists(file))
            return;
        const TFormSize stored = ReadFormSize(file, m_section);
        if (!stored.valid || stored.geometry.width() <= 0 || stored.geometry.height() <= 0)
            return;
        QList<QRect> screens;
        if (QScreen *primary = QGuiApplication::primaryScreen())
            screens << primary->availableGeometry();
        for (QScreen *s : QGuiApplication::screens())
            if (s != QGuiApplication::primaryScreen())
                screens << s->availableGeometry();
        const QRect bounded = BoundedGeometry(stored.geometry, screens, m_minimum);
        m_window->resize(bounded.size().expandedTo(m_window->minimumSize()));
        m_window->move(bounded.topLeft());
        // Before its first showing the window has no frame yet, and the place went to the window itself.
        m_storedPlace = bounded.topLeft();
        m_framePending = !m_window->isVisible() || m_window->frameGeometry() == m_window->geometry();
        m_shownSize = m_window->size();
        m_storedSize = stored.geometry.size();
        if (stored.maximized)
            m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    }

    // The stored place is the frame's: once a window manager has framed the window, a window still where
    // the restore put it is moved so that its frame stands there (else every start would set it lower by
    // the title bar, and the next close would store that).
    void frameToStoredPlace()
    {
        QWindow *native = m_window->windowHandle();
        if (!m_framePending || !native || !m_window->isVisible())
            return;
        const QMargins frame = native->frameMargins();
        if (frame.isNull())
            return; // no frame yet (or none at all, without a window manager)
        m_framePending = false;
        if (m_window->geometry().topLeft() == m_storedPlace
            && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            native->setPosition(m_storedPlace + QPoint(frame.left(), frame.top()));
    }

    void save()
    {
        const QString file = m_iniFile ? m_iniFile() : QString();
        if (file.isEmpty() || !QFileInfo(file).absoluteDir().exists())
            return;
        TFormSize size;
        const bool maximized = m_window->isMaximized();
        size.geometry = maximized && m_window->normalGeometry().isValid() ? m_window->normalGeometry()
                                                                          : QRect(m_window->pos(), m_window->size());
        // A size the screen forced on the stored one is not the user's: the stored size stays.
        if (m_shownSize.isValid() && size.geometry.size() == m_shownSize)
            size.geometry.setSize(m_storedSize);
        size.maximized = maximized;
        size.valid = true;
        WriteFormSize(file, m_section, size);
    }

    QWidget *m_window;
    QString m_section;
    std::function<QString()> m_iniFile;
    QSize m_minimum;
    bool m_restore;
    bool m_restored = false;
    bool m_framePending = false; // the frame's place not yet set to the stored one
    QPoint m_storedPlace;
    QSize m_shownSize;  // the size restore gave the window
    QSize m_storedSize; // the size the file held then
};

} // namespace

bool RestoreFormSize(QWidget *window)
{
    if (!window)
        return false;
    for (QObject *child : window->children())
        if (auto *keeper = dynamic_cast<FormSizeKeeper *>(child)) {
            keeper->restoreOnce();
            return true;
        }
    return false;
}

void FrameAtStoredPlace(QWidget *window)
{
    if (!window)
        return;
    for (QObject *child : window->children())
        if (auto *keeper = dynamic_cast<FormSizeKeeper *>(child)) {
            keeper->settleFrame();
            return;
        }
}

void KeepFormSize(QWidget *window, const QString &section, std::function<QString()> iniFile, const QSize &minimum,
                  bool restore)
{
    new FormSizeKeeper(window, section, std::move(iniFile), minimum, restore);
}
