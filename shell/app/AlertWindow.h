#pragma once
// The new-mail alert: a small always-on-top window in the lower right corner of the work area with one
// entry per account that got new mail. It closes by itself after the display time; a click on an entry
// takes the user to that account's inbox.
#include <QString>
#include <QWidget>

class QLabel;
class QObject;
class TMessageHub;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QToolButton;

struct TAlertData
{
    QString AccountName;
    QString Count;
};

class TfmAlertWindow : public QWidget
{
    Q_OBJECT
public:
    TfmAlertWindow();
    ~TfmAlertWindow() override;

    // False when the account (case-blind) is listed already; the display time restarts either way.
    bool AddEntry(const QString &accountName, const QString &count);
    int entryCount() const;
    const TAlertData &entry(int row) const;
    bool hasNewEntries() const { return m_hasNew; }
    int elapsed() const { return m_elapsed; }
    int displayLimit() const { return m_limit; }
    // The entry's click: the account's inbox selected on the mail page, the entry gone.
    void ClickEntry(int row);
    // One tick of the 100 ms display timer.
    void TimerTick();

    QWidget *Panel;
    QLabel *Caption;
    QToolButton *BtnClose;
    QListWidget *SLB;
    QTimer *Timer1;

    static constexpr int ItemHeight = 50;
    static constexpr int VertSpacing = 6;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void resizeAndPlace();

    std::vector<TAlertData> m_entries;
    int m_elapsed = 0;
    int m_limit = 0;
    bool m_hasNew = false;
};

// The one alert window while it exists (it frees itself when closed).
extern TfmAlertWindow *fmAlertWindow;

// Adds an entry, creating the (hidden) window first; nothing while "ShowInfoBottomRight" is off.
void ShowNewMailAlert(const QString &accountName, const QString &count);
// WM_MAINCOMMAND 515: shows the window when it holds entries.
void ShowAlertWindow();
// Takes code 515 of the window's hub; the alert window goes when the owner does.
void InstallAlertWindow(TMessageHub &hub, QObject *owner);
