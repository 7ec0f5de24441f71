#pragma once
// "Import Windows Mail (Vista)": the message folders of the platform's former mail program, filed
// directly into folders below "Import Windows Mail". On this system its profile folder lies on a
// Windows partition or in a compatibility-layer prefix, which the user picks.
#include "store/MailImport.h"
#include "store/WizardFrame.h"

#include <atomic>

class QLineEdit;
class QListWidget;
class QProgressBar;
class TTreeNode;

class TfmXEDialogImportMessagesWindowsMail : public WizardFrame
{
    Q_OBJECT
public:
    explicit TfmXEDialogImportMessagesWindowsMail(QWidget *owner = nullptr);

    // True when the wizard has something to show.
    bool ReadProfiles();
    void Finish();

    QLineEdit *eProfileFolder;
    QListWidget *lbProfiles;
    QListWidget *lbKonten;
    QListWidget *lbFiles;
    QProgressBar *AdvPBOne;
    QProgressBar *AdvPBAll;

protected:
    void pageShown(int index) override;
    void reject() override;

private:
    void showProfile(int row);
    // Lists the profiles of a folder typed into eProfileFolder, once per folder.
    void readTypedFolder();
    template<class Wizard> friend void ReadTypedProfileFolder(Wizard &);
    TTreeNode *targetFor(const QString &name);

    QString m_readFolder; // the folder whose profiles are listed
    QList<MailImport::NamedPath> m_profiles;
    QList<MailImport::NamedPath> m_folders;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
};
