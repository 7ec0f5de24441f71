/*
 * Converts planner appointments to and from online event JSON and moves them over HTTP between the
 * planner and one calendar of a service. An export takes a snapshot into m_pending and sends it
 * one event at a time: the reply to one request starts the next, so the steps share m_pending,
 * m_count and m_cancelled without overlapping. An import fetches a period, turns the reply into
 * items and stores them in one synchronous pass. Both directions read and rewrite the same ID map
 * file, in which the links are grouped by service and calendar.
 */
#include "calendar/online/OnlineCalendar.h"

#include "platform/NetRequests.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>
#include <QUrlQuery>

namespace {

// At most 8 MB of a reply are read and parsed.
constexpr qint64 kMaxReply = 8 * 1024 * 1024;
// Longest recurrence rule exchanged, in characters and without the "RRULE:" prefix; both
// directions apply it.
constexpr int kMaxRule = 256;

// True when the item runs from 00:00 to exactly 23:59 of the same or a later day. An end at 00:00
// of the next day does not count, so such an item travels as a timed event.
bool isWholeDay(const TPlannerItem &item)
{
    return item.Start.time() == QTime(0, 0) && item.End.time() == QTime(23, 59) && item.End.date() >= item.Start.date();
}

// An empty object stands for a file that cannot be opened, is over 16 MB or holds no JSON object,
// so callers treat these cases like a map without links.
QJsonObject readMap()
{
    QFile file(OnlineEventMapFile());
    if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Replaces the whole file, so callers pass the complete map they read and not just the part of
// their own calendar.
void writeMap(const QJsonObject &map)
{
    Platform::saveFileAtomically(OnlineEventMapFile(), QJsonDocument(map).toJson());
}

} // namespace

QString ToRfc3339(const QDateTime &time)
{
    // The offset is that of this moment, so summer and winter times of one zone can get different
    // suffixes. The sign is split off so that the divisions work on a positive number: -12600
    // seconds give "-", 12600 / 3600 = 3 and 12600 % 3600 / 60 = 30, thus "-03:30".
    const int offset = time.offsetFromUtc();
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + sign
           + QStringLiteral("%1:%2").arg(qAbs(offset) / 3600, 2, 10, QLatin1Char('0')).arg(qAbs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QJsonObject EventToJson(const TPlannerItem &item)
{
    QJsonObject o;
    // Line breaks are not wanted in the online subject.
    o.insert(QStringLiteral("summary"), QString(item.Subject).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    o.insert(QStringLiteral("description"), item.Notes);
    if (!item.Location.isEmpty())
        o.insert(QStringLiteral("location"), item.Location);
    if (isWholeDay(item)) {
        // An item from 3 May 00:00 to 4 May 23:59 is sent as start 3 May and end 5 May;
        // EventFromJson takes the added day off again.
        o.insert(QStringLiteral("start"), QJsonObject{{QStringLiteral("date"), item.Start.date().toString(Qt::ISODate)}});
        o.insert(QStringLiteral("end"), QJsonObject{{QStringLiteral("date"), item.End.date().addDays(1).toString(Qt::ISODate)}});
    } else {
        o.insert(QStringLiteral("start"), QJsonObject{{QStringLiteral("dateTime"), ToRfc3339(item.Start)}});
        o.insert(QStringLiteral("end"), QJsonObject{{QStringLiteral("dateTime"), ToRfc3339(item.End)}});
    }
    // A rule over the limit is left out as a whole, because a cut rule would mean something else.
    if (!item.Recurrency.isEmpty() && item.Recurrency.size() <= kMaxRule)
        o.insert(QStringLiteral("recurrence"), QJsonArray{QStringLiteral("RRULE:") + item.Recurrency});
    return o;
}

// In the timed branch Start and End are written before they are checked, so after false the item
// must be thrown away. Fields that are not assigned here, such as Key, keep what the caller had in
// them.
bool EventFromJson(const QJsonObject &event, TPlannerItem &item)
{
    const QJsonObject start = event.value(QStringLiteral("start")).toObject(), end = event.value(QStringLiteral("end")).toObject();
    if (start.contains(QStringLiteral("date"))) {
        const QDate from = QDate::fromString(start.value(QStringLiteral("date")).toString(), Qt::ISODate);
        const QDate to = QDate::fromString(end.value(QStringLiteral("date")).toString(), Qt::ISODate);
        // An exclusive end must lie after the start: with equal dates, taking one day off would
        // put End before Start.
        if (!from.isValid() || !to.isValid() || to <= from)
            return false;
        item.Start = from.startOfDay();
        item.End = QDateTime(to.addDays(-1), QTime(23, 59)); // the end date is exclusive
    } else {
        // ISODate also reads the offset at the end of the text, and toLocalTime expresses the same
        // moment in local time. An end equal to the start is accepted.
        item.Start = QDateTime::fromString(start.value(QStringLiteral("dateTime")).toString(), Qt::ISODate).toLocalTime();
        item.End = QDateTime::fromString(end.value(QStringLiteral("dateTime")).toString(), Qt::ISODate).toLocalTime();
        if (!item.Start.isValid() || !item.End.isValid() || item.End < item.Start)
            return false;
    }
    item.Subject = event.value(QStringLiteral("summary")).toString();
    item.Notes = event.value(QStringLiteral("description")).toString();
    item.Location = event.value(QStringLiteral("location")).toString();
    item.UID = event.value(QStringLiteral("id")).toString();
    item.Recurrency.clear();
    // One rule of bounded length; anything else is not taken.
    for (const QJsonValue &v : event.value(QStringLiteral("recurrence")).toArray()) {
        const QString rule = v.toString();
        // The 6 is the length of "RRULE:", so a rule of 256 characters passes and one of 257 does
        // not. The first entry that fits wins.
        if (rule.startsWith(QLatin1String("RRULE:")) && rule.size() <= kMaxRule + 6) {
            item.Recurrency = rule.mid(6);
            break;
        }
    }
    return true;
}

QString OnlineEventMapFile()
{
    // Worked out at each call, so the map follows StatesCal.CalendarFile when that moves to
    // another folder.
    return QDir(QFileInfo(StatesCal.CalendarFile).absolutePath()).filePath(QStringLiteral("OnlineEventIds.json"));
}

TOnlineCalendarSync::TOnlineCalendarSync(const QString &service, const QUrl &api, const QString &accessToken,
                                         const QString &calendarId, QObject *parent)
    : QObject(parent), m_service(service), m_token(accessToken), m_calendar(calendarId), m_api(api)
{
    m_net = new QNetworkAccessManager(this);
}

QNetworkRequest TOnlineCalendarSync::request(const QString &path) const
{
    QUrl url = m_api;
    url.setPath(url.path() + QStringLiteral("/calendars/") + QString::fromLatin1(QUrl::toPercentEncoding(m_calendar)) + path);
    QNetworkRequest r = Platform::CredentialRequest(url, "Bearer " + m_token.toUtf8(), 30000);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return r;
}

// The text for 401 and 403 is also a signal: the sync dialog compares it to decide whether to
// renew the sign-in, so both places must change together. Status 0 means that no HTTP answer
// arrived, and then the network error text says more.
QString TOnlineCalendarSync::httpError(QNetworkReply *reply) const
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 || status == 403)
        return QStringLiteral("Zugriff verweigert");
    if (status == 0)
        return QStringLiteral("Keine Verbindung zum Kalenderdienst: %1").arg(reply->errorString());
    return QStringLiteral("Der Kalenderdienst meldet einen Fehler (HTTP %1).").arg(status);
}

QList<TPlannerItem> TOnlineCalendarSync::localPeriod(const QDateTime &from, const QDateTime &to)
{
    QList<TPlannerItem> items;
    TCalDM *dm = EnsureCalDM();
    if (!dm->plannerOpen())
        dm->OpenPlanner();
    // The loop tests plannerOpen again, so a planner that could not be opened gives an empty list.
    for (int row = 0; dm->plannerOpen() && row < dm->CDSPlanner.rowCount(); ++row) {
        const TPlannerItem item = dm->ReadAppointment(row);
        // The start alone decides: an appointment that began before the period and runs into it is
        // left out, and one starting exactly at "to" belongs to the next period.
        if (item.Start >= from && item.Start < to)
            items << item;
    }
    return items;
}

void TOnlineCalendarSync::exportPeriod(const QDateTime &from, const QDateTime &to)
{
    // Replaces the queue and the counts of an earlier run, so the caller must wait for finished
    // before starting again. With nothing to export, finished is emitted before this call returns.
    m_pending = localPeriod(from, to);
    m_exportTotal = int(m_pending.size());
    m_count = {};
    m_cancelled = false;
    exportNext();
}

void TOnlineCalendarSync::exportNext()
{
    // The empty queue is tested before the cancel flag, so a cancel during the last event still
    // ends as a success.
    if (m_pending.isEmpty()) {
        emit finished(QString());
        return;
    }
    if (m_cancelled) {
        emit finished(QStringLiteral("Abgebrochen."));
        return;
    }
    const TPlannerItem item = m_pending.takeFirst();
    const QString mapKey = m_service + QLatin1Char('/') + m_calendar;
    // The map is read anew for each event because the previous reply may have added a link to it.
    const QString onlineId = readMap().value(mapKey).toObject().value(item.Key).toString();
    const QByteArray body = QJsonDocument(EventToJson(item)).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = onlineId.isEmpty()
                               ? m_net->post(request(QStringLiteral("/events")), body)
                               : m_net->put(request(QStringLiteral("/events/") + QString::fromLatin1(QUrl::toPercentEncoding(onlineId))), body);
    // The item and its IDs are captured by value, since m_pending has moved on by the time the
    // reply arrives.
    connect(reply, &QNetworkReply::finished, this, [this, reply, item, onlineId, mapKey] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 404 && !onlineId.isEmpty()) {
            // Deleted online meanwhile: forget the link and create it again.
            QJsonObject map = readMap();
            QJsonObject ids = map.value(mapKey).toObject();
            ids.remove(item.Key);
            map.insert(mapKey, ids);
            writeMap(map);
            // Back at the front and now without a link, the item goes out as a POST. A 404 to that
            // POST has an empty onlineId and ends in the error below, so this cannot loop.
            m_pending.prepend(item);
            exportNext();
            return;
        }
        // Any other status ends the run. Events already written keep their links, so the next
        // export updates them.
        if (status != 200 && status != 201) {
            emit finished(httpError(reply));
            return;
        }
        const QString id = QJsonDocument::fromJson(reply->read(kMaxReply)).object().value(QStringLiteral("id")).toString();
        if (onlineId.isEmpty()) {
            if (id.isEmpty()) {
                emit finished(QStringLiteral("Ungültige Antwort des Kalenderdienstes."));
                return;
            }
            QJsonObject map = readMap();
            QJsonObject ids = map.value(mapKey).toObject();
            ids.insert(item.Key, id);
            map.insert(mapKey, ids);
            // Saved after each new event and not at the end of the run, so a cancel or error later
            // on does not lose the link and create the event twice.
            writeMap(map);
            ++m_count.added;
        } else {
            ++m_count.updated;
        }
        // A retry after 404 raises no count, so the sum does not pass the total. The last progress
        // comes before finished.
        emit progress(m_count.added + m_count.updated, m_exportTotal);
        exportNext();
    });
}

