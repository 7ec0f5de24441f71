/*
 * Builds the appointment editor, fills it from a planner item or a calendar file, and writes the
 * form back on OK. FillForMode notes the mode and the item and resets what belonged to the
 * previous one; okClicked checks the times and calls StoreToItem, which writes through the same
 * pointer, so the item must stay alive until then. A changed recurrence and an unlisted lead time
 * wait in m_rule and m_keptLeadMinutes until StoreTo. m_filling marks the stretches where code,
 * not the user, sets the widgets. updateControls and UpdateHeader derive visibility, the OK button
 * and the header from the widgets' current content.
 */
#include "calendar/editor/TfmXEDialogCalAdd.h"

#include "calendar/editor/HeaderPicture.h"

#include "calendar/VCalendar.h"
#include "calendar/editor/AppointmentEditing.h"
#include "calendar/editor/FieldEditMenu.h"
#include "calendar/editor/RecurrenceDialog.h"
#include "core/NkIniComboBox.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QColor categoryColor(int index)
{
    // White stands in when there is no calendar data or the index has no colour.
    if (!CalDM || index < 0 || index >= CalDM->CategoryColors.size())
        return Qt::white;
    const qint64 c = TextToColor(CalDM->CategoryColors[index]);
    // Red sits in the lowest byte, the reverse of Qt's notation: 0xFF8000 gives red 0, green 128,
    // blue 255.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QIcon colourSquare(const QColor &c)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::gray);
    p.setBrush(c);
    // The one pixel outline lies on the far edge, so a rectangle of 13 fills the 14 pixels.
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

// The gap of a new end after the start, in minutes: round(GapFromTo / 2 × HourDivider) steps.
int gapMinutes()
{
    const int hd = std::max(1, StatesCal.HourDivider);
    // Adding 1 before halving rounds a half step up without fractions, and the gap is at least one
    // step. With a gap of 1 and two steps an hour, (2 + 1) / 2 is 1 step, 30 minutes; with one
    // step an hour it is also 1 step, now 60 minutes.
    return std::max(1, (StatesCal.GapFromTo * hd + 1) / 2) * 60 / hd;
}

void setTimeBox(QComboBox *box, int minutes)
{
    const int index = TimeIndexOfMinutes(minutes, StatesCal.HourDivider);
    // Index -1 clears the box, so a time outside the list must be written after it: 547 minutes
    // become "09:07". A negative value leaves the box empty.
    box->setCurrentIndex(index);
    if (index < 0)
        box->setEditText(minutes < 0 ? QString() : QTime(minutes / 60 % 24, minutes % 60).toString(QStringLiteral("HH:mm")));
}

int fromMinutesOf(const QComboBox *box)
{
    return MinutesOfText(box->currentText());
}

// An end of "00:00" is the end of the day.
int toMinutesOf(const QComboBox *box)
{
    // The -1 of an unreadable text passes through unchanged, so callers can still test for it.
    const int m = MinutesOfText(box->currentText());
    return m == 0 ? 1440 : m;
}

} // namespace

