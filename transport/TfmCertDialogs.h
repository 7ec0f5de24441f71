#pragma once
// The certificate dialogs of an account: its certificate page ("Zertifikat bearbeiten"), the import of
// an own certificate with its private key, and the import of a recipient's public certificate.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class TfmCertProperty : public QDialog
{
    Q_OBJECT
public:
    TfmCertProperty(int accountIndex, QWidget *owner = nullptr);

    QLabel *Label1;
    QTextEdit *reInfo;
    QCheckBox *cbSign;
    QCheckBox *cbEncrypt;
    QPushButton *aOk;
    QPushButton *aCancel;
    QPushButton *aImport;

    // The certificate text and "&OK"; the two check boxes from the account only when the page opens: an
    // import made on the page keeps what the person ticked there.
    void refresh(bool fromAccount = true);

private:
    void aOkExecute();
    void aImportExecute();
    int m_account;
};

class TfmCertImport : public QDialog
{
    Q_OBJECT
public:
    TfmCertImport(int accountIndex, QWidget *owner = nullptr);

    QLabel *Label1;
    QLineEdit *edFile;
    QLineEdit *edPassword;
    QCheckBox *cbKlarText;
    QPushButton *aImport;
    QPushButton *aClose;

private:
    void updateActions();
    void aImportExecute();
    int m_account;
};

class TfmCertImportPublic : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCertImportPublic(QWidget *owner = nullptr);

    QLineEdit *edFile;
    QPushButton *aImport;
    QPushButton *aClose;

private:
    void aImportExecute();
};