void TOnlineCalendarSync::listCalendars()
{
    // Taken for its headers alone; the address is replaced because the calendar list has no
    // calendar ID in its path. This works before a calendar is chosen.
    QNetworkRequest r = request(QString());
    QUrl url = m_api;
    url.setPath(url.path() + QStringLiteral("/calendars"));
    r.setUrl(url);
    QNetworkReply *reply = m_net->get(r);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        QList<QPair<QString, QString>> calendars;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            emit calendarsListed(calendars, httpError(reply));
            return;
        }
        for (const QJsonValue &v : QJsonDocument::fromJson(reply->read(kMaxReply)).object().value(QStringLiteral("items")).toArray()) {
            const QString id = v[QStringLiteral("id")].toString();
            // An entry without an ID could not be addressed later and is skipped; one without a
            // name shows its ID.
            if (!id.isEmpty())
                calendars.append({id, v[QStringLiteral("summary")].toString().isEmpty() ? id : v[QStringLiteral("summary")].toString()});
        }
        emit calendarsListed(calendars, QString());
    });
}

void TOnlineCalendarSync::loadPeriod(const QDateTime &from, const QDateTime &to)
{
    QNetworkRequest r = request(QStringLiteral("/events"));
    QUrl url = r.url();
    // The plus sign of an offset would be read as a space in a query, so the times are
    // percent-encoded. Both go into one arg call: with two calls in a row, the "%2B" from the
    // first time would be taken for the place marker %2.
    url.setQuery(QStringLiteral("timeMin=%1&timeMax=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(ToRfc3339(from))),
                          QString::fromLatin1(QUrl::toPercentEncoding(ToRfc3339(to)))));
    r.setUrl(url);
    QNetworkReply *reply = m_net->get(r);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        QList<TPlannerItem> events;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            emit loaded(events, httpError(reply));
            return;
        }
        for (const QJsonValue &v : QJsonDocument::fromJson(reply->read(kMaxReply)).object().value(QStringLiteral("items")).toArray()) {
            TPlannerItem online;
            // Events with unreadable times or without an ID are dropped one by one, and the rest
            // still arrives.
            if (EventFromJson(v.toObject(), online) && !online.UID.isEmpty())
                events << online;
        }
        emit loaded(events, QString());
    });
}

