#include "shell/app/MessageHub.h"

#include "core/Translation.h"
#include "core/ServiceHook.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/SystemTools.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/NavBar.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/app/CommandLine.h"
#include "transport/OnlineState.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpIMAPThread.h"

#include <QApplication>
#include <typeinfo>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <QScopeGuard>

#include <exception>
#include <memory>

using namespace Platform;

namespace {

TMessageHub::ExceptionHook &exceptionHook()
{
    static TMessageHub::ExceptionHook hook;
    return hook;
}

// Codes whose work belongs to parts still to come; their entries do nothing until those parts set them.
// 640 and 710 belong to the receive and send actions, which also switch the send actions.
constexpr quintptr kLaterMainCodes[] = {109, 119, 128, 133, 136, 137, 141, 406, 411, 416, 420, 421, 424, 427, 428,
                                        512, 515, 524, 639, 640, 650, 665, 666, 669, 673, 674, 703, 704, 705, 710, 711};
constexpr quintptr kLaterMainNodeCodes[] = {129, 132, 413, 426, 712};
constexpr quintptr kLaterImapCodes[] = {202, 203, 204, 208, 209, 211, 214, 215, 218, 219, 668, 672};
constexpr quintptr kLaterImapNodeCodes[] = {205, 213, 687};
constexpr quintptr kLaterShowPageCodes[] = {150, 152, 153, 154, 155, 156, 157, 158, 159, 675, 676, 677, 678, 679, 680};

} // namespace

TMessageHub::TMessageHub(TfmBrisel *window) : m_window(window)
{
    installTable();
}

namespace {
TMessageHub::ReplacementHook &replacementHook()
{
    static TMessageHub::ReplacementHook hook;
    return hook;
}
} // namespace

void TMessageHub::setReplacementHook(ReplacementHook hook)
{
    replacementHook() = std::move(hook);
}

void TMessageHub::on(unsigned id, quintptr code, Handler handler)
{
    install(id, code, std::move(handler), Kind::Real, true);
}

void TMessageHub::onNode(unsigned id, quintptr code, NodeHandler handler)
{
    on(id, code, nodeGuard(std::move(handler)));
}

void TMessageHub::replace(unsigned id, quintptr code, Handler handler)
{
    install(id, code, std::move(handler), Kind::Real, false);
}

void TMessageHub::replaceNode(unsigned id, quintptr code, NodeHandler handler)
{
    replace(id, code, nodeGuard(std::move(handler)));
}

void TMessageHub::placeholder(unsigned id, quintptr code)
{
    install(id, code, [](const Message &) { return MessageResult(0); }, Kind::Placeholder, true);
}

void TMessageHub::placeholderNode(unsigned id, quintptr code)
{
    // A node code's placeholder does nothing with its node either.
    placeholder(id, code);
}

TMessageHub::Handler TMessageHub::nodeGuard(NodeHandler handler)
{
    return [handler = std::move(handler)](const Message &m) -> MessageResult {
        // A posted notice may arrive after its node was removed: it then has nothing to act on.
        TTreeNode *node = liveNode(m);
        return node ? handler(node, m) : 0;
    };
}

void TMessageHub::install(unsigned id, quintptr code, Handler handler, Kind kind, bool report)
{
    const auto key = std::make_pair(id, code);
    const auto known = m_kinds.find(key);
    if (report && known != m_kinds.end() && known->second == Kind::Real) {
        m_replaced.append(key);
        qWarning("message hub: the handler of message %u, code %llu replaced a handler set before", id,
                 static_cast<unsigned long long>(code));
        WriteLog(LogGeneral, QStringLiteral("Fehler"),
                 QStringLiteral("Nachricht %1, Code %2: zweiter Handler ersetzt den ersten").arg(id).arg(code));
        if (replacementHook())
            replacementHook()(id, code);
    }
    m_kinds[key] = kind;
    m_window->dispatcher().on(id, code, [id, code, handler = std::move(handler)](const Message &m) -> MessageResult {
        try {
            return handler(m);
        } catch (const std::exception &e) {
            WriteLog(LogGeneral, QStringLiteral("Fehler"),
                     QStringLiteral("Nachricht %1, Code %2: %3").arg(id).arg(code).arg(QString::fromLocal8Bit(e.what())));
            if (exceptionHook())
                exceptionHook()(QString::fromLatin1(typeid(e).name()), QString::fromLocal8Bit(e.what()));
        } catch (...) {
            WriteLog(LogGeneral, QStringLiteral("Fehler"), QStringLiteral("Nachricht %1, Code %2").arg(id).arg(code));
        }
        return 0;
    });
}

