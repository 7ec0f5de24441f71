#include "shell/actions/ReceiveSendActions.h"

#include "core/AccountTable.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/CodePage.h"
#include "shell/app/MainTimers.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/app/MessageHub.h"
#include "shell/actions/ReceiveSend.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailFolder.h"
#include "transport/SharpSMTPThread.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "store/MailList.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

using namespace Platform;

QByteArray GreetingMailText(bool english)
{
    Q_INIT_RESOURCE(greeting);
    QFile file(english ? QStringLiteral(":/greeting/rcGreeting_en.eml") : QStringLiteral(":/greeting/rcGreeting.eml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    text.replace("\r\n", "\n");
    QList<QByteArray> lines = text.split('\n');
    // The greeting is dated by the start that adds it, not by when it was written.
    for (QByteArray &line : lines) {
        if (line.isEmpty())
            break; // end of the header
        if (line.startsWith("Date:"))
            line = "Date: " + InternetDateText(QDateTime::currentDateTime()).toLatin1();
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join("\r\n") + "\r\n";
}

TReceiveSendActions::TReceiveSendActions(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("ReceiveSendActions"));
    installReceiveActions();
    m_sendAll = window->findChild<QAction *>(QStringLiteral("cSendMailOutAll"));
    m_sendAndReceive = window->findChild<QAction *>(QStringLiteral("cSendAndReceive"));
    m_sendOne = new QAction(QStringLiteral("Einzeln senden"), window);
    m_sendOne->setObjectName(QStringLiteral("cSendMailOut"));
    m_sendOne->setEnabled(false);
    connect(m_sendOne, &QAction::triggered, this, [this] { SendMailOut(); });
    if (m_sendAll && m_sendAndReceive) {
        m_sendAndReceive->setEnabled(m_sendAll->isEnabled());
        connect(m_sendAll, &QAction::changed, this, [this] { m_sendAndReceive->setEnabled(m_sendAll->isEnabled()); });
    }
    // On the ribbon's start page right after "Alle senden".
    if (window->MenuPager)
        window->MenuPager->insertAfter(QStringLiteral("PageStart"), m_sendAll, {m_sendOne});

    if (TFolderTreePane *tree = window->treePane())
        connect(tree, &TFolderTreePane::folderChanged, this, [this] { UpdateSendActions(); });
    if (TMailListPane *list = window->listPane()) {
        connect(list, &TMailListPane::selectedMailChanged, this, [this] { UpdateSendActions(); });
        connect(&list->list().selection(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateSendActions(); });
    }
    if (window->ProgressBar1) {
        m_progressBar = window->ProgressBar1;
        window->ProgressBar1->installEventFilter(this);
    }

    TMessageHub *hub = window->hub();
    hub->on(WM_MAINCOMMAND, 640, [this](const Message &m) {
        EnableReceiveActions(m.value() == 1);
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 512, [this](const Message &) {
        MakeGreetingMail();
        return 0;
    });
    // The enabled states first: the quick band's copies take them over.
    hub->on(WM_MAINCOMMAND, 710, [this](const Message &) {
        UpdateSendActions();
        m_window->UpdateQuickBandActions();
        return 0;
    });
    hub->on(WM_COPYDATA, CD_OUTBOXRESULT, [](const Message &m) -> MessageResult {
        const QString text = Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0);
        if (m.wParam == 4) {
            HandleOutboxReply(text);
        } else if (m.wParam == 12 && !text.isEmpty()) {
            NkDlg::Msg(text, MsgDlgType::Information, mbOK);
            WriteLog(LogGeneral, QStringLiteral("SMIME OUTBOX FILE"), text);
        } else if (m.wParam == 11 && !text.isEmpty()) {
            // What the library has to say beside the send (a sent copy it could not put on the server):
            // in the status field, where the run's other news is.
            WriteLog(LogGeneral, QStringLiteral("SMIME"), text);
            ShowSendProblemInStatus(text);
        }
        return 0;
    });
}

void TReceiveSendActions::installReceiveActions()
{
    TfmBrisel *w = m_window;
    auto make = [w](const char *name, const QString &caption, bool enabled) {
        auto *a = new QAction(caption, w);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        return a;
    };
    QAction *sendAll = make("cSendMailOutAll", QStringLiteral("Alle senden"), true);
    // Clicked with nothing to do, each says so (the timers' runs stay silent).
    connect(sendAll, &QAction::triggered, this, [this] {
        if (SendMailOutAll() == 0 && !OutboxHasMessages())
            NkDlg::Msg(QStringLiteral("Im Postausgang liegen keine Nachrichten zum Senden."), MsgDlgType::Information, mbOK);
    });
    QAction *both = make("cSendAndReceive", QStringLiteral("Alle empfangen \nund senden"), true);
    connect(both, &QAction::triggered, this, [this] {
        if (CheckAccountsExist())
            SendAndReceive();
    });
    QAction *toggle = make("aToggleTrayMenuOnline", QStringLiteral("Autom. Empfang"), true);
    toggle->setCheckable(true);
    toggle->setChecked(States.ActivateInterval);
    connect(toggle, &QAction::triggered, this, [this](bool on) {
        States.ActivateInterval = on;
        TMainTimers *timers = m_window->timers();
        if (!timers)
            return;
        if (!on)
            timers->StopTimer();
        else if (!timers->TimerInterval.armed())
            timers->StartTimer();
    });
    for (const char *name : {"PMReceiveOne1", "MenuPopThreadOne"}) {
        auto *menu = new QMenu(QStringLiteral("Einzeln Empfangen"), w);
        menu->setObjectName(QString::fromLatin1(name));
    }
    // On the ribbon's start page: the send actions beside "Alle empfangen", whose button drops down the
    // accounts to receive one by one.
    QAction *all = w->findChild<QAction *>(QStringLiteral("cPopThread"));
    if (QToolBar *start = w->MenuPager ? w->MenuPager->insertAfter(QStringLiteral("PageStart"), all, {sendAll, both}) : nullptr) {
        if (auto *button = qobject_cast<QToolButton *>(start->widgetForAction(all))) {
            button->setMenu(w->findChild<QMenu *>(QStringLiteral("PMReceiveOne1")));
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    // The main menu offers the accounts one by one at its top (above the IMAP account menu, which is
    // installed before).
    if (w->PMMainMenu)
        w->PMMainMenu->insertMenu(w->PMMainMenu->actions().value(0), w->findChild<QMenu *>(QStringLiteral("MenuPopThreadOne")));
    if (all)
        connect(all, &QAction::triggered, this, [this] {
            // A run already shown, or the window busy: the click does nothing.
            if ((fmMainReceiptWindow && fmMainReceiptWindow->isVisible()) || QApplication::overrideCursor())
                return;
            if (!CheckAccountsExist()) // without an account: the offer of the account wizard
                return;
            // From the tray or "/Alle" while another page is shown: the run's mail is seen on the mail page.
            if (m_window->currentContentPage() != 0)
                m_window->SetContentPage(0);
            ReceiveAll();
            m_window->ActionRefreshPending = true;
            m_window->requestIdle();
        });
}

void TReceiveSendActions::ReceiveAll()
{
    MAIN_RECEIVE(m_window->handle(), m_window, 0, QString());
}

void TReceiveSendActions::ReceiveOne(const QString &accountName)
{
    if (KontoIndex(accountName) >= 0)
        MAIN_RECEIVE(m_window->handle(), m_window, 2, accountName);
}

int TReceiveSendActions::SendMailOutAll()
{
    return ::SendMailOutAll(m_window->handle());
}

void TReceiveSendActions::SendAndReceive()
{
    ReceiveAll();
    SendMailOutAll();
}

void TReceiveSendActions::ApplyOptions()
{
    if (QAction *a = m_window->findChild<QAction *>(QStringLiteral("aToggleTrayMenuOnline")))
        a->setChecked(States.ActivateInterval);
}

void TReceiveSendActions::AddPopOneThreadMenu()
{
    QStringList pop3, imap;
    for (const TKonto &k : Konten)
        (k.ServerType == 1 ? imap : pop3) << k.AccountName;
    pop3.sort(Qt::CaseInsensitive);
    imap.sort(Qt::CaseInsensitive);
    const int bound = States.MaxMenuItems + 1;
    auto fill = [this, bound](QMenu *menu, const QStringList &names) {
        if (!menu)
            return;
        menu->clear();
        for (int i = 0; i < names.size() && i < bound; ++i) {
            QAction *a = menu->addAction(names.at(i));
            KeepUntranslated(a); // an account's name, looked up by its caption
            connect(a, &QAction::triggered, this, [this, a] { doActionPopOneThread(a->text()); });
        }
    };
    fill(m_window->findChild<QMenu *>(QStringLiteral("PMReceiveOne1")), pop3);
    fill(m_window->findChild<QMenu *>(QStringLiteral("MenuPopThreadOne")), pop3);
    // Entry 4 of the tray menu offers the IMAP accounts too, after the POP3 ones.
    if (QMenu *tray = m_window->findChild<QMenu *>(QStringLiteral("PMMain")))
        if (QAction *entry = tray->actions().value(4); entry && entry->menu())
            fill(entry->menu(), pop3 + imap);
}

void TReceiveSendActions::doActionPopOneThread(const QString &caption)
{
    // Menu captions may carry "&" for the keyboard accelerator.
    const QString name = QString(caption).remove(QLatin1Char('&'));
    if (KontoIndex(name) >= 0)
        MAIN_RECEIVE(m_window->handle(), m_window, 2, name);
}

bool TReceiveSendActions::SendMailOutAllowed() const
{
    if (!fmMainReceiptWindow || fmMainReceiptWindow->isVisible())
        return false;
    if (!FolderTree || !NodeOutbox || FolderTree->selected() != NodeOutbox)
        return false;
    TMailListPane *list = m_window->listPane();
    return list && list->list().folder() == NodeOutbox && !list->selectedRows().isEmpty();
}

void TReceiveSendActions::UpdateSendActions()
{
    watchReceiveWindow();
    m_sendOne->setEnabled(SendMailOutAllowed());
}

int TReceiveSendActions::SendMailOut()
{
    TMailListPane *list = m_window->listPane();
    if (!list || list->selectedRows().isEmpty() || !CheckOnline(false))
        return 0;
    return SendOutboxItems(m_window->handle(), true);
}

void TReceiveSendActions::EnableReceiveActions(bool on)
{
    if (QAction *all = m_window->findChild<QAction *>(QStringLiteral("cPopThread")))
        all->setEnabled(on);
    if (QMenu *one = m_window->findChild<QMenu *>(QStringLiteral("PMReceiveOne1")))
        one->setEnabled(on);
    QApplication::restoreOverrideCursor();
    UpdateSendActions();
}

bool TReceiveSendActions::MakeGreetingMail()
{
    if (!Konten.empty() || !NodeInbox)
        return false;
    TOrdnerData *inbox = OrdnerDataOf(NodeInbox);
    if (!inbox || inbox->sFileName.isEmpty())
        return false;
    // An empty name: the mail folder has gone, and nothing is made again in its place.
    const QString file = m_window->mailFile(inbox->sFileName + QStringLiteral(".ms1"));
    if (file.isEmpty() || QFileInfo::exists(file))
        return false;
    const QByteArray lines = GreetingMailText(LanguageIndex == 1);
    if (lines.isEmpty() || AddMailToOrdner(inbox, lines, QString(), -1, nullptr, 0) < 0)
        return false;
    TFolderTreePane *tree = m_window->treePane();
    TMailListPane *list = m_window->listPane();
    if (!tree || !list)
        return true;
    // Counted once: the one more message first, then the listing, which counts the rows it shows (the
    // other order showed "Posteingang(2)" beside the one greeting).
    sendMessage(m_window->handle(), WM_MAINCOMMAND, 132, NodeInbox);
    if (FolderTree && FolderTree->selected() != NodeInbox)
        tree->selectNode(NodeInbox);
    else
        list->ReloadIfSelected(NodeInbox);
    if (list->list().folder() == NodeInbox && list->list().count() == 1)
        list->SelectMailItem(list->shownRows().value(0, 0));
    return true;
}

void TReceiveSendActions::watchReceiveWindow()
{
    // The window is made by the first run and kept: its showing and hiding switch "Einzeln senden".
    if (fmMainReceiptWindow && m_watchedReceiveWindow != fmMainReceiptWindow) {
        m_watchedReceiveWindow = fmMainReceiptWindow;
        fmMainReceiptWindow->installEventFilter(this);
    }
}

bool TReceiveSendActions::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the bar kept at install: the filter still sees events while the window is torn down.
    if (watched == m_progressBar && event->type() == QEvent::MouseButtonRelease) {
        if (fmMainReceiptWindow) {
            fmMainReceiptWindow->show();
            fmMainReceiptWindow->raise();
        }
    } else if (watched == m_watchedReceiveWindow && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // After the change has taken effect.
        QMetaObject::invokeMethod(this, [this] { UpdateSendActions(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
