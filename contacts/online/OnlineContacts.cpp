/*
 * Reads contacts from an online service's JSON API and writes them into the local address book.
 * The lister and the importer share one page request and one page parser; the lister hands each
 * page to its listener, while the importer writes the page through ImportOnlineContacts before it
 * goes on. Writing a page collects picture addresses, which are downloaded one at a time before
 * the next page is requested. A chosen list takes the same write path in batches, with its
 * pictures after the last batch. Writing contacts and storing pictures both work on the global
 * AddrDataBase, and a JSON file beside the book ties service IDs to contact IDs.
 */
#include "contacts/online/OnlineContacts.h"

#include "contacts/AddrDataBase.h"
#include "platform/NetRequests.h"
#include "platform/SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QUrlQuery>

namespace {

// 4 MiB; readContactsPage asks for one byte more, so a page of exactly this size passes and a
// larger one is noticed.
constexpr qint64 kMaxPage = 4 * 1024 * 1024;
// A next page above this counts as the end of the list, so a service that keeps naming further
// pages cannot keep the run going.
constexpr int kMaxPages = 1000;
// Contacts written per step of a chosen list: 60 contacts go as 25, 25 and 10. Each step saves the
// book once, so a larger value means fewer saves but a longer block of the event loop.
constexpr int kBatch = 25;

// Page numbers start at 1; both start() methods begin there.
QNetworkRequest contactsPageRequest(const QUrl &api, const QString &token, int page)
{
    return OnlineApiRequest(api, token, QStringLiteral("/contacts"), QStringLiteral("page=%1").arg(page));
}

// One page's contacts and the next page's number (0: none); false with a German error otherwise.
bool readContactsPage(QNetworkReply *reply, int page, QList<TOnlineContact> &contacts, int &next, QString &error, bool &denied)
{
    // Without an HTTP answer the attribute is missing and toInt() gives 0, which the text below
    // reports as a lost connection.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Kept apart from other failures because the caller can react to a refused token by renewing
    // it.
    denied = status == 401 || status == 403;
    if (denied) {
        error = QStringLiteral("Zugriff verweigert");
        return false;
    }
    if (status != 200) {
        error = status == 0 ? QStringLiteral("Keine Verbindung zum Dienst (Seite %1): %2").arg(page).arg(reply->errorString())
                            : QStringLiteral("Die Kontakte von Seite %1 konnten nicht geladen werden (HTTP %2).").arg(page).arg(status);
        return false;
    }
    const QByteArray bytes = reply->read(kMaxPage + 1);
    // Malformed JSON, a top-level array and an empty object all come out as an empty object here
    // and share one error.
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    if (bytes.size() > kMaxPage || o.isEmpty()) {
        error = QStringLiteral("Ungültige Antwort des Dienstes auf Seite %1.").arg(page);
        return false;
    }
    // A missing "contacts" key gives an empty array, so such a page is valid and adds nothing. An
    // entry that is no object becomes a contact without an ID, which ImportOnlineContacts skips.
    for (const QJsonValue &v : o.value(QStringLiteral("contacts")).toArray())
        contacts << OnlineContactFromJson(v.toObject());
    next = o.value(QStringLiteral("next")).toInt();
    // The page number has to rise: on page 3 a "next" of 2 or 3 ends the list, and so does 1001.
    // Otherwise a service pointing back to an earlier page would cause an endless loop.
    if (next <= page || next > kMaxPages)
        next = 0;
    return true;
}

// The outer keys are the services, each holding an object from service ID to contact ID. A file
// that is missing, over 16 MiB or malformed gives an empty object, and the import then has only
// the names to match by.
QJsonObject readIdMap()
{
    QFile file(OnlineContactIdFile());
    if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Group, names, job title, company and note are overwritten even by an empty value. The fields
// that go through set keep their local value when the service sends none: an empty mobile number
// leaves HOMECELL alone, while an empty note clears NOTE.
void fill(TAddrItem &item, const QString &group, const TOnlineContact &c)
{
    item.GROUP = group;
    // FN is also what a later import compares with displayName when it searches by name.
    item.FN = item.SAVEAS = c.displayName;
    item.FIRSTNAME = c.firstName;
    item.FIRSTNAME2 = c.middleName;
    item.N = c.lastName;
    item.NICKNAME = c.nickname;
    item.TITLE = c.jobTitle;
    item.ORG = c.company;
    item.NOTE = c.notes;
    if (c.birthday.isValid())
        item.BIRTHDAY = c.birthday;
    // In the address fields below the region goes to the COUNTRY fields and the country to the
    // LAND fields.
    const auto set = [](QString &field, const QString &value) {
        if (!value.isEmpty())
            field = value;
    };
    set(item.EMAIL1, c.emailHome);
    set(item.EMAIL2, c.emailWork);
    set(item.EMAIL3, c.emailOther);
    set(item.HOMECELL, c.mobile);
    set(item.WORKVOICE, c.workPhone);
    set(item.HOMEVOICE, c.homePhone);
    set(item.HOMEURL, c.homeUrl);
    set(item.WORKURL, c.workUrl);
    set(item.HOMESTREET, c.homeStreet);
    set(item.HOMEZIP, c.homeZip);
    set(item.HOMETOWN, c.homeTown);
    set(item.HOMECOUNTRY, c.homeRegion);
    set(item.HOMELAND, c.homeCountry);
    set(item.WORKSTREET, c.workStreet);
    set(item.WORKZIP, c.workZip);
    set(item.WORKTOWN, c.workTown);
    set(item.WORKCOUNTRY, c.workRegion);
    set(item.WORKLAND, c.workCountry);
}

} // namespace

TOnlineContact OnlineContactFromJson(const QJsonObject &o)
{
    // A missing key or a value of another type gives an empty string, so an ID sent as a number
    // leaves the contact without one.
    const auto s = [&o](const char *key) { return o.value(QLatin1String(key)).toString(); };
    TOnlineContact c;
    c.id = s("id");
    c.displayName = s("title");
    c.firstName = s("firstName");
    c.middleName = s("middleName");
    c.lastName = s("lastName");
    c.nickname = s("nickname");
    c.jobTitle = s("jobTitle");
    c.company = s("company");
    c.notes = s("notes");
    // Expects a form like "1980-05-17"; anything else leaves c.birthday invalid, which the readers
    // test with isValid().
    const QDate birthday = QDate::fromString(s("birthday"), Qt::ISODate);
    if (birthday.isValid())
        c.birthday = birthday.startOfDay();
    // A later entry of the same type replaces an earlier one.
    for (const QJsonValue &v : o.value(QStringLiteral("emails")).toArray()) {
        const QString type = v[QStringLiteral("type")].toString(), value = v[QStringLiteral("value")].toString();
        // An empty value must not erase an earlier address. A type other than home or work, or
        // none at all, lands in emailOther.
        if (value.isEmpty())
            continue;
        (type == QLatin1String("home") ? c.emailHome : type == QLatin1String("work") ? c.emailWork : c.emailOther) = value;
    }
    // Unlike the emails, a number of any other type is dropped.
    for (const QJsonValue &v : o.value(QStringLiteral("phones")).toArray()) {
        const QString type = v[QStringLiteral("type")].toString(), value = v[QStringLiteral("value")].toString();
        if (type == QLatin1String("mobile"))
            c.mobile = value;
        else if (type == QLatin1String("work"))
            c.workPhone = value;
        else if (type == QLatin1String("home"))
            c.homePhone = value;
    }
    for (const QJsonValue &v : o.value(QStringLiteral("websites")).toArray()) {
        const QString type = v[QStringLiteral("type")].toString(), value = v[QStringLiteral("value")].toString();
        if (type == QLatin1String("homePage"))
            c.homeUrl = value;
        else if (type == QLatin1String("work"))
            c.workUrl = value;
    }
    for (const QJsonValue &v : o.value(QStringLiteral("addresses")).toArray()) {
        const QString type = v[QStringLiteral("type")].toString();
        const bool home = type == QLatin1String("home");
        // With the other types gone, "not home" means work in the assignments below. The five
        // parts come from one entry together, so parts of two addresses are not mixed.
        if (!home && type != QLatin1String("work"))
            continue;
        (home ? c.homeStreet : c.workStreet) = v[QStringLiteral("street")].toString();
        (home ? c.homeZip : c.workZip) = v[QStringLiteral("postCode")].toString();
        (home ? c.homeTown : c.workTown) = v[QStringLiteral("city")].toString();
        (home ? c.homeRegion : c.workRegion) = v[QStringLiteral("region")].toString();
        (home ? c.homeCountry : c.workCountry) = v[QStringLiteral("country")].toString();
    }
    const QUrl photo(s("photo"));
    // For other schemes c.photo stays an empty URL, and the https tests before each download then
    // skip it.
    if (photo.scheme() == QLatin1String("https"))
        c.photo = photo;
    for (const QJsonValue &v : o.value(QStringLiteral("groups")).toArray())
        if (v.isString())
            c.groups << v.toString();
    c.gender = s("gender");
    c.location = s("location");
    c.website = s("website");
    c.updated = QDateTime::fromString(s("updated"), Qt::ISODate);
    c.favorite = o.value(QStringLiteral("favorite")).toBool();
    return c;
}

// Malformed JSON gives an empty list, just like a service without groups, so the caller has to
// check the HTTP status itself.
QList<TOnlineGroup> OnlineGroupsFromJson(const QByteArray &bytes)
{
    QList<TOnlineGroup> groups;
    for (const QJsonValue &v : QJsonDocument::fromJson(bytes).object().value(QStringLiteral("groups")).toArray()) {
        const TOnlineGroup g{v[QStringLiteral("id")].toString(), v[QStringLiteral("title")].toString()};
        if (!g.id.isEmpty())
            groups << g;
    }
    return groups;
}

// Walking the service's groups instead of the contact's IDs also means that an ID the contact
// carries twice yields its title once.
QStringList OnlineGroupTitles(const TOnlineContact &contact, const QList<TOnlineGroup> &groups)
{
    QStringList titles;
    for (const TOnlineGroup &g : groups)
        if (contact.groups.contains(g.id))
            titles << g.title;
    return titles;
}

QString OnlineGenderText(const QString &gender)
{
    return gender == QLatin1String("female") ? QStringLiteral("Weiblich") : QStringLiteral("Männlich");
}

QString OnlineBirthdayText(const QDateTime &birthday)
{
    return birthday.isValid() ? birthday.date().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// A time of 10:00:00 UTC reads 11:00:00 on a computer one hour ahead.
QString OnlineUpdatedText(const QDateTime &updated)
{
    return updated.isValid() ? updated.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

QNetworkRequest OnlineApiRequest(const QUrl &api, const QString &token, const QString &path, const QString &query)
{
    QUrl url = api;
    // The path is appended, not replaced: an API address ending in "/v1" with "/contacts" gives
    // "/v1/contacts".
    url.setPath(url.path() + path);
    if (!query.isEmpty())
        url.setQuery(query);
    return Platform::CredentialRequest(url, "Bearer " + token.toUtf8(), 30000);
}

QNetworkRequest OnlinePictureRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // A server that stops sending ends the reply with an error after 30 seconds, so the import,
    // which waits for each picture, goes on.
    request.setTransferTimeout(30000);
    // Pictures come over https only, also after a redirect; the access token stays with the API.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    Platform::TrustExtraCa(request);
    return request;
}

// An aborted reply still emits finished, with an error set, so callers need just that one handler.
// They also have to delete the reply.
QNetworkReply *GetOnlinePicture(QNetworkAccessManager *net, const QUrl &url)
{
    QNetworkReply *reply = net->get(OnlinePictureRequest(url));
    // A missing length header counts as 0, so the bytes received are checked as well. That count
    // is right only while nobody reads from the reply before it has finished.
    const auto tooBig = [reply] {
        return reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxOnlinePicture
               || reply->bytesAvailable() > kMaxOnlinePicture;
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooBig] {
        if (tooBig())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, tooBig] {
        if (tooBig())
            reply->abort();
    });
    return reply;
}

// Judges the file by its content, not its extension. bytes may already be filled when false comes
// back, so callers must go by the result.
bool ReadOnlinePictureFile(const QString &path, QByteArray &bytes, QByteArray &mimeType, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path);
        return false;
    }
    if (file.size() > kMaxOnlinePicture) {
        error = QStringLiteral("Das Bild ist zu groß (höchstens %1 KB).").arg(kMaxOnlinePicture / 1024);
        return false;
    }
    // Reading one byte past the limit catches a file that grew after the size check.
    bytes = file.read(kMaxOnlinePicture + 1);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    static const QList<QPair<QByteArray, QByteArray>> kinds{
        {"jpeg", "image/jpeg"}, {"jpg", "image/jpeg"}, {"png", "image/png"}, {"gif", "image/gif"}};
    mimeType.clear();
    for (const auto &[f, m] : kinds)
        if (format == f)
            mimeType = m;
    // The order matters: decoding runs last and just for the accepted formats. It refuses a file
    // that starts like a picture but cannot be decoded.
    if (bytes.size() > kMaxOnlinePicture || mimeType.isEmpty() || reader.read().isNull()) {
        error = QStringLiteral("Die Datei %1 ist kein Bild im Format JPEG, PNG oder GIF.").arg(QFileInfo(path).fileName());
        return false;
    }
    return true;
}

