#pragma once
// "Outlook importieren": an Outlook data file (".pst", ".ost") is chosen, its mail folders are listed
// with their message counts, and the marked ones are written as import spool files for the local
// folders "Outlook " + folder name, which the dialog then files into the folder tree (FolderTree) with
// its progress shown. The file is read by a worker; "Abbrechen" stops the reading between two messages
// and the filing after the message it is at.
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "store/OutlookImport.h"

#include <QDialog>
#include <QStringList>

#include <atomic>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TfmXEDialogImportMessagesOutlook : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogImportMessagesOutlook(QWidget *owner = nullptr);
    ~TfmXEDialogImportMessagesOutlook() override;

    bool ChooseFile();                  // "Durchsuchen...": the open dialog, then OpenFile
    void OpenFile(const QString &path); // lists the file's folders (in the worker)
    void OpenTypedFile();               // the path typed into the file field, when it is a new one
    void ImportExecute();               // "Importieren": the marked folders
    bool busy() const;                  // the worker is reading
    bool listed() const { return m_listed; } // the folder list of the chosen file has come

    // After the dialog: the spool files (names) whose messages were read in the file.
    QStringList readFiles() const { return m_readFiles; }
    const OutlookImport::Result &importResult() const { return m_result; }

    QLineEdit *eFileName;
    QPushButton *btnOpen;
    QTreeWidget *tvFolders;
    QLabel *LMailCount;
    QProgressBar *ProgressBar1;
    QPushButton *btnImport;
    QPushButton *btnCancel;

protected:
    void reject() override;

private:
    Platform::MessageResult handleMessage(const Platform::Message &m);
    void startWorker(const QList<quint64> &folders, bool import);
    void updateButtons();
    // Files this import's spool files; false when "Abbrechen" stopped it (the rest is dropped).
    bool fileMessages();

    Platform::WindowHandle m_handle = 0;
    Platform::WorkerWatch m_worker;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QString m_file;
    bool m_listed = false;
    bool m_importing = false;
    bool m_filing = false;
    QStringList m_readFiles;
    OutlookImport::Result m_result;
};
