#pragma once
// The main window's tray icon: idle, receiving and new-mail states (the last two animated), the
// double click that brings the window back, and hiding the window to the tray, which happens only
// where the desktop has a tray to come back from.
#include <QIcon>
#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class TfmBrisel;

class TTrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TTrayIcon(TfmBrisel *window);
    ~TTrayIcon() override;

    // 0 idle, 1 receiving, 2 new mail (WM_MAINCOMMAND 133).
    void ShowTrayIcon(int state);
    // Shows the icon of the current state again, visible as the option says (after an automatic receive).
    void Refresh();
    int state() const { return m_state; }
    bool animating() const;
    QIcon currentIcon() const;
    // Visible by the option "ShowTrayIcon".
    void applyOption();
    bool isVisible() const;

    // Hides the main window; refused (false) when the desktop has no tray or the icon is not shown.
    bool HideToTray();
    void RestoreMainWindow();

    // Whether the desktop offers a tray (tests replace the answer).
    static bool trayAvailable();
    static void setTrayAvailableForTest(std::function<bool()> answer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TfmBrisel *m_window;
    QSystemTrayIcon *m_tray;
    QMenu *m_menu;
    QTimer *m_animation;
    QIcon m_icons[3];
    int m_state = 0;
    bool m_blink = false;
};

// Makes the window's tray icon and gives it the hub's code 133.
TTrayIcon *InstallTrayIcon(TfmBrisel *window);