// Contact IDs have a meaning only within their book, so the map follows the book's folder.
QString OnlineContactIdFile()
{
    return QDir(QFileInfo(GetContactsFile()).absolutePath()).filePath(QStringLiteral("OnlineContactIds.json"));
}

// For each contact the row is looked up by the stored ID, then by name, and a new record is
// appended when both fail. The table stays open for the whole list and is saved once at the end.
bool ImportOnlineContacts(const QString &service, const QString &group, const QList<TOnlineContact> &contacts,
                          TOnlineImportCount &count, QList<QPair<qint32, QUrl>> *photos)
{
    EnsureAddressBook();
    TAddrDataBase *db = AddrDataBase;
    if (!db || !db->openTable())
        return false;
    // Holds the sections of the other services too; they go back into the file unchanged.
    QJsonObject all = readIdMap();
    QJsonObject ids = all.value(service).toObject();
    Platform::DataPacketTable &t = db->table();
    TOnlineImportCount batch;
    // Contact IDs already tied to this service. When two online contacts share a name, the second
    // must not overwrite the record the first one has just taken.
    QSet<int> owned;
    for (const QJsonValue &v : ids)
        owned.insert(v.toInt());
    for (const TOnlineContact &c : contacts) {
        // Without an ID the contact could not be found again. It is not counted either, so the
        // result falls short of the number chosen.
        if (c.id.isEmpty())
            continue;
        int row = -1;
        if (ids.contains(c.id))
            row = t.findRow(QStringLiteral("ID"), ids.value(c.id).toInt());
        if (row < 0) {
            // The first local contact of that name, in whatever group (it moves to the service's group),
            // that no other online contact owns; a distribution list of that name stays a list.
            for (int r = 0; r < t.rowCount() && row < 0; ++r)
                if (t.text(r, QStringLiteral("FN")) == c.displayName && t.value(r, QStringLiteral("DLIST")).toInt() != 1
                    && !owned.contains(t.value(r, QStringLiteral("ID")).toInt()))
                    row = r;
        }
        TAddrItem item;
        const bool append = row < 0;
        // Reading the record first keeps the local fields that fill does not touch.
        if (!append) {
            db->Row = row;
            ReadContactRecord(db, item, false, false);
        }
        fill(item, group, c);
        if (!WriteContactRecord(db, &item, false, append))
            continue;
        // A new record's ID is read back after the write, from the row that db->Row then names.
        const int id = t.value(db->Row, QStringLiteral("ID")).toInt();
        ids.insert(c.id, id);
        owned.insert(id);
        // Queued by ID, not by row, because the table is closed and may change before the picture
        // arrives.
        if (photos && c.photo.scheme() == QLatin1String("https"))
            photos->append({id, c.photo});
        ++(append ? batch.added : batch.updated);
    }
    all.insert(service, ids);
    // The book is saved before the map; the other way round, a failed save would leave IDs
    // pointing to contacts that were never stored.
    if (!SaveContactsWithBackup(db)) {
        db->closeTable();
        return false;
    }
    db->closeTable();
    Platform::saveFileAtomically(OnlineContactIdFile(), QJsonDocument(all).toJson());
    // Added only after the save, so a failed call leaves the caller's totals as they were.
    count.added += batch.added;
    count.updated += batch.updated;
    return true;
}

