#pragma once
// "Wiederholung": chooses a planner rule (none, daily, weekly on chosen days, monthly, yearly; an
// interval; endless, a number of times or until a date). The excepted dates of the rule are kept.
#include <QDateTime>
#include <QDialog>

class QComboBox;
class QSpinBox;
class QRadioButton;
class QDateEdit;
class QCheckBox;
class QPushButton;

// The rule text from the choices; empty for "nie".
struct TRecurrenceChoice
{
    int frequency = 0; // 0 nie, 1 täglich, 2 wöchentlich, 3 monatlich, 4 jährlich
    int interval = 1;
    int end = 0;       // 0 immer, 1 a count, 2 until a date
    int count = 10;
    QDate until;
    QList<int> weekdays; // 1 Monday … 7 Sunday, for weekly rules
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
    QPushButton *aOk, *aCancel;

private:
    QString m_exceptions;
};
