/*
 * Reads and writes vCalendar files and moves their events and to-dos into and out of the planner.
 * On the way in, the text is split into logical properties, ParseVCalendar gathers them into
 * events and to-dos, and ImportVcsFile stores these, updating entries whose key is known. Times
 * and 1.0 rules pass through libical's converter in a small document of their own, 2.0 rules
 * through its rule parser. On the way out, planner items become events and WriteVCalendar formats
 * them as version 1.0. Recurrences are held in between as "RRULE:...#EXDATES:...", the form the
 * planner items carry.
 */
#include "calendar/VCalendar.h"

#include "calendar/editor/AppointmentEditing.h"

#include "core/TextHtml.h"
#include "core/FileTools.h"
#include "core/UrlFunctions.h"
#include "core/unitGlobal.h"
#include "platform/DataPacketTable.h"
#include "platform/WindowMessages.h"

#include <QFile>

#include <algorithm>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include "platform/CodePage.h"

#include <libical/ical.h>
// The vCalendar module's converter header has no C++ linkage guard of its own.
extern "C" {
#include <libical/icalvcal.h>
}
#include <libical/vcc.h>

namespace {

// Indexed by libical's weekday numbers, which start at 1 for Sunday; 0 stands for no weekday and
// gives an empty name.
const char *const DayNames[] = {"", "SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Wall-clock time without a zone mark, both in the file and in the excepted dates of the planner
// form.
QString formatTime(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

QDateTime fromIcalTime(const icaltimetype &t)
{
    // A null time becomes an invalid QDateTime, which the callers test with isValid.
    if (icaltime_is_null_time(t))
        return {};
    if (t.is_date)
        return QDateTime(QDate(t.year, t.month, t.day), QTime(0, 0));
    const QDateTime dt(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    // Just UTC times are converted. One without a zone is taken as local time as it stands.
    if (icaltime_is_utc(t))
        return QDateTime(dt.date(), dt.time(), Qt::UTC).toLocalTime();
    return dt;
}

bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 126)
            return false;
    return true;
}

// A text property: line breaks go quoted-printable, other text as UTF-8 with its charset named.
QString textProperty(const QString &name, const QString &raw)
{
    // "\\", ";" and "," are escaped, as readers of later versions expect them.
    QString value;
    // Escaping runs before the quoted-printable step, so the backslashes are encoded with the
    // text; decodeText undoes the two in the opposite order.
    for (QChar c : raw) {
        if (c == u'\\' || c == u';' || c == u',')
            value += u'\\';
        value += c;
    }
    QString params = name;
    if (!isAscii(value))
        params += QStringLiteral(";CHARSET=UTF-8");
    if (value.contains(u'\r') || value.contains(u'\n')) {
        QString crlf = value;
        // All line breaks are first brought to \n and then widened. Replacing \n directly would
        // turn an existing \r\n into \r\r\n.
        crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return params + QStringLiteral(";ENCODING=QUOTED-PRINTABLE:") + QString::fromLatin1(QuotedPrintableBytes(crlf.toUtf8()));
    }
    return params + u':' + value;
}

// Our recurrence ("RRULE:FREQ=…;…#EXDATES:…") as a vCalendar 1.0 rule and its excepted dates.
QString recurrenceTo10(const QString &recurrence, QStringList *exdates)
{
    // The inverse of what convertTimes and recurrenceFrom20 build: an optional "RRULE:" in front,
    // the rule, and an optional "#EXDATES:" list behind.
    QString rule = recurrence;
    const qsizetype ex = rule.indexOf(QLatin1String("#EXDATES:"), 0, Qt::CaseInsensitive);
    if (ex >= 0) {
        // The dates are handed out as soon as they are found, even if the rule then proves
        // unusable. The caller must therefore look at the returned rule before using them.
        for (const QString &d : rule.mid(ex + 9).split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts))
            exdates->append(d);
        rule = rule.left(ex);
    }
    if (rule.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
        rule = rule.mid(6);
    if (rule.trimmed().isEmpty())
        return {};
    icalerror_clear_errno();
    const icalrecurrencetype r = icalrecurrencetype_from_string(rule.toUtf8().constData());
    icalerror_clear_errno();
    if (r.freq == ICAL_NO_RECURRENCE)
        return {};
    const int interval = r.interval > 0 ? r.interval : 1;
    QString out;
    // The letter names the kind of repetition and the number after it the interval: every second
    // day becomes "D2", each Monday and Wednesday "W1 MO WE".
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
        out = QStringLiteral("D%1").arg(interval);
        break;
    case ICAL_WEEKLY_RECURRENCE:
        out = QStringLiteral("W%1").arg(interval);
        // libical marks the end of a shorter list with ICAL_RECURRENCE_ARRAY_MAX; the size check
        // covers a list that is completely full.
        for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            out += u' ' + QLatin1String(DayNames[icalrecurrencetype_day_day_of_week(r.by_day[i])]);
        break;
    case ICAL_MONTHLY_RECURRENCE:
        // Months repeat either by weekday position (MP) or by day of the month (MD). The presence
        // of a weekday decides which.
        if (r.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
            out = QStringLiteral("MP%1").arg(interval);
            for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
                const int pos = icalrecurrencetype_day_position(r.by_day[i]);
                // Version 1.0 puts the sign behind the number: the last Friday of each month,
                // -1FR, becomes "MP1 1- FR".
                out += QStringLiteral(" %1%2 %3")
                           .arg(std::abs(pos == 0 ? 1 : pos))
                           .arg(pos < 0 ? u'-' : u'+')
                           .arg(QLatin1String(DayNames[icalrecurrencetype_day_day_of_week(r.by_day[i])]));
            }
        } else {
            out = QStringLiteral("MD%1").arg(interval);
            for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && r.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                out += u' ' + QString::number(r.by_month_day[i]);
        }
        break;
    case ICAL_YEARLY_RECURRENCE:
        out = QStringLiteral("YM%1").arg(interval);
        for (int i = 0; i < ICAL_BY_MONTH_SIZE && r.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            out += u' ' + QString::number(r.by_month[i]);
        break;
    case ICAL_HOURLY_RECURRENCE:
        // Version 1.0 has no hourly kind, so hours are written as minutes: every 3 hours becomes
        // "M180".
        out = QStringLiteral("M%1").arg(60 * interval);
        break;
    default:
        // A frequency without a counterpart here gives no rule, and the event is then written as a
        // single one.
        return {};
    }
    // A 1.0 rule ends with a count or an end time, and "#0" means without end. It is written out
    // because a rule without a duration would be read as occurring twice.
    if (r.count > 0)
        out += QStringLiteral(" #%1").arg(r.count);
    else if (!icaltime_is_null_time(r.until))
        out += u' ' + formatTime(fromIcalTime(r.until));
    else
        out += QStringLiteral(" #0");
    return out;
}

} // namespace

