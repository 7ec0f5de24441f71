#pragma once
// "Alle Empfangen": the small receive window with one row per account of a run and an error page.
// It takes the workers' WM_RECEIPTSTATE codes, ends the run once every account has reported, and
// closes itself 2 s later (20 s after an error or a click into the list).
#include "platform/WindowMessages.h"
#include "transport/receive/ReceiveRun.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TFolderTree;

class TfmMainReceiptWindow : public QWidget
{
    Q_OBJECT
public:
    // mainWindow gets the run's WM_MAINCOMMAND codes; mainWidget, when given, is where the window is
    // placed beside.
    explicit TfmMainReceiptWindow(Platform::WindowHandle mainWindow, QWidget *mainWidget = nullptr);
    ~TfmMainReceiptWindow() override;

    Platform::WindowHandle handle() const { return m_handle; }
    // A new run: rows and the keep-open flag cleared, caption "Empfang", page 0 with hidden tabs.
    void BeginRun();
    const TReceiptRunState &state() const { return m_state; }
    // The row's image: -1 none, 0 receiving, 1 done, 2 failed.
    static int rowImage(const QTreeWidgetItem *item);

    // Timer1 has fired: the window closes.
    void Timer1Timer();

    QTabWidget *AOP;
    QWidget *AOPInfo;
    QWidget *AOPError;
    QTreeWidget *AdvLVReceipt;
    QPlainTextEdit *MemoError;
    QTimer *Timer1;
    QWidget *PanelAbort;
    QPushButton *ButtonAbort;
    QTimer *TimerProgress;
    // On the error page while a server's certificate was refused: asks whether to trust it.
    QPushButton *btnTrustCertificate;
    void TrustCertificates();
    // Offered once a certificate is trusted: a new run for the accounts that now trust theirs.
    QPushButton *btnReceiveAgain;
    void ReceiveAgain();

    // A run over SendReceiptRecords: rules reloaded while they changed, the window prepared, the run
    // thread started; the run's codes go to mainWindow.
    void StartRun(Platform::WindowHandle mainWindow, TFolderTree *tree);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Platform::MessageResult onReceiptState(const Platform::Message &message);
    void resizeAndPlace();
    void showIfActive();

    TReceiptRunState m_state;
    QWidget *m_mainWidget;
    Platform::WindowHandle m_mainWindow = 0;
    TFolderTree *m_tree = nullptr;
    QStringList m_trusted; // accounts whose refused certificate is trusted now
    Platform::WindowHandle m_handle = 0;
    bool m_timerStarted = false;
    int m_rowHeight = 0;
    int m_baseHeight = 0;
    struct Refused
    {
        QString account, certificate, fingerprint;
    };
    QList<Refused> m_refused;
};

// The receive window, created on first use and kept.
extern TfmMainReceiptWindow *fmMainReceiptWindow;

// Starts a run over the records: rules reloaded while they changed, the window prepared, the run
// thread started. The run's codes go to mainWindow.
void ReceiveAll(Platform::WindowHandle mainWindow, TFolderTree *tree, QWidget *mainWidget = nullptr);
