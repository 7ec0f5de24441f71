#pragma once
// "IP oder Adresse auflösen": resolves an address to its host name, or a name to its address and back.
// Shown modally and freed by its caller, like the program's other dialogs.
#include <QDialog>

class QLineEdit;

class TfmXEDialogResolveIpOrName : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogResolveIpOrName(QWidget *parent = nullptr);

private:
    void start();
    QLineEdit *eInput;
    QLineEdit *eResult;
};