TfmXEDialogCalAdd::TfmXEDialogCalAdd(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogCalAdd"));
    setWindowTitle(QStringLiteral("Neuer Termin"));
    HTMLStaticText1 = new QLabel(this);
    HTMLStaticText1->setObjectName(QStringLiteral("HTMLStaticText1"));
    HTMLStaticText1->setTextFormat(Qt::RichText);

    Pages = new QTabWidget(this);
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("TabGeneral"));
    auto *form = new QFormLayout(general);
    EdSubject = new QLineEdit(general);
    EdSubject->setObjectName(QStringLiteral("EdSubject"));
    form->addRow(QStringLiteral("Betreff"), EdSubject);
    DTPBegin = new QDateEdit(general);
    DTPBegin->setObjectName(QStringLiteral("DTPBegin"));
    DTPBegin->setDisplayFormat(QStringLiteral("dddd dd.MMMM yyyy"));
    DTPBegin->setCalendarPopup(true);
    form->addRow(QStringLiteral("Datum"), DTPBegin);
    auto *times = new QHBoxLayout;
    cbFromTime = new QComboBox(general);
    cbFromTime->setObjectName(QStringLiteral("cbFromTime"));
    cbToTime = new QComboBox(general);
    cbToTime->setObjectName(QStringLiteral("cbToTime"));
    // Editable: a time that is none of the list's steps (an import, another program) stays as it is.
    for (QComboBox *box : {cbFromTime, cbToTime}) {
        box->setEditable(true);
        // Keeps a typed time out of the list when Enter is pressed. The entries' positions stand
        // for times, and an added one would break that.
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    auto *toLabel = new QLabel(QStringLiteral("bis"), general);
    toLabel->setObjectName(QStringLiteral("LabelTo"));
    cbFulltime = new QCheckBox(QStringLiteral("Ganztägig"), general);
    cbFulltime->setObjectName(QStringLiteral("cbFulltime"));
    times->addWidget(cbFromTime);
    times->addWidget(toLabel);
    times->addWidget(cbToTime);
    times->addWidget(cbFulltime);
    times->addStretch();
    auto *timeLabel = new QLabel(QStringLiteral("Uhrzeit"), general);
    form->addRow(timeLabel, times);
    auto *alarm = new QHBoxLayout;
    cbAlarmChecked = new QCheckBox(QStringLiteral("Alarm"), general);
    cbAlarmChecked->setObjectName(QStringLiteral("cbAlarmChecked"));
    cbAlarmIndex = new QComboBox(general);
    cbAlarmIndex->setObjectName(QStringLiteral("cbAlarmIndex"));
    cbAlarmIndex->addItems(LeadTimeTexts());
    alarm->addWidget(cbAlarmChecked);
    alarm->addWidget(cbAlarmIndex);
    alarm->addStretch();
    form->addRow(QString(), alarm);
    cbLocation = new TNkIniComboBox(general);
    cbLocation->setObjectName(QStringLiteral("cbLocation"));
    cbLocation->setEditable(true);
    if (cbLocation->lineEdit())
        cbLocation->lineEdit()->setMaxLength(50);
    form->addRow(QStringLiteral("Ort"), cbLocation);
    cbCategory = new QComboBox(general);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    form->addRow(QStringLiteral("Kategorie"), cbCategory);
    cbStatus = new QComboBox(general);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    cbStatus->addItems(StatusTexts().split(u'\n'));
    form->addRow(QStringLiteral("Status"), cbStatus);
    cRecurrency = new QPushButton(QStringLiteral("Wiederholung"), general);
    cRecurrency->setObjectName(QStringLiteral("cRecurrency"));
    form->addRow(QString(), cRecurrency);
    Pages->addTab(general, QStringLiteral("Allgemein"));
    Notes = new QTextEdit;
    Notes->setObjectName(QStringLiteral("Notes"));
    // The notes are stored as plain text, so pasted formatting would be lost anyway.
    Notes->setAcceptRichText(false);
    UseFieldEditMenu(EdSubject);
    UseFieldEditMenu(Notes);
    Pages->addTab(Notes, QStringLiteral("Notiz"));

    auto *buttons = new QDialogButtonBox(this);
    aOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    aOk->setObjectName(QStringLiteral("aOk"));
    aCancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    aCancel->setObjectName(QStringLiteral("aCancel"));
    auto *column = new QVBoxLayout(this);
    HeaderPicture = AddEditorHeaderRow(this, column, HTMLStaticText1);
    column->addWidget(Pages, 1);
    column->addWidget(buttons);

    // Creation: categories, time lists, status, lead time, location history.
    if (CalDM)
        for (int i = 0; i < CalDM->CategoryNames.size(); ++i)
            cbCategory->addItem(colourSquare(categoryColor(i)), CalDM->CategoryNames[i]);
    cbCategory->setCurrentIndex(cbCategory->count() ? 0 : -1);
    // Both boxes get the same list, whose indexes TimeIndexOfMinutes and TimesFromHour deliver.
    const QStringList entries = TimeListEntries(StatesCal.HourDivider);
    cbFromTime->addItems(entries);
    cbToTime->addItems(entries);
    // With two steps an hour, entries 18 and 20 are 09:00 and 10:00. The minimum keeps the index
    // inside the list.
    cbFromTime->setCurrentIndex(std::min(18, int(entries.size()) - 1));
    cbToTime->setCurrentIndex(std::min(20, int(entries.size()) - 1));
    cbStatus->setCurrentIndex(0);
    cbAlarmIndex->setCurrentIndex(StatesCal.AlarmIndex);
    Pages->setCurrentIndex(0);
    cbLocation->setNkIniEnbaled(States.HistoryTo);
    cbLocation->setNkIniMaxCount(States.HistoryTo ? States.HistoryMaxCount : 0);
    cbLocation->setNkIniAutoFind(States.HistoryAutoFind);
    cbLocation->setNkIniAutoFindDelay(States.HistoryDelay);
    cbLocation->setNkIniAutoFindCaseSensitive(!States.HistoryIgnoreCase);
    cbLocation->setNkIniLocation(GetCalendarHistoryFile());
    cbLocation->setCurrentIndex(-1);
    cbLocation->setEditText(QString());

    // The past-date warning follows the time as well as the date.
    connect(cbFromTime, &QComboBox::activated, this, [this] {
        // activated comes from the user's choice alone, not from setCurrentIndex, so filling the
        // form doesn't start this correction of the end.
        fromChosen();
        UpdateHeader();
    });
    // A typed time moves the appointment too.
    connect(cbFromTime, &QComboBox::editTextChanged, this, [this] { UpdateHeader(); });
    connect(cbToTime, &QComboBox::activated, this, [this] { toChosen(); });
    // Set by a real choice alone, since activated isn't sent when FillFromItem selects an entry.
    // StoreTo relies on this to tell a kept lead time from a picked one.
    connect(cbAlarmIndex, &QComboBox::activated, this, [this] { m_leadTouched = true; });
    connect(cbAlarmChecked, &QCheckBox::toggled, this, [this] { updateControls(); });
    connect(cbFulltime, &QCheckBox::toggled, this, [this](bool on) {
        // Leaving whole day with no readable end would show an empty box, so times are proposed,
        // from the item's start or else 09:00. While the form is being filled this must not
        // happen, as the filling code sets the times itself.
        if (!on && toMinutesOf(cbToTime) < 0 && !m_filling)
            setTimesFromHour(m_item ? m_item->Start : QDateTime(DTPBegin->date(), QTime(9, 0)));
        updateControls();
    });
    connect(EdSubject, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(DTPBegin, &QDateEdit::dateChanged, this, [this] { UpdateHeader(); });
    connect(cRecurrency, &QPushButton::clicked, this, [this] { recurrencyClicked(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { okClicked(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateControls();
}

void TfmXEDialogCalAdd::updateControls()
{
    // Reads nothing but the current state, so it can be called after any change and in any order.
    cbAlarmIndex->setVisible(cbAlarmChecked->isChecked());
    const bool times = !cbFulltime->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(cbFromTime), static_cast<QWidget *>(cbToTime),
                       findChild<QWidget *>(QStringLiteral("LabelTo"))})
        if (w)
            w->setVisible(times);
    // A subject of blanks counts as empty and keeps OK disabled.
    aOk->setEnabled(!EdSubject->text().trimmed().isEmpty());
    const bool recurring = !pendingRecurrence().isEmpty();
    cRecurrency->setText(recurring ? QStringLiteral("Wiederholung \u21BB") : QStringLiteral("Wiederholung"));
}

void TfmXEDialogCalAdd::setTimesFromHour(const QDateTime &start)
{
    const TFromTo ft = TimesFromHour(start, StatesCal.HourDivider, StatesCal.GapFromTo);
    cbFromTime->setCurrentIndex(ft.from);
    cbToTime->setCurrentIndex(ft.to);
}

void TfmXEDialogCalAdd::fromChosen()
{
    // Moves the end when the new start reaches or passes it, or when the end can't be read: start
    // 10:00, end 09:30 and a gap of 30 minutes give 10:30. The limit of 1440 stops a late start at
    // the end of the day. okClicked uses this too, to supply a missing end.
    const int from = fromMinutesOf(cbFromTime);
    const int to = toMinutesOf(cbToTime);
    if (from >= 0 && (to < 0 || from >= to))
        setTimeBox(cbToTime, std::min(from + gapMinutes(), 1440));
}

void TfmXEDialogCalAdd::toChosen()
{
    const int from = fromMinutesOf(cbFromTime);
    const int to = toMinutesOf(cbToTime);
    // An end at or before the start moves behind the start, provided the gap still fits into the
    // day. With start 23:45 and a gap of 30 minutes it doesn't fit, so a chosen 01:00 stays.
    if (from >= 0 && to >= 0 && to <= from && from + gapMinutes() <= 1440)
        setTimeBox(cbToTime, from + gapMinutes());
}

void TfmXEDialogCalAdd::FillForMode(int mode, TPlannerItem *item)
{
    m_filling = true;
    m_mode = mode;
    m_item = item;
    // The reset must come before FillFromItem, which may set m_keptLeadMinutes again. Without it
    // the rule or lead time of the item edited before would be written to this one.
    m_rule.reset();
    m_keptLeadMinutes.reset();
    m_leadTouched = false;
    if (mode == 1 || mode == 2) {
        FillFromItem(item);
    } else if (item) {
        // A new appointment takes date, time, notes and category from the item, but an empty
        // subject and the alarm setting from the defaults. The caption type is written to the item
        // right here, not on OK.
        DTPBegin->setDate(item->Start.date());
        setTimesFromHour(item->Start);
        cbAlarmChecked->setChecked(StatesCal.AlarmChecked);
        EdSubject->clear();
        Notes->setPlainText(item->Notes);
        // The inner maximum keeps the upper bound from falling below the lower one when there are
        // no categories, which std::clamp doesn't allow.
        cbCategory->setCurrentIndex(std::clamp(item->Category, 0, std::max(0, cbCategory->count() - 1)));
        item->CaptionType = StatesCal.CaptionType;
    }
    // Has to follow FillFromItem, which ticks the alarm as the item has it.
    if (mode == 2)
        cbAlarmChecked->setChecked(false);
    m_filling = false;
    updateControls();
}

void TfmXEDialogCalAdd::FillFromItem(TPlannerItem *item)
{
    if (!item)
        return;
    // The earlier value is put back at the end, so that a call from within FillForMode doesn't end
    // that method's filling state too soon.
    const bool wasFilling = m_filling;
    m_filling = true;
    m_item = item;
    // Called directly on a fresh editor, this switches to mode 1, so the header speaks of an
    // existing appointment.
    if (m_mode == 0)
        m_mode = 1;
    DTPBegin->setDate(item->Start.date());
    setTimeBox(cbFromTime, MinutesOf(item->Start));
    // An end at the next midnight is the last entry (24:00), not the first.
    const int endMinutes = item->Start.date().daysTo(item->End.date()) >= 1 && item->End.time() == QTime(0, 0)
                               ? 1440
                               : MinutesOf(item->End);
    setTimeBox(cbToTime, endMinutes);
    // Keeps a status outside 0 to 7 from selecting nothing.
    cbStatus->setCurrentIndex(std::clamp(item->Status, 0, 7));
    cbAlarmChecked->setChecked(item->Alarm);
    EdSubject->setText(item->Subject);
    cbLocation->setEditText(item->Location);
    cbFulltime->setChecked(IsWholeDay(item->Start, item->End));
    if (item->AlarmTime.isValid()) {
        const qint64 lead = WholeMinutesBetween(item->AlarmTime, item->Start);
        cbAlarmIndex->setCurrentIndex(LeadMinutesToIndex(lead));
        // The lead time is turned into an index and back; a different result means that the list
        // has no such entry. The exact minutes are then remembered, so opening and confirming the
        // editor doesn't shift the alarm.
        if (LeadIndexToMinutes(LeadMinutesToIndex(lead)) != lead)
            m_keptLeadMinutes = lead; // not in the list: kept unless the user picks one
    }
    Notes->setPlainText(item->Notes);
    cbCategory->setCurrentIndex(std::clamp(item->Category, 0, std::max(0, cbCategory->count() - 1)));
    m_filling = wasFilling;
    updateControls();
}

bool TfmXEDialogCalAdd::FillFromVcs(const QString &path)
{
    // All checks come before the first widget is touched, so a result of false leaves the form as
    // it was. The size is tested before the file is read into memory.
    QFile f(path);
    if (!f.exists() || f.size() > MaxVcsFileSize || !f.open(QIODevice::ReadOnly))
        return false;
    QList<VCalendarEvent> events;
    if (!ParseVCalendar(f.readAll(), events) || events.isEmpty())
        return false;
    // Further events in the file are ignored.
    const VCalendarEvent &ev = events.first();
    m_filling = true;
    EdSubject->setText(ev.summary.isEmpty() ? ev.description : ev.summary);
    Notes->setPlainText(ev.description);
    setTimeBox(cbFromTime, MinutesOf(ev.start));
    // An end at midnight of a later day is 1440, so 22:00 to 00:00 shows the last entry. Without a
    // valid end the box stays empty, and okClicked proposes one.
    setTimeBox(cbToTime, ev.end.isValid() ? (ev.end.date() > ev.start.date() && ev.end.time() == QTime(0, 0) ? 1440 : MinutesOf(ev.end)) : -1);
    DTPBegin->setDate(ev.start.date());
    cbLocation->setEditText(ev.location);
    if (!ev.recurrence.isEmpty())
        m_rule = ev.recurrence;
    m_filling = false;
    updateControls();
    return true;
}

QString TfmXEDialogCalAdd::pendingRecurrence() const
{
    // A set but empty m_rule means that the user chose "nie" and must win over the item's rule.
    // That is why the optional is tested and not the text.
    if (m_rule)
        return *m_rule;
    return m_item ? m_item->Recurrency : QString();
}

void TfmXEDialogCalAdd::recurrencyClicked()
{
    // An unreadable start counts as 00:00, since QTime needs values in range.
    const int from = std::max(0, fromMinutesOf(cbFromTime));
    const QDateTime start(DTPBegin->date(), QTime(from / 60, from % 60));
    std::optional<QString> chosen;
    // When the editRecurrence function is set it replaces the dialog. Both ways leave chosen
    // without a value on cancel, whereas an empty text is a real choice.
    if (editRecurrence) {
        chosen = editRecurrence(pendingRecurrence(), start);
    } else {
        TRecurrenceDialog dialog(pendingRecurrence(), start, this);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.rule();
    }
    // Kept in the editor until OK: a cancelled editor leaves the series as it was.
    if (chosen)
        m_rule = *chosen;
    updateControls();
}

void TfmXEDialogCalAdd::okClicked()
{
    // Whole day skips the check, as the boxes are not used then. An unreadable start gets the
    // focus; if just the end is unreadable, fromChosen fills it in. Either way the editor stays
    // open, so the user sees a proposed end before confirming it with a second OK.
    if (!cbFulltime->isChecked() && (fromMinutesOf(cbFromTime) < 0 || toMinutesOf(cbToTime) < 0)) {
        if (fromMinutesOf(cbFromTime) < 0) {
            cbFromTime->setFocus();
            return;
        }
        fromChosen();
        return;
    }
    // Without an item the editor still closes as accepted; StoreTo can write the form into another
    // item.
    if (m_item)
        StoreToItem();
    accept();
}

void TfmXEDialogCalAdd::StoreToItem()
{
    if (m_item)
        StoreTo(*m_item);
}

void TfmXEDialogCalAdd::StoreTo(TPlannerItem &item)
{
    item.Subject = EdSubject->text();
    item.Changed = true;
    const QDate date = DTPBegin->date();
    // Whole day takes the date alone; the times in the hidden boxes are ignored.
    const TStartEnd t = cbFulltime->isChecked()
                            ? WholeDayTimes(date)
                            : TimesOfMinutes(date, fromMinutesOf(cbFromTime), toMinutesOf(cbToTime));
    item.Start = t.start;
    item.End = t.end;
    item.Notes = Notes->toPlainText();
    // No selection is -1 and is stored as category 0.
    item.Category = std::max(0, cbCategory->currentIndex());
    item.CaptionType = StatesCal.CaptionType;
    // Without a colour for the category the item keeps its own. The caption background copies
    // item.Color and so has to follow this.
    if (CalDM && item.Category < CalDM->CategoryColors.size())
        item.Color = TextToColor(CalDM->CategoryColors[item.Category]);
    item.CaptionBackground = item.Color;
    item.Status = std::max(0, cbStatus->currentIndex());
    item.Alarm = cbAlarmChecked->isChecked();
    // The remembered lead time counts until the user picks an entry, even if the pick is the entry
    // already shown.
    const qint64 lead = m_keptLeadMinutes && !m_leadTouched ? *m_keptLeadMinutes
                                                            : LeadIndexToMinutes(cbAlarmIndex->currentIndex());
    // Counts back from the new start, so it must follow the assignment of the times: 09:00 with a
    // lead of 15 gives 08:45. It is set with the alarm switched off as well.
    item.AlarmTime = item.Start.addSecs(-lead * 60);
    item.Location = cbLocation->currentText();
    // An unset m_rule leaves the item's series untouched.
    if (m_rule)
        item.Recurrency = *m_rule;
    // The location enters the history when the appointment is stored, not while typing, and blanks
    // are left out.
    if (!item.Location.trimmed().isEmpty())
        cbLocation->AddTextToHistory();
}

void TfmXEDialogCalAdd::UpdateHeader()
{
    const QDate date = DTPBegin->date();
    const QString holiday = CalDM ? CalDM->HolidayName(date) : QString();
    // A start that can't be read yet, as during typing, counts as 00:00, and the remainder keeps
    // the hour below 24, so the QTime is valid.
    const int minutes = std::max(0, fromMinutesOf(cbFromTime)) % 1440;
    const QDateTime moment(date, QTime(minutes / 60, minutes % 60));
    const THeader h = AppointmentHeader(m_mode != 0, moment, holiday);
    setWindowTitle(h.caption);
    // The full HTML is kept, while the window shows its picture and its text in two labels.
    m_headerHtml = h.html;
    HeaderPicture->setPixmap(EditorHeaderPicture(HeaderPictureName(h.html)));
    HTMLStaticText1->setText(HeaderWithoutPicture(h.html));
}

void TfmXEDialogCalAdd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The header is renewed on each showing because it also depends on the current time, which may
    // have passed the start since the form was filled.
    UpdateHeader();
    // With a subject present the OK button gets the focus, otherwise the subject, without which OK
    // is disabled.
    if (!EdSubject->text().isEmpty())
        aOk->setFocus();
    else
        EdSubject->setFocus();
}
