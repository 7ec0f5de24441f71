#pragma once
// "Import von Nachrichten": the mbox files (mbx, mbox, mbs) of a folder, split into import spool files.
#include "store/MailImport.h"
#include "store/WizardFrame.h"

class QLabel;
class QLineEdit;
class QListWidget;

class TfmXEDialogImportMessagesMBOX : public WizardFrame
{
    Q_OBJECT
public:
    explicit TfmXEDialogImportMessagesMBOX(QWidget *owner = nullptr);

    // Sets the source name and lists the mailbox files of the documents folder.
    void ReadFolderMBoxProgram(const QString &source);
    void ReadFolder(const QString &folder);
    // Splits one file into spool files; the number of messages.
    int Get_MBX_Mails(const QString &file);
    int Finish();

    QLineEdit *eFolderName;
    QPushButton *spDir;
    QListWidget *lbFiles;
    QLabel *LMailCount;

protected:
    void pageShown(int index) override;

private:
    void readTypedFolder();

    QString m_source;
    QString m_folder;
    MailImport::SpoolWriter m_writer;
};
