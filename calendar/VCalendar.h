#pragma once
// Appointments as vCalendar files (".vcs"): read with libical's vCalendar module, written as
// vCalendar 1.0 by a small writer of our own. Subject and SUMMARY, notes and DESCRIPTION map onto each
// other both ways; exported events carry the appointment's key (or its UID) as UID. Files arrive as
// mail attachments: the reader has a size cap, never acts on an alarm that names a program and never
// fetches an attachment. Main thread only (the vCalendar parser keeps global state).
#include "calendar/CalDM.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TCalDM;

struct VCalendarEvent
{
    QString uid;
    QString summary;
    QString description;
    QString location;
    QDateTime start, end; // local time
    QString recurrence;   // our planner form: "RRULE:FREQ=…" and "#EXDATES:…"
};

// A to-do of a calendar file (VTODO).
struct VCalendarToDo
{
    QString uid, summary, description;
    QDateTime start, due;
    int priority = 0;   // 1 highest … 9 lowest, 0 none
    int completion = 0; // per cent
    bool completed = false;
};

constexpr qint64 MaxVcsFileSize = 4 * 1024 * 1024;

// The events (and, when asked for, the to-dos) of a vCalendar 1.0 or iCalendar 2.0 text; false when it
// is no calendar at all. A rule of either version is taken.
bool ParseVCalendar(const QByteArray &bytes, QList<VCalendarEvent> &events, QList<VCalendarToDo> *todos = nullptr);
QByteArray WriteVCalendar(const QList<VCalendarEvent> &events);

VCalendarEvent EventFromItem(const TPlannerItem &item);
TPlannerItem ItemFromEvent(const VCalendarEvent &event);

// Imports the events of a file into the appointments: an event whose UID is the key of an existing
// appointment updates it (never a second row with that key); its to-dos go to the to-do list likewise.
// Sets Modified. Returns the number of appointments and to-dos written, -1 when the file could not be
// read (error says why); keys gets the appointments' keys.
// What an import brought: new entries, and those it found already and gave the file's values.
struct VcsImportCounts
{
    int newEvents = 0, updatedEvents = 0, newToDos = 0, updatedToDos = 0;
};
int ImportVcsFile(TCalDM *dm, const QString &path, QString *error = nullptr, QStringList *keys = nullptr,
                  VcsImportCounts *counts = nullptr);
// One line of what an import brought from the file (shown where no appointment opens after it).
QString VcsImportSummaryText(const QString &fileName, const VcsImportCounts &counts);
// Writes the appointments as a vCalendar file, replaced atomically.
bool ExportVcsFile(const QList<TPlannerItem> &items, const QString &path, QString *error = nullptr);
// Writes the items to a fresh temporary "Tolvar Calendar(n).vcs", registered for deletion at program end;
// empty when it could not be written.
QString ExportTempVcs(const QList<TPlannerItem> &items);

// "Versenden" and the export by mail: the items in a temporary vCalendar file, handed to the main
// window (WM_MAINCOMMAND 137) for a new mail with the file attached. The path, empty when not written.
QString SendAppointmentsByMail(const QList<TPlannerItem> &items);

// The appointments as an HTML page; every value is escaped.
QString AppointmentsToHtml(const QList<TPlannerItem> &items, const QString &title);
