#pragma once
// "Import Thunderbird": the mailbox files of a mail program's profile, split into import spool files.
#include "store/MailImport.h"
#include "store/WizardFrame.h"

class QLineEdit;
class QListWidget;
class QProgressBar;

class TfmXEDialogImportMessagesThunderbird : public WizardFrame
{
    Q_OBJECT
public:
    explicit TfmXEDialogImportMessagesThunderbird(QWidget *owner = nullptr);

    // True when profiles were found or the user picked a folder.
    bool ReadProfiles();
    // Splits the ticked mailboxes into spool files; the number of messages.
    int Finish();

    QLineEdit *eProfileFolder;
    QPushButton *btnProfileFolder;
    QListWidget *lbProfiles;
    QListWidget *lbKonten;
    QListWidget *lbFiles;
    QProgressBar *ProgressBar1;

protected:
    void pageShown(int index) override;

private:
    void showProfile(int row);
    // Lists the profiles of a folder typed into eProfileFolder, once per folder.
    void readTypedFolder();
    template<class Wizard> friend void ReadTypedProfileFolder(Wizard &);
    void showAccount(int row);

    QString m_readFolder; // the folder whose profiles are listed
    QList<MailImport::NamedPath> m_profiles;
    QList<MailImport::NamedPath> m_folders;
    QList<MailImport::NamedPath> m_files;
};
