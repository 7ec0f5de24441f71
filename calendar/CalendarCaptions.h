#pragma once
// Texts of the calendar's month views, to-do list and recurrence editor in the interface language
// (0 German, 1 English). Any other language gives nothing, so the components keep their texts.
#include <QString>
#include <QStringList>

#include <optional>

struct MonthViewCaptions {
    QString previousYear, nextYear, previousMonth, nextMonth;
    QStringList dayNames;   // Monday to Sunday
    QStringList monthNames; // January to December
    QString weekColumn;
    QString todayFormat;    // the small calendar's today line
};

struct ToDoListCaptions {
    QStringList statusTexts;   // not started, completed, in progress, deferred
    QStringList priorityTexts; // lowest to highest
    QStringList columns;       // 8 columns; empty entries keep their text
};

std::optional<MonthViewCaptions> MonthCaptions(int language);
std::optional<ToDoListCaptions> ToDoCaptions(int language);
// The recurrence editor's texts by their role ("caption", "settings", … "interval"); German only.
std::optional<QList<std::pair<QString, QString>>> RecurrenceEditorCaptions(int language);
