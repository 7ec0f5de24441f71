#pragma once
// "Konto einrichten (Express-Methode)": a new account from name, address and password, with the
// servers of the provider list; and "Liste von Providern mit eigener Domainvergabe", where the user
// picks the hosting provider of a domain the list does not know.
#include "core/AccountsFile.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class TfmXESettingsAccountProviderList : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXESettingsAccountProviderList(const QString &domain, QWidget *parent = nullptr);
    QListWidget *clbProvider = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void take();
    QString m_domain;
};

class TfmAccountAddExpress7 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAccountAddExpress7(QWidget *parent = nullptr);

    // The name of the account written (valid after OK).
    QString accountName() const { return m_savedName; }

    QLineEdit *eAccountName = nullptr;
    QLineEdit *eCreateSignOn = nullptr;
    QLineEdit *eCreateAddress = nullptr;
    QLineEdit *eCreatePassword = nullptr;
    QCheckBox *cbShowPassword = nullptr;
    QCheckBox *cbStandard = nullptr;
    QWidget *pnlServer = nullptr;
    QCheckBox *cbDoAuth = nullptr;
    QCheckBox *cbDoIMAP = nullptr;
    QLabel *lServerOut = nullptr;
    QLabel *lServerIn = nullptr;
    QLineEdit *eServerOut = nullptr;
    QLineEdit *eServerOutPort = nullptr;
    QLineEdit *eServerIn = nullptr;
    QLineEdit *eServerInPort = nullptr;
    QCheckBox *cbSSL = nullptr;
    QPushButton *btnTest = nullptr;
    QPushButton *btnTake = nullptr;
    QWidget *pnlUsername = nullptr;
    QLineEdit *eCreateUsername = nullptr;
    QPushButton *btnCheck = nullptr;
    QPushButton *btnCancel = nullptr;

    void Check();   // "Überprüfen"
    void Test();    // "Verbindung testen"
    void Take();    // "Übernehmen"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSettings();
    TKonto record() const;
    static QString incomingServer(const TKonto &k);
    static QString smtpServer(const TKonto &k);

    TStandardProvider m_provider;
    QString m_trusted; // certificates trusted in the test window, kept for the new account
    // The kinds of TLS the test found, each with the server (kind, host and port) it was found on:
    // the account takes them while those servers stay as they were.
    QString m_foundIn, m_foundInServer;
    QString m_foundSmtp, m_foundSmtpServer;
    bool m_imap = false;
    bool m_filling = false;
    QString m_savedName;
};
