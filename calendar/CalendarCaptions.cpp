/*
 * Supplies the German and English texts for the calendar components as ready-made sets, chosen by
 * language number. Each function builds its set anew on every call and keeps no state. The month
 * and to-do texts are found by position, so their order is part of the contract, while the
 * recurrence texts carry a role name. An empty optional tells the caller to leave a component as
 * it is.
 */
#include "calendar/CalendarCaptions.h"

// Both branches fill the structure by member order, so a new member in MonthViewCaptions needs a
// text at the same place in each. The day lists start with Monday and must keep seven entries, the
// month lists twelve.
std::optional<MonthViewCaptions> MonthCaptions(int language)
{
    if (language == 0)
        return MonthViewCaptions{
            QStringLiteral("Jahr zurück"), QStringLiteral("Jahr vor"), QStringLiteral("Monat zurück"), QStringLiteral("Monat vor"),
            {"Mon", "Die", "Mit", "Don", "Fre", "Sam", "Son"},
            {"Januar", "Februar", QStringLiteral("März"), "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
             "November", "Dezember"},
            QStringLiteral("Wo"), QStringLiteral("\"Heute\" DDD dd.mm.YYYY")};
    if (language == 1)
        return MonthViewCaptions{
            QStringLiteral("Previous Year"), QStringLiteral("Next Year"), QStringLiteral("Previous Month"), QStringLiteral("Next Month"),
            {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"},
            {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
             "December"},
            // The whole date, day number included, as the German line has it.
            QStringLiteral("Wk"), QStringLiteral("\"Today\" DDD dd/mm/YYYY")};
    return std::nullopt;
}

// The inner lists are status, priority and columns, in that order. A text's index carries its
// meaning: status 1 is "Fertig" or "Completed", priority 2 is "Normal" in both languages.
// Reordering one language alone would make them disagree.
std::optional<ToDoListCaptions> ToDoCaptions(int language)
{
    if (language == 0)
        return ToDoListCaptions{{"Nicht begonnen", "Fertig", "In Arbeit", "Verschoben"},
                                {"Sehr niedrig", "Niedrig", "Normal", "Hoch", "Sehr hoch"},
                                {"", "Fertig", "", "Betreff", "", QStringLiteral("Fällig"), "Fertig %", "Notizen"}};
    if (language == 1)
        return ToDoListCaptions{{"Not started", "Completed", "In progress", "Deferred"},
                                {"Lowest", "Low", "Normal", "High", "Highest"},
                                {"", "Done", "", "Subject", "", "Due", "Done %", "Notes"}};
    return std::nullopt;
}

// Language 1 gets nothing here, unlike in the two functions above, so a caller can't assume that a
// language with month texts has recurrence texts too. The result is a list of pairs, not a map: a
// caller walks it or searches for the role, and nothing here prevents a role from being entered
// twice.
std::optional<QList<std::pair<QString, QString>>> RecurrenceEditorCaptions(int language)
{
    if (language != 0)
        return std::nullopt;
    return QList<std::pair<QString, QString>>{
        {"caption", "Wiederholung"},  {"settings", "Einstellung"},  {"exceptions", "Ausnahme"},
        {"pattern", "Wiederholen"},   {"details", "Detail"},        {"range", "Bereich"},
        {"infinite", "immer"},        {"until", "ab Datum"},        {"times", QStringLiteral("Für")},
        {"occurrences", "mal"},       {"none", "nie"},              {"hourly", QStringLiteral("stündlich")},
        {"daily", QStringLiteral("täglich")}, {"weekly", QStringLiteral("wöchentlich")}, {"monthly", "monatlich"},
        {"yearly", QStringLiteral("jährlich")}, {"add", QStringLiteral("Hinzufügen")}, {"clear", "Leeren"},
        {"remove", "Entfernen"},      {"cancel", "Abbrechen"},      {"every", "Immer"},
        {"everyDay", "Jeden Tag"},    {"everyWeekday", "Jeden Wochentag"}, {"everyMonthDay", "Jeden Tag im Monat"},
        {"everyYearDay", "Jeden Tag im Jahr"}, {"first", "erste"}, {"second", "zweite"},
        {"third", "dritte"},          {"fourth", "vierte"},         {"monday", "Montag"},
        {"tuesday", "Dienstag"},      {"wednesday", "Mittwoch"},    {"thursday", "Donnerstag"},
        {"friday", "Freitag"},        {"saturday", "Samstag"},      {"sunday", "Sonntag"},
        {"dayOfWeek", "Tag der Woche"}, {"weekend", "Wochenende"},  {"interval", "Intervall"}};
}
