#pragma once
// Appointments exchanged with an online calendar. Events are matched by their online ID (a map kept
// beside the calendar file), so exporting twice updates instead of adding; times travel as RFC 3339 with
// their offset, whole days as dates with an exclusive end date.
#include "calendar/CalDM.h"

#include <QJsonObject>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

QString ToRfc3339(const QDateTime &time);
// The event's JSON; a whole-day appointment (00:00 to 23:59) becomes start/end dates, end exclusive.
QJsonObject EventToJson(const TPlannerItem &item);
// An online event as a planner item (no key yet); false when its times cannot be read.
bool EventFromJson(const QJsonObject &event, TPlannerItem &item);
QString OnlineEventMapFile();

struct TOnlineCalendarCount
{
    int added = 0;   // created (online on export, locally on import)
    int updated = 0;
};

// Export and import of one calendar of a service (GET/POST/PUT <api>/calendars/<id>/events).
class TOnlineCalendarSync : public QObject
{
    Q_OBJECT
public:
    TOnlineCalendarSync(const QString &service, const QUrl &api, const QString &accessToken, const QString &calendarId,
                        QObject *parent = nullptr);
    void setCalendar(const QString &calendarId) { m_calendar = calendarId; }
    // The service's calendars (GET <api>/calendars); calendarsListed follows.
    void listCalendars();
    // The local appointments starting in [from, to), in the calendar's order.
    static QList<TPlannerItem> localPeriod(const QDateTime &from, const QDateTime &to);
    // Writes every local appointment starting in [from, to) into the online calendar.
    void exportPeriod(const QDateTime &from, const QDateTime &to);
    // Reads the online events of [from, to) into the local calendar and saves it.
    void importPeriod(const QDateTime &from, const QDateTime &to);
    // Reads the online events of [from, to) without storing them; loaded follows.
    void loadPeriod(const QDateTime &from, const QDateTime &to);
    // Stores online events (as loaded) in the local calendar, matched by their online ID, and saves it.
    bool importItems(const QList<TPlannerItem> &events, QString *error);
    // Stops an export before its next event; what was written stays linked.
    void cancel() { m_cancelled = true; }
    const TOnlineCalendarCount &count() const { return m_count; }
    int exportTotal() const { return m_exportTotal; }

signals:
    void calendarsListed(const QList<QPair<QString, QString>> &idAndName, const QString &error);
    void loaded(const QList<TPlannerItem> &events, const QString &error);
    void progress(int done, int total);
    void finished(const QString &error); // German; empty on success

private:
    QNetworkRequest request(const QString &path) const;
    void exportNext();
    QString httpError(QNetworkReply *reply) const;

    QString m_service, m_token, m_calendar;
    QUrl m_api;
    QNetworkAccessManager *m_net = nullptr;
    QList<TPlannerItem> m_pending;
    TOnlineCalendarCount m_count;
    int m_exportTotal = 0;
    bool m_cancelled = false;
};

// "%d Termin(e) neu importiert, %d aktualisiert"
QString OnlineImportCountText(const TOnlineCalendarCount &count);
