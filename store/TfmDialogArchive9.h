#pragma once
// "Archivordner einrichten": where an IMAP account's archived messages go, and whether they leave the
// source folder.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;

class TfmDialogArchive9 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmDialogArchive9(int accountIndex, QWidget *owner = nullptr);

    QButtonGroup *ORGDest;
    QButtonGroup *ORGMove;
    QCheckBox *cbNoOptionsChange;
    QPushButton *aOk;
    QPushButton *aCancel;
    QPushButton *aHelp;

private:
    void aOkExecute();
    int m_account;
};

// True when the account's archive settings apply (the dialog ended with OK, or it is not to be shown
// again in this run).
bool ShowArchiveFolderDialog(int accountIndex, QWidget *owner = nullptr);
