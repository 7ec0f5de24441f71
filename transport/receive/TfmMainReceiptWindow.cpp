/*
 * Shows a receive run in a small tool window and closes it again once the run is over. Messages
 * from the workers reach onReceiptState through the registered handle; m_state works out which row
 * changed, and that row is copied to the tree item at the same index, so rows and items must be
 * cleared and added in step. The first message that finds the run ended starts Timer1, whose
 * timeout closes the window. Refused certificates gather in m_refused, the accounts the user then
 * trusts in m_trusted, and ReceiveAgain builds a new run from the latter. StartRun has to reset
 * all of this before the run thread starts.
 */
#include "transport/receive/TfmMainReceiptWindow.h"

#include "core/UnitStates.h"
#include "transport/HRules.h"
#include "transport/accounts/AccountRecords.h"
#include "transport/accounts/TfmTrustCertificate.h"
#include "transport/receive/ReceiveRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmMainReceiptWindow *fmMainReceiptWindow = nullptr;

namespace {

// Holds the image number beside the icon in column 0, because rowImage could not get the number
// back from a QIcon.
constexpr int kImageRole = Qt::UserRole + 1;
// showEvent adds another 20 pixels, so the window sits 33 pixels inside the main window's side
// edge.
constexpr int kMargin = 13;

// A number outside 0 to 2, such as -1 for a row without an image, gives a null icon, which also
// removes an icon set earlier.
QIcon imageIcon(const QWidget *w, int image)
{
    switch (image) {
    case 0:
        return w->style()->standardIcon(QStyle::SP_BrowserReload);
    case 1:
        return w->style()->standardIcon(QStyle::SP_DialogApplyButton);
    case 2:
        return w->style()->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
        return {};
    }
}

} // namespace

