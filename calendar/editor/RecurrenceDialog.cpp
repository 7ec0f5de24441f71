/*
 * Converts a recurrence text into choices, lets the user change them and writes the text again.
 * RecurrenceChoiceOf fills a TRecurrenceChoice, the dialog's constructor sets its widgets from it,
 * rule() reads the widgets into a new one and RecurrenceRuleText formats that. The excepted dates
 * travel beside the structure: the constructor takes them from the text's "#EXDATES:" tail into a
 * list, and rule() hands them back as a tail. Widgets that do not apply to the chosen frequency
 * are merely disabled, so it is the formatting step that decides which values count.
 */
#include "calendar/editor/RecurrenceDialog.h"

#include "calendar/CalendarCaptions.h"
#include "calendar/page/AppointmentQuery.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace {
// Indexed by TRecurrenceChoice::frequency in both directions, so the order here and the numbers in
// that structure must change together.
const char *const Freq[] = {"", "DAILY", "WEEKLY", "MONTHLY", "YEARLY", "HOURLY"};
// Monday first, so the index is Qt's day of the week minus 1.
const char *const Days[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
const QString WorkDays = QStringLiteral("MO,TU,WE,TH,FR");
const QString WeekendDays = QStringLiteral("SA,SU");

QString caption(const QString &role, const QString &fallback)
{
    // The first entry with the role wins; the fallback serves when there is no caption list or the
    // role is not in it.
    if (const auto c = RecurrenceEditorCaptions(0))
        for (const auto &p : *c)
            if (p.first == role)
                return p.second;
    return fallback;
}
} // namespace

QString RecurrenceRuleText(const TRecurrenceChoice &c, const QString &keptExceptions)
{
    // No frequency gives an empty text even when exceptions are passed, so "nie" drops the
    // excepted dates too.
    if (c.frequency <= 0 || c.frequency > 5)
        return {};
    QString rule = QStringLiteral("RRULE:FREQ=") + QLatin1String(Freq[c.frequency]);
    // One end value selects COUNT or UNTIL, so both can't appear together. UNTIL names the last
    // second of its day, which keeps an occurrence at any hour of that day in the series. With an
    // invalid date no limit is written.
    if (c.end == 1)
        rule += QStringLiteral(";COUNT=%1").arg(std::max(1, c.count));
    else if (c.end == 2 && c.until.isValid())
        rule += QStringLiteral(";UNTIL=") + c.until.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T235959");
    // Working days or the weekend take no interval: the series is each such day.
    if (c.interval > 1 && !(c.frequency == 1 && c.dailyDays != 0))
        rule += QStringLiteral(";INTERVAL=%1").arg(c.interval);
    if (c.frequency == 1 && (c.dailyDays == 1 || c.dailyDays == 2))
        rule += QStringLiteral(";BYDAY=") + (c.dailyDays == 1 ? WorkDays : WeekendDays);
    // Days outside 1 to 7 are skipped, since they would index past the table. The list {1, 3}
    // gives ";BYDAY=MO,WE".
    if (c.frequency == 2 && !c.weekdays.isEmpty()) {
        QStringList d;
        for (int w : c.weekdays)
            if (w >= 1 && w <= 7)
                d << QLatin1String(Days[w - 1]);
        rule += QStringLiteral(";BYDAY=") + d.join(u',');
    }
    // A monthWeek of 0 writes nothing here, which leaves the series on the start's date. Monthly
    // with monthWeek 5 and monthWeekday 5 gives ";BYDAY=-1FR", the last Friday; monthWeek 2 and
    // monthWeekday 8 give the five working days with ";BYSETPOS=2", the second working day of the
    // month.
    if ((c.frequency == 3 || c.frequency == 4) && c.monthWeek >= 1 && c.monthWeek <= 5 && c.monthWeekday >= 1 && c.monthWeekday <= 9) {
        // In iCalendar a numbered weekday of a yearly rule counts through the whole year unless a
        // month is named, so the month has to go with it.
        if (c.frequency == 4 && c.month >= 1 && c.month <= 12)
            rule += QStringLiteral(";BYMONTH=%1").arg(c.month);
        const int position = c.monthWeek == 5 ? -1 : c.monthWeek; // -1: the last in the month
        if (c.monthWeekday <= 7)
            rule += QStringLiteral(";BYDAY=%1").arg(position) + QLatin1String(Days[c.monthWeekday - 1]);
        else // the n-th of the month's working days or weekend days
            rule += QStringLiteral(";BYDAY=") + (c.monthWeekday == 8 ? WorkDays : WeekendDays)
                    + QStringLiteral(";BYSETPOS=%1").arg(position);
    }
    // The tail is no part of the rule proper. The dialog's constructor searches for this same
    // marker, so the two spellings must agree.
    if (!keptExceptions.isEmpty())
        rule += QStringLiteral("#EXDATES:") + keptExceptions;
    return rule;
}

