#pragma once
// The end of the session and suspend/resume, as the main window needs them: SIGTERM (through a
// self-pipe, so the work runs in the event loop, not in the signal handler), the session manager's
// commit-data request, and logind's PrepareForSleep on the system bus (no power events without logind).
#include <QObject>

class QSocketNotifier;

class TSessionEvents : public QObject
{
    Q_OBJECT
public:
    explicit TSessionEvents(QObject *parent = nullptr);
    ~TSessionEvents() override;

signals:
    void sessionEnding();
    void suspending();
    void resuming();

private slots:
    void prepareForSleep(bool start);

private:
    QSocketNotifier *m_notifier = nullptr;
};