bool TOnlineCalendarSync::importItems(const QList<TPlannerItem> &events, QString *error)
{
    TCalDM *dm = EnsureCalDM();
    if (!dm->plannerOpen() && !dm->OpenPlanner()) {
        if (error)
            *error = QStringLiteral("Der Kalender konnte nicht geöffnet werden.");
        return false;
    }
    const QString mapKey = m_service + QLatin1Char('/') + m_calendar;
    QJsonObject map = readMap();
    QJsonObject ids = map.value(mapKey).toObject();
    // The file maps local key to online ID; matching an import needs the opposite direction.
    QHash<QString, QString> localOf; // online ID -> local key
    for (auto it = ids.begin(); it != ids.end(); ++it)
        localOf.insert(it.value().toString(), it.key());
    TOnlineCalendarCount batch;
    for (const TPlannerItem &online : events) {
        const QString key = localOf.value(online.UID);
        const int row = key.isEmpty() ? -1 : dm->FindAppointment(key);
        // A known appointment is read first so that fields the service does not deliver survive
        // the update. A link whose appointment is no longer found gives a negative row and a new
        // appointment.
        TPlannerItem item = row >= 0 ? dm->ReadAppointment(row) : TPlannerItem{};
        if (row < 0)
            item.CaptionType = StatesCal.CaptionType;
        item.Start = online.Start;
        item.End = online.End;
        item.Subject = online.Subject;
        item.Notes = online.Notes;
        item.Location = online.Location;
        item.Recurrency = online.Recurrency;
        item.UID = online.UID;
        // An item that could not be stored is neither linked nor counted, and the others go on.
        if (dm->StoreAppointment(item) < 0)
            continue;
        ids.insert(item.Key, online.UID);
        // If the same online ID comes twice in one batch, the second one updates the appointment
        // just added.
        localOf.insert(online.UID, item.Key);
        ++(row >= 0 ? batch.updated : batch.added);
    }
    map.insert(mapKey, ids);
    dm->Modified = true;
    // The calendar is saved before the map and the counts, so a failed save leaves no links to
    // appointments that are not in the file.
    if (!dm->SaveAll()) {
        if (error)
            *error = QStringLiteral("Der Kalender konnte nicht gespeichert werden.");
        return false;
    }
    dm->OpenAll();
    writeMap(map);
    m_count.added += batch.added;
    m_count.updated += batch.updated;
    return true;
}

QString OnlineImportCountText(const TOnlineCalendarCount &count)
{
    return QStringLiteral("%1 Termin(e) neu importiert, %2 aktualisiert").arg(count.added).arg(count.updated);
}

void TOnlineCalendarSync::importPeriod(const QDateTime &from, const QDateTime &to)
{
    // The connection is made before the load starts and lasts for one signal; otherwise a later
    // plain loadPeriod would store its events as well.
    connect(this, &TOnlineCalendarSync::loaded, this, [this](const QList<TPlannerItem> &events, const QString &error) {
        QString why = error;
        if (why.isEmpty())
            importItems(events, &why);
        emit finished(why);
    }, Qt::SingleShotConnection);
    loadPeriod(from, to);
}
