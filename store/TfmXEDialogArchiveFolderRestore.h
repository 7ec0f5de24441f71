#pragma once
// "Archivordner auswählen": archive files of a directory shown again as folders below
// "Archiverte Ordner" for the current run.
#include "store/WizardFrame.h"

#include <atomic>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTreeWidget;
class TTreeNode;

class TfmXEDialogArchiveFolderRestore : public WizardFrame
{
    Q_OBJECT
public:
    explicit TfmXEDialogArchiveFolderRestore(QWidget *owner = nullptr);

    void ListDirectory(const QString &dir);
    QString directory() const { return m_dir; }
    // Restores the checked rows; the new folder nodes.
    QList<TTreeNode *> Finish();

    QLineEdit *ADVDEPathName;
    QTreeWidget *AdvLV;
    QLabel *LOne;
    QProgressBar *AdvPBOne;
    QProgressBar *AdvPBAll;

protected:
    void reject() override;

private:
    QString m_dir;
    std::atomic<bool> m_abort{false};
};