void TMessageHub::setExceptionHook(ExceptionHook hook)
{
    exceptionHook() = std::move(hook);
}

TTreeNode *TMessageHub::liveNode(const Message &message)
{
    TTreeNode *node = message.pointer<TTreeNode>();
    // The lower layers' service hook carries a node as an integer: taken only as a node of the tree.
    if (!node)
        node = reinterpret_cast<TTreeNode *>(message.value());
    if (!node || !FolderTree)
        return nullptr;
    for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNext())
        if (n == node)
            return node;
    return nullptr;
}

void TMessageHub::installTable()
{
    TfmBrisel *w = m_window;

    // ---- WM_MAINCOMMAND ----
    // A run's progress texts (StatusProgress) hand the field back at the run's end: what it showed
    // before, unless another text replaced the progress meanwhile (an error, the closing word).
    struct ProgressField
    {
        quint64 run = 0;
        QString before;
        QString shown;
    };
    auto progress = std::make_shared<ProgressField>();
    on(WM_MAINCOMMAND, 106, [w, progress](const Message &m) {
        QLabel *field = w->StatusLabel1;
        const auto *note = m.payload<StatusProgressNote>();
        if (!note) {
            field->setText(ShownText(m.text()));
            return 0;
        }
        if (note->text.isEmpty()) {
            if (note->run == progress->run) {
                if (field->text() == progress->shown)
                    field->setText(progress->before);
                progress->run = 0;
            }
            return 0;
        }
        if (note->run != progress->run) {
            // A run that follows another's progress still shown hands back what that one found.
            if (progress->run == 0 || field->text() != progress->shown)
                progress->before = field->text();
            progress->run = note->run;
        }
        progress->shown = ShownText(note->text);
        field->setText(progress->shown);
        return 0;
    });
    on(WM_MAINCOMMAND, 107, [w](const Message &m) { w->StatusLabel2->setText(ShownText(m.text())); return 0; });
    on(WM_MAINCOMMAND, 108, [](const Message &) { return MessageResult(0); });
    on(WM_MAINCOMMAND, 114, [w](const Message &) { w->CheckRestore(); return 0; });
    on(WM_MAINCOMMAND, 115, [](const Message &) {
        // Ends the loop without the close query.
        QCoreApplication::exit(0);
        return 0;
    });
    on(WM_MAINCOMMAND, 138, [w](const Message &m) { w->SetProgress(m.value() == 1); return 0; });
    on(WM_MAINCOMMAND, 309, [](const Message &m) {
        NkDlg::Msg(m.text(), MsgDlgType::Error, mbOK);
        return 0;
    });
    on(WM_MAINCOMMAND, 425, [](const Message &) -> MessageResult { return IsOnline(false) ? 1 : 0; });
    on(WM_MAINCOMMAND, 516, [](const Message &) {
        NkDlg::Msg(QStringLiteral("Keine Verbindung oder Offline"), MsgDlgType::Error, mbOK);
        return 0;
    });
    on(WM_MAINCOMMAND, 517, [](const Message &m) {
        WriteLog(LogGeneral, QStringLiteral("Send"), Platform::fromAnsi(m.bytes()));
        return 0;
    });
    // 521 and 522 name an editor window; the editor's handler checks the handle (isWindow) first.
    placeholder(WM_MAINCOMMAND, 521);
    placeholder(WM_MAINCOMMAND, 522);
    on(WM_MAINCOMMAND, 622, [w](const Message &) {
        if (w->currentContentPage() != 0)
            w->SetContentPage(0);
        if (QAction *send = w->findChild<QAction *>(QStringLiteral("cSend")); send && send->isEnabled())
            send->trigger();
        return 0;
    });
    // The frame: colour scheme, column widths, folder icons, content pages, ribbon, quick band.
    on(WM_MAINCOMMAND, 620, [w](const Message &) { w->ApplyAppStyle(); return 0; });
    on(WM_MAINCOMMAND, 643, [w](const Message &) { w->StoreListColumns(); return 0; });
    on(WM_MAINCOMMAND, 654, [w](const Message &) { w->ApplyFolderIcons(); return 0; });
    on(WM_MAINCOMMAND, 661, [w](const Message &) { w->LoadListColumns(); return 0; });
    on(WM_MAINCOMMAND, 664, [w](const Message &m) { w->SetContentPage(int(m.value())); return 0; });
    on(WM_MAINCOMMAND, 702, [w](const Message &) { w->MenuPager->anchorMainMenuButton(77); return 0; });
    on(WM_MAINCOMMAND, 525, [w](const Message &) { w->ApplyStartOptions(); return 0; });
    on(WM_MAINCOMMAND, 527, [w](const Message &) { w->ApplyStartSwitchS(); return 0; });
    on(WM_MAINCOMMAND, 713, [w](const Message &m) {
        DeletingMails = m.value() == 1;
        w->SetDeleteShortcuts(m.value() == 1);
        return 0;
    });
    for (quintptr code : kLaterMainCodes)
        placeholder(WM_MAINCOMMAND, code);
    for (quintptr code : kLaterMainNodeCodes)
        placeholderNode(WM_MAINCOMMAND, code);

    // ---- WM_IMAPCOMMAND ----
    for (quintptr code : kLaterImapCodes)
        placeholder(WM_IMAPCOMMAND, code);
    for (quintptr code : kLaterImapNodeCodes)
        placeholderNode(WM_IMAPCOMMAND, code);

    // ---- command texts, files, Simple MAPI ----
    auto runText = [w](const Message &m) {
        const QString text = m.text(); // a copy before anything processes messages
        w->SendMailToExecute(text);
        return 0;
    };
    on(WM_MAILTOTEXT, 700, runText);
    on(WM_MAILTOTEXT, 701, runText);
    // The editor's handlers: 414 attaches only what IsRegularFile accepts, the Simple MAPI request
    // opens only what MapiRequestFile accepts.
    placeholder(WM_OPENFILECOMMAND, 414);
    placeholder(WM_OPENFILECOMMAND, 415);
    placeholder(WM_MAPIREQUEST, 0);
    placeholder(WM_RESTOREDONE, 499);
    placeholder(WM_RESTOREDONE, 501);

    // ---- settings pages ----
    on(WM_SHOWPAGE, 151, [w](const Message &) {
        sendMessage(w->handle(), WM_MAINCOMMAND, 664, 4);
        return 0;
    });
    for (quintptr code : kLaterShowPageCodes)
        placeholder(WM_SHOWPAGE, code);

    // ---- copy-data ----
    // Filing the sent message and the library's notices: the sending part sets that handler.
    placeholder(WM_COPYDATA, CD_OUTBOXRESULT);
    on(WM_COPYDATA, CD_SMIMERESULT, [](const Message &m) -> MessageResult {
        WriteLog(LogGeneral, QStringLiteral("SMIME"), Platform::fromAnsi(m.bytes()));
        return 1;
    });
    // The transfer library's account of what it moved, for the running transfer thread.
    for (quintptr code : {quintptr(kReplyArchive), quintptr(kReplyOtherAccount)})
        on(WM_COPYDATA, code, [](const Message &m) -> MessageResult {
            SharpTransferReply(int(m.wParam), Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0));
            return 1;
        });
    placeholder(WM_COPYDATA, CD_IMAPIDLE);
    on(WM_COPYDATA, CD_SECONDINSTANCE, [w](const Message &m) -> MessageResult {
        w->HandOver(ParseCopyDataParams(m.bytes()));
        return 1;
    });
}

