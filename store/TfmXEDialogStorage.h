#pragma once
// "Nachrichten archivieren": the selected messages of a folder into its storage file.
#include "store/StorageFiles.h"

#include <QDialog>
#include <QList>
#include <QSet>

class QLineEdit;
class QProgressBar;
class QPushButton;
class TTreeNode;

class TfmXEDialogStorage : public QDialog
{
    Q_OBJECT
public:
    // positions: the selected messages of the node's folder, in list order.
    TfmXEDialogStorage(QWidget *owner, TTreeNode *node, const QList<qint32> &positions);

    void LoadStorageFile();
    void WriteStorageFile();
    void setDirectory(const QString &dir);
    QString storageFile() const { return m_file; }
    const StorageFiles::WriteResult &result() const { return m_result; }

    QLineEdit *eDir;
    QProgressBar *progress;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *m_browse = nullptr;
    TTreeNode *m_node;
    QList<qint32> m_positions;
    QString m_dir;
    QString m_file;
    QSet<QString> m_ids;
    StorageFiles::WriteResult m_result;
};
