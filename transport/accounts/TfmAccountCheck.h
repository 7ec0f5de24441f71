#pragma once
// "Konto Verbindungstest": the account test's window. The test runs on a worker thread; the window
// shows the protocol as it comes and, at the end, one line and one box per server.
#include "core/unitGlobal.h"
#include "transport/accounts/AccountCheck.h"
#include "transport/accounts/WorkerChannel.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TfmAccountCheck : public QDialog
{
    Q_OBJECT
public:
    TfmAccountCheck(const TAccountCheckParams &params, QWidget *parent = nullptr);
    ~TfmAccountCheck() override;

    TAccountCheckResult result() const { return m_result; }
    bool finished() const { return m_finished; }

    QCheckBox *cbSMTP = nullptr;
    QCheckBox *cbIncoming = nullptr;
    QPlainTextEdit *mmLog = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnTrust = nullptr; // shown when a certificate was refused
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void start();
    void report(const TAccountCheckResult &r);
    void saveAs();
    void trustCertificate();

    TAccountCheckParams m_params;
    TWorkerChannelPtr m_channel;
    std::shared_ptr<TAccountCheckRun> m_run;
    TAccountCheckResult m_result;
    QStringList m_trusted;
    bool m_started = false;
    bool m_finished = false;
};

// The account test as the dialogs start it: asks first, needs the computer online, asks for a missing
// password (cancelling that ends the test), shows the window modally. True when both tests passed;
// result, when given, gets the test's outcome.
bool ShowAccountCheck(const TAccountCheckParams &params, QWidget *parent = nullptr, TAccountCheckResult *result = nullptr);
// The stored settings of the account at that table index.
TAccountCheckParams AccountCheckParamsOf(const TKonto &account);
