#pragma once
// "Nachrichtenordner wiederherstellen": the folder files of a backup, ticked ones to be shown below
// "BackUp Ordner"; and RestoreBackupPart, the entry of the main window's restore actions.
#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TfmXEDialogRestore : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogRestore(const QStringList &files, QWidget *owner = nullptr);
    // The ticked files, after "Start".
    QStringList checkedFiles() const;

    QLabel *Label1;
    QTreeWidget *lvRestore;
    QPushButton *aRestore;
    QPushButton *aCancel;
    QPushButton *btnAll;
    QPushButton *btnNone;
    QProgressBar *ProgressBar1;
};

// The ZIP the user picks for a restore, starting in the backup folder; empty when cancelled.
QString ChooseBackupZip(QWidget *owner = nullptr);
// The main window's restore actions; always 1.
int RestoreBackupPart(int type);
