#include "calendar/editor/RecurrenceDialog.h"

#include "calendar/CalendarCaptions.h"
#include "calendar/page/AppointmentQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const char *const Freq[] = {"", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
const char *const Days[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

QString caption(const QString &role, const QString &fallback)
{
    if (const auto c = RecurrenceEditorCaptions(0))
        for (const auto &p : *c)
            if (p.first == role)
                return p.second;
    return fallback;
}
} // namespace

QString RecurrenceRuleText(const TRecurrenceChoice &c, const QString &keptExceptions)
{
    if (c.frequency <= 0 || c.frequency > 4)
        return {};
    QString rule = QStringLiteral("RRULE:FREQ=") + QLatin1String(Freq[c.frequency]);
    if (c.end == 1)
        rule += QStringLiteral(";COUNT=%1").arg(std::max(1, c.count));
    else if (c.end == 2 && c.until.isValid())
        rule += QStringLiteral(";UNTIL=") + c.until.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T235959");
    if (c.interval > 1)
        rule += QStringLiteral(";INTERVAL=%1").arg(c.interval);
    if (c.frequency == 2 && !c.weekdays.isEmpty()) {
        QStringList d;
        for (int w : c.weekdays)
            if (w >= 1 && w <= 7)
                d << QLatin1String(Days[w - 1]);
        rule += QStringLiteral(";BYDAY=") + d.join(u',');
    }
    if (!keptExceptions.isEmpty())
        rule += QStringLiteral("#EXDATES:") + keptExceptions;
    return rule;
}

TRecurrenceChoice RecurrenceChoiceOf(const QString &text)
{
    TRecurrenceChoice c;
    const TRecurrence r = ParseRecurrence(text);
    for (const QString &part : r.rule.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = part.section(u'=', 1).trimmed();
        if (name == u"FREQ") {
            for (int i = 1; i <= 4; ++i)
                if (value.compare(QLatin1String(Freq[i]), Qt::CaseInsensitive) == 0)
                    c.frequency = i;
        } else if (name == u"INTERVAL") {
            c.interval = std::max(1, value.toInt());
        } else if (name == u"COUNT") {
            c.end = 1;
            c.count = value.toInt();
        } else if (name == u"UNTIL") {
            c.end = 2;
            c.until = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
        } else if (name == u"BYDAY") {
            for (const QString &d : value.split(u','))
                for (int i = 0; i < 7; ++i)
                    if (d.trimmed().endsWith(QLatin1String(Days[i]), Qt::CaseInsensitive))
                        c.weekdays << i + 1;
        }
    }
    return c;
}

TRecurrenceDialog::TRecurrenceDialog(const QString &rule, const QDateTime &start, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PRE"));
    setWindowTitle(caption(QStringLiteral("caption"), QStringLiteral("Wiederholung")));
    const TRecurrenceChoice c = RecurrenceChoiceOf(rule);
    const qsizetype ex = rule.indexOf(QLatin1String("#EXDATES:"), 0, Qt::CaseInsensitive);
    if (ex >= 0)
        m_exceptions = rule.mid(ex + 9);

    auto *form = new QFormLayout;
    cbFrequency = new QComboBox(this);
    cbFrequency->setObjectName(QStringLiteral("cbFrequency"));
    cbFrequency->addItems({caption(QStringLiteral("none"), QStringLiteral("nie")), caption(QStringLiteral("daily"), {}),
                           caption(QStringLiteral("weekly"), {}), caption(QStringLiteral("monthly"), {}),
                           caption(QStringLiteral("yearly"), {})});
    cbFrequency->setCurrentIndex(c.frequency);
    form->addRow(caption(QStringLiteral("pattern"), QStringLiteral("Wiederholen")) + u':', cbFrequency);
    spInterval = new QSpinBox(this);
    spInterval->setObjectName(QStringLiteral("spInterval"));
    spInterval->setRange(1, 999);
    spInterval->setValue(c.interval);
    form->addRow(caption(QStringLiteral("interval"), QStringLiteral("Intervall")) + u':', spInterval);
    auto *days = new QHBoxLayout;
    const QStringList dayRoles = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(caption(dayRoles[i], {}).left(2), this);
        box->setChecked(c.weekdays.contains(i + 1) || (c.weekdays.isEmpty() && start.date().dayOfWeek() == i + 1));
        cbDays << box;
        days->addWidget(box);
    }
    form->addRow(QString(), days);

    auto *range = new QGroupBox(caption(QStringLiteral("range"), QStringLiteral("Bereich")), this);
    auto *rl = new QFormLayout(range);
    rbInfinite = new QRadioButton(caption(QStringLiteral("infinite"), QStringLiteral("immer")), range);
    rbTimes = new QRadioButton(caption(QStringLiteral("times"), QStringLiteral("Für")), range);
    rbUntil = new QRadioButton(caption(QStringLiteral("until"), QStringLiteral("ab Datum")), range);
    spCount = new QSpinBox(range);
    spCount->setRange(1, 9999);
    spCount->setValue(c.end == 1 ? c.count : 10);
    spCount->setSuffix(u' ' + caption(QStringLiteral("occurrences"), QStringLiteral("mal")));
    deUntil = new QDateEdit(c.until.isValid() ? c.until : start.date().addMonths(1), range);
    deUntil->setCalendarPopup(true);
    rl->addRow(rbInfinite);
    rl->addRow(rbTimes, spCount);
    rl->addRow(rbUntil, deUntil);
    (c.end == 1 ? rbTimes : c.end == 2 ? rbUntil : rbInfinite)->setChecked(true);

    auto *buttons = new QDialogButtonBox(this);
    aOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    aCancel = buttons->addButton(caption(QStringLiteral("cancel"), QStringLiteral("Abbrechen")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(range);
    column->addWidget(buttons);
    const auto update = [this] {
        const bool on = cbFrequency->currentIndex() > 0;
        for (QCheckBox *b : cbDays)
            b->setEnabled(cbFrequency->currentIndex() == 2);
        spInterval->setEnabled(on);
    };
    connect(cbFrequency, &QComboBox::currentIndexChanged, this, update);
    update();
}

QString TRecurrenceDialog::rule() const
{
    TRecurrenceChoice c;
    c.frequency = cbFrequency->currentIndex();
    c.interval = spInterval->value();
    c.end = rbTimes->isChecked() ? 1 : rbUntil->isChecked() ? 2 : 0;
    c.count = spCount->value();
    c.until = deUntil->date();
    for (int i = 0; i < cbDays.size(); ++i)
        if (cbDays[i]->isChecked())
            c.weekdays << i + 1;
    return RecurrenceRuleText(c, m_exceptions);
}
