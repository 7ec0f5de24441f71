#pragma once
// The calendar page's rules apart from its widgets: the period table, the appointment list's rows and
// their sorting, moving and deleting appointments (one date of a series or the series), and the HTML
// of prints and exports (every text escaped).
#include "calendar/page/AppointmentQuery.h"
#include "calendar/editor/AppointmentEditing.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TPeriod { QDateTime from, to; };
// SetListPeriod: index 0 to 5 as in the period boxes, anything else all dates.
TPeriod ListPeriod(int index, const QDate &today = QDate::currentDate());
QStringList ListPeriodTexts();
QStringList EventsPeriodTexts();
// All dates for the list (30 December 1899 to the year 2173).
TPeriod AllDates();

struct TListRow
{
    QString key;
    QDateTime start;
    QString number, date, time, subject, note;
    bool alarm = false;
    QString text(int column) const;
};
// The rows of the appointment list for the period, numbered from 1 in planner order. A period without
// end lists the dates of series up to a year from today, one without start from a year before today
// (a daily series of ten years would fill the list with its past).
QList<TListRow> AppointmentListRows(const TAppointmentQuery &query, const TPeriod &period,
                                    const QDate &today = QDate::currentDate());
// Where the dates of series end and start in a list over the period.
QDateTime ListSeriesLimit(const TPeriod &period, const QDate &today = QDate::currentDate());
QDateTime ListSeriesStart(const TPeriod &period, const QDate &today = QDate::currentDate());
QString NotePreview(const QString &notes);
// Sorts by the column with the column's direction mark (number high to low and dates and texts low to
// high while it is off); returns the mark to keep, flipped.
bool SortListRows(QList<TListRow> &rows, int column, bool mark);

// Deletes the appointment (the whole series); false when it is not there.
bool DeleteAppointment(TCalDM &dm, const QString &key);
// Moves an occurrence. A single appointment takes the new times. For a series: wholeSeries shifts the
// series by the same amount; otherwise the date leaves the series (an excepted date) and a single
// appointment with the new times takes its place. Returns the key of what was moved.
QString MoveOccurrence(TCalDM &dm, const QString &key, const QDateTime &occurrenceStart, const QDateTime &newStart,
                       const QDateTime &newEnd, bool wholeSeries);
// The edited copy of an occurrence written back: wholeSeries keeps the series' own dates moved by the
// same amount as the occurrence; otherwise as MoveOccurrence with the edited values for the one date.
QString StoreOccurrenceEdit(TCalDM &dm, const TPlannerItem &series, const QDateTime &occurrenceStart,
                            const TPlannerItem &edited, bool wholeSeries);

// The day view (from the first day, n days) and the list as HTML tables; holiday names escaped.
QString DayViewHtml(const TAppointmentQuery &query, const QDate &first, int days, const TCalDM *dm);
QString ListHtml(const QList<TListRow> &rows);
// The to-do list's eight column captions in the interface language (0 the symbol column).
QStringList ToDoColumnCaptions();
QString ToDoReportHtml(const QList<TToDoItem> &todos);
// Writes the HTML as a PDF (title in the document's properties); false with the reason.
bool WriteHtmlPdf(const QString &html, const QString &path, const QString &title, QString *error = nullptr);