TOnlineContactsImport::TOnlineContactsImport(const QString &service, const QString &group, const QUrl &api,
                                             const QString &accessToken, QObject *parent)
    : QObject(parent), m_service(service), m_group(group), m_token(accessToken), m_api(api)
{
    m_net = new QNetworkAccessManager(this);
}

void TOnlineContactsImport::start()
{
    fetch(1);
}

// Each step asks this first. True means that finished has already been emitted, so the caller must
// return without another step or signal.
bool TOnlineContactsImport::stopWhenCancelled()
{
    if (!m_cancelled)
        return false;
    // A chosen list's caller reports "n von m" itself.
    emit finished(m_chosenTotal > 0 ? QStringLiteral("Abgebrochen.")
                                    : QStringLiteral("Abgebrochen. %1 Kontakte übertragen.").arg(m_count.written()));
    return true;
}

void TOnlineContactsImport::fetch(int page)
{
    if (stopWhenCancelled())
        return;
    QNetworkReply *reply = m_net->get(contactsPageRequest(m_api, m_token, page));
    connect(reply, &QNetworkReply::finished, this, [this, reply, page] {
        reply->deleteLater();
        QList<TOnlineContact> contacts;
        int next = 0;
        QString error;
        bool denied = false;
        // A refused token is reported with its plain text; other errors also say how many contacts
        // earlier pages brought into the book.
        if (!readContactsPage(reply, page, contacts, next, error, denied)) {
            emit finished(denied ? error : error + QStringLiteral(" %1 Kontakte übertragen.").arg(m_count.written()));
            return;
        }
        if (!ImportOnlineContacts(m_service, m_group, contacts, m_count, &m_photos)) {
            emit finished(QStringLiteral("Das Adressbuch konnte nicht geschrieben werden."));
            return;
        }
        fetchPhotos(next);
    });
}

