#pragma once
// "Wiederholung": chooses a planner rule (none, hourly, daily on every day, working days or the weekend,
// weekly on chosen days, monthly or yearly on the start's date or on the first to fourth or last day of a
// kind; an interval; endless, a number of times or until a date) and
// the dates the series leaves out.
#include <QDateTime>
#include <QDialog>

class QComboBox;
class QSpinBox;
class QRadioButton;
class QDateEdit;
class QCheckBox;
class QPushButton;
class QListWidget;
class QTabWidget;

// The rule text from the choices; empty for "nie".
struct TRecurrenceChoice
{
    int frequency = 0; // 0 nie, 1 täglich, 2 wöchentlich, 3 monatlich, 4 jährlich, 5 stündlich
    int interval = 1;
    int end = 0;       // 0 immer, 1 a count, 2 until a date
    int count = 10;
    QDate until;
    QList<int> weekdays; // 1 Monday … 7 Sunday, for weekly rules
    int dailyDays = 0;   // daily rules: 0 every day, 1 Monday to Friday, 2 Saturday and Sunday
    // Monthly and yearly: 0 on the start's date, else on the first to fourth (1 to 4) or the last (5) day
    // of the kind monthWeekday names in the month.
    int monthWeek = 0;
    int monthWeekday = 1; // 1 Monday … 7 Sunday, 8 any of Monday to Friday, 9 Saturday or Sunday
    int month = 0;        // yearly: the month (1 to 12) of that weekday
};
QString RecurrenceRuleText(const TRecurrenceChoice &choice, const QString &keptExceptions = QString());
TRecurrenceChoice RecurrenceChoiceOf(const QString &rule);

class TRecurrenceDialog : public QDialog
{
    Q_OBJECT
public:
    TRecurrenceDialog(const QString &rule, const QDateTime &start, QWidget *parent = nullptr);
    QString rule() const;

    QTabWidget *Pages; // "Einstellung" and "Ausnahme"
    QComboBox *cbFrequency;
    QRadioButton *rbEveryDay, *rbWeekdays, *rbWeekend; // daily: "Jeden Tag", "Jeden Wochentag", "Wochenende"
    QSpinBox *spInterval, *spCount;
    QRadioButton *rbInfinite, *rbTimes, *rbUntil;
    QDateEdit *deUntil;
    QList<QCheckBox *> cbDays;
    // "Jeden Tag im Monat" (im Jahr) or "erste" … "vierte", "letzte"; then the day: a weekday,
    // "Tag der Woche" (Monday to Friday) or "Wochenende".
    QComboBox *cbMonthWeek, *cbMonthWeekday;
    QListWidget *lbExceptions;               // "Ausnahme": the dates left out
    QDateEdit *deException;
    QPushButton *aAddException, *aRemoveException, *aClearExceptions;
    QPushButton *aOk, *aCancel;

private:
    QDateTime m_start;
    QString m_exceptionTime; // the time part the excepted dates of the rule carry
};