namespace {

// One logical line taken apart. The name is in upper case; the parameters and the value are still
// as written, and decoding is left to decodeText.
struct RawProperty {
    QString name;
    QStringList params;
    QString value;
};

// Version 1.0 allows the bare value without "ENCODING=" in front, so both spellings count.
bool isQp(const QStringList &params)
{
    for (const QString &p : params)
        if (p.compare(QLatin1String("ENCODING=QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0
            || p.compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The logical lines of a vCalendar text: folded lines and quoted-printable soft breaks joined.
QList<RawProperty> properties(const QString &text)
{
    QList<RawProperty> out;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const qsizetype colon = line.indexOf(u':');
        // Leaves out empty lines, lines without a colon and those without a name. Continuation
        // lines do not get here, as the inner loop takes them with their property.
        if (colon <= 0)
            continue;
        RawProperty p;
        QStringList head = line.left(colon).split(u';');
        p.name = head.takeFirst().trimmed().toUpper();
        p.params = head;
        p.value = line.mid(colon + 1);
        const bool qp = isQp(p.params);
        // Advances i past the lines it joins, so the outer loop goes on behind the whole property.
        while (i + 1 < lines.size()) {
            // A soft break drops the "=" and nothing of the next line, whose leading blank would
            // be text. Folding instead drops exactly one blank or tab. The order matters: a
            // quoted-printable line ending in "=" is joined as a soft break even when the next one
            // starts with a blank.
            if (qp && p.value.endsWith(u'=')) {
                p.value.chop(1);
                p.value += lines[++i];
            } else if (lines[i + 1].startsWith(u' ') || lines[i + 1].startsWith(u'\t')) {
                p.value += lines[++i].mid(1);
            } else {
                break;
            }
        }
        out.append(p);
    }
    return out;
}

QString decodeText(const RawProperty &p)
{
    // Bytes are collected first and decoded as a whole, because one character can span several
    // codes: "=C3=A4" is a single "ä".
    QByteArray bytes;
    if (isQp(p.params)) {
        for (qsizetype i = 0; i < p.value.size(); ++i) {
            // An "=" that is not followed by two hex digits stays in the text as it is.
            if (p.value[i] == u'=' && i + 2 < p.value.size() && HexDigitValue(p.value[i + 1]) >= 0 && HexDigitValue(p.value[i + 2]) >= 0) {
                bytes += char(HexDigitValue(p.value[i + 1]) * 16 + HexDigitValue(p.value[i + 2]));
                i += 2;
            } else {
                bytes += QString(p.value[i]).toUtf8();
            }
        }
    } else {
        bytes = p.value.toUtf8();
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The CHARSET parameter is not consulted: bytes that are not valid UTF-8 are read in the ANSI
    // code page.
    if (utf8.hasError())
        text = Platform::fromAnsi(bytes);
    // Backslash escapes of later versions.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Just the listed escapes are resolved. Any other backslash stays, also one at the very
        // end, where there is no next character to look at.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == u'n' || n == u'N') {
                out += QStringLiteral("\r\n");
                ++i;
                continue;
            }
            if (n == u';' || n == u',' || n == u'\\') {
                out += n;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    // Whatever the file used, texts leave here with \r\n, which the first-line fallback for an
    // empty summary relies on.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return out;
}

// Times and rules go through libical's vCalendar module, but only in a document built here from
// values that passed a strict check: its parser keeps global state that a malformed file corrupts.
const QRegularExpression TimeValue(QStringLiteral("^\\d{8}(T\\d{6}Z?)?$"));
// A 1.0 rule: one or two capitals with an interval, then up to 40 short parts. "W1 MO WE #4"
// passes; a 2.0 rule such as "FREQ=WEEKLY" does not, which is why those take another way.
const QRegularExpression RuleValue(QStringLiteral("^[A-Z]{1,2}\\d{1,4}( [0-9A-Z+\\-#$]{1,16}){0,40}$"));

void convertTimes(VCalendarEvent &ev, const QString &dtstart, const QString &dtend, const QString &rrule,
                  const QStringList &exdates)
{
    QString doc = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n");
    // A value that fails the check is left out, and the matching field of the event stays invalid
    // rather than making the whole event fail.
    if (TimeValue.match(dtstart).hasMatch())
        doc += QStringLiteral("DTSTART:") + dtstart + QStringLiteral("\r\n");
    if (TimeValue.match(dtend).hasMatch())
        doc += QStringLiteral("DTEND:") + dtend + QStringLiteral("\r\n");
    // Excepted dates are added along with a rule, since they mean nothing without one.
    if (RuleValue.match(rrule).hasMatch()) {
        doc += QStringLiteral("RRULE:") + rrule + QStringLiteral("\r\n");
        QStringList good;
        for (const QString &d : exdates)
            if (TimeValue.match(d).hasMatch())
                good << d;
        if (!good.isEmpty())
            doc += QStringLiteral("EXDATE:") + good.join(u';') + QStringLiteral("\r\n");
    }
    doc += QStringLiteral("END:VEVENT\r\nEND:VCALENDAR\r\n");
    const QByteArray bytes = doc.toLatin1();
    VObject *vobj = Parse_MIME(bytes.constData(), static_cast<unsigned long>(bytes.size()));
    if (!vobj)
        return;
    icalcomponent *cal = icalvcal_convert(vobj);
    // The converter has built a component tree of its own, so the parsed objects are released at
    // once, also when the conversion gave nothing.
    cleanVObjects(vobj);
    if (!cal)
        return;
    if (icalcomponent *e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT)) {
        if (icalproperty *p = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY))
            ev.start = fromIcalTime(icalproperty_get_dtstart(p));
        if (icalproperty *p = icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY))
            ev.end = fromIcalTime(icalproperty_get_dtend(p));
        if (icalproperty *p = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype r = icalproperty_get_rrule(p);
            // The text belongs to libical's temporary memory and is copied into a QString straight
            // away.
            if (const char *s = icalrecurrencetype_as_string(&r))
                ev.recurrence = QStringLiteral("RRULE:") + QString::fromUtf8(s);
        }
        QStringList ex;
        for (icalproperty *p = icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(e, ICAL_EXDATE_PROPERTY))
            ex << formatTime(fromIcalTime(icalproperty_get_exdate(p)));
        // Joined with commas, in the same date form that recurrenceTo10 and the reminder scan
        // split up again.
        if (!ev.recurrence.isEmpty() && !ex.isEmpty())
            ev.recurrence += QStringLiteral("#EXDATES:") + ex.join(u',');
    }
    // Frees the event and its properties with the calendar, so everything needed has to be copied
    // out before this.
    icalcomponent_free(cal);
    icalerror_clear_errno();
}

// An iCalendar 2.0 rule ("FREQ=WEEKLY;COUNT=4;BYDAY=MO") with its excepted dates, in our planner form;
// read by libical's own rule parser, which keeps no state between calls.
QString recurrenceFrom20(const QString &rrule, const QStringList &exdates)
{
    icalerror_clear_errno();
    icalrecurrencetype r = icalrecurrencetype_from_string(rrule.toLatin1().constData());
    icalerror_clear_errno();
    // An unreadable rule gives an empty recurrence: the event is still taken, as a single one.
    if (r.freq == ICAL_NO_RECURRENCE)
        return {};
    const char *text = icalrecurrencetype_as_string(&r);
    if (!text)
        return {};
    QString out = QStringLiteral("RRULE:") + QString::fromUtf8(text);
    QStringList ex;
    // The dates take the same way as the event's start, so one given in UTC ends up in local time
    // and can match an occurrence.
    for (const QString &d : exdates)
        if (TimeValue.match(d).hasMatch())
            ex << formatTime(fromIcalTime(icaltime_from_string(d.toLatin1().constData())));
    icalerror_clear_errno();
    if (!ex.isEmpty())
        out += QStringLiteral("#EXDATES:") + ex.join(u',');
    return out;
}

bool isRule20(const QString &rrule)
{
    // Rules of version 1.0 begin with a letter code such as "D2" and do not contain "FREQ=".
    return rrule.contains(QLatin1String("FREQ="), Qt::CaseInsensitive);
}

// iCalendar's priority (1 highest … 9 lowest, 0 none) as the to-do list's five steps (0 lowest … 4 highest).
int toDoPriority(int ical)
{
    // No priority and the middle value 5 both give the middle step. Around it, 1 and 2 give 4, 3
    // and 4 give 3, 6 and 7 give 1, 8 and 9 give 0.
    if (ical <= 0 || ical == 5)
        return 2;
    if (ical <= 2)
        return 4;
    if (ical <= 4)
        return 3;
    return ical <= 7 ? 1 : 0;
}

} // namespace

// Walks the properties once and builds one entry at a time, appending it at its END. An entry the
// file breaks off in the middle is therefore dropped. The result tells whether a calendar was
// found, not whether it held anything: an empty calendar returns true with empty lists. The lists
// are appended to and not cleared.
bool ParseVCalendar(const QByteArray &input, QList<VCalendarEvent> &events, QList<VCalendarToDo> *todos)
{
    if (input.size() > MaxVcsFileSize)
        return false;
    QByteArray bytes = input;
    // The byte order mark is removed first; it would otherwise become part of the name of the
    // first property, and BEGIN would not be recognised.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.mid(3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = Platform::fromAnsi(bytes);
    const QList<RawProperty> props = properties(text);
    bool calendar = false;
    // 0 is outside an entry, 1 directly inside one, and higher values are inside parts nested in
    // it. Properties are taken at 1 alone, so an alarm's own DESCRIPTION cannot replace the
    // event's.
    int depth = 0;
    bool toDo = false;
    VCalendarEvent ev;
    VCalendarToDo task;
    QString dtstart, dtend, rrule, due;
    QStringList exdates;
    for (const RawProperty &p : props) {
        // The trimmed form serves keywords, times and numbers. Texts are decoded from the
        // untrimmed value, so their own blanks survive.
        const QString value = p.value.trimmed();
        if (p.name == u"BEGIN") {
            if (value.compare(QLatin1String("VCALENDAR"), Qt::CaseInsensitive) == 0)
                calendar = true;
            else if (depth == 0 && calendar
                     && (value.compare(QLatin1String("VEVENT"), Qt::CaseInsensitive) == 0
                         || value.compare(QLatin1String("VTODO"), Qt::CaseInsensitive) == 0)) {
                toDo = value.compare(QLatin1String("VTODO"), Qt::CaseInsensitive) == 0;
                // Everything gathered is reset here, or an entry lacking a property would inherit
                // it from the one before.
                ev = VCalendarEvent();
                task = VCalendarToDo();
                dtstart.clear();
                dtend.clear();
                due.clear();
                rrule.clear();
                exdates.clear();
                depth = 1;
            } else if (depth > 0) {
                ++depth; // an alarm or other part inside the event: read past it
            }
            continue;
        }
        if (p.name == u"END") {
            // The name behind END is not compared: the depth alone tells which part closes.
            if (depth == 1) {
                if (!toDo) {
                    // Times are converted once the entry is complete, because the properties can
                    // come in any order. A 2.0 rule is withheld from this step and read separately
                    // below, after the start and end are set.
                    convertTimes(ev, dtstart, dtend, isRule20(rrule) ? QString() : rrule, exdates);
                    if (isRule20(rrule))
                        ev.recurrence = recurrenceFrom20(rrule, exdates);
                    events.append(ev);
                } else if (todos) {
                    VCalendarEvent times;
                    // DUE goes in as the end of a temporary event, so a to-do's dates get the same
                    // check and conversion as an appointment's.
                    convertTimes(times, dtstart, due, QString(), {});
                    // The text properties are gathered in ev for both kinds of entry and are
                    // copied over for a to-do here.
                    task.uid = ev.uid;
                    task.summary = ev.summary;
                    task.description = ev.description;
                    task.start = times.start;
                    task.due = times.end;
                    todos->append(task);
                }
                depth = 0;
            } else if (depth > 1) {
                --depth;
            }
            continue;
        }
        if (depth != 1)
            continue;
        // Alarms (AALARM, DALARM, MALARM, PALARM) and attachments are not taken: nothing here runs a
        // program or fetches a file.
        if (p.name == u"UID")
            ev.uid = decodeText(p);
        else if (p.name == u"SUMMARY")
            ev.summary = decodeText(p);
        else if (p.name == u"DESCRIPTION")
            ev.description = decodeText(p);
        else if (p.name == u"LOCATION")
            ev.location = decodeText(p);
        else if (p.name == u"DTSTART")
            dtstart = value;
        else if (p.name == u"DTEND")
            dtend = value;
        else if (p.name == u"DUE")
            due = value;
        else if (p.name == u"RRULE")
            rrule = value;
        else if (p.name == u"EXDATE")
            exdates += value.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
        else if (p.name == u"PRIORITY")
            task.priority = std::clamp(value.toInt(), 0, 9);
        else if (p.name == u"PERCENT-COMPLETE")
            task.completion = std::clamp(value.toInt(), 0, 100);
        else if (p.name == u"STATUS")
            task.completed = value.compare(QLatin1String("COMPLETED"), Qt::CaseInsensitive) == 0;
        else if (p.name == u"COMPLETED")
            task.completed = true;
    }
    return calendar;
}

QByteArray WriteVCalendar(const QList<VCalendarEvent> &events)
{
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:1.0"), QStringLiteral("PRODID:-//Tolvar//DE")};
    for (const VCalendarEvent &ev : events) {
        lines << QStringLiteral("BEGIN:VEVENT");
        if (!ev.uid.isEmpty())
            lines << textProperty(QStringLiteral("UID"), ev.uid);
        // An invalid time is left out; formatting it would produce a property without a value.
        if (ev.start.isValid())
            lines << QStringLiteral("DTSTART:") + formatTime(ev.start);
        if (ev.end.isValid())
            lines << QStringLiteral("DTEND:") + formatTime(ev.end);
        lines << textProperty(QStringLiteral("SUMMARY"), ev.summary);
        if (!ev.description.isEmpty())
            lines << textProperty(QStringLiteral("DESCRIPTION"), ev.description);
        if (!ev.location.isEmpty())
            lines << textProperty(QStringLiteral("LOCATION"), ev.location);
        QStringList exdates;
        const QString rule = recurrenceTo10(ev.recurrence, &exdates);
        if (!rule.isEmpty()) {
            // An event whose rule could not be expressed in version 1.0 is written without its
            // excepted dates too.
            lines << QStringLiteral("RRULE:") + rule;
            if (!exdates.isEmpty())
                lines << QStringLiteral("EXDATE:") + exdates.join(u';');
        }
        lines << QStringLiteral("END:VEVENT");
    }
    lines << QStringLiteral("END:VCALENDAR");
    // The lines are joined without an ending after the last one, so that is added here.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

VCalendarEvent EventFromItem(const TPlannerItem &item)
{
    VCalendarEvent ev;
    // The key stands in for a missing UID, so a file exported from here leads back to the same
    // appointment when it is imported again.
    ev.uid = item.UID.isEmpty() ? item.Key : item.UID;
    ev.summary = item.Subject;
    ev.description = item.Notes;
    ev.location = item.Location;
    ev.start = item.Start;
    ev.end = item.End;
    ev.recurrence = item.Recurrency;
    return ev;
}

TPlannerItem ItemFromEvent(const VCalendarEvent &ev)
{
    TPlannerItem item;
    // The UID becomes the key by which ImportVcsFile looks for an appointment already in the
    // planner.
    item.Key = ev.uid;
    item.UID = ev.uid;
    // An event without a summary takes the first line of its description, so it does not appear
    // without a subject.
    item.Subject = ev.summary.isEmpty() ? ev.description.section(QStringLiteral("\r\n"), 0, 0) : ev.summary;
    item.Notes = ev.description;
    item.Location = ev.location;
    item.Start = ev.start;
    // Without an end the appointment ends when it starts, which keeps End valid whenever Start is.
    item.End = ev.end.isValid() ? ev.end : ev.start;
    item.Recurrency = ev.recurrence;
    return item;
}

// Returns the number of entries stored, or -1 when the file cannot be used or the planner is not
// open; the error text is set in the latter cases alone. The file is read and checked completely
// before anything is stored, so a file that is refused changes nothing.
int ImportVcsFile(TCalDM *dm, const QString &path, QString *error, QStringList *keys, VcsImportCounts *counts)
{
    VcsImportCounts tally;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxVcsFileSize) {
        // Two failures meet here: if the file did open, it must be its size that stopped it.
        if (error)
            *error = f.isOpen() ? QStringLiteral("Die Datei ist zu groß.") : f.errorString();
        return -1;
    }
    QList<VCalendarEvent> events;
    QList<VCalendarToDo> todos;
    // The read is bounded as well, so a file that grew after the size check does not get past the
    // limit.
    if (!ParseVCalendar(f.read(MaxVcsFileSize), events, &todos)) {
        if (error)
            *error = QStringLiteral("Die Datei ist keine vCalendar-Datei.");
        return -1;
    }
    if (!dm || !dm->plannerOpen()) {
        if (error)
            *error = QStringLiteral("Die Termine sind nicht geöffnet.");
        return -1;
    }
    int written = 0;
    for (const VCalendarToDo &t : todos) {
        // The to-do table is opened when the first to-do needs it. If that fails, the to-dos are
        // left out and the events below are still imported.
        if (!dm->toDoOpen() && !dm->OpenToDo())
            break;
        // The same to-do again: it takes the new values.
        const int row = t.uid.isEmpty() ? -1 : dm->CDSToDo.findRow(QStringLiteral("KEY"), t.uid);
        // Starting from the stored to-do keeps those of its fields that the assignments below do
        // not touch.
        TToDoItem todo = row >= 0 ? ReadToDo(*dm, row) : TToDoItem();
        todo.Key = t.uid;
        todo.Subject = (t.summary.isEmpty() ? t.description.section(QStringLiteral("\r\n"), 0, 0) : t.summary).left(ToDoSubjectLength);
        todo.Notes = t.description;
        todo.Creation = t.start.isValid() ? t.start : QDateTime::currentDateTime();
        todo.DueDate = t.due;
        todo.Priority = toDoPriority(t.priority);
        todo.Complete = t.completed;
        // A to-do marked completed counts as 100 percent, whatever percentage the file gives.
        todo.Completion = t.completed ? 100 : t.completion;
        if (StoreToDo(*dm, todo) >= 0) {
            ++written;
            // The conditional picks one of the two counters as an lvalue, and the increment
            // applies to that one.
            ++(row >= 0 ? tally.updatedToDos : tally.newToDos);
        }
    }
    for (const VCalendarEvent &ev : events) {
        TPlannerItem incoming = ItemFromEvent(ev);
        const int row = dm->FindAppointment(incoming.Key);
        // A known appointment is read and changed field by field, so whatever the file does not
        // carry, such as its reminder, is kept.
        TPlannerItem item = row >= 0 ? dm->ReadAppointment(row) : incoming;
        if (row >= 0) { // the same event again: its appointment takes the new values
            item.Subject = incoming.Subject;
            item.Notes = incoming.Notes;
            item.Location = incoming.Location;
            item.Start = incoming.Start;
            item.End = incoming.End;
            item.Recurrency = incoming.Recurrency;
        }
        // Just entries that were really stored are counted and have their keys reported.
        if (dm->StoreAppointment(item) >= 0) {
            ++written;
            ++(row >= 0 ? tally.updatedEvents : tally.newEvents);
            if (keys)
                keys->append(item.Key);
        }
    }
    dm->Modified = true;
    if (counts)
        *counts = tally;
    return written;
}

QString VcsImportSummaryText(const QString &fileName, const VcsImportCounts &counts)
{
    // Leaves out a kind with the count 0 and picks singular or plural: 1 event and 2 to-dos give
    // "1 Termin und 2 Aufgaben", two zeros an empty text.
    const auto both = [](int events, int todos) {
        QStringList parts;
        if (events > 0)
            parts << (events == 1 ? QStringLiteral("1 Termin") : QStringLiteral("%1 Termine").arg(events));
        if (todos > 0)
            parts << (todos == 1 ? QStringLiteral("1 Aufgabe") : QStringLiteral("%1 Aufgaben").arg(todos));
        return parts.join(QStringLiteral(" und "));
    };
    const QString added = both(counts.newEvents, counts.newToDos);
    const QString updated = both(counts.updatedEvents, counts.updatedToDos);
    if (added.isEmpty() && updated.isEmpty())
        return QStringLiteral("Die Datei \"%1\" enthält keinen Termin und keine Aufgabe; nichts wurde importiert.").arg(fileName);
    QString text = QStringLiteral("Aus der Datei \"%1\": ").arg(fileName);
    if (!added.isEmpty())
        text += added + QStringLiteral(" neu im Kalender");
    // The semicolon is needed just when the part about new entries stands before this one.
    if (!updated.isEmpty())
        text += (added.isEmpty() ? QString() : QStringLiteral("; ")) + updated
              + QStringLiteral(" schon im Kalender, mit den Angaben der Datei aktualisiert");
    return text + QLatin1Char('.');
}

bool ExportVcsFile(const QList<TPlannerItem> &items, const QString &path, QString *error)
{
    QList<VCalendarEvent> events;
    for (const TPlannerItem &item : items)
        events << EventFromItem(item);
    return Platform::WriteFileAtomically(path, WriteVCalendar(events), error);
}

QString ExportTempVcs(const QList<TPlannerItem> &items)
{
    const QString path = UniqueFileName(GetTempDir() + QStringLiteral("Tolvar Calendar.vcs"));
    if (!ExportVcsFile(items, path))
        return {};
    // The list may not exist, in which case the file is simply not entered in it.
    if (TempFileList)
        TempFileList->append(path);
    return path;
}

QString SendAppointmentsByMail(const QList<TPlannerItem> &items)
{
    const QString path = ExportTempVcs(items);
    // The mail window receives the path and not the content, so the file must remain in place
    // after this call.
    if (!path.isEmpty())
        Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, 137, path);
    return path;
}

