#pragma once
// "Konto bearbeiten": the detailed wizard. A new account: name, address and password, then the
// servers of the address's domain are sought (without the password, over TLS only) and the one login
// checks the incoming server chosen; the server page shows the result for correction. An existing
// account opens on the server page. "Erweiterte Einstellungen" edits the rarer settings.
#include "core/unitGlobal.h"
#include "transport/accounts/DetectionJob.h"
#include "transport/accounts/WorkerChannel.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TIdLogCopyData;

class TfmXESettingsAccountEditAdvanced : public QDialog
{
    Q_OBJECT
public:
    TfmXESettingsAccountEditAdvanced(const TKonto &account, QWidget *parent = nullptr);
    TKonto account() const;

    QListWidget *lbPages = nullptr;
    QStackedWidget *pages = nullptr;
    QLineEdit *eAccountName = nullptr;
    QLineEdit *eSignOn = nullptr;
    QCheckBox *cbLeaveOnServer = nullptr;
    QCheckBox *cbAPOP = nullptr;
    QCheckBox *cbProtocol = nullptr;
    QCheckBox *cbStandard = nullptr;
    QLineEdit *eSMTP = nullptr;
    QLineEdit *eSMTPPort = nullptr;
    QCheckBox *cbDoAuth = nullptr;
    QCheckBox *cbTlsSmtp = nullptr;
    QCheckBox *cbAuthOther = nullptr;
    QLineEdit *eAuthUser = nullptr;
    QLineEdit *eAuthPassword = nullptr;
    QCheckBox *cbTlsIn = nullptr;
    QLineEdit *eInHost = nullptr;
    QLineEdit *eInPort = nullptr;
    QCheckBox *cbIdle = nullptr;
    QPushButton *btnOK = nullptr;

private:
    TKonto m_account;
};

class TfmXESettingsAccountEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXESettingsAccountEdit(QWidget *parent = nullptr);
    ~TfmXESettingsAccountEdit() override;

    // Edit mode: a copy of the record at the table index.
    void SetAccount(const TKonto &account, int index);
    TKonto account() const { return m_account; }
    bool isNew() const { return m_index < 0; }

    // Pages.
    QStackedWidget *pcPages = nullptr;
    QLineEdit *eSignOn = nullptr;
    QLineEdit *eAddress = nullptr;
    QLineEdit *eUserName = nullptr;
    QLineEdit *ePassWord = nullptr;
    QLineEdit *ePassWordAgain = nullptr;
    QCheckBox *cbShowPassword = nullptr;
    QPushButton *btnManual = nullptr;
    QListWidget *lbProgress = nullptr;
    QPlainTextEdit *mmProgressLog = nullptr;
    QLineEdit *eSignOn2 = nullptr;
    QLineEdit *eAddress2 = nullptr;
    QLineEdit *eAccountName2 = nullptr;
    QComboBox *cbServerType = nullptr;
    QLineEdit *eHost2IMAP = nullptr;
    QLineEdit *ePort2IMAP = nullptr;
    QLineEdit *eHost2POP3 = nullptr;
    QLineEdit *ePort2POP3 = nullptr;
    QLineEdit *eHost2SMTP = nullptr;
    QLineEdit *ePort2SMTP = nullptr;
    QLineEdit *eUserName2 = nullptr;
    QLineEdit *ePassword2 = nullptr;
    QCheckBox *cbShowPassword2 = nullptr;
    QPushButton *btnRecheck[3] = {nullptr, nullptr, nullptr};
    QProgressBar *pbBusy = nullptr;
    QPushButton *btnShowLog = nullptr;
    QPushButton *btnTestMail = nullptr;
    QPushButton *btnAdvanced = nullptr;
    QPlainTextEdit *mmServerLog = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnCancel = nullptr;

    bool detecting() const { return m_job != nullptr; }
    bool found(TServerKind kind) const { return m_found[int(kind)]; }

    void Next();        // "Weiter" / "Fertigstellen"
    void Manual();      // "Manuelle Einstellung"
    void Finish();      // "Fertigstellen"
    void Recheck(TServerKind kind);
    void SendTestMail();
    void ShowAdvanced();

protected:
    void reject() override;

private:
    bool validate(int page, QLineEdit *address, QLineEdit *password);
    void toServerPage();
    void startDetection(const QList<TServerKind> &kinds, bool verifyLogin);
    void detectionDone(const TDetectionOutcome &out);
    void takeCapabilities(TServerKind kind, const TProbeResult &r);
    void progressLine(int kind, const QString &text, bool tick, bool logged = false);
    void appendLog(const QString &line);
    void serverTypeChanged();
    void prefill(TServerKind kind);
    void noteTlsMode(TServerKind kind, const QString &host, const QString &port, const QString &mode);
    // The kind found for the server in the kind's fields; unknown: the usual kind of its port, or empty.
    QString tlsModeFor(TServerKind kind, bool usualWhenUnknown = true) const;
    QLineEdit *hostField(TServerKind kind) const;
    QLineEdit *portField(TServerKind kind) const;
    void formToRecord();
    void recordToForm();
    void setBusy(bool busy);

    TKonto m_account;
    int m_index = -1;
    QString m_openedName;
    bool m_found[3] = {false, false, false};
    // What a detection or a test found each kind's servers to speak, by host and port: the account
    // is saved with the kind found for the server in the fields, else with the usual kind of its port.
    QHash<QString, QString> m_foundTls[3];
    bool m_recheck = false;
    bool m_cancelled = false;
    TWorkerChannelPtr m_channel;
    std::shared_ptr<TIdLogCopyData> m_log;
    std::shared_ptr<TDetectionJob> m_job;
};