// Reads the rule back. Its parts may come in any order, and what BYDAY means depends on FREQ and
// BYSETPOS, so the loop just collects and the combinations are settled after it.
TRecurrenceChoice RecurrenceChoiceOf(const QString &text)
{
    TRecurrenceChoice c;
    int setPosition = 0;
    const TRecurrence r = ParseRecurrence(text);
    for (const QString &part : r.rule.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = part.section(u'=', 1).trimmed();
        if (name == u"FREQ") {
            // Starts at 1 because entry 0 is the empty name. An unknown frequency leaves 0, which
            // the dialog shows as "nie".
            for (int i = 1; i <= 5; ++i)
                if (value.compare(QLatin1String(Freq[i]), Qt::CaseInsensitive) == 0)
                    c.frequency = i;
        } else if (name == u"INTERVAL") {
            // toInt() gives 0 for a text that is no number, and the maximum turns that into 1.
            c.interval = std::max(1, value.toInt());
        } else if (name == u"COUNT") {
            // Should a rule hold both COUNT and UNTIL, the later part decides the end.
            c.end = 1;
            c.count = value.toInt();
        } else if (name == u"UNTIL") {
            c.end = 2;
            // The first eight characters are the date; a time behind them is ignored, as the
            // formatter writes its own. If the date can't be read, the dialog proposes one a month
            // after the start.
            c.until = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
        } else if (name == u"BYMONTH") {
            c.month = value.toInt();
        } else if (name == u"BYSETPOS") {
            setPosition = value.toInt();
        } else if (name == u"BYDAY") {
            for (const QString &d : value.split(u','))
                for (int i = 0; i < 7; ++i)
                    if (d.trimmed().endsWith(QLatin1String(Days[i]), Qt::CaseInsensitive)) {
                        // What stands before the two letters is the position. "-1FR" gives -1,
                        // stored as monthWeek 5 with monthWeekday 5; a bare "MO" leaves an empty
                        // text, which reads as 0 and so goes to the weekday list.
                        const int position = d.trimmed().chopped(2).toInt();
                        if ((position >= 1 && position <= 4) || position == -1) { // "1MO" the first Monday, "-1FR" the last Friday
                            c.monthWeek = position == -1 ? 5 : position;
                            c.monthWeekday = i + 1;
                        } else {
                            c.weekdays << i + 1;
                        }
                    }
        }
    }
    // A daily rule on days of the week: the working days or the weekend.
    if (c.frequency == 1 && !c.weekdays.isEmpty()) {
        // Sorted first so that the order in the text doesn't matter to the comparison:
        // "FR,MO,WE,TU,TH" is still the working days. Other sets give 0, every day, and the list
        // is emptied because it is meant for weekly rules.
        std::sort(c.weekdays.begin(), c.weekdays.end());
        c.dailyDays = c.weekdays == QList<int>{1, 2, 3, 4, 5} ? 1 : c.weekdays == QList<int>{6, 7} ? 2 : 0;
        c.weekdays.clear();
    }
    // Monthly and yearly on the n-th or last of the working days or weekend days.
    std::sort(c.weekdays.begin(), c.weekdays.end());
    // Monthly "BYDAY=SA,SU;BYSETPOS=-1" becomes monthWeek 5 and monthWeekday 9. The list is
    // cleared because those two fields now carry the whole meaning.
    const QList<int> workDays = {1, 2, 3, 4, 5}, weekendDays = {6, 7};
    if ((c.frequency == 3 || c.frequency == 4) && ((setPosition >= 1 && setPosition <= 4) || setPosition == -1)
        && (c.weekdays == workDays || c.weekdays == weekendDays)) {
        c.monthWeek = setPosition == -1 ? 5 : setPosition;
        c.monthWeekday = c.weekdays == workDays ? 8 : 9;
        c.weekdays.clear();
    }
    return c;
}