QString AppointmentsToHtml(const QList<TPlannerItem> &items, const QString &title)
{
    // Escaping comes before the line breaks are replaced; the other way round the <BR> tags would
    // be escaped themselves. \r\n is replaced before a single \n, so no \r is left behind.
    auto esc = [](const QString &s) {
        QString e = s.toHtmlEscaped();
        return e.replace(QStringLiteral("\r\n"), QStringLiteral("<BR>")).replace(u'\n', QStringLiteral("<BR>"));
    };
    QString html = QStringLiteral("<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                                  "<TITLE>%1</TITLE></HEAD><BODY><H2>%1</H2><TABLE border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                                  "<TR><TH>Beginn</TH><TH>Ende</TH><TH>Betreff</TH><TH>Ort</TH><TH>Notizen</TH></TR>\r\n")
                       .arg(esc(title));
    // The five values go into one arg call, which fills all places in a single pass. With chained
    // calls, a "%4" typed in a subject would be taken for a place to fill.
    for (const TPlannerItem &item : items)
        html += QStringLiteral("<TR><TD>%1</TD><TD>%2</TD><TD>%3</TD><TD>%4</TD><TD>%5</TD></TR>\r\n")
                    .arg(esc(item.Start.toString(QStringLiteral("dd.MM.yyyy HH:mm"))), esc(item.End.toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
                         esc(item.Subject), esc(item.Location), esc(item.Notes));
    return html + QStringLiteral("</TABLE></BODY></HTML>\r\n");
}
