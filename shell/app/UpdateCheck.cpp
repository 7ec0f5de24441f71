/*
 * Asks an https server for a version list and a news list, reports a newer version and files news
 * texts as mails. Addresses are built by UpdateEndpoint, and get() fetches a body under a size
 * limit and hands the outcome to a callback. The version check ends after one reply; the news
 * check parses its list, then fileNews fetches the items one after another. OptionsIni keeps the
 * next check day and the last news date between runs, and four hub codes start the work.
 */
#include "shell/app/UpdateCheck.h"
#include "shell/actions/UpdateActions.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/MessageCipher.h"
#include "core/Protocol.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/NetRequests.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/app/MessageHub.h"
#include "store/MailFolder.h"
#include "transport/OnlineState.h"

#include "shell/settings/ProxySettings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QVersionNumber>

#include <algorithm>

namespace {

// Limit for one reply body in bytes; get() reads at most one byte more, to tell a full body from
// one that is too large.
constexpr qint64 kMaxDownload = 1024 * 1024;
// Used for the dates in the news list and for those stored in OptionsIni, so changing it makes
// stored dates unreadable.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// "key=value" lines per "[section]", keys compared without regard to case.
QList<QList<QPair<QString, QString>>> iniSections(const QByteArray &text)
{
    QList<QList<QPair<QString, QString>>> sections;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.append(QList<QPair<QString, QString>>());
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Drops lines without "=" or with nothing before it, and ";" comments. Only the first "="
        // splits: "File = a=b" gives the key "file" and the value "a=b".
        if (eq <= 0 || line.startsWith(u';'))
            continue;
        // Keys ahead of the first header get a section of their own, so a list without headers is
        // read too.
        if (sections.isEmpty())
            sections.append(QList<QPair<QString, QString>>());
        sections.last().append({line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

// The key must be given in lower case, as iniSections stores it. The first of several equal keys
// wins, and a missing key looks the same as an empty value.
QString valueOf(const QList<QPair<QString, QString>> &section, const char *key)
{
    for (const auto &kv : section)
        if (kv.first == QLatin1String(key))
            return kv.second;
    return QString();
}

HistoryViewer &historyViewer()
{
    static HistoryViewer viewer;
    return viewer;
}

// News are filed for the standard account: into its INBOX when it is an IMAP account that has one,
// else into the local inbox.
TTreeNode *newsFolder(QString &account)
{
    // The account is set for the caller even when the local inbox is returned in the end; it is
    // empty when there is no standard address.
    const QString address = StandardKontoAddress(true);
    account = address.isEmpty() ? QString() : KontoByRecipient(address);
    const int index = account.isEmpty() ? -1 : KontoIndex(account);
    if (index >= 0 && Konten[size_t(index)].ServerType == 1 && FolderTree) {
        if (TTreeNode *top = FindKontoFolderNode(FolderTree, account, 0)) {
            // Only direct children of the account's node are searched, by mailbox name without
            // regard to case.
            for (int i = 0; i < top->count(); ++i) {
                TTreeNode *child = top->item(i);
                if (child->data() && child->data()->Mailbox.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0)
                    return child;
            }
        }
    }
    return NodeInbox;
}

} // namespace

void SetHistoryViewer(HistoryViewer viewer)
{
    historyViewer() = std::move(viewer);
}

bool NewsCheckDue(const QDate &day)
{
    // 3 January (day 3) is due, 4 January is not; an invalid date never is.
    return day.isValid() && day.dayOfYear() % 3 == 0;
}

QString OfferedVersion(const QByteArray &versionList)
{
    for (const auto &section : iniSections(versionList)) {
        const QString v = valueOf(section, "version");
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

bool IsNewerVersion(const QString &offered, const QString &running)
{
    const QVersionNumber a = QVersionNumber::fromString(offered);
    const QVersionNumber b = QVersionNumber::fromString(running);
    // Compared number by number, so 9.10 is later than 9.9. An offer that does not start with a
    // number is null and never counts as newer.
    return !a.isNull() && QVersionNumber::compare(a, b) > 0;
}

QList<TNewsEntry> ParseNewsList(const QByteArray &newsList)
{
    // The name becomes part of a request path: it starts with a letter or digit, has at most 101
    // characters and no slash. The pattern alone would let "a..b" through, hence the extra test
    // for ".." below.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,100}$"));
    QList<TNewsEntry> out;
    for (const auto &section : iniSections(newsList)) {
        TNewsEntry e;
        e.date = QDate::fromString(valueOf(section, "date"), kDateFormat);
        e.file = valueOf(section, "file");
        e.description = valueOf(section, "description");
        if (e.date.isValid() && plainName.match(e.file).hasMatch() && !e.file.contains(QLatin1String("..")))
            out.append(e);
    }
    // Items of the same day keep their order in the list; fileNews depends on the order, because
    // one item can switch on filing for those after it.
    std::stable_sort(out.begin(), out.end(), [](const TNewsEntry &a, const TNewsEntry &b) { return a.date < b.date; });
    return out;
}

QUrl UpdateEndpoint(const QString &server, const QString &path)
{
    QUrl base(server.trimmed());
    if (!base.isValid() || base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || base.host().isEmpty())
        return QUrl();
    // The path passed in brings its own leading slash, so trailing ones are cut here: "/a/" and
    // "/news9.ini" give "/a/news9.ini".
    QString p = base.path();
    while (p.endsWith(u'/'))
        p.chop(1);
    base.setPath(p + path);
    return base;
}

TUpdateCheck::TUpdateCheck(TfmBrisel *window) : QObject(window), m_window(window), m_net(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("WU"));
    Platform::IniFile main(GetMainIniName());
    const QString section = QStringLiteral("Update");
    // Server and login are read once, here; changed settings count only for a new object. The
    // password is cut to 16 characters after decoding, not before.
    m_server = main.readString(section, QStringLiteral("Server"));
    m_user = main.readString(section, QStringLiteral("User")).left(16);
    m_password = DecodeIniPassword(main.readString(section, QStringLiteral("Password"))).left(16);
    // A redirect from https to plain http is not followed.
    m_net->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

void TUpdateCheck::notify(const QString &text)
{
    if (m_notify)
        m_notify(text);
    else
        NkDlg::Msg(text, MsgDlgType::Information, mbOK);
}

// Returns false without ever calling done when there is no https address, so the caller must
// handle that case itself. After true, done gets the result later, from the reply's finished
// signal.
bool TUpdateCheck::get(const QString &path, Done done)
{
    const QUrl url = UpdateEndpoint(m_server, path);
    if (url.isEmpty())
        return false;
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    Platform::TrustExtraCa(request);
    if (!m_user.isEmpty())
        request = Platform::CredentialRequest(url, "Basic " + (m_user + u':' + m_password).toUtf8().toBase64(), 30000);
    // Set only now, because with a user name the request object has just been replaced.
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tolvar Update"));
    ++m_requests;
    ApplyProxySettings(m_net); // the proxy dialog may have changed it since the last check
    QNetworkReply *reply = m_net->get(request);
    // Shared by both handlers below, and alive as long as one of them is.
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        // With exactly 1048576 bytes collected one more may still be read; if it comes, the body
        // is over the limit and the transfer is aborted.
        body->append(reply->read(kMaxDownload + 1 - body->size()));
        if (body->size() > kMaxDownload)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, body, done = std::move(done)] {
        reply->deleteLater();
        // Takes what arrived since the last readyRead; the lower bound of 0 matters because a
        // negative size must not reach read().
        body->append(reply->read(qMax<qint64>(0, kMaxDownload + 1 - body->size())));
        // Tested before the network error: an aborted reply carries an error too, and the user
        // should read the real reason.
        if (body->size() > kMaxDownload) {
            done(false, {}, QStringLiteral("Antwort zu groß"));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            done(false, {}, reply->errorString());
            return;
        }
        done(true, *body, QString());
    });
    return true;
}

QDate TUpdateCheck::nextCheck() const
{
    // Invalid without OptionsIni or with an empty or unreadable entry, which CheckUpdateDue takes
    // as due.
    return OptionsIni ? QDate::fromString(OptionsIni->readString(CurrentUser, QStringLiteral("Next Update Check")), kDateFormat)
                      : QDate();
}

void TUpdateCheck::CheckForUpdate(Kind kind)
{
    // The next day is stored before the request goes out, so a failed check also waits a week, and
    // an asked one moves the automatic one: a check on 1 March stores 08.03.
    if (OptionsIni) {
        OptionsIni->writeString(CurrentUser, QStringLiteral("Next Update Check"),
                                QDate::currentDate().addDays(7).toString(kDateFormat));
        OptionsIni->updateFile();
    }
    WriteLog(LogGeneral, QStringLiteral("UPDATE"), QStringLiteral("check new version. Actual: %1").arg(ProgramVersion));
    // An automatic check speaks up only for a newer version; failures and "already current" are
    // shown only to a user who asked.
    const bool asked = kind == Kind::Asked;
    const bool started = get(QStringLiteral("/updver9.ini"), [this, asked](bool ok, const QByteArray &body, const QString &error) {
        if (!ok) {
            WriteLog(LogGeneral, QStringLiteral("UPDATE"), error);
            if (asked)
                notify(QStringLiteral("Die Prüfung auf Updates ist fehlgeschlagen: %1").arg(error));
        } else {
            const QString offered = OfferedVersion(body);
            if (IsNewerVersion(offered, ProgramVersion))
                notify(QStringLiteral("Eine neuere Version von Tolvar ist verfügbar (%1). Bitte aktualisieren Sie "
                                      "das Programm über die Paketverwaltung Ihres Systems.").arg(offered));
            else if (asked)
                notify(QStringLiteral("Sie verwenden bereits die aktuelle Version von Tolvar."));
        }
        emit finished();
    });
    // The callback does not run in this case, so finished is emitted here instead.
    if (!started) {
        if (asked)
            notify(QStringLiteral("Es ist kein Update-Server (https) eingestellt."));
        emit finished();
    }
}

void TUpdateCheck::CheckUpdateDue(const QDate &today)
{
    const QDate next = nextCheck();
    if (!States.CheckUpdate || (next.isValid() && today < next))
        return;
    // Left before CheckForUpdate stores a new day, so a check missed while offline stays due. On
    // the stored day itself the check already runs.
    if (!IsOnline(false))
        return;
    CheckForUpdate(Kind::Automatic);
}

void TUpdateCheck::CheckNews(const QDate &today)
{
    if (!NewsCheckDue(today))
        return;
    // Invalid when no news was ever taken, and then the whole list counts as new. Otherwise an
    // item must be later than this date; one of the same day is not fetched again.
    const QDate last = QDate::fromString(States.LastEntryDate, kDateFormat);
    get(QStringLiteral("/news9.ini"), [this, last](bool ok, const QByteArray &body, const QString &error) {
        if (!ok) {
            WriteLog(LogGeneral, QStringLiteral("UPDATE"), error);
            emit finished();
            return;
        }
        QList<TNewsEntry> entries;
        for (const TNewsEntry &e : ParseNewsList(body))
            if (!last.isValid() || e.date > last)
                entries.append(e);
        // Starting with the old date as newest means that an empty selection writes back the same
        // date.
        fileNews(entries, 0, false, last);
    });
}

// Walks the list by calling itself from each reply, so one request runs at a time and the items
// are filed in order. The progress travels in the parameters, and the callback holds copies, since
// this call has long returned when the reply arrives.
void TUpdateCheck::fileNews(const QList<TNewsEntry> &entries, int index, bool filing, QDate newest)
{
    // End of the chain: the latest date reached is stored for the next check. Without a valid date
    // nothing is written.
    if (index >= entries.size()) {
        if (newest.isValid() && OptionsIni) {
            States.LastEntryDate = newest.toString(kDateFormat);
            OptionsIni->writeString(CurrentUser, QStringLiteral("LastEntryDate"), States.LastEntryDate);
            OptionsIni->updateFile();
        }
        emit finished();
        return;
    }
    const TNewsEntry entry = entries.at(index);
    get(QLatin1Char('/') + entry.file, [=, this](bool ok, const QByteArray &body, const QString &) {
        bool nowFiling = filing;
        QDate latest = newest;
        if (ok) {
            if (!latest.isValid() || entry.date > latest)
                latest = entry.date;
            // Once switched on, filing stays on for the items that follow: with the descriptions
            // "x", "all", "y" the second and third are filed, while the first only moves the date
            // forward.
            nowFiling = filing || entry.description.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
            QString account;
            // Fills account as well, which AddMailToOrdner needs below; an empty body is not
            // filed.
            TTreeNode *folder = nowFiling && !body.isEmpty() ? newsFolder(account) : nullptr;
            if (folder && OrdnerDataOf(folder)) {
                // A news item is a message like any other: shown with remote content blocked.
                AddMailToOrdner(OrdnerDataOf(folder), body, account, -1, nullptr, 0);
                // Sent after the mail is in the folder, so that a handler of code 132 finds it
                // there.
                Platform::sendMessage(m_window->handle(), Platform::WM_MAINCOMMAND, 132, folder);
            }
        }
        fileNews(entries, index + 1, nowFiling, latest);
    });
}

void TUpdateCheck::ShowHistory()
{
    const QUrl url = UpdateEndpoint(m_server, QStringLiteral("/whatsnew.txt"));
    if (url.isEmpty()) {
        notify(QStringLiteral("Es ist kein Update-Server (https) eingestellt."));
        return;
    }
    // Empty until SetHistoryViewer has been called, so the user is asked to try again.
    if (!historyViewer()) {
        notify(QStringLiteral("Die Textanzeige ist noch nicht geladen. Bitte versuchen Sie es gleich noch einmal."));
        return;
    }
    // The viewer does the download itself, past get(), so the request is counted by hand.
    ++m_requests;
    historyViewer()(url, m_user, m_password);
}

TUpdateCheck *InstallUpdateCheck(TfmBrisel *window)
{
    auto *check = new TUpdateCheck(window);
    if (TMessageHub *hub = window->hub()) {
        using Platform::Message;
        // The default date is worked out at each call, so a program running for days checks
        // against the current day.
        hub->on(Platform::WM_MAINCOMMAND, 109, [check](const Message &) { check->CheckNews(); return 0; });
        hub->on(Platform::WM_MAINCOMMAND, 136, [check](const Message &) { check->CheckUpdateDue(); return 0; });
        hub->on(Platform::WM_MAINCOMMAND, 673, [check](const Message &) { check->ShowHistory(); return 0; });
        hub->on(Platform::WM_MAINCOMMAND, 674, [check](const Message &) {
            check->CheckForUpdate(TUpdateCheck::Kind::Asked);
            return 0;
        });
    }
    // Done with or without a hub; only the message codes depend on one.
    InstallUpdateActions(window);
    return check;
}
