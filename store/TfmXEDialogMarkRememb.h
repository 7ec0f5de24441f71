#pragma once
// "Erinnerung": the window that a due reminder opens; the user opens the message, postpones the
// reminder, reminds again after a chosen time or removes it. The window holds a copy of the reminder,
// never the store, and frees itself when closed.
#include "store/FollowUpReminders.h"

#include <QWidget>

#include <functional>

class TTreeNode;

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfmXEDialogMarkRememb : public QWidget
{
    Q_OBJECT
public:
    explicit TfmXEDialogMarkRememb(QWidget *owner = nullptr);

    // Fills the window from the reminder (note, subject, sender, caption with the due date).
    void setMark(const TVBSMark &mark);
    const TVBSMark &mark() const { return m_mark; }
    void toggleNote();

    void remindLater();  // "Später erinnern"
    void remindAgain();  // "Erneut erinnern"
    void removeMark();   // "Entfernen"
    void openMessage();  // "Öffnen"

    QLabel *lSubjectCaption;
    QLabel *lSubject;
    QLabel *lFromCaption;
    QLabel *lFrom;
    QComboBox *cbSpan;
    QWidget *pnNote;
    QPlainTextEdit *RE;
    QPushButton *btnLater;
    QPushButton *btnOpen;
    QPushButton *btnRemove;
    QPushButton *btnNote;
    QPushButton *btnAgain;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TVBSMark m_mark;
};

// How "Öffnen" changes to the message's folder: as a user's click on the folder does (the main window
// installs it, so the list is filled); false when the change was refused. Without one, only the tree's
// selection moves.
void SetReminderFolderSelect(std::function<bool(TTreeNode *)> select);
// How it then selects the message's row of MailList: as a click on the row does (the list's view and the
// preview follow). Without one, only MailList's own selection moves.
void SetReminderRowSelect(std::function<void(int row)> select);

// The reminder timer's check: opens one window for each due reminder (at most
// MaxReminderWindowsPerCheck), each 24 pixels right of and below the one before; their number.
int CheckDueReminders(QWidget *owner = nullptr);