// ---- the window's command lines ----

void TfmBrisel::RestoreWindow()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TfmBrisel::HandOver(const QStringList &parameters)
{
    if (!m_firstIdleDone) {
        m_handOvers << parameters;
        return;
    }
    // "Öffnen" first: a locked program asks its password, and a refusal stops the hand-over.
    WhenOpen([this, parameters] { RunCommandLine(parameters.join(QStringLiteral("\r\n"))); });
}

void TfmBrisel::RunCommandLine(const QString &text)
{
    if (m_prepareCommandLine)
        m_prepareCommandLine();
    const QString line = SelectCommandLine(text);
    if (!line.isEmpty())
        SendMailToExecute(line);
}

bool TfmBrisel::HandleJumpListArgument(const QString &item)
{
    const QString arg = item.trimmed();
    const QStringList panels = {QStringLiteral("Nachrichten"), QStringLiteral("Kontakte"), QStringLiteral("Kalender"),
                                QStringLiteral("Notizen")};
    for (int page = 0; page < panels.size(); ++page) {
        if (arg.compare(QLatin1Char('/') + panels.at(page), Qt::CaseInsensitive) != 0)
            continue;
        const int position = AdvNavBar1->positionOfPage(page);
        if (position >= 0)
            AdvNavBar1->setActivePanel(position);
        return true;
    }
    for (const char *name : {"cSend", "cPopThread"}) {
        QAction *a = findChild<QAction *>(QString::fromLatin1(name));
        if (a && arg.compare(QLatin1Char('/') + a->text().section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive) == 0) {
            if (a->isEnabled())
                a->trigger();
            return true;
        }
    }
    return false;
}

