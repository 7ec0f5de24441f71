#pragma once
// The shell's wiring of the calendar page: page 2 of the content pager ("Kalender"), the reminder
// window's "Öffnen", the vCalendar attachment (WM_MAINCOMMAND 411) and the main window's calendar
// actions ("Neuer Kalendereintrag", the two calendar imports).
class TfmBrisel;
class QString;

void InstallCalendarPage(TfmBrisel *window);
// "In neue Aufgabe kopieren": the to-do editor with the message's sender as subject and its text as
// notes, the calendar page made when missing but not shown. For the message actions to call.
void AddToDoFromMessage(TfmBrisel *window, const QString &subject, const QString &notes);
