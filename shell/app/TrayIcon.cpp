/*
 * Keeps one system tray icon in step with a state number and lets the main window vanish into it
 * and come back. Construction draws the three state icons, fills the menu with actions the window
 * already has and puts an event filter on the window. Hub code 133 carries a state to
 * ShowTrayIcon, which starts or stops the blink timer, while the filter turns minimizing into
 * HideToTray. Visibility follows States.ShowTrayIcon, which applyOption reads anew.
 */
#include "shell/app/TrayIcon.h"

#include "core/UnitStates.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/app/MessageHub.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace {

// Handing out a reference lets the setter write the same object that trayAvailable reads. While it
// is empty, the desktop itself is asked.
std::function<bool()> &trayAnswer()
{
    static std::function<bool()> answer;
    return answer;
}

// The program's symbol with a coloured dot for the receiving and new-mail states.
QIcon stateIcon(int state)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QIcon app = QApplication::windowIcon();
    if (!app.isNull()) {
        p.drawPixmap(0, 0, app.pixmap(32, 32));
    } else {
        p.setBrush(QColor(0x3B, 0x6E, 0xA8));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(2, 6, 28, 20, 3, 3);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(3, 7, 16, 18);
        p.drawLine(29, 7, 16, 18);
    }
    // State 0 gets no dot, 1 a green one, a higher number an orange one. The dot ends at 18 + 13 =
    // 31 and so stays inside the 32 pixels.
    if (state > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(state == 1 ? QColor(0x2E, 0xA0, 0x44) : QColor(0xE0, 0x80, 0x10));
        p.drawEllipse(18, 18, 13, 13);
    }
    return QIcon(pixmap);
}

} // namespace

bool TTrayIcon::trayAvailable()
{
    return trayAnswer() ? trayAnswer()() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::setTrayAvailableForTest(std::function<bool()> answer)
{
    trayAnswer() = std::move(answer);
}

TTrayIcon::TTrayIcon(TfmBrisel *window)
    : QObject(window), m_window(window), m_tray(new QSystemTrayIcon(this)), m_menu(new QMenu(window)),
      m_animation(new QTimer(this))
{
    setObjectName(QStringLiteral("TrayIcon1"));
    // Drawn once from the application icon as it is now; a later change of that icon does not
    // reach these pictures.
    for (int i = 0; i < 3; ++i)
        m_icons[i] = stateIcon(i);
    m_menu->setObjectName(QStringLiteral("PMMain"));
    QAction *open = m_menu->addAction(QStringLiteral("Öffnen"));
    open->setObjectName(QStringLiteral("aTrayOpen"));
    connect(open, &QAction::triggered, this, &TTrayIcon::RestoreMainWindow);
    m_menu->addSeparator();
    const auto windowAction = [window](const char *name) {
        return window->findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    // The window's own action objects are put in, so their text, enabled state and effect stay
    // shared with the window. One that is not found is left out.
    for (const char *name : {"cPopThread", "cSendMailOutAll"})
        if (QAction *a = windowAction(name))
            m_menu->addAction(a);
    // Entry 4: the accounts to receive one by one, filled with the other receive-one menus (code 128).
    while (m_menu->actions().size() < 4)
        m_menu->addSeparator();
    // "Öffnen", a separator and both actions make four entries; a missing action is made up by a
    // separator, so this submenu has index 4 counted from zero either way. The object name goes to
    // the submenu's action, which addMenu returns.
    m_menu->addMenu(new QMenu(QStringLiteral("Einzeln Empfangen"), m_menu))->setObjectName(QStringLiteral("TrayReceiveOne"));
    if (QAction *automatic = windowAction("aToggleTrayMenuOnline"))
        m_menu->addAction(automatic);
    m_menu->addSeparator();
    if (QAction *close = windowAction("cClose"))
        m_menu->addAction(close);
    m_tray->setContextMenu(m_menu);
    m_tray->setToolTip(QStringLiteral("Tolvar"));
    m_tray->setIcon(m_icons[0]);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            RestoreMainWindow();
    });
    m_animation->setInterval(500);
    connect(m_animation, &QTimer::timeout, this, [this] {
        m_blink = !m_blink;
        m_tray->setIcon(m_blink ? m_icons[0] : m_icons[m_state]);
    });
    window->installEventFilter(this);
    applyOption();
}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::applyOption()
{
    m_tray->setVisible(States.ShowTrayIcon);
}

bool TTrayIcon::isVisible() const
{
    return m_tray->isVisible();
}

void TTrayIcon::ShowTrayIcon(int state)
{
    // Other numbers count as idle: 3 becomes 0. Clearing m_blink shows the new state's picture at
    // once, and a change from 1 to 2 leaves the running timer in its beat.
    m_state = state == 1 || state == 2 ? state : 0;
    m_blink = false;
    m_tray->setIcon(m_icons[m_state]);
    if (m_state == 0)
        m_animation->stop();
    else if (!m_animation->isActive())
        m_animation->start();
}

void TTrayIcon::Refresh()
{
    applyOption();
    m_tray->setIcon(m_blink ? m_icons[0] : m_icons[m_state]);
}

bool TTrayIcon::animating() const
{
    return m_animation->isActive();
}

QIcon TTrayIcon::currentIcon() const
{
    return m_icons[m_state];
}

bool TTrayIcon::HideToTray()
{
    // Without a tray there is nothing to click to get the window back.
    if (!trayAvailable() || !m_tray->isVisible())
        return false;
    m_window->hide();
    return true;
}

void TTrayIcon::RestoreMainWindow()
{
    m_window->CheckRestore();
}

bool TTrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_window->isMinimized()
        && States.ShowTrayIcon && States.MinimizeToTray) {
        // Hiding inside the state change confuses some window managers: after it.
        QTimer::singleShot(0, this, [this] {
            // Asked again because the window may have been restored before the event loop got
            // here.
            if (m_window->isMinimized())
                HideToTray();
        });
    }
    return QObject::eventFilter(watched, event);
}

TTrayIcon *InstallTrayIcon(TfmBrisel *window)
{
    auto *tray = new TTrayIcon(window);
    // Without a hub the icon still works for clicks and hiding, but no message changes its state.
    if (TMessageHub *hub = window->hub())
        hub->on(Platform::WM_MAINCOMMAND, 133, [tray](const Platform::Message &m) {
            tray->ShowTrayIcon(int(m.value()));
            return 0;
        });
    return tray;
}
