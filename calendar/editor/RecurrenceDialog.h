#pragma once
// "Wiederholung": chooses a planner rule (none, hourly, daily or every weekday, weekly on chosen days,
// monthly or yearly on the start's date or on the first to fourth or last day of a kind; an interval;
// endless, a number of times or until a date) and the dates left out of it.
#include <QDateTime>
#include <QDialog>

class QComboBox;
class QSpinBox;
class QRadioButton;
class QDateEdit;
class QCheckBox;
class QPushButton;
class QListWidget;

// The rule text from the choices; empty for "nie".
struct TRecurrenceChoice
{
    int frequency = 0; // 0 nie, 1 täglich, 2 wöchentlich, 3 monatlich, 4 jährlich, 5 stündlich
    int interval = 1;
    int end = 0;       // 0 immer, 1 a count, 2 until a date
    int count = 10;
    QDate until;
    QList<int> weekdays; // 1 Monday … 7 Sunday, for weekly rules
    bool everyWeekday = false; // daily: Monday to Friday only ("Jeden Wochentag")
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

    QComboBox *cbFrequency;
    QSpinBox *spInterval, *spCount;
    QRadioButton *rbInfinite, *rbTimes, *rbUntil;
    QDateEdit *deUntil;
    QList<QCheckBox *> cbDays;
    QRadioButton *rbEveryDay, *rbWeekdays; // daily: "Jeden Tag" or "Jeden Wochentag"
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
