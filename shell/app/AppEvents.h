#pragma once
// Application-wide events of the main window: the user lock while the program is minimised (a user
// with a password must give it again to get the windows back), and errors that reached a handler,
// reported by a dialog that is posted rather than opened inside the failing handler.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TfmBrisel;
class QWidget;

class TAppEvents : public QObject
{
    Q_OBJECT
public:
    explicit TAppEvents(TfmBrisel *window);
    ~TAppEvents() override;

    // Minimise: sets the lock for a user with a password and hides every other top-level window; the
    // main window is hidden only where a tray can bring it back.
    void Minimize();
    // True when the window may be shown: without the lock at once, with it after the password. While
    // the password is being asked, a second call asks nothing and answers false.
    bool CheckRestore();
    // Runs the work once the window may be shown: at once, or after the password; while the password is
    // being asked (for another caller), after that one answer. A refusal drops it.
    void WhenOpen(std::function<void()> work);
    bool userLock() const { return m_lock; }

    // An error of a handler: connection ends go to the status text, others to a posted dialog.
    void HandleException(const QString &className, const QString &message);

    // Tests: the password check (LoadKonten) and the dialogs.
    void setPasswordCheck(std::function<bool()> check) { m_check = std::move(check); }
    void setDialog(std::function<void(const QString &)> show) { m_dialog = std::move(show); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TfmBrisel *m_window;
    bool m_lock = false;
    bool m_restoring = false;
    bool m_checking = false; // the password is being asked
    QList<std::function<void()>> m_afterCheck;
    QList<QPointer<QWidget>> m_hidden;
    std::function<bool()> m_check;
    std::function<void(const QString &)> m_dialog;
};

TAppEvents *InstallAppEvents(TfmBrisel *window);
