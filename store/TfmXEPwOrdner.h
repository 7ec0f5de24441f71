#pragma once
// "Passwort eingeben": the password prompt of an encrypted folder.
#include "store/OrdnerFile.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

class TfmXEPwOrdner : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEPwOrdner(QWidget *owner = nullptr);

    // Shows the prompt modally; nothing when cancelled.
    static std::optional<FolderPasswordAnswer> ask();

    QLineEdit *editPassword;
    QCheckBox *cbKlarText;
    QCheckBox *cbclearPassphrase;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void aOkExecute();
};
