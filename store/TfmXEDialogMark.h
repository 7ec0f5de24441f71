#pragma once
// "Erinnerung": the dialog that sets, changes or removes the follow-up reminder of a message.
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QWidget;
class THeadersData;

class TfmXEDialogMark : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogMark(QWidget *owner);

    // The due moment of the pickers, days since 30 Dec 1899.
    double dueDays() const;
    void setDueDays(double days);
    bool removeRequested() const { return m_remove; }
    void toggleNote();

    QLabel *lInfo;
    QDateEdit *DTDate;
    QTimeEdit *DTTime;
    QCheckBox *cbDone;
    QWidget *pnNote;
    QPlainTextEdit *RE;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QPushButton *btnRemove;
    QPushButton *btnNote;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();
    bool m_remove = false;
};

// The main window's "Erinnern": asks for the reminder of the item's message and stores it; true when
// the dialog ended with OK (the caller then applies its follow-up flag to the selected messages).
bool AddMessageReminder(QWidget *owner, THeadersData *item, const QString &folderFile);