void TOnlineContactsImport::startChosen(const QList<TOnlineContact> &contacts)
{
    m_chosen = contacts;
    // A value above 0 also marks this run as a chosen list, which changes the cancel text.
    m_chosenTotal = int(contacts.size());
    m_count = {};
    // Queued, so startChosen returns before the first batch is written and no signal fires inside
    // the call.
    QMetaObject::invokeMethod(this, &TOnlineContactsImport::writeNextBatch, Qt::QueuedConnection);
}

void TOnlineContactsImport::writeNextBatch()
{
    if (stopWhenCancelled())
        return;
    // An empty choice gets here at once and ends as a success; page 0 means that no page follows
    // the pictures.
    if (m_chosen.isEmpty()) {
        fetchPhotos(0);
        return;
    }
    const QList<TOnlineContact> batch = m_chosen.mid(0, kBatch);
    m_chosen.remove(0, batch.size());
    if (!ImportOnlineContacts(m_service, m_group, batch, m_count, &m_photos)) {
        emit finished(QStringLiteral("Das Adressbuch konnte nicht geschrieben werden. %1 von %2 Kontakten übertragen.")
                          .arg(m_count.written()).arg(m_chosenTotal));
        return;
    }
    // Counts the contacts handled, including skipped ones: with 60 chosen and 35 left it reports
    // 25.
    emit progress(m_chosenTotal - int(m_chosen.size()), m_chosenTotal);
    // Back to the event loop between batches: the window stays responsive and can cancel.
    QMetaObject::invokeMethod(this, &TOnlineContactsImport::writeNextBatch, Qt::QueuedConnection);
}