TRecurrenceDialog::TRecurrenceDialog(const QString &rule, const QDateTime &start, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PRE"));
    setWindowTitle(caption(QStringLiteral("caption"), QStringLiteral("Wiederholung")));
    const TRecurrenceChoice c = RecurrenceChoiceOf(rule);
    m_start = start;
    QStringList excepted;
    // The tail is read from the raw text, as TRecurrenceChoice has no place for it. The 9 below is
    // the length of "#EXDATES:"; dates may be parted by commas, semicolons or white space.
    const qsizetype ex = rule.indexOf(QLatin1String("#EXDATES:"), 0, Qt::CaseInsensitive);
    if (ex >= 0)
        excepted = rule.mid(ex + 9).split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);

    auto *form = new QFormLayout;
    cbFrequency = new QComboBox(this);
    cbFrequency->setObjectName(QStringLiteral("cbFrequency"));
    // The display order differs from the frequency numbers, so each entry carries its number as
    // data. Code that needs the frequency must read currentData(), not the index.
    const std::pair<const char *, int> frequencies[] = {{"none", 0}, {"hourly", 5}, {"daily", 1},
                                                        {"weekly", 2}, {"monthly", 3}, {"yearly", 4}};
    for (const auto &[role, frequency] : frequencies)
        cbFrequency->addItem(caption(QLatin1String(role), role == std::string_view("none") ? QStringLiteral("nie") : QString()),
                             frequency);
    // findData() gives -1 for a number not in the list; the maximum then selects the first entry,
    // "nie".
    cbFrequency->setCurrentIndex(std::max(0, cbFrequency->findData(c.frequency)));
    form->addRow(caption(QStringLiteral("pattern"), QStringLiteral("Wiederholen")) + u':', cbFrequency);
    spInterval = new QSpinBox(this);
    spInterval->setObjectName(QStringLiteral("spInterval"));
    // The range must be set before the value: a spin box ends at 99 by default and would cut an
    // interval of 120 down to that.
    spInterval->setRange(1, 999);
    spInterval->setValue(c.interval);
    spInterval->setPrefix(caption(QStringLiteral("every"), QStringLiteral("Immer")) + u' ');
    form->addRow(caption(QStringLiteral("interval"), QStringLiteral("Intervall")) + u':', spInterval);
    // Daily: every day, the working days or the weekend.
    auto *daily = new QHBoxLayout;
    rbEveryDay = new QRadioButton(caption(QStringLiteral("everyDay"), QStringLiteral("Jeden Tag")), this);
    rbEveryDay->setObjectName(QStringLiteral("rbEveryDay"));
    rbWeekdays = new QRadioButton(caption(QStringLiteral("everyWeekday"), QStringLiteral("Jeden Wochentag")), this);
    rbWeekdays->setObjectName(QStringLiteral("rbWeekdays"));
    rbWeekend = new QRadioButton(caption(QStringLiteral("weekend"), QStringLiteral("Wochenende")), this);
    rbWeekend->setObjectName(QStringLiteral("rbWeekend"));
    // A group of their own makes these three exclusive among themselves. The end choices further
    // down are exclusive through their common parent, the group box.
    auto *dailyGroup = new QButtonGroup(this);
    for (QRadioButton *b : {rbEveryDay, rbWeekdays, rbWeekend}) {
        dailyGroup->addButton(b);
        daily->addWidget(b);
    }
    daily->addStretch();
    (c.dailyDays == 1 ? rbWeekdays : c.dailyDays == 2 ? rbWeekend : rbEveryDay)->setChecked(true);
    form->addRow(QString(), daily);
    auto *days = new QHBoxLayout;
    const QStringList dayRoles = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(caption(dayRoles[i], {}).left(2), this);
        // Without weekdays in the rule the start's day is ticked, so a change to weekly begins
        // with a usable choice. The tick has no effect under another frequency, because the
        // formatter reads the weekdays for weekly rules alone.
        box->setChecked(c.weekdays.contains(i + 1) || (c.weekdays.isEmpty() && start.date().dayOfWeek() == i + 1));
        cbDays << box;
        days->addWidget(box);
    }
    form->addRow(caption(QStringLiteral("dayOfWeek"), QStringLiteral("Tag der Woche")) + u':', days);
    // Monthly and yearly: on the start's date, or on the first to fourth weekday of the month.
    auto *position = new QHBoxLayout;
    cbMonthWeek = new QComboBox(this);
    cbMonthWeek->setObjectName(QStringLiteral("cbMonthWeek"));
    cbMonthWeek->addItems({caption(QStringLiteral("everyMonthDay"), {}), caption(QStringLiteral("first"), {}),
                           caption(QStringLiteral("second"), {}), caption(QStringLiteral("third"), {}),
                           caption(QStringLiteral("fourth"), {}), QStringLiteral("letzte")});
    // The index is monthWeek itself: 0 the start's date, 1 to 4 the first to fourth, 5 the last.
    // Entries can't be moved without changing that meaning.
    cbMonthWeek->setCurrentIndex(std::clamp(c.monthWeek, 0, 5));
    cbMonthWeekday = new QComboBox(this);
    cbMonthWeekday->setObjectName(QStringLiteral("cbMonthWeekday"));
    for (const QString &day : dayRoles)
        cbMonthWeekday->addItem(caption(day, {}));
    cbMonthWeekday->addItem(caption(QStringLiteral("dayOfWeek"), QStringLiteral("Tag der Woche"))); // Monday to Friday
    cbMonthWeekday->addItem(caption(QStringLiteral("weekend"), QStringLiteral("Wochenende")));
    // The index is monthWeekday minus 1, which makes the two entries after Sunday 8 and 9. Without
    // a position in the rule the start's weekday is proposed: a start on a Thursday selects index
    // 3.
    cbMonthWeekday->setCurrentIndex(c.monthWeek > 0 ? c.monthWeekday - 1 : start.date().dayOfWeek() - 1);
    position->addWidget(cbMonthWeek);
    position->addWidget(cbMonthWeekday);
    form->addRow(caption(QStringLiteral("details"), QStringLiteral("Detail")) + u':', position);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    auto *settings = new QWidget;
    settings->setObjectName(QStringLiteral("TabSettings"));
    auto *range = new QGroupBox(caption(QStringLiteral("range"), QStringLiteral("Bereich")), settings);
    auto *rl = new QFormLayout(range);
    rbInfinite = new QRadioButton(caption(QStringLiteral("infinite"), QStringLiteral("immer")), range);
    rbTimes = new QRadioButton(caption(QStringLiteral("times"), QStringLiteral("Für")), range);
    rbUntil = new QRadioButton(caption(QStringLiteral("until"), QStringLiteral("ab Datum")), range);
    spCount = new QSpinBox(range);
    spCount->setRange(1, 9999);
    // The two end widgets get a proposal even when the rule ends otherwise: ten times, or one
    // month after the start.
    spCount->setValue(c.end == 1 ? c.count : 10);
    spCount->setSuffix(u' ' + caption(QStringLiteral("occurrences"), QStringLiteral("mal")));
    deUntil = new QDateEdit(c.until.isValid() ? c.until : start.date().addMonths(1), range);
    deUntil->setCalendarPopup(true);
    rl->addRow(rbInfinite);
    rl->addRow(rbTimes, spCount);
    rl->addRow(rbUntil, deUntil);
    (c.end == 1 ? rbTimes : c.end == 2 ? rbUntil : rbInfinite)->setChecked(true);

    // "Ausnahme": dates of the series left out.
    auto *exceptions = new QWidget;
    exceptions->setObjectName(QStringLiteral("TabExceptions"));
    auto *el = new QGridLayout(exceptions);
    lbExceptions = new QListWidget(exceptions);
    lbExceptions->setObjectName(QStringLiteral("lbExceptions"));
    for (const QString &e : excepted) {
        // Fifteen characters cover date, "T" and time, so a suffix such as "Z" is cut off. An
        // entry that doesn't parse in this form is not listed.
        const QDateTime at = QDateTime::fromString(e.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
        if (!at.isValid())
            continue;
        // The last readable entry decides the time, which rule() then puts behind all the listed
        // dates.
        m_exceptionTime = at.time().toString(QStringLiteral("HHmmss"));
        auto *item = new QListWidgetItem(QLocale(QLocale::German).toString(at.date(), QLocale::ShortFormat), lbExceptions);
        // The date itself is stored with the item, so neither the duplicate check nor rule() has
        // to parse the localized text.
        item->setData(Qt::UserRole, at.date());
    }
    deException = new QDateEdit(start.date(), exceptions);
    deException->setObjectName(QStringLiteral("deException"));
    deException->setCalendarPopup(true);
    aAddException = new QPushButton(caption(QStringLiteral("add"), QStringLiteral("Hinzufügen")), exceptions);
    aAddException->setObjectName(QStringLiteral("aAddException"));
    aRemoveException = new QPushButton(caption(QStringLiteral("remove"), QStringLiteral("Entfernen")), exceptions);
    aRemoveException->setObjectName(QStringLiteral("aRemoveException"));
    aClearExceptions = new QPushButton(caption(QStringLiteral("clear"), QStringLiteral("Leeren")), exceptions);
    aClearExceptions->setObjectName(QStringLiteral("aClearExceptions"));
    el->addWidget(lbExceptions, 0, 0, 4, 1);
    el->addWidget(deException, 0, 1);
    el->addWidget(aAddException, 1, 1);
    el->addWidget(aRemoveException, 2, 1);
    el->addWidget(aClearExceptions, 3, 1);
    connect(aAddException, &QPushButton::clicked, this, [this] {
        const QDate day = deException->date();
        // A date already in the list is not added a second time.
        for (int i = 0; i < lbExceptions->count(); ++i)
            if (lbExceptions->item(i)->data(Qt::UserRole).toDate() == day)
                return;
        auto *item = new QListWidgetItem(QLocale(QLocale::German).toString(day, QLocale::ShortFormat), lbExceptions);
        item->setData(Qt::UserRole, day);
    });
    // Deleting an item also takes it out of its list widget; with nothing selected the pointer is
    // null and the delete does nothing.
    connect(aRemoveException, &QPushButton::clicked, this, [this] { delete lbExceptions->currentItem(); });
    connect(aClearExceptions, &QPushButton::clicked, lbExceptions, &QListWidget::clear);

    auto *buttons = new QDialogButtonBox(this);
    aOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    aCancel = buttons->addButton(caption(QStringLiteral("cancel"), QStringLiteral("Abbrechen")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Installing the layout on the page moves the widgets made with the dialog as parent over to
    // that page.
    auto *settingsColumn = new QVBoxLayout(settings);
    settingsColumn->addLayout(form);
    settingsColumn->addWidget(range);
    Pages->addTab(settings, caption(QStringLiteral("settings"), QStringLiteral("Einstellung")));
    Pages->addTab(exceptions, caption(QStringLiteral("exceptions"), QStringLiteral("Ausnahme")));
    auto *column = new QVBoxLayout(this);
    column->addWidget(Pages, 1);
    column->addWidget(buttons);
    // Brings the enabled states in line with the frequency and the choices that depend on it. It
    // is connected after the widgets got their first values, hence the one direct call at the end.
    const auto update = [this] {
        const int frequency = cbFrequency->currentData().toInt();
        for (QCheckBox *b : cbDays)
            b->setEnabled(frequency == 2);
        for (QRadioButton *b : {rbEveryDay, rbWeekdays, rbWeekend})
            b->setEnabled(frequency == 1);
        // The first choice of the pattern: on the start's date, of the month or of the year.
        cbMonthWeek->setItemText(0, caption(frequency == 4 ? QStringLiteral("everyYearDay") : QStringLiteral("everyMonthDay"), {}));
        // Working days and the weekend take no interval, matching the formatter, which leaves
        // INTERVAL out for them.
        spInterval->setEnabled(frequency > 0 && !(frequency == 1 && (rbWeekdays->isChecked() || rbWeekend->isChecked())));
        cbMonthWeek->setEnabled(frequency == 3 || frequency == 4);
        cbMonthWeekday->setEnabled((frequency == 3 || frequency == 4) && cbMonthWeek->currentIndex() > 0);
    };
    // rbEveryDay needs no connection: in an exclusive group each change to or from it also toggles
    // one of the other two.
    connect(rbWeekdays, &QRadioButton::toggled, this, update);
    connect(rbWeekend, &QRadioButton::toggled, this, update);
    connect(cbMonthWeek, &QComboBox::currentIndexChanged, this, update);
    connect(cbFrequency, &QComboBox::currentIndexChanged, this, update);
    update();
}

// Reads all widgets, even disabled ones, and leaves the selection to RecurrenceRuleText. It
// changes nothing in the dialog and can be called repeatedly.
QString TRecurrenceDialog::rule() const
{
    TRecurrenceChoice c;
    c.frequency = cbFrequency->currentData().toInt();
    c.monthWeek = cbMonthWeek->currentIndex();
    c.monthWeekday = cbMonthWeekday->currentIndex() + 1;
    // The month comes from the start, not from the old rule's BYMONTH, so a yearly rule on a
    // weekday follows the appointment's own month.
    c.month = m_start.date().month();
    c.interval = spInterval->value();
    c.dailyDays = rbWeekdays->isChecked() ? 1 : rbWeekend->isChecked() ? 2 : 0;
    c.end = rbTimes->isChecked() ? 1 : rbUntil->isChecked() ? 2 : 0;
    c.count = spCount->value();
    c.until = deUntil->date();
    for (int i = 0; i < cbDays.size(); ++i)
        if (cbDays[i]->isChecked())
            c.weekdays << i + 1;
    // Excepted dates at the series' time of day, as the planner keeps them.
    const QString time = m_exceptionTime.isEmpty() ? m_start.time().toString(QStringLiteral("HHmmss")) : m_exceptionTime;
    // Each entry is the stored date, "T" and the time chosen above, the same fifteen characters
    // the constructor reads.
    QStringList excepted;
    for (int i = 0; i < lbExceptions->count(); ++i)
        excepted << lbExceptions->item(i)->data(Qt::UserRole).toDate().toString(QStringLiteral("yyyyMMdd")) + u'T' + time;
    // With no entries the joined text is empty and the formatter writes no tail.
    return RecurrenceRuleText(c, excepted.join(u','));
}
