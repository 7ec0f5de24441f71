#pragma once
// "Archivierung": what a ZIP backup holds and where it goes; CreateBackup is the main window's entry
// for the backup action and the automatic backup.
#include "store/ZipBackup.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
class Tfm8DialogZip;

class TfmXEDialogBackupSelect : public QDialog
{
    Q_OBJECT
public:
    TfmXEDialogBackupSelect(const QString &user, const QString &mailRoot, QWidget *owner = nullptr);

    // The "&Sichern" action: false when it stays open (the user kept the existing file).
    bool RunBackup();
    // The progress window of the last run (it frees itself when closed).
    Tfm8DialogZip *progressDialog() const;
    // What the last run did (not ok before any run).
    const ZipBackup::BackupResult &lastResult() const { return m_result; }

    QLineEdit *eFileName;
    QPushButton *sbBackUpDir;
    QGroupBox *rgMail;
    QRadioButton *rgMailItems[3];
    QCheckBox *cbAccounts;
    QCheckBox *cbFilter;
    QCheckBox *cbBooks;
    QCheckBox *cbCalendar;
    QCheckBox *cbTemplates;
    QCheckBox *cbSignature;
    QPushButton *aSave;
    QPushButton *aCancel;

private:
    void chooseFile();

    QString m_user;
    QString m_mailRoot;
    QString m_backupFolder;
    QString m_baseName;
    QPointer<Tfm8DialogZip> m_progress;
    ZipBackup::BackupResult m_result;
};

// The backup of the current user; interactive shows the selection, else it runs at once. The progress
// window belongs to owner (the active window when none). The result of the last run.
ZipBackup::BackupResult CreateBackup(const QString &user, const QString &mailRoot, bool interactive,
                                     QWidget *owner = nullptr);
