#pragma once
// Contacts copied from an online service into the address book. A contact that came from the service
// before is found again by the service's ID (kept beside the book); otherwise a contact of the same full
// name inside the service's group is updated; otherwise a new one is appended. Contacts of other groups
// are never touched.
#include <QDateTime>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;

struct TOnlineContact
{
    QString id, displayName, firstName, middleName, lastName, nickname, jobTitle, company, notes;
    QString emailHome, emailWork, emailOther, mobile, workPhone, homePhone, homeUrl, workUrl;
    QString homeStreet, homeZip, homeTown, homeRegion, homeCountry;
    QString workStreet, workZip, workTown, workRegion, workCountry;
    QDateTime birthday;
    QUrl photo;
    QStringList groups; // the IDs of the service's groups the contact belongs to
    // The profile's extras (one contact's own request).
    QString gender, location, website;
    QDateTime updated;
    bool favorite = false; // marked as a favourite at the service
};

TOnlineContact OnlineContactFromJson(const QJsonObject &o);

struct TOnlineGroup
{
    QString id, title;
};
QList<TOnlineGroup> OnlineGroupsFromJson(const QByteArray &bytes);
// The titles of the groups the contact carries, in the service's group order; unknown IDs are left out.
QStringList OnlineGroupTitles(const TOnlineContact &contact, const QList<TOnlineGroup> &groups);

// What the profile box shows: "Weiblich" for a female profile, otherwise "Männlich"; the birthday as a
// German date, the update time as local date and time text.
QString OnlineGenderText(const QString &gender);
QString OnlineBirthdayText(const QDateTime &birthday);
QString OnlineUpdatedText(const QDateTime &updated);

// A request to the service's API (path below the API address) with the access token; bounded in time and
// trusting the extra CA of the installation.
QNetworkRequest OnlineApiRequest(const QUrl &api, const QString &token, const QString &path, const QString &query = {});

// A request for a contact's picture (https, also after redirects; no token).
QNetworkRequest OnlinePictureRequest(const QUrl &url);
// Fetches a contact's picture: the reply is cut off as soon as it announces or brings more than
// kMaxOnlinePicture bytes.
QNetworkReply *GetOnlinePicture(QNetworkAccessManager *net, const QUrl &url);

// A picture file that may be sent to the service as a contact's picture: at most kMaxOnlinePicture bytes
// and a JPEG, PNG or GIF that loads. false with a German reason otherwise.
bool ReadOnlinePictureFile(const QString &path, QByteArray &bytes, QByteArray &mimeType, QString &error);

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
