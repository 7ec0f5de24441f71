#pragma once
// "Nachrichten importieren": the choice of the source, which starts its dialog; the spool files of
// the mbox and .dbx sources are filed after their dialog has closed.
#include <QDialog>

class QButtonGroup;
class QPushButton;
class QRadioButton;

class TfmXEDialogImportMessages : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogImportMessages(QWidget *owner = nullptr);

    void aOkExecute();

    QRadioButton *RadioGroup1[5];
    QButtonGroup *group;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};