void TfmBrisel::SendMailToExecute(const QString &raw)
{
    const QString item = raw.trimmed();
    if (item.isEmpty())
        return;
    // What others hand in is on disk at once, even when the program ends abruptly afterwards.
    const auto flush = qScopeGuard([] { FlushLogs(); });
    switch (ClassifyCommandItem(item)) {
    case CommandItemKind::JumpList:
        HandleJumpListArgument(item);
        break;
    case CommandItemKind::MailTo:
        // The preview's own recipient links carry the marker and are not command-line items.
        if (item.contains(QStringLiteral("Anchor9")))
            break;
        WriteLog(LogGeneral, QStringLiteral("mailto"), item);
        WhenOpen([this, item] { sendMessage(m_handle, WM_MAINCOMMAND, 119, item); });
        break;
    case CommandItemKind::Attach:
        WriteLog(LogGeneral, QStringLiteral("attach"), item);
        sendMessage(m_handle, WM_OPENFILECOMMAND, 414, AttachPath(item));
        break;
    case CommandItemKind::IELink: {
        const QString url = GetBrowserURL(QStringLiteral("IExplore"));
        WriteLog(LogGeneral, QStringLiteral("ielink"), url);
        sendMessage(m_handle, WM_OPENFILECOMMAND, 415, url);
        break;
    }
    case CommandItemKind::Mapi:
        WriteLog(LogGeneral, QStringLiteral("mapi"), item);
        sendMessage(m_handle, WM_MAPIREQUEST, 0, item);
        break;
    case CommandItemKind::EmlFile: {
        // The message is shown in a page of its own, from its bytes as they stand (the page reads them
        // in the charsets the mail declares); a missing file shows the item's text.
        if (IsRegularFile(item)) {
            QFile file(item);
            constexpr qint64 kMaxMessage = 64 * 1024 * 1024;
            if (file.size() <= kMaxMessage && file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                if (!bytes.isEmpty()) {
                    sendMessage(m_handle, WM_MAINCOMMAND, 703, bytes);
                    break;
                }
            }
        }
        sendMessage(m_handle, WM_MAINCOMMAND, 703, item);
        break;
    }
    case CommandItemKind::None:
        break;
    }
}

void TfmBrisel::SetProgress(bool on)
{
    ProgressBar1->setVisible(on);
    if (on)
        m_progressTimer->start();
    else
        m_progressTimer->stop();
}

void TfmBrisel::SetDeleteShortcuts(bool off)
{
    m_listBusy = off;
    ApplyDeleteShortcuts();
}

void TfmBrisel::ApplyDeleteShortcuts()
{
    // The mail page's Del and Shift+Del: never while a delete runs, never while another page is shown
    // (its keys are its own there).
    const bool off = m_listBusy || m_currentPage != 0;
    if (QAction *a = findChild<QAction *>(QStringLiteral("cDelete")))
        a->setShortcut(off ? QKeySequence() : QKeySequence(Qt::Key_Delete));
    if (QAction *a = findChild<QAction *>(QStringLiteral("cDeleteDirect")))
        a->setShortcut(off ? QKeySequence() : QKeySequence(Qt::SHIFT | Qt::Key_Delete));
}