QString OnlineImportResultText(int written, int chosen)
{
    if (written == chosen)
        return QStringLiteral("%1 Kontakte übertragen.Import-Dialog wird geschlossen").arg(written);
    return QStringLiteral("%1 von %2 Kontakten übertragen.").arg(written).arg(chosen);
}

TOnlineContactsList::TOnlineContactsList(const QUrl &api, const QString &accessToken, QObject *parent)
    : QObject(parent), m_token(accessToken), m_api(api)
{
    m_net = new QNetworkAccessManager(this);
}

void TOnlineContactsList::start()
{
    m_cancelled = false;
    fetch(1);
}

void TOnlineContactsList::fetch(int page)
{
    QNetworkReply *reply = m_net->get(contactsPageRequest(m_api, m_token, page));
    connect(reply, &QNetworkReply::finished, this, [this, reply, page] {
        reply->deleteLater();
        QList<TOnlineContact> contacts;
        int next = 0;
        QString error;
        bool denied = false;
        if (!readContactsPage(reply, page, contacts, next, error, denied)) {
            emit finished(error, denied);
            return;
        }
        // Emitted before the cancel test, so a page already on its way is still delivered, and a
        // listener may cancel from within this signal.
        emit pageRead(page, contacts);
        if (m_cancelled)
            emit finished(QStringLiteral("Abgebrochen."), false);
        else if (next > 0)
            fetch(next);
        else
            emit finished(QString(), false);
    });
}