// The window has no parent, so Qt does not delete it along with the main widget. mainWidget is
// kept as a plain pointer and read at each placement; it has to live as long as this window can be
// shown.
TfmMainReceiptWindow::TfmMainReceiptWindow(Platform::WindowHandle mainWindow, QWidget *mainWidget)
    : QWidget(nullptr, Qt::Tool), m_state(mainWindow), m_mainWidget(mainWidget), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("fmMainReceiptWindow"));
    setWindowTitle(QStringLiteral("Alle Empfangen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    AOP = new QTabWidget(this);
    AOP->setObjectName(QStringLiteral("AOP"));
    AOPInfo = new QWidget;
    AOPInfo->setObjectName(QStringLiteral("AOPInfo"));
    AOPError = new QWidget;
    AOPError->setObjectName(QStringLiteral("AOPError"));
    AOP->addTab(AOPInfo, QStringLiteral("Info"));
    AOP->addTab(AOPError, QStringLiteral("Fehler"));
    layout->addWidget(AOP);

    AdvLVReceipt = new QTreeWidget(AOPInfo);
    AdvLVReceipt->setObjectName(QStringLiteral("AdvLVReceipt"));
    AdvLVReceipt->setHeaderLabels({QStringLiteral("Konto"), QStringLiteral("Nachricht(en)"), QStringLiteral("Aktion")});
    AdvLVReceipt->setRootIsDecorated(false);
    // resizeAndPlace measures the first row only and multiplies, which needs rows of equal height.
    AdvLVReceipt->setUniformRowHeights(true);
    AdvLVReceipt->setColumnWidth(0, 110);
    AdvLVReceipt->setColumnWidth(1, 90);
    auto *infoLayout = new QVBoxLayout(AOPInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(AdvLVReceipt);

    MemoError = new QPlainTextEdit(AOPError);
    MemoError->setObjectName(QStringLiteral("MemoError"));
    MemoError->setReadOnly(true);
    QFont small = MemoError->font();
    // pointSizeF is -1 for a font sized in pixels; such a font keeps its size.
    if (small.pointSizeF() > 1)
        small.setPointSizeF(small.pointSizeF() - 1);
    MemoError->setFont(small);
    auto *errorLayout = new QVBoxLayout(AOPError);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->addWidget(MemoError);
    btnTrustCertificate = new QPushButton(QStringLiteral("Zertifikat vertrauen..."), AOPError);
    btnTrustCertificate->setObjectName(QStringLiteral("btnTrustCertificate"));
    btnTrustCertificate->hide();
    errorLayout->addWidget(btnTrustCertificate);
    connect(btnTrustCertificate, &QPushButton::clicked, this, &TfmMainReceiptWindow::TrustCertificates);
    btnReceiveAgain = new QPushButton(QStringLiteral("Erneut empfangen"), AOPError);
    btnReceiveAgain->setObjectName(QStringLiteral("btnReceiveAgain"));
    btnReceiveAgain->hide();
    errorLayout->addWidget(btnReceiveAgain);
    connect(btnReceiveAgain, &QPushButton::clicked, this, &TfmMainReceiptWindow::ReceiveAgain);

    // Carried by the form, never shown or used by receiving.
    PanelAbort = new QWidget(this);
    PanelAbort->setObjectName(QStringLiteral("PanelAbort"));
    ButtonAbort = new QPushButton(QStringLiteral("Abbrechen"), PanelAbort);
    ButtonAbort->setObjectName(QStringLiteral("ButtonAbort"));
    PanelAbort->hide();
    TimerProgress = new QTimer(this);
    TimerProgress->setObjectName(QStringLiteral("TimerProgress"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfmMainReceiptWindow::Timer1Timer);

    // A click into the list keeps the window open.
    connect(AdvLVReceipt, &QTreeWidget::itemPressed, this, [this] { m_state.SetKeepOpen(); });

    // Height of the window without rows: a title bar of 30 and a header of 24 pixels give 58.
    // resizeAndPlace adds the rows to it.
    m_baseHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight) + AdvLVReceipt->header()->sizeHint().height() + 4;
    setGeometry(0, 0, 320, m_baseHeight);
    AOP->tabBar()->hide();

    // Registered last, when the widgets that onReceiptState writes to exist.
    m_handle = Platform::registerWindow(
        this, [this](const Platform::Message &m) -> Platform::MessageResult {
            if (m.id == Platform::WM_RECEIPTSTATE)
                return onReceiptState(m);
            return 0;
        },
        QStringLiteral("TfmMainReceiptWindow"));
}

TfmMainReceiptWindow::~TfmMainReceiptWindow()
{
    // The registered handler captures this, so it must be gone before the object is.
    Platform::unregisterWindow(m_handle);
    // With the pointer cleared, the next ReceiveAll creates a new window.
    if (fmMainReceiptWindow == this)
        fmMainReceiptWindow = nullptr;
}

// An item without a stored number counts as -1, the same as a row without an image.
int TfmMainReceiptWindow::rowImage(const QTreeWidgetItem *item)
{
    const QVariant v = item->data(0, kImageRole);
    return v.isValid() ? v.toInt() : -1;
}


void TfmMainReceiptWindow::BeginRun()
{
    // A close still pending from the previous run would otherwise hit the new one.
    Timer1->stop();
    AdvLVReceipt->clear();
    MemoError->clear();
    m_refused.clear();
    m_trusted.clear();
    btnTrustCertificate->hide();
    btnReceiveAgain->hide();
    m_state.Begin();
    m_timerStarted = false;
    // Makes resizeAndPlace measure again at the first row of this run.
    m_rowHeight = 0;
    setWindowTitle(QStringLiteral("Empfang"));
    AOP->setCurrentIndex(0);
    AOP->tabBar()->hide();
    resize(320, m_baseHeight);
}

// Needs both the user's setting and an active application. Otherwise the window stays hidden,
// while its rows are filled all the same.
void TfmMainReceiptWindow::showIfActive()
{
    if (States.ShowMainSendReceipt && QGuiApplication::applicationState() == Qt::ApplicationActive)
        show();
}

void TfmMainReceiptWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // On activation the window moves beside the main window.
    const QRect main = m_mainWidget ? m_mainWidget->frameGeometry() : screen()->availableGeometry();
    // Positions 1 and 3 mean the right side, the others the left. With a main window at 100, 1000
    // wide, and this window 320 wide, the right side gives 100 + 1000 - 320 - 33 = 747 and the
    // left side 133.
    const int pos = States.MainReceiptPosition;
    const int left = pos == 1 || pos == 3 ? main.left() + main.width() - width() - kMargin - 20 : main.left() + kMargin + 20;
    move(left, y());
}

// Sets the height from the row count, then the vertical place; the horizontal one is left to
// showEvent.
void TfmMainReceiptWindow::resizeAndPlace()
{
    const int rows = AdvLVReceipt->topLevelItemCount();
    // Measured once per run. A view that has no layout yet can report no height, and 14 is taken
    // then.
    if (m_rowHeight == 0 && rows > 0) {
        m_rowHeight = AdvLVReceipt->visualItemRect(AdvLVReceipt->topLevelItem(0)).height();
        if (m_rowHeight <= 0)
            m_rowHeight = 14;
    }
    // Three rows of 18 pixels on a base of 58 give 112, or 198 once the run has had an error and
    // the error page needs its 86.
    const int h = rows * m_rowHeight + m_baseHeight + (m_state.HadError() ? 86 : 0);
    resize(width(), h);
    const QRect main = m_mainWidget ? m_mainWidget->frameGeometry() : screen()->availableGeometry();
    const int pos = States.MainReceiptPosition;
    int top;
    // Positions 0 and 1 hang from the top, the others stand on the bottom edge: with a main window
    // from 0 to 1000 and a height of 112 the top is 888, or 788 when the main window is maximised.
    if (pos == 0 || pos == 1)
        top = main.top() + m_baseHeight;
    else
        top = main.top() + main.height() - h - (m_mainWidget && m_mainWidget->isMaximized() ? 100 : 0);
    move(x(), top);
}

// Answers 0 for a message without a record and 1 for one it has handled.
Platform::MessageResult TfmMainReceiptWindow::onReceiptState(const Platform::Message &m)
{
    const TSendReceiptRecord *record = m.payload<TSendReceiptRecord>();
    if (!record)
        return 0;
    const int code = int(m.wParam);
    // A code that touches no row gives -1; the check for the end of the run below is made all the
    // same.
    const int index = m_state.Apply(code, *record);
    if (index >= 0) {
        const TReceiptRow &row = m_state.Rows()[size_t(index)];
        QTreeWidgetItem *item = AdvLVReceipt->topLevelItem(index);
        if (!item)
            item = new QTreeWidgetItem(AdvLVReceipt);
        item->setText(0, row.Account);
        item->setText(1, row.CountText);
        // A row keeps one line; the whole text (a certificate's details) is on the error page.
        item->setText(2, row.StateText.section(QLatin1Char('\n'), 0, 0));
        item->setToolTip(2, row.Hint);
        item->setData(0, kImageRole, row.Image);
        item->setIcon(0, imageIcon(this, row.Image));
        // Sized and placed before it is shown, so that it does not appear with the height of the
        // previous row count.
        if (code == kReceiptRowAdded) {
            resizeAndPlace();
            showIfActive();
        }
        if (code == kReceiptFailed) {
            // Done once per run: the tabs appear and the error page comes to the front. Later
            // errors only add their text.
            if (m_state.FirstErrorPending) {
                m_state.FirstErrorPending = false;
                AOP->tabBar()->show();
                AOP->tabBar()->setFixedHeight(26);
                AOP->setCurrentIndex(1);
                // Grown here directly, because resizeAndPlace runs only when a row is added; from
                // then on it counts the 86 itself through HadError. At the bottom positions the
                // window moves up by nearly the same amount, so its lower edge stays about where
                // it was.
                resize(width(), height() + 86);
                if (States.MainReceiptPosition >= 2)
                    move(x(), y() - 85);
            }
            MemoError->appendPlainText(row.Hint);
            if (!record->CertificateFingerprint.isEmpty()) {
                m_refused.append({record->AccountName, record->Certificate, record->CertificateFingerprint});
                btnTrustCertificate->show();
            }
            AdvLVReceipt->setCurrentItem(item);
            // An error brings the window up even where the user has switched it off; showIfActive
            // would respect that setting.
            if (QGuiApplication::applicationState() == Qt::ApplicationActive)
                show();
        }
    }
    // Messages can still arrive after the end; the flag keeps them from starting the timer again.
    if (m_state.Ended() && !m_timerStarted) {
        m_timerStarted = true;
        btnReceiveAgain->setVisible(!m_trusted.isEmpty());
        Timer1->setInterval(m_state.CloseInterval());
        Timer1->start();
    }
    return 1;
}

// Each refused certificate is shown; the one the user trusts stays trusted for its account, and the
// next receive run connects with it.
void TfmMainReceiptWindow::TrustCertificates()
{
    m_state.SetKeepOpen();
    Timer1->stop(); // the window stays while the user reads
    // The loop runs over a copy, so that a failure reported while a question is open cannot change
    // the list under it.
    const QList<Refused> refused = m_refused;
    for (const Refused &r : refused) {
        QString server;
        for (const TKonto &k : Konten)
            if (k.AccountName == r.account)
                server = k.ServerType == 1 ? k.HostIMAP + QLatin1Char(':') + k.HostIMAPPort : k.HostPop3 + QLatin1Char(':') + k.HostPop3Port;
        // The fingerprint is stored only after the user agreed, and the confirmation is written
        // only if storing succeeded too.
        if (AskTrustCertificate(r.account, server, r.certificate, this) && TrustAccountCertificate(r.account, r.fingerprint)) {
            MemoError->appendPlainText(
                QStringLiteral("Das Zertifikat wird für das Konto \"%1\" ab jetzt als vertrauenswürdig angenommen.").arg(r.account));
            // One entry per account, however many refusals it had, since ReceiveAgain makes a
            // record from each entry.
            if (!m_trusted.contains(r.account))
                m_trusted << r.account;
        }
    }
    MemoError->moveCursor(QTextCursor::End);
    MemoError->ensureCursorVisible();
    m_refused.clear();
    btnTrustCertificate->hide();
    // A new run only once this one has ended (other accounts may still be receiving).
    btnReceiveAgain->setVisible(!m_trusted.isEmpty() && m_state.Ended());
    // The run had ended already, so the timer stopped above has to start again, now with 20
    // seconds because of SetKeepOpen.
    if (m_timerStarted) {
        Timer1->setInterval(m_state.CloseInterval());
        Timer1->start();
    }
}

void TfmMainReceiptWindow::ReceiveAgain()
{
    if (!m_state.Ended())
        return;
    const QStringList accounts = m_trusted;
    SendReceiptRecords.clear();
    for (const QString &name : accounts) {
        for (size_t i = 0; i < Konten.size(); ++i) {
            if (Konten[i].AccountName != name)
                continue;
            TSendReceiptRecord r;
            // Row counts within the new run, AccountIndex within Konten: a single trusted account
            // at Konten[4] gets row 0 and index 4.
            r.Row = qint32(SendReceiptRecords.size());
            r.AccountName = name;
            r.AccountIndex = qint32(i);
            r.ServerType = Konten[i].ServerType;
            SendReceiptRecords.push_back(r);
        }
    }
    // Reached when none of the trusted names is found in Konten; the window then stays as it is.
    if (SendReceiptRecords.empty())
        return;
    StartRun(m_mainWindow, m_tree);
}

void TfmMainReceiptWindow::StartRun(Platform::WindowHandle mainWindow, TFolderTree *tree)
{
    m_mainWindow = mainWindow;
    m_tree = tree;
    // Nothing clears the flag: every run reads the rules and lists again, so that an entry added from a
    // message or a contact added to the address book takes effect at the next run.
    if (RulesChanged) {
        if (!HRules)
            HRules = std::make_unique<THRules>();
        HRules->LoadRules(false, true);
    }
    // The old rows must be gone before the thread starts, because the new run's messages are
    // matched to items by index.
    BeginRun();
    showIfActive();
    StartReceiveRun(m_handle, m_mainWindow, SendReceiptRecords, tree);
}

// For a shown window closeEvent has already called Closed, so one run can reach Closed twice.
void TfmMainReceiptWindow::Timer1Timer()
{
    Timer1->stop();
    close();
    m_state.Closed(); // also when the window was never shown
}

// Closing only hides the window, as it is not set to be deleted on close; fmMainReceiptWindow
// stays valid for the next run.
void TfmMainReceiptWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    m_state.Closed();
}

// SendReceiptRecords must be filled before the call. mainWidget counts only when the window is
// created; later calls keep the first one.
void ReceiveAll(Platform::WindowHandle mainWindow, TFolderTree *tree, QWidget *mainWidget)
{
    if (!fmMainReceiptWindow)
        fmMainReceiptWindow = new TfmMainReceiptWindow(mainWindow, mainWidget);
    fmMainReceiptWindow->StartRun(mainWindow, tree);
}
