#pragma once
// Contacts copied from an online service into the address book. A contact that came from the service
// before is found again by the service's ID (kept beside the book); otherwise a contact of the same full
// name inside the service's group is updated; otherwise a new one is appended. Contacts of other groups
// are never touched.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QJsonObject;
class QNetworkAccessManager;

struct TOnlineContact
{
    QString id, displayName, firstName, middleName, lastName, nickname, jobTitle, company, notes;
    QString emailHome, emailWork, emailOther, mobile, workPhone, homePhone, homeUrl, workUrl;
    QString homeStreet, homeZip, homeTown, homeRegion, homeCountry;
    QString workStreet, workZip, workTown, workRegion, workCountry;
    QDateTime birthday;
    QUrl photo;
};

TOnlineContact OnlineContactFromJson(const QJsonObject &o);

struct TOnlineImportCount
{
    int added = 0;
    int updated = 0;
    int written() const { return added + updated; }
};

// The file that maps the service's IDs to contact IDs: beside the current book.
QString OnlineContactIdFile();
// Writes the contacts into the book (group = the service's group) and saves the book and the ID map
// once; false (and nothing counted) when the book could not be written.
// photos, when given, receives (contact ID, picture address) of every written contact with an https picture.
bool ImportOnlineContacts(const QString &service, const QString &group, const QList<TOnlineContact> &contacts,
                          TOnlineImportCount &count, QList<QPair<qint32, QUrl>> *photos = nullptr);
// The largest picture taken from a service.
constexpr qint64 kMaxOnlinePicture = 1024 * 1024;
// Stores a downloaded picture under the contact's ID and sets its IMAGELINK; false when the bytes are no
// picture or the contact is gone.
bool StoreOnlineContactPicture(qint32 contactId, const QByteArray &bytes);

// Lists the service's contacts page by page (GET <api>/contacts?page=n with the access token) without
// writing anything; an error on a later page keeps the pages read before.
class TOnlineContactsList : public QObject
{
    Q_OBJECT
public:
    TOnlineContactsList(const QUrl &api, const QString &accessToken, QObject *parent = nullptr);
    void start();
    void cancel() { m_cancelled = true; }

signals:
    void pageRead(int page, const QList<TOnlineContact> &contacts);
    // error empty on success; German otherwise. denied: the service refused the token.
    void finished(const QString &error, bool denied);

private:
    void fetch(int page);

    QString m_token;
    QUrl m_api;
    QNetworkAccessManager *m_net = nullptr;
    bool m_cancelled = false;
};

// Reads the service's contacts page by page and writes each page as soon as it is read, so an error on a
// later page keeps what was written; or writes a chosen list in small batches. Pictures follow.
class TOnlineContactsImport : public QObject
{
    Q_OBJECT
public:
    TOnlineContactsImport(const QString &service, const QString &group, const QUrl &api, const QString &accessToken,
                          QObject *parent = nullptr);
    void start();
    void startChosen(const QList<TOnlineContact> &contacts);
    // Stops before the next page, batch or picture; what was written stays.
    void cancel() { m_cancelled = true; }
    const TOnlineImportCount &count() const { return m_count; }

signals:
    void progress(int done, int total); // chosen contacts written so far
    // error empty on success; German otherwise. count holds what was written either way.
    void finished(const QString &error);

private:
    void fetch(int page);
    void writeNextBatch();
    void fetchPhotos(int nextPage);
    bool stopWhenCancelled();

    QString m_service, m_group, m_token;
    QUrl m_api;
    QNetworkAccessManager *m_net = nullptr;
    TOnlineImportCount m_count;
    QList<QPair<qint32, QUrl>> m_photos;
    QList<TOnlineContact> m_chosen;
    int m_chosenTotal = 0;
    bool m_cancelled = false;
};

// The German message for an import that wrote fewer contacts than chosen, or the full count.
QString OnlineImportResultText(int written, int chosen);