// Takes one picture per call and calls itself again when the download ends, carrying nextPage
// along until the queue is empty.
void TOnlineContactsImport::fetchPhotos(int nextPage)
{
    if (stopWhenCancelled())
        return;
    if (m_photos.isEmpty()) {
        if (nextPage > 0)
            fetch(nextPage);
        else
            emit finished(QString());
        return;
    }
    const auto [id, url] = m_photos.takeFirst();
    QNetworkReply *reply = GetOnlinePicture(m_net, url);
    // A structured binding is captured through an initialiser here, as language versions before
    // C++20 do not allow capturing it by name.
    connect(reply, &QNetworkReply::finished, this, [this, reply, id = id, nextPage] {
        reply->deleteLater();
        // A picture that cannot be had leaves the contact without one; the import goes on.
        if (reply->error() == QNetworkReply::NoError && reply->url().scheme() == QLatin1String("https")
            && reply->bytesAvailable() <= kMaxOnlinePicture)
            StoreOnlineContactPicture(id, reply->readAll());
        fetchPhotos(nextPage);
    });
}

// Stores the picture re-encoded as PNG, not the bytes received. The PNG is built in memory first,
// so a failed encoding leaves an existing file alone.
bool StoreOnlineContactPicture(qint32 contactId, const QByteArray &bytes)
{
    if (bytes.size() > kMaxOnlinePicture)
        return false;
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull() || image.width() > 4096 || image.height() > 4096)
        return false;
    const QString path = GetContactImageFile(contactId, QStringLiteral("online"), QStringLiteral(".png"));
    QByteArray png;
    QBuffer buffer(&png);
    if (path.isEmpty() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    // The contact is looked up before the file is written, so one deleted in the meantime leaves
    // no stray picture behind.
    std::optional<TAddrItem> item = FindContactById(AddrDataBase, contactId, false);
    if (!item || !Platform::saveFileAtomically(path, png))
        return false;
    item->IMAGELINK = path;
    return WriteContactRecord(AddrDataBase, &*item, true, false);
}
