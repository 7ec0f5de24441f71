#pragma once
// The update and news checks of the main window. The update check only reads which version the update
// server offers and tells the user when it is newer: the program itself is updated by the package
// manager, nothing is downloaded or run. The news check files the server's news messages into the inbox
// of the standard account (the INBOX of an IMAP account), and "Historie Online" shows the program history
// in the raw-text viewer.
// Both speak HTTPS with verified certificates only, and do nothing while no update server is set
// (section "Update" of the main settings file: "Server", "User", "Password").
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class TfmBrisel;

// News are looked for on days whose day-of-year number is divisible by 3.
bool NewsCheckDue(const QDate &day);
// The value of the first "version" key of the version list; empty when there is none.
QString OfferedVersion(const QByteArray &versionList);
// True when offered is a later version than running (dotted numbers).
bool IsNewerVersion(const QString &offered, const QString &running);

struct TNewsEntry
{
    QDate date;
    QString file;        // a plain file name on the server
    QString description; // "all": filed for every user
};
// One section a news item: "Date" (dd.mm.yyyy), "File", "Description". Items without a valid date or
// with a file name that is not a plain name are left out; sorted oldest first.
QList<TNewsEntry> ParseNewsList(const QByteArray &newsList);
// The server's address joined with a path; empty unless the server is an https address.
QUrl UpdateEndpoint(const QString &server, const QString &path);

class TUpdateCheck : public QObject
{
    Q_OBJECT
public:
    explicit TUpdateCheck(TfmBrisel *window);

    enum class Kind { Automatic, Asked };
    void CheckForUpdate(Kind kind);
    // WM_MAINCOMMAND 136: the automatic check when it is due and "Check Update" is set.
    void CheckUpdateDue(const QDate &today = QDate::currentDate());
    // WM_MAINCOMMAND 109.
    void CheckNews(const QDate &today = QDate::currentDate());
    // WM_MAINCOMMAND 673: the program history in a text window.
    void ShowHistory();

    QDate nextCheck() const;
    QString server() const { return m_server; }
    // The messages shown to the user (tests replace them).
    void setNotifier(std::function<void(const QString &)> notify) { m_notify = std::move(notify); }
    // Requests started (for tests: nothing leaves the program without a server).
    int requestsStarted() const { return m_requests; }

signals:
    void finished();

private:
    using Done = std::function<void(bool ok, const QByteArray &body, const QString &error)>;
    bool get(const QString &path, Done done);
    void notify(const QString &text);
    void fileNews(const QList<TNewsEntry> &entries, int index, bool filing, QDate newest);

    TfmBrisel *m_window;
    QNetworkAccessManager *m_net;
    QString m_server;
    QString m_user;
    QString m_password;
    std::function<void(const QString &)> m_notify;
    int m_requests = 0;
};

TUpdateCheck *InstallUpdateCheck(TfmBrisel *window);

// The raw-text viewer's download of the program history (address, the update server's user and
// password); installed by the browser module, which holds the viewer.
using HistoryViewer = std::function<void(const QUrl &address, const QString &user, const QString &password)>;
void SetHistoryViewer(HistoryViewer viewer);
