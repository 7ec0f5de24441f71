#pragma once
// "Import von Outlook Express (MBX - Format)": the folders of the older mail program's store, the
// messages of one folder, and the marked ones written as import spool files for "OE " + folder name.
#include "store/DbxReader.h"
#include "store/WizardFrame.h"

#include <atomic>

class QLabel;
class QListWidget;
class QProgressBar;
class QTreeWidget;

// The store folder named in the registry ("Store Root", environment variables expanded); empty
// when none is named.
QString GetOEStoreRoot();

class TfmXEDialogImportOEExpress : public WizardFrame
{
    Q_OBJECT
public:
    explicit TfmXEDialogImportOEExpress(const QString &storeFolder, QWidget *owner = nullptr);

    void ShowFolder(int row);
    // Writes the selected messages as spool files; false (and back to the first page) when none is.
    bool Finish();

    QListWidget *ListBox1;
    QTreeWidget *ListView1;
    QPushButton *btnSelectAll;
    QLabel *LMailCount;
    QLabel *LPosition;
    QProgressBar *ProgressBar1;

protected:
    void reject() override;

private:
    QString m_store;
    QString m_currentFile;
    QList<Dbx::FolderInfo> m_folders;
    QList<Dbx::MessageInfo> m_messages;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
};
