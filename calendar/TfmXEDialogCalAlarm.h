#pragma once
// "Erinnerung": the reminder window. A pass computes what is due on the main thread (Reminders) and
// lists it; the user opens, dismisses or postpones entries.
#include "calendar/Reminders.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class TfmXEDialogCalAlarm : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogCalAlarm(QWidget *parent = nullptr);
    ~TfmXEDialogCalAlarm() override;

    // One pass: clears the rows, lists what is due and shows, restores or closes the window. A hidden
    // window comes up for an entry not shown before in this run, or one whose reminder moment has come
    // since; entries the user has seen and closed stay quiet until then ("Erinnerung" shows all).
    void runPass(TCalDM &dm, const QDateTime &now = QDateTime::currentDateTime());
    void cRemoveExecute();
    void cRememberAgainExecute();
    void cOpenExecute();
    void cCloseExecute();
    void showStart();

    // "Öffnen": the calendar page opens the appointment (at its moment) or the to-do.
    std::function<void(const QString &key, bool toDo, const QDateTime &moment)> openEntry;

    QTreeWidget *LV;
    QLabel *LStart;
    QCheckBox *cbNoAlarmWindow, *cbNoAlarmWindowTemp;
    QComboBox *cbNextTime;
    QPushButton *cRememberAgain, *cOpen, *cRemove, *cClose;
    QHash<QString, QDateTime> postponed;

    // Every close (the button, Escape, the frame's close box, the end of a pass) takes the two boxes.
    void done(int result) override;

protected:
    bool event(QEvent *event) override;

private:
    void updateActions();
    void endOfPass(bool fresh);
    TCalDM *m_dm = nullptr;
    // The entries listed by earlier passes (key and moment) and whether their reminder moment had come.
    QHash<QString, bool> m_announced;
};
extern TfmXEDialogCalAlarm *fmXEDialogCalAlarm;
// "Öffnen" of a window without its own openEntry: the calendar page sets it while it lives.
extern std::function<void(const QString &key, bool toDo, const QDateTime &moment)> CalAlarmOpenHandler;

// The reminder check of the calendar page (the main window's timer, "Erinnerung", the editors). Every
// check runs a pass unless reminders are off or the user ticked "bis zum nächsten Start nicht mehr
// anzeigen", so a reminder of an appointment saved meanwhile comes with the next check.
bool CheckAlarms(TCalDM &dm, const QDateTime &now = QDateTime::currentDateTime());
// "Erinnerung": reminders on again and a pass that reports when nothing is due.
void cCalRemember(TCalDM &dm, const QDateTime &now = QDateTime::currentDateTime());
