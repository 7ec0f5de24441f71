<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Tolvar</name>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Holiday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Die Datei %1 konnte nicht gespeichert werden.
%2</source>
        <translation>The file %1 could not be saved.
%2</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Die Planer-Datenbank ist fehlerhaft und kann nicht geladen werden.\nVersuche die vorhergehende Datensicherung zu starten.</source>
        <translation>The planner database is damaged and cannot be loaded.\nTrying to start the previous backup.</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Die Aufgaben-Datenbank ist fehlerhaft und kann nicht geladen werden.\nVersuche die vorhergehende Datensicherung zu starten.</source>
        <translation>The task database is damaged and cannot be loaded.\nTrying to start the previous backup.</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Die Datenbank %1 ist fehlerhaft.\nVersuche neue Datenbank zu erstellen</source>
        <translation>The database %1 is damaged.\nTrying to create a new database</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Persönlich</source>
        <translation>Personal</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Ereignis</source>
        <translation>Event</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Important</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Business</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Urlaub</source>
        <translation>Holiday</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Meeting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Diverses</source>
        <translation>Miscellaneous</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Anruf</source>
        <translation>Call</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Call</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Krank</source>
        <translation>Ill</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Ill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Event</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Reise</source>
        <translation>Travel</translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Tour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalDM.cpp"/>
        <source>Die Datei %1 kann nicht gelesen werden: Sie ist keine gewöhnliche Datei oder größer als 1 MB. Die Feiertage bleiben, wie sie waren.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Kalender Export</source>
        <translation>Calendar Export</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Alle Einträge</source>
        <translation>All Entries</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Selektierter Eintrag</source>
        <translation>Selected Entry</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Kalender per Mail versenden</source>
        <translation>Send Calendar by Mail</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Die Datei ist kein Kalender-Export.</source>
        <translation>The file is not a calendar export.</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Body</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Kalendereinträge in OutLook</source>
        <translation>Calendar Entries in Outlook</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Auswahl der Kalendereinträge</source>
        <translation>Choice of Calendar Entries</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Beginn</source>
        <translation>Start</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Dauer</source>
        <translation>Duration</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Kann Outlook nicht öffnen oder keine Kalendereinträge im Standard-Ordner von Outlook</source>
        <translation>Cannot open Outlook, or no calendar entries in Outlook&apos;s default folder</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>&quot;%1 %2&quot; erfolgreich empfangen</source>
        <translation>&quot;%1 %2&quot; received</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Outlook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Start Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Start Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Beginnt am</source>
        <translation>Starts on</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Beginnt um</source>
        <translation>Starts at</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>End Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Endet am</source>
        <translation>Ends on</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>End Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Endet um</source>
        <translation>Ends at</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>Beschreibung</source>
        <translation>Description</translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>h:mm:ss AP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalExchangeDialogs.cpp"/>
        <source>h:mm AP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Jahr zurück</source>
        <translation>Previous Year</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Jahr vor</source>
        <translation>Next Year</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Monat zurück</source>
        <translation>Previous Month</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Monat vor</source>
        <translation>Next Month</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Wo</source>
        <translation>Wk</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>&quot;Heute&quot; DDD dd.mm.YYYY</source>
        <translation>&quot;Today&quot; DDD dd/mm/YYYY</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Previous Year</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Next Year</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Previous Month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Next Month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Wk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>&quot;Today&quot; DDD/mm, YYYY</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Fällig</source>
        <translation>Due</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Für</source>
        <translation>For</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>stündlich</source>
        <translation>hourly</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>täglich</source>
        <translation>daily</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>wöchentlich</source>
        <translation>weekly</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>jährlich</source>
        <translation>yearly</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Die</source>
        <translation>Tue</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Mit</source>
        <translation>Wed</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Nicht begonnen</source>
        <translation>Not started</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>In Arbeit</source>
        <translation>In progress</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Sehr niedrig</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Sehr hoch</source>
        <translation>Highest</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Fertig %</source>
        <translation>Done %</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>In progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Jeden Tag</source>
        <translation>Every day</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Jeden Tag im Monat</source>
        <translation>Every day of the month</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Jeden Tag im Jahr</source>
        <translation>Every day of the year</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Tag der Woche</source>
        <translation>Day of the week</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Wiederholung</source>
        <translation>Recurrence</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Wiederholen</source>
        <translation>Recur</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Intervall</source>
        <translation>Interval</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Bereich</source>
        <translation>Range</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>ab Datum</source>
        <translation>from date</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Fre</source>
        <translation>Fri</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Sam</source>
        <translation>Sat</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Son</source>
        <translation>Sun</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Tu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>We</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Th</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Su</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>January</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>February</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>March</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>June</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>July</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>October</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>December</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Verschoben</source>
        <translation>Deferred</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Not started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Deferred</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Lowest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>High</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Highest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Einstellung</source>
        <translation>Setting</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Ausnahme</source>
        <translation>Exception</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Leeren</source>
        <translation>Clear</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Immer</source>
        <translation>Always</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Jeden Wochentag</source>
        <translation>Every weekday</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>Wochenende</source>
        <translation>Weekend</translation>
    </message>
    <message>
        <location filename="calendar/CalendarCaptions.cpp"/>
        <source>&quot;Today&quot; DDD dd/mm/YYYY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/NotesStore.cpp"/>
        <source>Die Notizen-Datenbank ist fehlerhaft und kann nicht geladen werden.\nVersuche die vorhergehende Datensicherung zu starten.</source>
        <translation>The notes database is damaged and cannot be loaded.\nTrying to start the previous backup.</translation>
    </message>
    <message>
        <location filename="calendar/NotesStore.cpp"/>
        <source>Notes.%1.%2.rte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/NotesStore.cpp"/>
        <source>Unbenannte Notiz</source>
        <translation>Untitled Note</translation>
    </message>
    <message>
        <location filename="calendar/NotesStore.cpp"/>
        <source>&apos;) &amp;&amp; tag.endsWith(u&apos;</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="calendar/NotesStore.cpp"/>
        <source>Group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/NotesStore.cpp"/>
        <source>Tags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/NotesStore.cpp"/>
        <source>Created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/NotesStore.cpp"/>
        <source>Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/Reminders.cpp"/>
        <source>yyyyMMdd&apos;T&apos;HHmmss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/Reminders.cpp"/>
        <source>In </source>
        <translation>In </translation>
    </message>
    <message>
        <location filename="calendar/Reminders.cpp"/>
        <source>Seit </source>
        <translation>Since </translation>
    </message>
    <message>
        <location filename="calendar/Reminders.cpp"/>
        <source>Tag</source>
        <translation>Day</translation>
    </message>
    <message>
        <location filename="calendar/Reminders.cpp"/>
        <source>Tage</source>
        <translation>Days</translation>
    </message>
    <message>
        <location filename="calendar/Reminders.cpp"/>
        <source>Stunde</source>
        <translation>Hour</translation>
    </message>
    <message>
        <location filename="calendar/Reminders.cpp"/>
        <source>%1 Minuten</source>
        <translation>%1 Minutes</translation>
    </message>
    <message>
        <location filename="calendar/Reminders.cpp"/>
        <source>5 Minuten
15 Minuten
30 Minuten
1 Stunde
2 Stunden
4 Stunden
8 Stunden
1 Tag
2 Tage
4 Tage
1 Woche
4 Wochen</source>
        <translation>5 minutes
15 minutes
30 minutes
1 hour
2 hours
4 hours
8 hours
1 day
2 days
4 days
1 week
4 weeks</translation>
    </message>
    <message>
        <location filename="calendar/TfmXEDialogCalAlarm.cpp"/>
        <source>Erinnerung nicht mehr anzeigen</source>
        <translation>Do not show the reminder again</translation>
    </message>
    <message>
        <location filename="calendar/TfmXEDialogCalAlarm.cpp"/>
        <source>Erinnerung bis zum nächsten Start nicht mehr anzeigen</source>
        <translation>Do not show the reminder again until the next start</translation>
    </message>
    <message>
        <location filename="calendar/TfmXEDialogCalAlarm.cpp"/>
        <source>&apos;Beginn: &apos;dddd, d MMMM, yyyy, hh:mm</source>
        <translation type="obsolete">&apos;Start: &apos;dddd, d MMMM, yyyy, hh:mm</translation>
    </message>
    <message>
        <location filename="calendar/TfmXEDialogCalAlarm.cpp"/>
        <source>Es sind keine Erinnerungen für die nächsten %1 Tage vorhanden</source>
        <translation>There are no reminders for the next %1 days</translation>
    </message>
    <message>
        <location filename="calendar/TfmXEDialogCalAlarm.cpp"/>
        <source>Objekt nicht vorhanden</source>
        <translation>Object not present</translation>
    </message>
    <message>
        <location filename="calendar/TfmXEDialogCalAlarm.cpp"/>
        <source>Seit 10 Tage, 23 Stunden, 59 Minuten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/TfmXEDialogCalAlarm.cpp"/>
        <source>Zahnarzt Dr. Wiedemann, Kontrolle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>;ENCODING=QUOTED-PRINTABLE:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>BEGIN:VCALENDAR&#xd;
VERSION:1.0&#xd;
BEGIN:VEVENT&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>END:VEVENT&#xd;
END:VCALENDAR&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>Die Datei ist keine vCalendar-Datei.</source>
        <translation>The file is not a vCalendar file.</translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>Die Termine sind nicht geöffnet.</source>
        <translation>The appointments are not open.</translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>Tolvar Calendar.vcs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>FREQ=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>1 Termin</source>
        <translation>1 appointment</translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>%1 Termine</source>
        <translation>%1 appointments</translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>1 Aufgabe</source>
        <translation>1 task</translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>%1 Aufgaben</source>
        <translation>%1 tasks</translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source> und </source>
        <translation> and </translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>Die Datei &quot;%1&quot; enthält keinen Termin und keine Aufgabe; nichts wurde importiert.</source>
        <translation>The file &quot;%1&quot; holds no appointment and no task; nothing was imported.</translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source>Aus der Datei &quot;%1&quot;: </source>
        <translation>From the file &quot;%1&quot;: </translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source> neu im Kalender</source>
        <translation> new in the calendar</translation>
    </message>
    <message>
        <location filename="calendar/VCalendar.cpp"/>
        <source> schon im Kalender, mit den Angaben der Datei aktualisiert</source>
        <translation> already in the calendar, updated with the file&apos;s values</translation>
    </message>
    <message>
        <location filename="calendar/editor/AppointmentEditing.cpp"/>
        <source>angenommen
erfordert handeln
übersendet
vorläufig
fest
abgelehnt
beendet
delegiert</source>
        <translation>accepted
needs action
sent
tentative
confirmed
declined
completed
delegated</translation>
    </message>
    <message>
        <location filename="calendar/editor/AppointmentEditing.cpp"/>
        <source>Vorhandener Termin</source>
        <translation>Existing Appointment</translation>
    </message>
    <message>
        <location filename="calendar/editor/AppointmentEditing.cpp"/>
        <source> Achtung: Dieser Termin liegt in der Vergangenheit</source>
        <translation> Note: this appointment is in the past</translation>
    </message>
    <message>
        <location filename="calendar/editor/AppointmentEditing.cpp"/>
        <source> Vorhandener Termin</source>
        <translation> Existing Appointment</translation>
    </message>
    <message>
        <location filename="calendar/editor/AppointmentEditing.cpp"/>
        <source> Neuer Termin</source>
        <translation> New Appointment</translation>
    </message>
    <message>
        <location filename="calendar/editor/AppointmentEditing.cpp"/>
        <source>Vorhandene Aufgabe</source>
        <translation>Existing Task</translation>
    </message>
    <message>
        <location filename="calendar/editor/AppointmentEditing.cpp"/>
        <source>Ueberfällig seit %1 Tage(n)</source>
        <translation>Overdue for %1 day(s)</translation>
    </message>
    <message>
        <location filename="calendar/editor/AppointmentEditing.cpp"/>
        <source>Feiertag: </source>
        <translation>Holiday: </translation>
    </message>
    <message>
        <location filename="calendar/editor/FieldEditMenu.cpp"/>
        <source>&amp;Rückgängig</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <location filename="calendar/editor/FieldEditMenu.cpp"/>
        <source>&amp;Löschen</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>erste</source>
        <translation type="obsolete">first</translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>zweite</source>
        <translation>second</translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>dritte</source>
        <translation>third</translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>vierte</source>
        <translation>fourth</translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>letzte</source>
        <translation>last</translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>RRULE:FREQ=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>;COUNT=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>;UNTIL=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>;INTERVAL=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>;BYDAY=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>MO,TU,WE,TH,FR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>SA,SU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>;BYMONTH=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>;BYDAY=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/RecurrenceDialog.cpp"/>
        <source>;BYSETPOS=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/TfmXEDialogCalAdd.cpp"/>
        <source>dddd dd.MMMM yyyy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/editor/TfmXEDialogCalAdd.cpp"/>
        <source>Ganztägig</source>
        <translation>All Day</translation>
    </message>
    <message>
        <location filename="calendar/editor/TfmXEDialogCalAdd.cpp"/>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <location filename="calendar/editor/TfmXEDialogCalAdd.cpp"/>
        <source>Kategorie</source>
        <translation>Category</translation>
    </message>
    <message>
        <location filename="calendar/editor/TfmXEDialogCalAdd.cpp"/>
        <source>Wiederholung ↻</source>
        <translation>Recurrence ↻</translation>
    </message>
    <message>
        <location filename="calendar/editor/TfmXEDialogCalAddToDo.cpp"/>
        <source>Zuständig</source>
        <translation>Responsible</translation>
    </message>
    <message>
        <location filename="calendar/editor/TfmXEDialogCalAddToDo.cpp"/>
        <source>&amp;Status</source>
        <translation>&amp;Status</translation>
    </message>
    <message>
        <location filename="calendar/notes/NotesPageLogic.cpp"/>
        <source>Die Datei %1 konnte nicht geschrieben werden.
%2</source>
        <translation>The file %1 could not be written.
%2</translation>
    </message>
    <message>
        <location filename="calendar/notes/NotesPageLogic.cpp"/>
        <source>src=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Stichworte</source>
        <translation>Keywords</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Unbenannt</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Neue Notiz</source>
        <translation>New Note</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Notiz bearbeiten</source>
        <translation>Edit Note</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Notiz löschen</source>
        <translation>Delete Note</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Notiz speichern</source>
        <translation>Save Note</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Nachricht erstellen</source>
        <translation>Create Message</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Nachricht aus Notiz erstellen</source>
        <translation>Create Message from Note</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Datei Öffnen</source>
        <translation>Open File</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Datei öffnen</source>
        <translation>Open file</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Text Dateien (*.txt);;RTE Dateien (*.rte);;All Dateien (*)</source>
        <translation>Text Files (*.txt);;RTE Files (*.rte);;All Files (*)</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Notizen-Liste links</source>
        <translation>Notes List on the Left</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Speichern als ...</source>
        <translation>Save As ...</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>reiner Text (TXT)</source>
        <translation>plain text (TXT)</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>RTE Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>HTML Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Richtext Format (RTF)</source>
        <translation>Rich Text Format (RTF)</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>PDF Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>reiner Text</source>
        <translation>Plain text</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>RTF Format</source>
        <translation>RTF format</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Kursiv</source>
        <translation>Italic</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Unterstrichen</source>
        <translation>Underlined</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Linksbündig</source>
        <translation>Align Left</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Zentriert</source>
        <translation>Centre</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Rechtsbündig</source>
        <translation>Align Right</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Blocksatz</source>
        <translation>Justify</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Aufzählung</source>
        <translation>Bullets</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Schriftgröße</source>
        <translation type="obsolete">Font Size</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Ausrichtung</source>
        <translation type="obsolete">Alignment</translation>
    </message>
    <message>
        <location filename="calendar/notes/TfmMainNotes8.cpp"/>
        <source>Schriftart...</source>
        <translation>Font...</translation>
    </message>
    <message>
        <location filename="calendar/online/OnlineCalendar.cpp"/>
        <source>start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/online/OnlineCalendar.cpp"/>
        <source>Keine Verbindung zum Kalenderdienst: %1</source>
        <translation>No connection to the calendar service: %1</translation>
    </message>
    <message>
        <location filename="calendar/online/OnlineCalendar.cpp"/>
        <source>Der Kalenderdienst meldet einen Fehler (HTTP %1).</source>
        <translation>The calendar service reports an error (HTTP %1).</translation>
    </message>
    <message>
        <location filename="calendar/online/OnlineCalendar.cpp"/>
        <source>Ungültige Antwort des Kalenderdienstes.</source>
        <translation>Invalid answer of the calendar service.</translation>
    </message>
    <message>
        <location filename="calendar/online/OnlineCalendar.cpp"/>
        <source>timeMin=%1&amp;timeMax=%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/online/OnlineCalendar.cpp"/>
        <source>Der Kalender konnte nicht geöffnet werden.</source>
        <translation>The calendar could not be opened.</translation>
    </message>
    <message>
        <location filename="calendar/online/OnlineCalendar.cpp"/>
        <source>Der Kalender konnte nicht gespeichert werden.</source>
        <translation>The calendar could not be saved.</translation>
    </message>
    <message>
        <location filename="calendar/online/OnlineCalendar.cpp"/>
        <source>%1 Termin(e) neu importiert, %2 aktualisiert</source>
        <translation>%1 appointment(s) newly imported, %2 updated</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>Kalender Synchronisieren</source>
        <translation>Synchronise Calendar</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>Kalendergruppe</source>
        <translation>Calendar Group</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>Nächsten Termine</source>
        <translation>Next Appointments</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>%1 Tage</source>
        <translation>%1 Days</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>rbDays%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>Import Terminliste </source>
        <translation>Import Appointment List </translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>Export Terminliste </source>
        <translation>Export Appointment List </translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>Verbindung zurücksetzen</source>
        <translation>Reset Connection</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>Keine Verbindung oder keine Kalendergruppe gewählt.</source>
        <translation>No connection or no calendar group chosen.</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>%1 Termin(e) im Kalender %2</source>
        <translation>%1 appointment(s) in the calendar %2</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>%1 Termin(e) im lokalen Kalender</source>
        <translation>%1 appointment(s) in the local calendar</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>%1 von %2 Termin(en) exportiert</source>
        <translation>%1 of %2 appointment(s) exported</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>%1 von %2 Termin(en) exportiert (%3 neu, %4 aktualisiert)</source>
        <translation>%1 of %2 appointment(s) exported (%3 new, %4 updated)</translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>Import Planer </source>
        <translation>Import Planner </translation>
    </message>
    <message>
        <location filename="calendar/online/TfmXEDialogCalSync.cpp"/>
        <source>Export Planer </source>
        <translation>Export Planner </translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Termine der nächsten Woche</source>
        <translation>Appointments of the next week</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Termine der nächsten 2 Wochen</source>
        <translation>Appointments of the next 2 weeks</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Termine der nächsten 4 Wochen</source>
        <translation>Appointments of the next 4 weeks</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Alle zukünftigen Termine</source>
        <translation>All future appointments</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Alle vergangenen Termine</source>
        <translation>All past appointments</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Heutige Termine</source>
        <translation>Today&apos;s appointments</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Alle Termine</source>
        <translation>All appointments</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Nächste Woche</source>
        <translation>Next Week</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Nächsten 2 Wochen</source>
        <translation>Next 2 Weeks</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Nächsten 4 Wochen</source>
        <translation>Next 4 Weeks</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>dddd, d. MMMM yyyy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>sehr niedrig
niedrig
normal
hoch
sehr hoch</source>
        <translation>lowest
low
normal
high
highest</translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source> Ja </source>
        <translation> Yes </translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source> Nein </source>
        <translation> No </translation>
    </message>
    <message>
        <location filename="calendar/page/CalendarPageLogic.cpp"/>
        <source>Die Datei %1 konnte nicht geschrieben werden.</source>
        <translation>The file %1 could not be written.</translation>
    </message>
    <message>
        <location filename="calendar/page/PlannerViews.cpp"/>
        <source>ddd, d. MMMM yyyy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/page/PlannerViews.cpp"/>
        <source>ddd, d. MMM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/page/PlannerViews.cpp"/>
        <source>ddd d.M.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/page/PlannerViews.cpp"/>
        <source>Tahoma</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Import und Export</source>
        <translation>Import and Export</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Sie haben keinen Eintrag ausgewählt</source>
        <translation>You have not chosen an entry</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Erstellt</source>
        <translation type="obsolete">Created</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Aktuelle Termine</source>
        <translation>Current Appointments</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Uhrzeit</source>
        <translation>Time</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Termin</source>
        <translation>Appointment</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Notiz</source>
        <translation>Note</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Terminliste</source>
        <translation>Appointment List</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Neuer Termin</source>
        <translation>New Appointment</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Neue Aufgabe</source>
        <translation>New Task</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>1 Monat</source>
        <translation>1 Month</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Nur aktive Stunden</source>
        <translation>Active Hours Only</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Aufgabe bearbeiten</source>
        <translation>Edit Task</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Aufgabe löschen</source>
        <translation>Delete Task</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>PDF erzeugen</source>
        <translation>Create PDF</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>CSV-Datei (*.csv)</source>
        <translation>CSV File (*.csv)</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>In Datei</source>
        <translation>To File</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>im Format vcs</source>
        <translation>in vcs format</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Versenden</source>
        <translation>Send</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>als Nachricht versenden</source>
        <translation>send as a message</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>/Tolvar Calendar.bmp</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>BMP-Datei (*.bmp)</source>
        <translation>BMP File (*.bmp)</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Auswahl Kalender</source>
        <translation>Choose Calendar</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>dd.MM.yy HH:mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Kein</source>
        <translation>None</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Dieser Termin gehört zu einer Serie.
Wollen Sie die ganze Serie verschieben?
(Nein: nur diesen einen Termin)</source>
        <translation>This appointment belongs to a series.
Do you want to move the whole series?
(No: only this one appointment)</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Wollen Sie den Termin löschen?</source>
        <translation>Do you want to delete the appointment?</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Wollen Sie die Aufgabe löschen?</source>
        <translation>Do you want to delete the task?</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>/Tolvar Calendar.vcs</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>vKalender (*.vcs)</source>
        <translation>vCalendar (*.vcs)</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>/Tolvar Calendar.html</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Wollen Sie die Kalenderdaten speichern?</source>
        <translation>Do you want to save the calendar data?</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>5 Tage</source>
        <translation>5 Days</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Tage vor aktuellem Monat anzeigen</source>
        <translation>Show days before the current month</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Tage nach aktuellem Monat anzeigen</source>
        <translation>Show days after the current month</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Woche anzeigen</source>
        <translation>Show Week</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Linien anzeigen</source>
        <translation>Show Lines</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Vorschau Aufgaben in Liste</source>
        <translation>Preview Tasks in List</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Register anzeigen</source>
        <translation>Show Tabs</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Aufgaben in Liste bearbeiten</source>
        <translation>Edit Tasks in List</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Im angezeigten Zeitraum gibt es keine Termine zum Drucken.</source>
        <translation>There are no appointments to print in the period shown.</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Fenster Erinnerung zeigen</source>
        <translation>Show the reminder window</translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Tolvar Calendar.bmp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Tolvar Calendar.html</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="calendar/page/TfmMainCalendar.cpp"/>
        <source>Kalender (*.vcs *.ics);;vKalender (*.vcs);;iCalendar (*.ics)</source>
        <translation>Calendar (*.vcs *.ics);;vCalendar (*.vcs);;iCalendar (*.ics)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Straße (privat)</source>
        <translation>Street (home)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Straße (geschäftlich)</source>
        <translation>Street (business)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Ort (geschäftlich)</source>
        <translation>City (business)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Postleitzahl (geschäftlich)</source>
        <translation>Postal code (business)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Bundesland (geschäftlich)</source>
        <translation>State (business)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Land/Region (geschäftlich)</source>
        <translation>Country/Region (business)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Rufnummer (geschäftlich)</source>
        <translation>Phone (business)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Fax (geschäftlich)</source>
        <translation>Fax (business)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Webseite (geschäftlich)</source>
        <translation>Web page (business)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Strasse (privat)</source>
        <translation>Street (home)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Strasse (geschäftlich)</source>
        <translation>Street (business)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Die Datei ist zu groß.</source>
        <translation>The file is too large.</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Das Adressbuch kann nicht geöffnet werden.</source>
        <translation>The address book cannot be opened.</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Vorname</source>
        <translation>First Name</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Rufname</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Firma</source>
        <translation>Company</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Nachname</source>
        <translation>Last Name</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>2. Vorname</source>
        <translation>Middle Name</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Bemerkung</source>
        <translation>Remark</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Ort (privat)</source>
        <translation>City (home)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Postleitzahl (privat)</source>
        <translation>Postal code (home)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Bundesland (privat)</source>
        <translation>State (home)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Land/Region (privat)</source>
        <translation>Country/Region (home)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Rufnummer (privat)</source>
        <translation>Phone (home)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Fax (privat)</source>
        <translation>Fax (home)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Mobiltelefon</source>
        <translation>Mobile Phone</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Webseite (privat)</source>
        <translation>Web page (home)</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Firmenwebseite</source>
        <translation>Company web page</translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Pager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrCsv.cpp"/>
        <source>Anrede</source>
        <translation>Salutation</translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Die Kontakte-Datenbank ist fehlerhaft und kann nicht geladen werden.\nVersuche die vorhergehende Datensicherung zu starten.</source>
        <translation>The contacts database is damaged and cannot be loaded.\nTrying to start the previous backup.</translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Das Adressbuch %1 konnte nicht gespeichert werden.
%2</source>
        <translation>The address book %1 could not be saved.
%2</translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Globales Adressbuch.da1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>/images %1.%2%3</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Das globale Adressbuch wird gerade von einem anderen Benutzer geändert.</source>
        <translation>The global address book is being changed by another user.</translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Die Adresse %1 ist schon in der Gruppe %2 vorhanden.\n\nWählen Sie eine andere Gruppe.</source>
        <translation>The address %1 is already in the group %2.\n\nChoose another group.</translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Titel</source>
        <translation>Title</translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Gruppe</source>
        <translation>Group</translation>
    </message>
    <message>
        <location filename="contacts/AddrDataBase.cpp"/>
        <source>Org</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Adressen importieren</source>
        <translation>Import Addresses</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Wählen Sie das zu importierende Adressbuch-Format</source>
        <translation>Choose the format of the address book to import</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Adressbuch im Textformat (Komma oder Semikolon getrennt)</source>
        <translation>Address book in text format (separated by comma or semicolon)</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Adressbuch im LDIF-Format (Thunderbird)</source>
        <translation>Address book in LDIF format (Thunderbird)</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Gruppenname</source>
        <translation>Group Name</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Felder Tolvar</source>
        <translation>Tolvar Fields</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Import Felder</source>
        <translation>Import Fields</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>nach oben</source>
        <translation>Up</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Nach unten</source>
        <translation>Down</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Drücken Sie Fertigstellen um die Addressen zu übernehmen</source>
        <translation>Press Finish to take over the addresses</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>LDIF format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Text format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>CSV Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Adressbuch exportieren</source>
        <translation>Export Address Book</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Komma-getrennt (CSV)</source>
        <translation>Comma-separated (CSV)</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Tab-getrennt (CSV)</source>
        <translation>Tab-separated (CSV)</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Nur Name und  Emailadresse exportieren</source>
        <translation>Export only name and e-mail address</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>&amp;Exportieren</source>
        <translation>&amp;Export</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Export nach:</source>
        <translation>Export to:</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>CSV-Datei</source>
        <translation>CSV File</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Textdatei</source>
        <translation>Text File</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Import Outlook Kontakte</source>
        <translation>Import Outlook Contacts</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Alle auswählen</source>
        <translation>Select All</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Keine auswählen</source>
        <translation>Select None</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Outlook Kontakte-Liste</source>
        <translation>Outlook Contacts List</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Outlook-Kontakte (CSV)</source>
        <translation>Outlook Contacts (CSV)</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Outlook kann nicht geöffnet werden</source>
        <translation>Outlook cannot be opened</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>%1 Kontakte übertragen.Import-Dialog wird geschlossen</source>
        <translation>%1 contacts transferred. The import dialog is closed</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Format:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>Gruppe:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>1 Kontakt in die Gruppe &quot;%1&quot; importiert.</source>
        <translation>1 contact imported into the group &quot;%1&quot;.</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source>%1 Kontakte in die Gruppe &quot;%2&quot; importiert.</source>
        <translation>%1 contacts imported into the group &quot;%2&quot;.</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source> 1 Kontakt war schon in der Gruppe und wurde nicht noch einmal angelegt.</source>
        <translation> 1 contact was already in the group and was not added again.</translation>
    </message>
    <message>
        <location filename="contacts/AddrDialogs.cpp"/>
        <source> %1 Kontakte waren schon in der Gruppe und wurden nicht noch einmal angelegt.</source>
        <translation> %1 contacts were already in the group and were not added again.</translation>
    </message>
    <message>
        <location filename="contacts/ContactFill.cpp"/>
        <source>Sortierung</source>
        <translation>Sorting</translation>
    </message>
    <message>
        <location filename="contacts/ContactFill.cpp"/>
        <source>Telefon privat</source>
        <translation>Phone (home)</translation>
    </message>
    <message>
        <location filename="contacts/ContactFill.cpp"/>
        <source>Telefon geschäftlich</source>
        <translation>Phone (business)</translation>
    </message>
    <message>
        <location filename="contacts/ContactFill.cpp"/>
        <source>Homepage privat</source>
        <translation>Home page (home)</translation>
    </message>
    <message>
        <location filename="contacts/ContactFill.cpp"/>
        <source>Homepage geschäftlich</source>
        <translation>Home page (business)</translation>
    </message>
    <message>
        <location filename="contacts/ContactPicture.cpp"/>
        <source>Das Bild konnte nicht gespeichert werden.</source>
        <translation>The picture could not be saved.</translation>
    </message>
    <message>
        <location filename="contacts/Ldif.cpp"/>
        <source>Cannot Modify DN of Entry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/Ldif.cpp"/>
        <source>Nickname</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Die Datei enthält keine Kontakte.</source>
        <translation>The file contains no contacts.</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Die Datei ist kein Kontakte-Export.</source>
        <translation>The file is not a contacts export.</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>/images %1.92x92.%2</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Straße privat</source>
        <translation>Street (home)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Straße geschäftlich</source>
        <translation>Street (business)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Ort geschäftlich</source>
        <translation>City (business)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Postleitzahl geschäftlich</source>
        <translation>Postal code (business)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Region geschäftlich</source>
        <translation>Region (business)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Land/Region geschäftlich</source>
        <translation>Country/Region (business)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Fax geschäftlich</source>
        <translation>Fax (business)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Telefon geschäftlich 2</source>
        <translation>Phone (business) 2</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Geburtstag</source>
        <translation>Birthday</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>First Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Middle Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Weitere Vornamen</source>
        <translation>Other first names</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Last Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Spitzname</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Company</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>E-mail Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>E-mail 2 Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>E-Mail 2: Adresse</source>
        <translation>E-Mail 2: Address</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>E-mail 3 Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>E-Mail 3: Adresse</source>
        <translation>E-Mail 3: Address</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Birthday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Home Street</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Home City</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Ort privat</source>
        <translation>City (home)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Home Postal Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Postleitzahl privat</source>
        <translation>Postal code (home)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Home State</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Bundesland/Kanton privat</source>
        <translation>State/canton (home)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Home Country/Region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Land/Region privat</source>
        <translation>Country/Region (home)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Home Phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Telefon (privat)</source>
        <translation>Phone (home)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Home Fax</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Fax privat</source>
        <translation>Fax (home)</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Mobile Phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Web Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Webseite</source>
        <translation>Web page</translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Business Street</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Business City</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Business Postal Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Business State</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Business Country/Region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Business Phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Business Fax</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/OutlookContacts.cpp"/>
        <source>Business Phone 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Benutzerdefiniert</source>
        <translation>Custom</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Darstellung</source>
        <translation>Display</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>E-Mail 2</source>
        <translation>E-Mail 2</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Strasse</source>
        <translation>Street</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Ort</source>
        <translation>City</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Bundesland</source>
        <translation>State</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Land</source>
        <translation>Country</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Telefon</source>
        <translation>Phone</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Fax</source>
        <translation>Fax</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Handy</source>
        <translation>Mobile</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>In Adressbuch kopieren</source>
        <translation>Copy to Address Book</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Homeort</source>
        <translation>Home city</translation>
    </message>
    <message>
        <location filename="contacts/TfmXEDialogvCard.cpp"/>
        <source>Visitenkarte (vCard) - %1 von %2</source>
        <translation>Business card (vCard) - %1 of %2</translation>
    </message>
    <message>
        <location filename="contacts/VCard.cpp"/>
        <source>;CHARSET=UTF-8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/VCard.cpp"/>
        <source>;ENCODING=QUOTED-PRINTABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/VCard.cpp"/>
        <source>TYPE=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/VCard.cpp"/>
        <source>ENCODING=QUOTED-PRINTABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/VCard.cpp"/>
        <source>ENCODING=BASE64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/VCard.cpp"/>
        <source>ENCODING=B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/VCard.cpp"/>
        <source>EMAIL;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>page=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Keine Verbindung zum Dienst (Seite %1): %2</source>
        <translation>No connection to the service (page %1): %2</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Die Kontakte von Seite %1 konnten nicht geladen werden (HTTP %2).</source>
        <translation>The contacts of page %1 could not be loaded (HTTP %2).</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Ungültige Antwort des Dienstes auf Seite %1.</source>
        <translation>Invalid answer of the service on page %1.</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Abgebrochen. %1 Kontakte übertragen.</source>
        <translation>Cancelled. %1 contacts transferred.</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source> %1 Kontakte übertragen.</source>
        <translation> %1 contacts transferred.</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Das Adressbuch konnte nicht geschrieben werden.</source>
        <translation>The address book could not be written.</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Das Adressbuch konnte nicht geschrieben werden. %1 von %2 Kontakten übertragen.</source>
        <translation>The address book could not be written. %1 of %2 contacts transferred.</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>%1 von %2 Kontakten übertragen.</source>
        <translation>%1 of %2 contacts transferred.</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Weiblich</source>
        <translation>Female</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Männlich</source>
        <translation>Male</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Das Bild ist zu groß (höchstens %1 KB).</source>
        <translation>The picture is too large (at most %1 KB).</translation>
    </message>
    <message>
        <location filename="contacts/online/OnlineContacts.cpp"/>
        <source>Die Datei %1 ist kein Bild im Format JPEG, PNG oder GIF.</source>
        <translation>The file %1 is not a picture in JPEG, PNG or GIF format.</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Tolvar Kontakte mit Google Kontakten synchronisieren</source>
        <translation>Synchronise Tolvar contacts with Google contacts</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Tolvar Kontakte mit Facebook Kontakten synchronisieren</source>
        <translation>Synchronise Tolvar contacts with Facebook contacts</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Tolvar Kontakte mit Live Kontakten synchronisieren</source>
        <translation>Synchronise Tolvar contacts with Live contacts</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Facebook Freunde</source>
        <translation>Facebook Friends</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Facebook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Windows Live</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Die Kontaktdaten werden in die Gruppe %1 importiert</source>
        <translation>The contact data is imported into the group %1</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Hinweis: Windows Live erlaubt nicht die Synchronisierung von E-Mail-Adressen eines gewählten Kontaktes. Die Kontaktdaten werden in die Gruppe Windows Live importiert</source>
        <translation>Note: Windows Live does not allow synchronising the e-mail addresses of a chosen contact. The contact data is imported into the group Windows Live</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Lade Kontakte</source>
        <translation>Load Contacts</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Keine markieren</source>
        <translation>Select None</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Lade Kontakte ...</source>
        <translation>Loading contacts ...</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Seite %1 gelesen: %2 Kontakte</source>
        <translation>Page %1 read: %2 contacts</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source> %1 Kontakte gelesen; das Adressbuch ist unverändert.</source>
        <translation> %1 contacts read; the address book is unchanged.</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>%1 Kontakte gelesen</source>
        <translation>%1 contacts read</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Keine Kontakte markiert</source>
        <translation>No contacts selected</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>%1 von %2 Kontakten übertragen</source>
        <translation>%1 of %2 contacts transferred</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Aktualisiere Gruppen</source>
        <translation>Updating groups</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Google Gruppen</source>
        <translation>Google Groups</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Zuordnung Gruppen</source>
        <translation>Group Assignment</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Bilder (*.jpg *.jpeg *.png *.gif)</source>
        <translation>Pictures (*.jpg *.jpeg *.png *.gif)</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Geb.-Tag:</source>
        <translation>Birthday:</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Ort:</source>
        <translation>City:</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Geschl:</source>
        <translation>Gender:</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Website:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Updated:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Tolvar Kontakte</source>
        <translation>Tolvar Contacts</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Übertragung von Tolvar nach Facebook nicht implementiert</source>
        <translation>Transfer from Tolvar to Facebook is not implemented</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Die Google Gruppen konnten nicht geladen werden (%1).</source>
        <translation>The Google groups could not be loaded (%1).</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>HTTP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Das Profil konnte nicht geladen werden (%1).</source>
        <translation>The profile could not be loaded (%1).</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Übertrage Bild für %1 ...</source>
        <translation>Transferring picture for %1 ...</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Das Bild für %1 konnte nicht übertragen werden (%2).</source>
        <translation>The picture for %1 could not be transferred (%2).</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Bild für %1 übertragen</source>
        <translation>Picture for %1 transferred</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>männlich</source>
        <translation>male</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>New Contact</source>
        <translation>New Contact</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>First name:</source>
        <translation>First name:</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Last name:</source>
        <translation>Last name:</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Nicht angegeben</source>
        <translation>Not given</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Gender:</source>
        <translation>Gender:</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Birthday:</source>
        <translation>Birthday:</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Favorite</source>
        <translation>Favorite</translation>
    </message>
    <message>
        <location filename="contacts/online/TfmXESyncOnlineContacts.cpp"/>
        <source>Gender</source>
        <translation>Gender</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactCards.cpp"/>
        <source>Mobile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/ContactCards.cpp"/>
        <source>Telefon: </source>
        <translation>Phone: </translation>
    </message>
    <message>
        <location filename="contacts/page/ContactCards.cpp"/>
        <source>Mobil</source>
        <translation type="obsolete">Mobile</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactCards.cpp"/>
        <source>vorname.nachname@beispiel-firma.de</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Verteilerliste bearbeiten</source>
        <translation>Edit Distribution List</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Name der Liste:</source>
        <translation>Name of the list:</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Geschäft</source>
        <translation>Business</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Legen Sie Verteilerlisten an, wenn Sie eine Nachricht an einen Empfängerkreis versenden wollen.</source>
        <translation>Create distribution lists when you want to send a message to a group of recipients.</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Neue Gruppe</source>
        <translation>New Group</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Mitglieder auswählen</source>
        <translation>Choose Members</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Gruppen zuordnen </source>
        <translation>Assign Groups </translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Standardgruppen</source>
        <translation>Standard Groups</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>zugeordnete Gruppen</source>
        <translation>Assigned Groups</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Neue Gruppe:</source>
        <translation>New group:</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Adresse in Gruppe</source>
        <translation>Address in Group</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>im Adressbuch suchen</source>
        <translation>Search the address book</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>&amp;Starten</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Suche starten</source>
        <translation>Start search</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>&amp;Neue Suche</source>
        <translation>&amp;New Search</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Neue Suche beginnen</source>
        <translation>Start a new search</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Suche beendet. Adressen gefunden: %1</source>
        <translation>Search finished. Addresses found: %1</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Spaltenanzeige</source>
        <translation>Column Display</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Markieren Sie die Spalten, die in dieser Ansicht angezeigt werden soll</source>
        <translation>Select the columns to show in this view</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>A&amp;nzeigen</source>
        <translation>S&amp;how</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>&amp;Ausblenden</source>
        <translation>&amp;Hide</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>&amp;Zurücksetzen</source>
        <translation>&amp;Reset</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactDialogs.cpp"/>
        <source>Mitglieder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Bild einfügen mit Maus Doppelklick</source>
        <translation>Insert a picture with a mouse double click</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Bild ändern...</source>
        <translation>Change Picture...</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Bild entfernen...</source>
        <translation>Remove Picture...</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Jahrestag</source>
        <translation>Anniversary</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Name und E-Mail</source>
        <translation>Name and E-Mail</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Mail 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Mail 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Sortieren nach</source>
        <translation>Sort by</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Telefon dienstlich</source>
        <translation>Phone (work)</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Privatadresse</source>
        <translation>Home Address</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Informationen zum Kontakt</source>
        <translation>Information about the contact</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Adressen</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Bilder (*.jpg *.jpeg *.png *.bmp *.gif)</source>
        <translation>Pictures (*.jpg *.jpeg *.png *.bmp *.gif)</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Das Bild %1 kann nicht gelesen werden.</source>
        <translation>The picture %1 cannot be read.</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Das Bild konnte nicht gespeichert werden.
%1</source>
        <translation>The picture could not be saved.
%1</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Mailadressformat ist vermutlich falsch.\nGültige Adressen sind zum Beispiel: </source>
        <translation>The mail address format is probably wrong.\nValid addresses are for example: </translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>max.muster@beispiel.de</source>
        <translation>max.muster@example.com</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>\nKommata dienen als Trennzeichen zwischen mehreren E-Mail-Adressen\nund dürfen deshalb nicht Bestandteil des Names sein.\nWollen Sie den Eintrag korrigieren?</source>
        <translation type="obsolete">\nCommas separate several e-mail addresses\nand therefore must not be part of the name.\nDo you want to correct the entry?</translation>
    </message>
    <message>
        <location filename="contacts/page/ContactEditor.cpp"/>
        <source>Sie haben keine E-Mail-Adresse eingegeben. Soll die Eingabe trotzdem abgespeichert werden?</source>
        <translation>You have not entered an e-mail address. Save the entry anyway?</translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>Empfänger auswählen</source>
        <translation>Choose Recipients</translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>Auswählen: Gruppe in Empfänger übernehmen</source>
        <translation>Select: take the group into the recipients</translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>&amp;An --&gt;</source>
        <translation>&amp;To --&gt;</translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>&amp;CC --&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>&amp;BCC --&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>&amp;Neu</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>Ctrl+N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>&amp;Bearbeiten</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>Ctrl+B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>&amp;Entfernen</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>Ctrl+A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>Namen prüfen</source>
        <translation>Check Names</translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>Gefundene Einträge</source>
        <translation>Entries Found</translation>
    </message>
    <message>
        <location filename="contacts/page/PickerDialogs.cpp"/>
        <source>Sie müssen eine Mailadresse auswählen</source>
        <translation>You must choose a mail address</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Karte</source>
        <translation>Card</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Liste</source>
        <translation>List</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Neuer Eintrag</source>
        <translation>New Entry</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Eintrag bearbeiten</source>
        <translation>Edit Entry</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Adressbucheintrag suchen</source>
        <translation>Search Address Book Entry</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Alles auswählen</source>
        <translation>Select All</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>In Zwischenablage kopieren</source>
        <translation>Copy to Clipboard</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Exportieren </source>
        <translation>Export </translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Visitenkarte importieren</source>
        <translation>Import Business Card</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Outlook Kontakte</source>
        <translation>Outlook Contacts</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>In Gruppe kopieren</source>
        <translation>Copy to Group</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>In Gruppe verschieben</source>
        <translation>Move to Group</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Eigenes Adressbuch</source>
        <translation>Own Address Book</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Gruppen</source>
        <translation>Groups</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Adresse Gruppen zuordnen</source>
        <translation>Assign Address to Groups</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Neue Liste</source>
        <translation>New List</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Neu Verteilerliste</source>
        <translation>New Distribution List</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Bearbeiten Verteilerliste</source>
        <translation>Edit Distribution List</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Adresse Eigenschaften</source>
        <translation>Address Properties</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Neue Mail an den Kontakt</source>
        <translation>New Mail to the Contact</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Google Kontakte</source>
        <translation>Google Contacts</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Windows Live Kontakte</source>
        <translation>Windows Live Contacts</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Facebook Kontakte</source>
        <translation>Facebook Contacts</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Soll der markierte Eintrag gelöscht werden?</source>
        <translation>Delete the selected entry?</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Sollen die %1 markierten Einträge gelöscht werden?</source>
        <translation>Delete the %1 selected entries?</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Sortiert nach : %1</source>
        <translation>Sorted by : %1</translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>vCard (*.vcf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="contacts/page/TfmMainContacts8.cpp"/>
        <source>Sollen die Adressen des eigenen Adressbuches in das globale Adressbuch übernommen werden?</source>
        <translation>Take the addresses of your own address book into the global address book?</translation>
    </message>
    <message>
        <location filename="core/AccountTable.cpp"/>
        <source>Passwort für Konto: </source>
        <translation>Password for account: </translation>
    </message>
    <message>
        <location filename="core/AccountTable.cpp"/>
        <source>To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Incorrect passphrase</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Die Kontendatei %1 ist beschädigt. Die Konten wurden aus der Kopie %2 gelesen. Die Kopie ist wieder die Kontendatei, die beschädigte Datei liegt als %3 daneben.</source>
        <translation>The accounts file %1 is damaged. The accounts were read from the copy %2. The copy is the accounts file again; the damaged file is kept beside it as %3.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Die Kontendatei %1 ist beschädigt. Die Konten wurden aus der Kopie %2 gelesen.</source>
        <translation>The accounts file %1 is damaged. The accounts were read from the copy %2.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Die Kontendatei %1 ist beschädigt und kann nicht gelesen werden; auch keine ältere Kopie ist lesbar. Programmende.</source>
        <translation>The accounts file %1 is damaged and cannot be read; no older copy is readable either. The program ends.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Das Passwort ist falsch. Programmende.</source>
        <translation>The password is wrong. The program ends.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Die Datei ist keine lesbare Kontendatei.</source>
        <translation>The file is not a readable accounts file.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Das Passwort des Benutzers ist nicht bekannt.</source>
        <translation>The user&apos;s password is not known.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Die Kontendatei kann nicht geschrieben werden.</source>
        <translation>The accounts file cannot be written.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Diese Datei enthält keine Tolvar Konteninformationen\nImport nicht möglich.</source>
        <translation>This file contains no Tolvar account information\nImport not possible.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Tolvar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Fehler: kann Datei %s nicht finden</source>
        <translation>Error: cannot find file %s</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Standard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Idle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Include</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>App</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Accounts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Provider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Auth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>
Import nicht möglich.</source>
        <translation>
Import not possible.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Der Kontoname &quot;%1&quot; enthält &quot;/&quot;, &quot;\&quot;, &quot;..&quot; oder Steuerzeichen und kann nicht als Dateiname des Kontos dienen.</source>
        <translation>The account name &quot;%1&quot; contains &quot;/&quot;, &quot;\&quot;, &quot;..&quot; or control characters and cannot serve as the account&apos;s file name.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Signature.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Die Datei %1 kann nicht geschrieben werden.</source>
        <translation>The file %1 cannot be written.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Die importierte Datei vertraut für das Konto &quot;%1&quot; Serverzertifikaten, die nicht geprüft werden können. Dieses Vertrauen wird nicht übernommen: Einem solchen Zertifikat vertrauen Sie in den Kontoeinstellungen, nachdem sein Fingerabdruck angezeigt wurde.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>.beschaedigt%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Die Kontendatei %1 kann nicht gelesen werden.
Dieses Konto wird nicht importiert.</source>
        <translation>The account file %1 cannot be read.
This account is not imported.</translation>
    </message>
    <message>
        <location filename="core/AccountsFile.cpp"/>
        <source>Die Kontendatei %1 kann nicht geschrieben werden.
Dieses Konto wird nicht importiert.</source>
        <translation>The account file %1 cannot be written.
This account is not imported.</translation>
    </message>
    <message>
        <location filename="core/DataFilePaths.cpp"/>
        <source>Contacts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/DataFileRecovery.cpp"/>
        <source>Die fehlerhafte Datei %1 konnte nicht umbenannt werden.</source>
        <translation>The damaged file %1 could not be renamed.</translation>
    </message>
    <message>
        <location filename="core/DataFileRecovery.cpp"/>
        <source>Die fehlerhafte Datei wurde als %1 aufbewahrt.</source>
        <translation>The damaged file was kept as %1.</translation>
    </message>
    <message>
        <location filename="core/DataFileRecovery.cpp"/>
        <source>
Keine Datensicherung konnte geladen werden.</source>
        <translation>
No backup could be loaded.</translation>
    </message>
    <message>
        <location filename="core/DataFileRecovery.cpp"/>
        <source>
Die Datensicherung %1 wurde geladen.</source>
        <translation>
The backup %1 was loaded.</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_APMQUERYSUSPEND, Info: Request for permission to suspend. In Windows Server 2008 and Windows Vista, use the SetThreadExecutionState function instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_APMQUERYSTANDBYFAILE, Info: Suspension request denied. In Windows Server 2008 and Windows Vista, use SetThreadExecutionState instead.D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_APMSUSPEND, Info: System is suspending operation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_APMRESUMECRITICAL, Info: Operation resuming after critical suspension. In Windows Server 2008 and Windows Vista, use PBT_APMRESUMEAUTOMATIC instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_APMRESUMESUSPEND, Info: Operation is resuming from a low-power state. This message is sent after PBT_APMRESUMEAUTOMATIC if the resume is triggered by user input, such as pressing a key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_APMBATTERYLOW, Info: Battery power is low. In Windows Server 2008 and Windows Vista, use PBT_APMPOWERSTATUSCHANGE instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_APMPOWERSTATUSCHANGE, Info: Power status has changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_APMOEMEVENT, Info: OEM-defined event occurred. In Windows Server 2008 and Windows Vista, this event is not available because these operating systems support only ACPI; APM BIOS events are not supported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_APMRESUMEAUTOMATIC, Info: Operation is resuming automatically from a low-power state. This message is sent every time the system resumes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>PBT_POWERSETTINGCHANGE, Info: A power setting change event has been received.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Unknown Message &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Tlv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Die Datei %1 wurde nicht gefunden.</source>
        <translation>The file %1 was not found.</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Die Datei %1 existiert bereits.</source>
        <translation>The file %1 already exists.</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Die Datei %1 kann nicht überschrieben werden.</source>
        <translation>The file %1 cannot be overwritten.</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Kopieren von %1 nach %2 fehlgeschlagen: %3</source>
        <translation>Copying from %1 to %2 failed: %3</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>[Desktop Entry]
Type=Application
Name=%1
Exec=%2
Terminal=false
X-GNOME-Autostart-enabled=true
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Wollen Sie den Ordner &quot;%1&quot; in den Papierkorb verschieben?</source>
        <translation>Do you want to move the folder &quot;%1&quot; to the wastebasket?</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Der Ordner &quot;%1&quot; existiert bereits.
Wollen Sie die Dateien ersetzen?</source>
        <translation>The folder &quot;%1&quot; already exists.
Do you want to replace the files?</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Der freie Plattenspeicher ist sehr klein.</source>
        <translation>The free disk space is very low.</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Kann Programm %s nicht starten.</source>
        <translation>Cannot start program %s.</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Bestätigung</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>&amp;Abbrechen</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>&amp;Ja</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>&amp;Nein</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Kann Bild nicht finden</source>
        <translation>Cannot find picture</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Kann Datei %s nicht speichern</source>
        <translation>Cannot save file %s</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Warnung</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>&amp;Wiederholen</source>
        <translation>&amp;Retry</translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/FileTools.cpp"/>
        <source>&amp;Ignorieren</source>
        <translation>&amp;Ignore</translation>
    </message>
    <message>
        <location filename="core/FindDialog.cpp"/>
        <source>Suchen</source>
        <translation>Search</translation>
    </message>
    <message>
        <location filename="core/FindDialog.cpp"/>
        <source>&amp;Suchen nach:</source>
        <translation>Find &amp;what:</translation>
    </message>
    <message>
        <location filename="core/FindDialog.cpp"/>
        <source>Nu&amp;r ganzes Wort suchen</source>
        <translation>Match &amp;whole word only</translation>
    </message>
    <message>
        <location filename="core/FindDialog.cpp"/>
        <source>Suchrichtung</source>
        <translation>Direction</translation>
    </message>
    <message>
        <location filename="core/FindDialog.cpp"/>
        <source>Nach &amp;oben</source>
        <translation>&amp;Up</translation>
    </message>
    <message>
        <location filename="core/FindDialog.cpp"/>
        <source>Nach &amp;unten</source>
        <translation>&amp;Down</translation>
    </message>
    <message>
        <location filename="core/FindDialog.cpp"/>
        <source>&amp;Weitersuchen</source>
        <translation>Find &amp;Next</translation>
    </message>
    <message>
        <location filename="core/FolderNodes.cpp"/>
        <source>Ordner</source>
        <translation>Folder</translation>
    </message>
    <message>
        <location filename="core/FolderNodes.cpp"/>
        <source>Ein Ordner mit diesem Namen existiert schon.</source>
        <translation>A folder with this name already exists.</translation>
    </message>
    <message>
        <location filename="core/FolderNodes.cpp"/>
        <source>Posteingang</source>
        <translation>Inbox</translation>
    </message>
    <message>
        <location filename="core/ListViewGroups.cpp"/>
        <source>Aelter</source>
        <translation>Older</translation>
    </message>
    <message>
        <location filename="core/ListViewGroups.cpp"/>
        <source>dieses Jahr</source>
        <translation>this year</translation>
    </message>
    <message>
        <location filename="core/ListViewGroups.cpp"/>
        <source>letzten 12 Wochen</source>
        <translation>last 12 weeks</translation>
    </message>
    <message>
        <location filename="core/ListViewGroups.cpp"/>
        <source>letzten 4 Wochen</source>
        <translation>last 4 weeks</translation>
    </message>
    <message>
        <location filename="core/ListViewGroups.cpp"/>
        <source>letzte Woche</source>
        <translation>last week</translation>
    </message>
    <message>
        <location filename="core/ListViewGroups.cpp"/>
        <source>letzten 3 Tage</source>
        <translation>last 3 days</translation>
    </message>
    <message>
        <location filename="core/ListViewGroups.cpp"/>
        <source>Gestern</source>
        <translation>Yesterday</translation>
    </message>
    <message>
        <location filename="core/ListViewGroups.cpp"/>
        <source>Heute</source>
        <translation>Today</translation>
    </message>
    <message>
        <location filename="core/MessageCipher.cpp"/>
        <source>Scrambler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/MessageCipher.h"/>
        <source>---- ENDE BRISEL MESSAGE ----</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/MessageCipher.h"/>
        <source>---- ANFANG BRISEL MESSAGE ----</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/MiscFunc.cpp"/>
        <source>&apos;%1&apos; ist kein gültiger Gleitkommawert</source>
        <translation type="obsolete">&apos;%1&apos; is not a valid floating point value</translation>
    </message>
    <message>
        <location filename="core/OnlineHelp.cpp"/>
        <source>Die Hilfe kann nicht geöffnet werden: Es ist kein Programm eingerichtet, das die Adresse
%1
öffnet. Bitte richten Sie einen Webbrowser ein.</source>
        <translation>The help cannot be opened: no program is set up to open the address
%1
Please set up a web browser.</translation>
    </message>
    <message>
        <location filename="core/OnlineHelp.cpp"/>
        <source>Die Seite kann nicht geöffnet werden: Es ist kein Programm eingerichtet, das die Adresse
%1
öffnet. Bitte richten Sie einen Webbrowser ein.</source>
        <translation>The page cannot be opened: no program is set up that opens the address
%1
Please set up a web browser.</translation>
    </message>
    <message>
        <location filename="core/Protocol.cpp"/>
        <source>dd.MM.yyyy hh:mm:ss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/Protocol.cpp"/>
        <source>ddd, d MMM yyyy hh:mm:ss </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/Protocol.cpp"/>
        <source> Regel </source>
        <translation> Rule </translation>
    </message>
    <message>
        <location filename="core/Protocol.cpp"/>
        <source>Log file cannot be read:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/Protocol.cpp"/>
        <source>Log file cannot be deleted:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/Protocol.cpp"/>
        <source>Log file cannot be written:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/RichEditEx.cpp"/>
        <source>Suche beendet</source>
        <translation>Search finished</translation>
    </message>
    <message>
        <location filename="core/SystemTools.cpp"/>
        <source>SOFTWARE\Microsoft\Windows NT\CurrentVersion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/SystemTools.cpp"/>
        <source>Ordner suchen</source>
        <translation>Find Folder</translation>
    </message>
    <message>
        <location filename="core/SystemTools.cpp"/>
        <source>Auswählen</source>
        <translation>Select</translation>
    </message>
    <message>
        <location filename="core/SystemTools.cpp"/>
        <source>&amp;Ordner:</source>
        <translation>&amp;Folder:</translation>
    </message>
    <message>
        <location filename="core/SystemTools.cpp"/>
        <source>Resource not found: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/SystemTools.cpp"/>
        <source>Cannot read JPEG picture: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/SystemTools.cpp"/>
        <source>Cannot scale picture: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/SystemTools.cpp"/>
        <source>Cannot write JPEG picture: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;amp;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;agrave;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;ccedil;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;eacute;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;egrave;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;ecirc;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;ugrave;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;euml;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>; font-size: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>pt; }&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>p { margin-top: 0.0; margin-bottom: 0.0001em;  }&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>p { margin-top: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>; margin-bottom: 0.0001em;  }&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>body { font-family: Courier New; font-size: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>pt;  line-height: 1.1em;}&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>?subject=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>&amp;body=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/TextHtml.cpp"/>
        <source>?body=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/Translation.cpp"/>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Hauptbenutzer</source>
        <translation>Main User</translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Mails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Benutzer</source>
        <translation>Users</translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Benutzer Dateien</source>
        <translation>User Files</translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>benutzer.usr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Kann Verzeichnis der Mails nicht finden.\nPrüfen Sie den Abschnitt [Benutzer Dateien] in der brisel.ini.\nProgramm wird beendet.</source>
        <translation>Cannot find the mail folder.\nCheck the section [Benutzer Dateien] in brisel.ini.\nThe program ends.</translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Default Client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>No Client Question</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Update Ticks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitMainIni.cpp"/>
        <source>Symbol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>BackUp Next Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Path Insert Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Path Insert Cal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Path Save Attach</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>BackUp Dir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Tolvar Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>text/plain; charset=&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>text/html; charset=&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Westeuropa (ISO-8859-1)</source>
        <translation>Western Europe (ISO-8859-1)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Mitteleuropa (ISO-8859-2)</source>
        <translation>Central Europe (ISO-8859-2)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Latein 9 (ISO-8859-15)</source>
        <translation>Latin 9 (ISO-8859-15)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Kyrillisch (WINDOWS-1251)</source>
        <translation>Cyrillic (WINDOWS-1251)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Westeuropa (WINDOWS-1252)</source>
        <translation>Western Europe (WINDOWS-1252)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Griechen (WINDOWS-1253)</source>
        <translation>Greek (WINDOWS-1253)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Thailand (WINDOWS-874)</source>
        <translation>Thai (WINDOWS-874)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Türkei (WINDOWS-1254)</source>
        <translation>Turkish (WINDOWS-1254)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Balten (WINDOWS-1257)</source>
        <translation>Baltic (WINDOWS-1257)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Vietnam (WINDOWS-1258)</source>
        <translation>Vietnamese (WINDOWS-1258)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Unicode (UTF-8)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>UniCode (UTF-7)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>US-ASC (US-ASC-II)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Kyrillisch (KOI8-R)</source>
        <translation>Cyrillic (KOI8-R)</translation>
    </message>
    <message>
        <location filename="core/UnitStates.cpp"/>
        <source>Keine\nWichtig\nGeschäftlich\nPrivat\nSpäter\nzu erledigen\nerledigt</source>
        <translation>None\nImportant\nBusiness\nPersonal\nLater\nTo Do\nDone</translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sort Addr Column To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sort Addr Direction To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sort Addr Column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sort Addr Direction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Global Address Book</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Start Receipt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Show BCC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>gelöschte Mails</source>
        <translation>Deleted Mails</translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Calibri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>gesendete Mails</source>
        <translation>Sent Mails</translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Entwurf</source>
        <translation>Draft</translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Ablage</source>
        <translation>Archive</translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Automatic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sendformat Index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Contact Group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Style 2003</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Contact Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sort Addr Direction Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sort Addr Column Contact</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>History To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Contact Window Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Contact Window Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Attach Dir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Ask Empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Ask Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Check Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Vista Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Grouped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Receipt Recipient Ignore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>HTML Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Quot Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Foldernames</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Foldername Archiv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Subject</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Protokoll</source>
        <translation>Log</translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Archive Dir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Dest SyncFolder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Max FolderSize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Filter Protocol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Filter JunkList</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>WhiteList With Book</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Filter JunkList Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Template answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Max Menu Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sleep Counter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Print Scale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Activate Interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Test Online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>DFU Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Send Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Receiver Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Header Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Empty Delete Node</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Activate Line Length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Line Length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>History Ignore Case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>History AutoFind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>History Delay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>History Max Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>First Show Plain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Receipt Recipient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Avail ReplyTo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sign Mail Read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Sign Mail Read Ticks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Delete After Days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Delete Days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Show Quoted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Show Only Mailname</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Ignore Not Open Atttach</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Latching</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Latching Minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Word Wrap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Strip Sign</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Header Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Startup File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Grouped Size Multiplier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Min DiskSize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Backup After Days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>Backup Ask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/UnitStates.h"/>
        <source>BackUp Three Times</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>&apos;%1&apos; ist kein gültiger Integerwert</source>
        <translation type="obsolete">&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>&apos;%1&apos; ist kein gültiger Boolescher Wert</source>
        <translation type="obsolete">&apos;%1&apos; is not a valid Boolean value</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>Nein</source>
        <translation>No</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>&apos;%1&apos; ist kein gültiger Währungswert</source>
        <translation type="obsolete">&apos;%1&apos; is not a valid currency value</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>&apos;%1&apos; ist kein gültiges Datum und Uhrzeit</source>
        <translation type="obsolete">&apos;%1&apos; is not a valid date and time</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>Ungültige Gleitkommaoperation</source>
        <translation>Invalid floating point operation</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>Ein leerer Text ist kein gültiges Zeichen</source>
        <translation>An empty text is not a valid character</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>Ungültiges Grafikformat</source>
        <translation>Invalid graphics format</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>Die Klasse &quot;%1&quot; muss mit TVelBinaryPicture.RegisterGraphicClass registriert werden.</source>
        <translation>The class &quot;%1&quot; must be registered with TVelBinaryPicture.RegisterGraphicClass.</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>Stream-Lesefehler</source>
        <translation>Stream read error</translation>
    </message>
    <message>
        <location filename="core/VelBinaryAttribute.cpp"/>
        <source>Stream-Schreibfehler</source>
        <translation>Stream write error</translation>
    </message>
    <message>
        <location filename="core/VelBinaryStreamData.cpp"/>
        <source>Die Klasse &quot;%1&quot; muss mit TVelBinaryAttribute.RegisterBinaryDataType registriert werden.</source>
        <translation>The class &quot;%1&quot; must be registered with TVelBinaryAttribute.RegisterBinaryDataType.</translation>
    </message>
    <message>
        <location filename="core/VelBinaryStreamData.cpp"/>
        <source>Die Tags sind zu tief verschachtelt</source>
        <translation>The tags are nested too deeply</translation>
    </message>
    <message>
        <location filename="core/VelBinaryStreamData.cpp"/>
        <source>Unbekannter Attributtyp</source>
        <translation>Unknown attribute type</translation>
    </message>
    <message>
        <location filename="core/VelBinaryStreamData.cpp"/>
        <source>Listenindex überschreitet das Maximum (%1)</source>
        <translation>List index exceeds the maximum (%1)</translation>
    </message>
    <message>
        <location filename="core/VelBinaryStreamData.cpp"/>
        <source>Datei &quot;%1&quot; kann nicht geöffnet werden.</source>
        <translation>File &quot;%1&quot; cannot be opened.</translation>
    </message>
    <message>
        <location filename="core/VelBinaryStreamData.cpp"/>
        <source>Datei &quot;%1&quot; kann nicht erstellt werden.</source>
        <translation>File &quot;%1&quot; cannot be created.</translation>
    </message>
    <message>
        <location filename="core/VelCollection.cpp"/>
        <source>FIgnoreChange-Puffer ist voll</source>
        <translation>FIgnoreChange buffer is full</translation>
    </message>
    <message>
        <location filename="core/VelCollection.cpp"/>
        <source>Ungültiger Index</source>
        <translation>Invalid index</translation>
    </message>
    <message>
        <location filename="core/VelCollection.cpp"/>
        <source>Verbindung zwischen Collection und Item ist abgerissen</source>
        <translation>The link between collection and item is broken</translation>
    </message>
    <message>
        <location filename="core/VelCollection.cpp"/>
        <source>Eine Liste mit leeren Einträgen kann nicht sortiert werden</source>
        <translation>A list with empty entries cannot be sorted</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>&quot;%1&quot; ist keine Datei, die geöffnet werden kann.</source>
        <translation>&quot;%1&quot; is not a file that can be opened.</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>dd.MM.yyyy HH:mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>&amp;Schließen</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>color: #003399;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Anzeigen</source>
        <translation>Show</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Verstecken</source>
        <translation>Hide</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Tolvar Mailclient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Homepage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Diesen Dialog nicht mehr anzeigen</source>
        <translation>Do not show this dialog again</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Öffnen</source>
        <translation>Open</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Save As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Find Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Datei&amp;typ:</source>
        <translation>File &amp;type:</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Datei&amp;name:</source>
        <translation>File &amp;name:</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Spe&amp;ichern in:</source>
        <translation>Save &amp;in:</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Su&amp;chen in:</source>
        <translation>Look &amp;in:</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Courier New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Arial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Column%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>&amp;Alle</source>
        <translation>&amp;All</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>N&amp;ein für alle</source>
        <translation>N&amp;o to All</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Ja für &amp;alle</source>
        <translation>Yes to &amp;All</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>&amp;Hilfe</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Menü</source>
        <translation>Menu</translation>
    </message>
    <message>
        <location filename="core/uToolsCompStyle.cpp"/>
        <source>Hilfe Online</source>
        <translation>Help Online</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Tolvar %1(R%2%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>lokale Ordner</source>
        <translation>Local Folders</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Postausgang</source>
        <translation>Outbox</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Mo</source>
        <translation>Mo</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Di</source>
        <translation>Tu</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Mi</source>
        <translation>We</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Do</source>
        <translation>Th</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Fr</source>
        <translation>Fr</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Sa</source>
        <translation>Sa</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>So</source>
        <translation>Su</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Montag</source>
        <translation>Monday</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Dienstag</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Mittwoch</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Donnerstag</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Freitag</source>
        <translation>Friday</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Samstag</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Sonntag</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Januar</source>
        <translation>January</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Februar</source>
        <translation>February</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>März</source>
        <translation>March</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>April</source>
        <translation>April</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Mai</source>
        <translation>May</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Juni</source>
        <translation>June</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Juli</source>
        <translation>July</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>August</source>
        <translation>August</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>September</source>
        <translation>September</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Oktober</source>
        <translation>October</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>November</source>
        <translation>November</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Dezember</source>
        <translation>December</translation>
    </message>
    <message>
        <location filename="core/unitGlobal.cpp"/>
        <source>Gest.</source>
        <translation>Yest.</translation>
    </message>
    <message>
        <location filename="core/unitdynRecords.cpp"/>
        <source> Error: this file cannot open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/web/BrowserDocument.cpp"/>
        <source>if (document.body) document.body.insertAdjacentHTML(&apos;beforeend&apos;, %1);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/web/BrowserDocument.cpp"/>
        <source>document.title = %1;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/web/BrowserDocument.cpp"/>
        <source>Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="core/web/BrowserDocument.cpp"/>
        <source>if (document.body) document.body.setAttribute(&apos;background&apos;, %1);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Gesendete Nachricht %1 unlesbar</source>
        <translation>Sent message %1 unreadable</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die vorige Kopie der Nachricht konnte nicht gelöscht werden (%1)</source>
        <translation>The previous copy of the message could not be deleted (%1)</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die Nachricht wird gerade gesendet.</source>
        <translation>The message is being sent.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Der Inhalt des Editors konnte nicht gelesen werden. Die Nachricht wurde nicht gespeichert.</source>
        <translation>The content of the editor could not be read. The message was not saved.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Zu signierende oder zu verschlüsselnde E-Mails können nicht in den Postausgang gespeichert werden, sondern müssen sofort gesendet werden</source>
        <translation>E-mails to be signed or encrypted cannot be saved to the outbox but must be sent at once</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Der Zielordner ist nicht vorhanden. Die Nachricht wurde nicht gespeichert.</source>
        <translation>The target folder does not exist. The message was not saved.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die Nachricht konnte nicht im Ordner %1 gespeichert werden.</source>
        <translation type="obsolete">The message could not be saved in the folder %1.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Der Inhalt des Editors konnte nicht gelesen werden. Die Nachricht wurde nicht gesendet.</source>
        <translation>The content of the editor could not be read. The message was not sent.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Kein Absenderkonto gewählt.</source>
        <translation>No sender account chosen.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Für die Mailaddresse %1 ist kein öffentlicher Schlüssel vorhanden. Diese Nachricht kann nicht verschlüsselt versendet werden.</source>
        <translation>There is no public key for the mail address %1. This message cannot be sent encrypted.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Datei %1 nicht vorhanden</source>
        <translation>File %1 does not exist</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Der Anhang %1 ist nicht vorhanden.
Die Nachricht kann nicht versendet werden.</source>
        <translation>The attachment %1 does not exist.
The message cannot be sent.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Folgende Zeichen kann der Zeichensatz %1 nicht darstellen; im Text stehen sie als &quot;?&quot;: %2</source>
        <translation>The character set %1 cannot show the following characters; they stand as &quot;?&quot; in the text: %2</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die Nachricht konnte nicht für den Versand geschrieben werden.</source>
        <translation>The message could not be written for sending.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Gesendete Nachricht %1 fehlt</source>
        <translation>Sent message %1 is missing</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die Nachricht wurde gesendet, aber die gesendete Kopie fehlt; sie wurde nicht unter &quot;gesendete Mails&quot; abgelegt.</source>
        <translation type="obsolete">The message was sent but the sent copy is missing; it was not filed under &quot;Sent Mails&quot;.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>SMIME ERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Fehler: 12 </source>
        <translation>Error: 12 </translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Fehler: %1 %2</source>
        <translation>Error: %1 %2</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die Versandbibliothek hat nicht geantwortet; die Nachricht wurde nicht gesendet.</source>
        <translation>The sending library did not answer; the message was not sent.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Keine temporäre Datei</source>
        <translation>No temporary file</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die Nachricht konnte nicht im Ordner &quot;%1&quot; gespeichert werden (%2); ist die Festplatte voll? Die Nachricht bleibt im Editor%3.</source>
        <translation>The message could not be saved in the folder &quot;%1&quot; (%2); is the disk full? The message stays in the editor%3.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>, die zuletzt gespeicherte Fassung bleibt erhalten</source>
        <translation>, and the version saved last is kept</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die Nachricht wurde an alle Empfänger gesendet, konnte aber nicht unter &quot;gesendete Mails&quot; gespeichert werden.
Sie bleibt unter &quot;%1&quot; und wird nicht noch einmal gesendet.</source>
        <translation>The message was sent to all recipients but could not be saved under &quot;Sent Mails&quot;.
It stays under &quot;%1&quot; and will not be sent again.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die Nachricht wurde an alle Empfänger gesendet, konnte aber nicht unter &quot;gesendete Mails&quot; gespeichert werden.</source>
        <translation>The message was sent to all recipients but could not be saved under &quot;Sent Mails&quot;.</translation>
    </message>
    <message>
        <location filename="message/compose/EditorStore.cpp"/>
        <source>Die Nachricht wurde nicht gesendet: Das Versandjournal %1 kann nicht geschrieben werden. %2</source>
        <translation>The message was not sent: the send journal %1 cannot be written. %2</translation>
    </message>
    <message>
        <location filename="message/compose/Signatures.cpp"/>
        <source>signatur@localhost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Dict</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Für die Rechtschreibprüfung ist kein Wörterbuch &quot;%1&quot; installiert. Die Rechtschreibung wird nicht geprüft.</source>
        <translation>No dictionary &quot;%1&quot; is installed for the spell check. Spelling is not checked.</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Deutsch ( neue Rechtschreibprüfung )</source>
        <translation>German ( new spelling )</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Deutsch ( alte Rechtschreibprüfung )</source>
        <translation>German ( old spelling )</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Deutsch ( Österreichische Version )</source>
        <translation>German ( Austrian version )</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Niederländisch</source>
        <translation>Dutch</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Französisch</source>
        <translation>French</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Dänisches</source>
        <translation>Danish</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Rumänisch</source>
        <translation>Romanian</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Deutsch ( Schweizer Version )</source>
        <translation>German ( Swiss version )</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Englisch(US)</source>
        <translation>English (US)</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Englisch(GB)</source>
        <translation>English (GB)</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Italienisch</source>
        <translation>Italian</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Spanisch</source>
        <translation>Spanish</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Portugiesisch</source>
        <translation>Portuguese</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Griechisch</source>
        <translation>Greek</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Finnisch</source>
        <translation>Finnish</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Norwegisch</source>
        <translation>Norwegian</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Schwedisch</source>
        <translation>Swedish</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Slowakisch</source>
        <translation>Slovak</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Slowenisch</source>
        <translation>Slovenian</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Ungarisch</source>
        <translation>Hungarian</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Polnisch</source>
        <translation>Polish</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Russisch</source>
        <translation>Russian</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Luxemburgisch</source>
        <translation>Luxembourgish</translation>
    </message>
    <message>
        <location filename="message/compose/SpellCheck.cpp"/>
        <source>Luxembourgish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Der Anhang %1 kann nicht gelesen werden.</source>
        <translation>The attachment %1 cannot be read.</translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>@tolvar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Image File %1 missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Entwurfsbilder</source>
        <translation>Draft Pictures</translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Der Zeichensatz %1 ist unbekannt; die Nachricht wird in UTF-8 geschrieben.</source>
        <translation>The character set %1 is unknown; the message is written in UTF-8.</translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Der Text enthält Zeichen, die bei der Verschlüsselung verloren gingen: %1
Bitte entfernen Sie diese Zeichen oder senden Sie ohne Verschlüsselung.</source>
        <translation>The text contains characters that would be lost by the encryption: %1
Please remove these characters or send without encryption.</translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Die Anlagen konnten nicht gepackt werden: %1</source>
        <translation>The attachments could not be packed: %1</translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Die Nachricht konnte nicht geschrieben werden: %1</source>
        <translation>The message could not be written: %1</translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Die Nachricht konnte nicht erstellt werden.</source>
        <translation>The message could not be created.</translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Bcc: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Bcc:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>References</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Priority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Importance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Disposition-Notification-To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TWriteToMsg.cpp"/>
        <source>Return-Receipt-To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/TagBuilders.cpp"/>
        <source>Groß</source>
        <translation>Large</translation>
    </message>
    <message>
        <location filename="message/compose/TagBuilders.cpp"/>
        <source>Klein</source>
        <translation>Small</translation>
    </message>
    <message>
        <location filename="message/compose/TagBuilders.cpp"/>
        <source>Mittel</source>
        <translation>Medium</translation>
    </message>
    <message>
        <location filename="message/compose/TagBuilders.cpp"/>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Nachricht antworten.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Standard Automatische Antwort.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Dies ist eine Empfangsbestätigung für die E-Mail-Nachricht an\n%1&amp;lt;%2&amp;gt;.\nDiese Empfangsbestätigung zeigt, dass die Nachricht auf dem Computer des Empfängers angezeigt wurde, und zwar am %3.</source>
        <translation>This is a receipt for the e-mail message to\n%1&amp;lt;%2&amp;gt;.\nThis receipt shows that the message was displayed on the recipient&apos;s computer on %3.</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Absender (Name und Adresse)</source>
        <translation>Sender (name and address)</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Adresse des Absenders</source>
        <translation>Sender&apos;s address</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Name des Absenders</source>
        <translation>Sender&apos;s name</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Empfänger</source>
        <translation>Recipients</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Kopie an</source>
        <translation>Copy to</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Adresse der Empfänger</source>
        <translation>Recipients&apos; addresses</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Namen der Empfänger</source>
        <translation>Recipients&apos; names</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Datum der Nachricht</source>
        <translation>Date of the message</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Aktuelles Datum und Uhrzeit</source>
        <translation>Current date and time</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Wochentag der Nachricht</source>
        <translation>Weekday of the message</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Zeilenumbruch</source>
        <translation>Line Break</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Zeichenfolge &quot;-- &quot;</source>
        <translation>Character string &quot;-- &quot;</translation>
    </message>
    <message>
        <location filename="message/compose/Templates.cpp"/>
        <source>Datei %1 fehlt</source>
        <translation>File %1 is missing</translation>
    </message>
    <message>
        <location filename="message/compose/TextBlocks.cpp"/>
        <source>Der Textbaustein enthält Zeichen, die nicht gespeichert werden können: %1
Bitte entfernen oder ersetzen Sie diese Zeichen.</source>
        <translation>The text block contains characters that cannot be saved: %1
Please remove or replace these characters.</translation>
    </message>
    <message>
        <location filename="message/compose/TextBlocks.cpp"/>
        <source>Ein Textbaustein mit der Bezeichnung &quot;%1&quot; ist schon vorhanden.
Wollen Sie ihn ersetzen?</source>
        <translation>A text block named &quot;%1&quot; already exists.
Do you want to replace it?</translation>
    </message>
    <message>
        <location filename="message/output/PrintPage.cpp"/>
        <source>Betreff: </source>
        <translation>Subject: </translation>
    </message>
    <message>
        <location filename="message/output/PrintPage.cpp"/>
        <source>pt;  line-height: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/PrintPage.cpp"/>
        <source>Kopie:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>SPAM Result=%1 - IP:%2 - %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>SPAM Result=%1 IP:%2 %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>No Spam found. Last server test %1</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Zeitüberschreitung beim Herunterladen.</source>
        <translation>Timeout while downloading.</translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Die Adresse ist keine HTTP-Adresse.</source>
        <translation>The address is not an HTTP address.</translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Der Text ist zu groß.</source>
        <translation>The text is too large.</translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Der Text konnte nicht geladen werden.</source>
        <translation>The text could not be loaded.</translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Basic </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Nichts geprüft: Es ist keine Blacklist eingetragen, gegen die geprüft werden kann.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Nichts geprüft: Die &quot;Received:&quot;-Zeilen des Nachrichtenkopfs nennen keine IPv4-Adresse.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Geprüfte Adresse: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Geprüfte Adressen: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Nichts geprüft: Keine Blacklist hat rechtzeitig geantwortet.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>
Ohne Antwort: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>Keine der Adressen ist gelistet.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>
Geprüfte Blacklist: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/RawText.cpp"/>
        <source>
Geprüfte Blacklists: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/TfmXEDialogGoogleTranslate.cpp"/>
        <source>Speech</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/TfmXEDialogGoogleTranslate.cpp"/>
        <source>Sprechen</source>
        <translation>Speak</translation>
    </message>
    <message>
        <location filename="message/output/TfmXEDialogGoogleTranslate.cpp"/>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/TfmXEDialogGoogleTranslate.cpp"/>
        <source>Sprachquelle</source>
        <translation>Source Language</translation>
    </message>
    <message>
        <location filename="message/output/TfmXEDialogGoogleTranslate.cpp"/>
        <source>Sprachziel</source>
        <translation>Target Language</translation>
    </message>
    <message>
        <location filename="message/output/TfmXEDialogGoogleTranslate.cpp"/>
        <source>Text an den Übersetzungsdienst senden?
Zum Übersetzen wird der Text an einen Dienst im Internet übertragen. Diese Zustimmung wird gespeichert.</source>
        <translation>Send the text to the translation service?
To translate, the text is sent to a service on the Internet. This consent is stored.</translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Error in Xml Data %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Der Übersetzungsdienst hat nicht rechtzeitig geantwortet.</source>
        <translation>The translation service did not answer in time.</translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Für die Übersetzung sind keine Adresse und kein Schlüssel des Übersetzungsdienstes eingerichtet.</source>
        <translation>No address and no key of the translation service are set up for translating.</translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Der Übersetzungsdienst muss über eine verschlüsselte Verbindung (https) erreichbar sein.</source>
        <translation>The translation service must be reachable over an encrypted connection (https).</translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Die Antwort des Übersetzungsdienstes ist zu groß.</source>
        <translation>The answer of the translation service is too large.</translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Der Übersetzungsdienst meldet den Fehler %1.</source>
        <translation>The translation service reports the error %1.</translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Der Übersetzungsdienst ist nicht erreichbar.</source>
        <translation>The translation service cannot be reached.</translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>ja</source>
        <translation>yes</translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Autodetect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Arabic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Bulgarian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Catalan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Chinese (Simplified)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Chinese (Traditional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Czech</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Danish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Dutch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Estonian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Persian ( Farsi)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Finnish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>French</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>German</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Greek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Haitian Creole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Hebrew</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Hindi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Hungarian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Indonesian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Italian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Japanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Korean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Latvian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Lithuanian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Hmong Daw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Norwegian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Polish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Portuguese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Romanian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Russian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Slovak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Slovenian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Spanish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Swedish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Thai</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Turkish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Ukrainian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Vietnamese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>&amp;$top=100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/Translator.cpp"/>
        <source>Accept-Charset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/web/PrintJob.cpp"/>
        <source>Der Druck ist fehlgeschlagen.
</source>
        <translation>Printing failed.
</translation>
    </message>
    <message>
        <location filename="message/output/web/PrintJob.cpp"/>
        <source>Druckvorschau</source>
        <translation>Print Preview</translation>
    </message>
    <message>
        <location filename="message/output/web/PrintJob.cpp"/>
        <source>Kein Dokument zum Drucken.</source>
        <translation>No document to print.</translation>
    </message>
    <message>
        <location filename="message/output/web/PrintJob.cpp"/>
        <source>Das Dokument ist noch nicht geladen.</source>
        <translation>The document is not loaded yet.</translation>
    </message>
    <message>
        <location filename="message/output/web/PrintJob.cpp"/>
        <source>Der Drucker hat nicht rechtzeitig geantwortet.</source>
        <translation>The printer did not answer in time.</translation>
    </message>
    <message>
        <location filename="message/output/web/PrintJob.cpp"/>
        <source>Das Dokument konnte nicht an den Drucker übergeben werden.</source>
        <translation>The document could not be passed to the printer.</translation>
    </message>
    <message>
        <location filename="message/output/web/PrintJob.cpp"/>
        <source>Die Seite wurde nicht rechtzeitig geladen.</source>
        <translation>The page was not loaded in time.</translation>
    </message>
    <message>
        <location filename="message/output/web/PrintJob.cpp"/>
        <source>Es wird keine Nachricht angezeigt.</source>
        <translation>No message is shown.</translation>
    </message>
    <message>
        <location filename="message/output/web/PrintJob.cpp"/>
        <source>Times New Roman</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Rohmail</source>
        <translation>Raw Mail</translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Lucida Console</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Text leeren</source>
        <translation>Clear Text</translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Check Blacklist</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Die Datei konnte nicht gespeichert werden:
</source>
        <translation>The file could not be saved:
</translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Speichern unter</source>
        <translation>Save As</translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Die Datei konnte nicht geleert werden:
</source>
        <translation>The file could not be emptied:
</translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Suchen nach:</source>
        <translation type="obsolete">Search for:</translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/output/web/TfmXEDialogShowText.cpp"/>
        <source>Blacklist prüfen</source>
        <translation>Check Blacklist</translation>
    </message>
    <message>
        <location filename="message/output/web/TranslatePanel.cpp"/>
        <source>document.body ? document.body.innerText : &apos;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/render/DisplayGuards.cpp"/>
        <source>Hier befindet sich das Zählpixel (WebBug)</source>
        <translation>The tracking pixel (web bug) is here</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogAttachSaveAll.cpp"/>
        <source>Kann Datei %s nicht kopieren.</source>
        <translation>Cannot copy file %s.</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogAttachSaveAll.cpp"/>
        <source>Anhang speichern</source>
        <translation>Save Attachment</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogVirus.cpp"/>
        <source>Warnung!</source>
        <translation>Warning!</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogVirus.cpp"/>
        <source>Dies ist eine ausführbare Datei, die potentiell Viren enthalten kann!\n\n</source>
        <translation>This is an executable file that can potentially contain viruses!\n\n</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogVirus.cpp"/>
        <source>Diese Datei kann in Tolvar nicht geöffnet werden. Speichern Sie diese Datei und prüfen Sie die Datei anschliessend unbedingt mit einem Virenscanprogramm bevor Sie sie öffnen.</source>
        <translation>This file cannot be opened in Tolvar. Save this file and then be sure to check it with a virus scanner before you open it.</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogVirus.cpp"/>
        <source>Wollen Sie diese Datei wirklich öffnen?</source>
        <translation>Do you really want to open this file?</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogVirus.cpp"/>
        <source>Sind Sie sicher?</source>
        <translation>Are you sure?</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogVirus.cpp"/>
        <source>Der Dateityp ist nicht registriert.\nDer Anhang kann nicht geöffnet werden.</source>
        <translation>The file type is not registered.\nThe attachment cannot be opened.</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogVirus.cpp"/>
        <source>&#xd;
&#xd;
Soll der Anhang mit &quot;Speichern unter...&quot; gespeichert werden?</source>
        <translation>&#xd;
&#xd;
Save the attachment with &quot;Save As...&quot;?</translation>
    </message>
    <message>
        <location filename="message/render/TfmXEDialogVirus.cpp"/>
        <source>Das Programm &quot;%1&quot; konnte den Anhang nicht öffnen.</source>
        <translation>The program &quot;%1&quot; could not open the attachment.</translation>
    </message>
    <message>
        <location filename="message/window/AttachmentActions.cpp"/>
        <source>Kann Datei %1 nicht kopieren.</source>
        <translation>Cannot copy file %1.</translation>
    </message>
    <message>
        <location filename="message/window/MessageWindowLogic.cpp"/>
        <source>     Gesendet: </source>
        <translation>     Sent: </translation>
    </message>
    <message>
        <location filename="message/window/MessageWindowLogic.cpp"/>
        <source>&amp;nbsp;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/window/MessageWindowLogic.cpp"/>
        <source>&lt;a href=&quot;%1&quot;&gt;Empfänger&lt;/a&gt; : </source>
        <translation>&lt;a href=&quot;%1&quot;&gt;Recipients&lt;/a&gt; : </translation>
    </message>
    <message>
        <location filename="message/window/MessageWindowLogic.cpp"/>
        <source>     Datum: </source>
        <translation>     Date: </translation>
    </message>
    <message>
        <location filename="message/window/MessageWindowLogic.cpp"/>
        <source>Kopie: </source>
        <translation>Copy: </translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Tolvar Viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Btnsmime</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Nachricht im anderen Format anzeigen</source>
        <translation>Show Message in the Other Format</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Diese Nachricht ist signiert oder verschlüsselt</source>
        <translation>This message is signed or encrypted</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Html</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>color: #b00000; font-weight: bold;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Antworten</source>
        <translation>Reply</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Allen antworten</source>
        <translation>Reply All</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Weiterleiten</source>
        <translation>Forward</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Neue Mail an diese Adresse</source>
        <translation>New Mail to This Address</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Zum Adressbuch hinzufügen</source>
        <translation>Add to Address Book</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Adresse kopieren</source>
        <translation>Copy Address</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>zur Whiteliste hinzufügen</source>
        <translation>Add to White List</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Domainname zur Junkliste hinzufügen</source>
        <translation>Add Domain Name to Junk List</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Filterregel für Adresse erstellen</source>
        <translation>Create Filter Rule for Address</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>&amp;Kopieren</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Alles &amp;markieren</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Absender</source>
        <translation>Sender</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Verknüpfung kopieren</source>
        <translation>Copy Link</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Bilder dazuladen</source>
        <translation>Load Pictures</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Bild speichern unter</source>
        <translation>Save Picture As</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Quellcode anzeigen</source>
        <translation>Show Source Code</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Alle speichern</source>
        <translation>Save All</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Schnelldruck</source>
        <translation>Quick Print</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>In Cloud speichern</source>
        <translation>Save to Cloud</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Einstellung Cloud Speicher</source>
        <translation>Cloud Storage Setting</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Cloud Server auswählen</source>
        <translation>Choose Cloud Server</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>In Cloudspeicher %1 ablegen</source>
        <translation>Put into Cloud Storage %1</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Warnung!!! Der Anhang kann potentiell einen Virus enthalten!</source>
        <translation>Warning!!! The attachment can potentially contain a virus!</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>Die Nachricht ist in ihrem Ordner nicht mehr vorhanden oder der Ordner wurde inzwischen neu geschrieben.
Bitte öffnen Sie die Nachricht erneut.</source>
        <translation>The message is no longer in its folder, or the folder was rewritten in the meantime.
Please open the message again.</translation>
    </message>
    <message>
        <location filename="message/window/web/TfmMainFormEML.cpp"/>
        <source>tag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/DraggedMails.cpp"/>
        <source>Attach</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Hyperlink hinzufügen</source>
        <translation>Add Hyperlink</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Diese Adresse kann nicht als Link eingefügt werden.</source>
        <translation>This address cannot be inserted as a link.</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>HTML Code</source>
        <translation>HTML Code</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Passwort für Synchron-Verschlüsselung eingeben</source>
        <translation>Enter the password for symmetric encryption</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Sie können Ihre Textmail synchron mit einem Passwort verschlüsseln. Teilen Sie dem Empfänger der Nachricht mit, wie das Passowrt lautet. Der Empfänger muss ebenfalls im Besitz einer Version von Tolvar sein.</source>
        <translation>You can encrypt your text mail symmetrically with a password. Tell the recipient of the message what the password is. The recipient must also have a version of Tolvar.</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Empfangsbestätigung bearbeiten</source>
        <translation>Edit Read Receipt</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Der Absender %1 möchte eine automatische Empfangsbestätigung.
Möchten Sie diese absenden?</source>
        <translation>The sender %1 asks for an automatic read receipt.
Do you want to send it?</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Was möchten Sie tun?</source>
        <translation>What do you want to do?</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>rgAsk%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Bild einfügen</source>
        <translation>Insert Picture</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Bilder (*.png *.jpg *.jpeg *.gif *.bmp)</source>
        <translation>Pictures (*.png *.jpg *.jpeg *.gif *.bmp)</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Bild in aktuelle E-Mail einfügen</source>
        <translation>Insert picture into the current e-mail</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Alternativer Bildtext</source>
        <translation>Alternative picture text</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Größe in Fenster (Prozent)</source>
        <translation>Size in window (percent)</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Keine Empfangsbestätigung versenden</source>
        <translation>Do not send a read receipt</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Sofort die Empfangsbestätigung versenden</source>
        <translation>Send the read receipt at once</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Die Empfangsbestätigung in den Postausgang legen</source>
        <translation>Put the read receipt into the outbox</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Bild: </source>
        <translation>Picture: </translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Die Datei
%1
ist zu groß zum Einfügen (höchstens %2 MB).</source>
        <translation>The file
%1
is too large to insert (at most %2 MB).</translation>
    </message>
    <message>
        <location filename="message/write/EditorDialogs.cpp"/>
        <source>Die Datei
%1
kann nicht gelesen werden.</source>
        <translation>The file
%1
cannot be read.</translation>
    </message>
    <message>
        <location filename="message/write/EditorFill.cpp"/>
        <source>Anhang</source>
        <translation>Attachment</translation>
    </message>
    <message>
        <location filename="message/write/EditorFill.cpp"/>
        <source>CC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/EditorFill.cpp"/>
        <source>Gelesen </source>
        <translation>Read </translation>
    </message>
    <message>
        <location filename="message/write/EditorStoreHook.cpp"/>
        <source>Der Inhalt der Nachricht konnte nicht gelesen werden.</source>
        <translation>The content of the message could not be read.</translation>
    </message>
    <message>
        <location filename="message/write/EditorStoreHook.cpp"/>
        <source>Speichern und Senden sind in diesem Programm nicht verfügbar.</source>
        <translation>Saving and sending are not available in this program.</translation>
    </message>
    <message>
        <location filename="message/write/EditorText.cpp"/>
        <source>Fw: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/EditorText.cpp"/>
        <source>Re: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Rechtschreibprüfung</source>
        <translation>Spell Check</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Verzeichnis Wörterbücher</source>
        <translation>Dictionary Folder</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Auswahl Wörterbuch für Rechtschreibprüfung</source>
        <translation>Choice of the dictionary for the spell check</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Verzeichnis eigenes Wörterbuch</source>
        <translation>Folder of your own dictionary</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Ignoriere Wörter mit Zahlen</source>
        <translation>Ignore words with numbers</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Ignoriere Großbuchstaben</source>
        <translation>Ignore capitals</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Eigenes Wörterbuch für Rechtschreibprüfung</source>
        <translation>Own dictionary for the spell check</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Nachricht vor dem Senden immer prüfen</source>
        <translation>Always check the message before sending</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>eigenes Wörterbuch bearbeiten</source>
        <translation>Edit own dictionary</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>eigenes Wörterbuch bearbeiten </source>
        <translation>Edit own dictionary </translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Textbaustein bearbeiten</source>
        <translation>Edit Text Block</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Dieser Text wird für die Menübezeichnung verwandt</source>
        <translation>This text is used for the menu entry</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Text einfügen</source>
        <translation>Insert Text</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Der Textbaustein muss eine Bezeichnung haben.</source>
        <translation>The text block must have a name.</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Kein Text im Baustein.</source>
        <translation>No text in the block.</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Vorlage bearbeiten</source>
        <translation>Edit Template</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Variable einfügen</source>
        <translation>Insert Variable</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Öffnen...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Ansicht Vorlagen</source>
        <translation>Template View</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Variable</source>
        <translation>Variable</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Alle Dateien (*);;Textdatei (*.txt)</source>
        <translation>All Files (*);;Text File (*.txt)</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Wollen Sie die Änderungen speichern?</source>
        <translation>Do you want to save the changes?</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Bezeichner und Einträge für Vorlagen bearbeiten</source>
        <translation>Edit names and entries for templates</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Bezeichner</source>
        <translation>Name</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Anzeige</source>
        <translation>Display</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Eigene Bezeichner</source>
        <translation>Own Names</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Konstante Bezeichner</source>
        <translation>Constant Names</translation>
    </message>
    <message>
        <location filename="message/write/SettingsDialogs.cpp"/>
        <source>Bezeichnung:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogTemplateSelect.cpp"/>
        <source>Vorlage auswählen</source>
        <translation>Choose Template</translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogTemplateSelect.cpp"/>
        <source>Wählen Sie die Vorlage für diese Nachricht aus:</source>
        <translation>Choose the template for this message:</translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogTemplateSelect.cpp"/>
        <source>Es sind keine Vorlagen verfügbar.</source>
        <translation>No templates are available.</translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogWriteBackGround.cpp"/>
        <source>Hintergrundbild</source>
        <translation>Background Picture</translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogWriteBackGround.cpp"/>
        <source>GIF und JPEG (*.gif *.jpg *.jpeg)</source>
        <translation>GIF and JPEG (*.gif *.jpg *.jpeg)</translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogWriteBackGround.cpp"/>
        <source>Bitmap (*.bmp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogWriteBackGround.cpp"/>
        <source>PNG (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogWriteBackGround.cpp"/>
        <source>TIFF (*.tiff *.tif)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogWriteBackGround.cpp"/>
        <source>Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogWriteBackGround.cpp"/>
        <source>Earth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogWriteBackGround.cpp"/>
        <source>Leaves</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/TfmXEDialogWriteBackGround.cpp"/>
        <source>Clouds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsFreeText.cpp"/>
        <source>Textbausteine hinzufügen, verwalten, oder löschen</source>
        <translation>Add, manage or delete text blocks</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsFreeText.cpp"/>
        <source>Bezeichnung</source>
        <translation>Name</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsFreeText.cpp"/>
        <source>Der Textbaustein konnte nicht gespeichert werden.</source>
        <translation>The text block could not be saved.</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsFreeText.cpp"/>
        <source>Sollen die markierten Anhänge entfernt werden?</source>
        <translation>Remove the selected attachments?</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsFreeText.cpp"/>
        <source>Textblöcke</source>
        <translation>Text blocks</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsTemplates.cpp"/>
        <source>Vorlagen hinzufügen, verwalten, oder löschen</source>
        <translation>Add, manage or delete templates</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsTemplates.cpp"/>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsTemplates.cpp"/>
        <source>Werte bearbeiten</source>
        <translation>Edit Values</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsTemplates.cpp"/>
        <source>Geben Sie den Namen für die Vorlage ein:</source>
        <translation>Enter the name for the template:</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsTemplates.cpp"/>
        <source>Name der Vorlage schon vorhanden</source>
        <translation>Template name already exists</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsTemplates.cpp"/>
        <source>Die Vorlage konnte nicht gespeichert werden.</source>
        <translation>The template could not be saved.</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsTemplates.cpp"/>
        <source>Diese Datei ist eine Standardvorlgae und schreibgeschützt.
Wollen Sie diese Vorlage wirklich verändern?</source>
        <translation>This file is a standard template and is write-protected.
Do you really want to change this template?</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsTemplates.cpp"/>
        <source>Sind Sie sicher das Sie die Datei:
%1
löschen wollen?</source>
        <translation>Are you sure you want to delete the file:
%1
?</translation>
    </message>
    <message>
        <location filename="message/write/TfmXESettingsTemplates.cpp"/>
        <source>From: Max Mustermann &lt;max.mustermann@example.org&gt;&#xd;
Subject: Test von Vorlagen&#xd;
To: Erika Musterfrau &lt;erika.musterfrau@example.org&gt;&#xd;
CC: &#xd;
BCC: &#xd;
Content-Type: text/plain; charset=&quot;utf-8&quot;&#xd;
Content-Transfer-Encoding: 8bit&#xd;
Date: Tue, 25 Dec 2012 23:37:17 +0200&#xd;
X-Priority: 3&#xd;
MIME-Version: 1.0&#xd;
X-Mailer: Tolvar 9.0.0.0&#xd;
Message-ID: &lt;vorlage-beispiel@example.org&gt;&#xd;
&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Textdatei (*.txt);;Alle Dateien (*)</source>
        <translation>Text File (*.txt);;All Files (*)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Nachricht bearbeiten</source>
        <translation>Edit Message</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Suchen:</source>
        <translation>Search:</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Senden</source>
        <translation>Send</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Ausgang</source>
        <translation>Outbox</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Absatzwechsel ( Eingabetaste )</source>
        <translation>New Paragraph ( Enter )</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Zeilenvorschub ( Shift + Eingabe )</source>
        <translation>Line Feed ( Shift + Enter )</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Einfügen</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Ausschneiden</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Alles markieren</source>
        <translation>Select All</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Suchen...</source>
        <translation>Search...</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Namen überprüfen</source>
        <translation>Check Names</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Alle Kopfzeilen (BCC)</source>
        <translation>All Header Lines (BCC)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Kontaktfenster</source>
        <translation>Contact Window</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>HTML Datei</source>
        <translation>HTML File</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>HTML-Datei (*.html *.htm)</source>
        <translation>HTML File (*.html *.htm)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Hyperlink</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Bild</source>
        <translation>Picture</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Datum Uhrzeit</source>
        <translation>Date Time</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Der Dateityp ist nicht registriert.
Der Anhang kann nicht geöffnet werden.</source>
        <translation>The file type is not registered.
The attachment cannot be opened.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Anhang entfernen</source>
        <translation>Remove Attachment</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Quelltext</source>
        <translation>Source</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Signatur nur Text</source>
        <translation>Signature Text Only</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Prüfen</source>
        <translation>Check</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Textbaustein</source>
        <translation>Text Block</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Nur Text</source>
        <translation>Text Only</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Text und HTML</source>
        <translation>Text and HTML</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>nur HTML</source>
        <translation>HTML only</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Lesebestätigung anfordern</source>
        <translation>Request Read Receipt</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Verschlüsseln</source>
        <translation>Encrypt</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Nachricht wird beim Versand verschlüsselt</source>
        <translation>The message is encrypted when sent</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Nachricht wird nicht verschlüsselt</source>
        <translation>The message is not encrypted</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Anlage packen</source>
        <translation>Pack Attachments</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Nachricht</source>
        <translation>Message</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Stil</source>
        <translation>Style</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Texte</source>
        <translation>Texts</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Schriftart</source>
        <translation>Font</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Überschrift %1</source>
        <translation>Heading %1</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Ansicht</source>
        <translation>View</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Zeichensatz</source>
        <translation>Character Set</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Priorität</source>
        <translation>Priority</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Extra</source>
        <translation>Tools</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;An:</source>
        <translation>&amp;To:</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;CC:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;BCC:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Betreff:</source>
        <translation>&amp;Subject:</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Anhang:</source>
        <translation>Attachment:</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Adresse</source>
        <translation>Address</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Splitter Width Contact</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Für das Konto %1 ist keine Signatur angelegt.
Wollen Sie jetzt eine Signatur anlegen?</source>
        <translation type="obsolete">No signature is set up for the account %1.
Do you want to create a signature now?</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Die Rechtschreibprüfung ist abgeschlossen.</source>
        <translation>The spell check is finished.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Ersetzen</source>
        <translation>Replace</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Ignorieren</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Nicht im Wörterbuch:</source>
        <translation>Not in the dictionary:</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Vorschläge:</source>
        <translation>Suggestions:</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Senden der Nachricht abgebrochen. Kein Versand</source>
        <translation>Sending the message was cancelled. Not sent</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source> geändert</source>
        <translation> changed</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Alle Kontakte</source>
        <translation>All Contacts</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Aufzählungszeichen</source>
        <translation>&amp;Bullets</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Nummerierte Liste</source>
        <translation>Numbered List</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Hoch</source>
        <translation>High</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Niedrig</source>
        <translation>Low</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Fett</source>
        <translation>Bold</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Kursiv</source>
        <translation>&amp;Italic</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Unterstrichen</source>
        <translation>&amp;Underlined</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Links ausrichten</source>
        <translation>Align &amp;Left</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Zentriert</source>
        <translation>&amp;Centred</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Rechts ausrichten</source>
        <translation>Align &amp;Right</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Durchstreichen</source>
        <translation>&amp;Strikethrough</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Die Signatur schon vorhanden. Wollen Sie die Signatur trotzdem 
einfügen?</source>
        <translation>The signature is already there. Do you want to insert the signature 
anyway?</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Der Text der Nachricht konnte nicht gelesen werden.
Die Nachricht bleibt im HTML-Format.</source>
        <translation>The text of the message could not be read.
The message stays in HTML format.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Signatur einfügen</source>
        <translation>Insert signature</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Die Signaturdatei 
%1 
ist nicht vorhanden</source>
        <translation>The signature file 
%1 
does not exist</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Der Text wird geladen...</source>
        <translation>Loading the text...</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>&amp;Farbe wählen...</source>
        <translation>Choose &amp;Colour...</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7.cpp"/>
        <source>Kontaktfenster schließen</source>
        <translation>Close Contact Window</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Der Text der Nachricht konnte nicht gelesen werden.
Die Nachricht wurde nicht gespeichert.</source>
        <translation>The text of the message could not be read.
The message was not saved.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Die Nachricht konnte nicht gespeichert werden.</source>
        <translation>The message could not be saved.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Warnung&#xd;
%1</source>
        <translation>Warning&#xd;
%1</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Empfänger fehlt.</source>
        <translation>Recipient missing.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Mailadressformat ist vermutlich falsch.
Gültige Adressen sind zum Beispiel: Max Muster &lt;max.muster@example.de&gt;
Kommata dienen als Trennzeichen zwischen mehreren E-Mail-Adressen
und dürfen deshalb nicht Bestandteil des Names sein.
Wollen Sie den Eintrag korrigieren?</source>
        <translation>The mail address format is probably wrong.
Valid addresses are for example: Max Muster &lt;max.muster@example.com&gt;
Commas separate several e-mail addresses
and therefore must not be part of the name.
Do you want to correct the entry?</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Kein Betreff eingetragen. Trotzdem </source>
        <translation>No subject entered. Still </translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>in den Postausgang schieben?</source>
        <translation>move it to the outbox?</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>senden?</source>
        <translation>send it?</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Die Nachricht kann nicht übertragen werden.
Möglicherweise steht Ihr Internetexplorer auf &quot;Offline&quot;.

Soll die Nachricht im Postausgang gespeichert werden?</source>
        <translation>The message cannot be transferred.
Your Internet Explorer may be set to &quot;Offline&quot;.

Save the message in the outbox?</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Die Nachricht &quot;%1&quot; ist geändert worden.

Nachricht in den Ordner %2 speichern?</source>
        <translation>The message &quot;%1&quot; has been changed.

Save the message in the folder %2?</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Mit diesem Passwort ergibt die verschlüsselte Nachricht keinen lesbaren Text; das Passwort ist vermutlich falsch.
Die Nachricht wird nicht geöffnet und bleibt unverändert gespeichert.</source>
        <translation>With this password the encrypted message gives no readable text; the password is probably wrong.
The message is not opened and stays stored unchanged.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Soll diese Fassung die verschlüsselt gespeicherte Nachricht ersetzen?
Ob das Passwort stimmt, mit dem die Nachricht geöffnet wurde, lässt sich nicht prüfen; mit einem falschen Passwort ist der Text unlesbar. Bei &quot;Nein&quot; bleibt die verschlüsselte Nachricht unverändert erhalten, und diese Fassung wird zusätzlich gespeichert oder gesendet.</source>
        <translation>Should this version replace the stored encrypted message?
Whether the password the message was opened with is right cannot be checked; with a wrong password the text is unreadable. With &quot;No&quot; the encrypted message stays unchanged, and this version is stored or sent in addition.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Die Nachricht ist inzwischen gesendet und abgelegt worden.</source>
        <translation>The message has been sent and filed in the meantime.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Im Eintrag &quot;%1&quot; ist eine Adresse, die nicht gelesen werden kann; sie würde niemanden erreichen.
Gültige Adressen sind zum Beispiel: Max Muster &lt;max.muster@example.de&gt;
Bitte korrigieren Sie den Eintrag.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Fill.cpp"/>
        <source>Der Adresse &quot;%1&quot; fehlt der Teil nach dem &quot;@&quot; (zum Beispiel: max.muster@example.de).
Der Mailserver würde sie um seinen eigenen Namen ergänzen und die Nachricht womöglich einem Fremden zustellen.
Bitte korrigieren Sie den Eintrag.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Signieren (S/MIME)</source>
        <translation>Sign (S/MIME)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Permanent Signieren (S/MIME)</source>
        <translation>Always Sign (S/MIME)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Verschlüsseln (S/MIME)</source>
        <translation>Encrypt (S/MIME)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Info Zertifikat</source>
        <translation>Certificate Info</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Kann Zertifikat für %1 nicht finden oder Zertifikat ist nicht mehr gültig</source>
        <translation>Cannot find a certificate for %1, or the certificate is no longer valid</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Import Zertfikate 
(öffentlicher Schlüssel)</source>
        <translation>Import Certificates 
(public key)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Import Zertfikate (öffentlicher Schlüssel)</source>
        <translation>Import Certificates (public key)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Konto: </source>
        <translation>Account: </translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Zertfikate Empfänger</source>
        <translation>Recipients&apos; Certificates</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>S/Mime diese Mail</source>
        <translation>S/MIME This Mail</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Absender: %1</source>
        <translation>Sender: %1</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Signiert (S/MIME)</source>
        <translation>Signed (S/MIME)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Smime.cpp"/>
        <source>Verschlüsselt (S/MIME)</source>
        <translation>Encrypted (S/MIME)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>document.documentElement ? document.documentElement.outerHTML : &apos;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Keine Visitenkarte vorhanden</source>
        <translation>No business card present</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>if (document.body) document.body.setAttribute(&apos;bgcolor&apos;, %1);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Wiederherstellen</source>
        <translation>Restore</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Vorschau</source>
        <translation>Preview</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Visitenkarte (vCard)</source>
        <translation>Business Card (vCard)</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Farbe</source>
        <translation>Colour</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>als Bild...</source>
        <translation>as picture...</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Übersetzen</source>
        <translation>Translate</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Info über...</source>
        <translation>About...</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Tolvar im Web</source>
        <translation>Tolvar on the Web</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Kalendereintrag</source>
        <translation>Calendar Entry</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Kontakt</source>
        <translation>Contact</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Aktivieren</source>
        <translation>Activate</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Liste löschen</source>
        <translation>Delete List</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Ansicht ändern</source>
        <translation>Change View</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>BarEinfügen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Empfängerliste</source>
        <translation>Recipient List</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Kontakte</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Hintergrund</source>
        <translation>Background</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Übersetzung</source>
        <translation>Translation</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Menüband minimieren</source>
        <translation>Minimise Ribbon</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Menüband anzeigen</source>
        <translation>Show Ribbon</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmMainWrite7Tools.cpp"/>
        <source>Farbe wählen</source>
        <translation>Choose Colour</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmXEDialogSignatureAdd.cpp"/>
        <source>Signatur bearbeiten</source>
        <translation>Edit Signature</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmXEDialogSignatureAdd.cpp"/>
        <source>Text aus Datei...</source>
        <translation>Text from File...</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmXEDialogSignatureAdd.cpp"/>
        <source>Verdana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="message/write/web/TfmXEDialogSignatureAdd.cpp"/>
        <source> Einfügen... </source>
        <translation> Insert... </translation>
    </message>
    <message>
        <location filename="message/write/web/TfmXEDialogSignatureAdd.cpp"/>
        <source>automatisch vor Bearbeiten</source>
        <translation>automatically before editing</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmXEDialogSignatureAdd.cpp"/>
        <source>Signatur mit Zeichenfolge &quot;-- &quot; beginnen</source>
        <translation>Start the signature with the characters &quot;-- &quot;</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmXEDialogSignatureAdd.cpp"/>
        <source>Der Text der Signatur konnte nicht gelesen werden.
Die Signatur wurde nicht gespeichert.</source>
        <translation>The text of the signature could not be read.
The signature was not saved.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmXEDialogSignatureAdd.cpp"/>
        <source>Die Signatur konnte nicht gespeichert werden.</source>
        <translation>The signature could not be saved.</translation>
    </message>
    <message>
        <location filename="message/write/web/TfmXEDialogSignatureAdd.cpp"/>
        <source>document.queryCommandState(&apos;%1&apos;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>file too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>no DATAPACKET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>no METADATA/FIELDS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>field without name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>no fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>&quot; fieldtype=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source> readonly=&quot;true&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source> SUBTYPE=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source> WIDTH=&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source> AUTOINCVALUE=&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>.defekt%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>Formatted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>Autoinc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DataPacketTable.cpp"/>
        <source>&quot;utf-8&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Desktop Entry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>*.desktop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Removed Associations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Hidden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Exec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Default Applications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Added Associations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Name[de_DE]</source>
        <translation>Name[de_DE]</translation>
    </message>
    <message>
        <location filename="platform/DesktopApps.cpp"/>
        <source>Name[de]</source>
        <translation>Name[de]</translation>
    </message>
    <message>
        <location filename="platform/Durability.cpp"/>
        <source>Auf dem Datenträger ist nicht genug Platz frei.</source>
        <translation>There is not enough free space on the disk.</translation>
    </message>
    <message>
        <location filename="platform/Durability.cpp"/>
        <source>Die Datei hat die größte erlaubte Größe erreicht.</source>
        <translation>The file has reached the largest size allowed.</translation>
    </message>
    <message>
        <location filename="platform/Durability.cpp"/>
        <source>Die Datei darf nicht geschrieben werden.</source>
        <translation>The file may not be written.</translation>
    </message>
    <message>
        <location filename="platform/Durability.cpp"/>
        <source>Der Datenträger meldet einen Schreibfehler.</source>
        <translation>The disk reports a write error.</translation>
    </message>
    <message>
        <location filename="platform/FormSize.cpp"/>
        <source>Maximized</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/LocalIpc.cpp"/>
        <source>^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/LocalIpc.cpp"/>
        <source>local connection of another user refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/LocalIpc.cpp"/>
        <source>local connection too slow: cut off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/LocalIpc.cpp"/>
        <source>local connections hold too much unfinished data: cut off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/LocalIpc.cpp"/>
        <source>local connection sent a malformed or oversized message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetRequests.cpp"/>
        <source>Authorization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Zertifikat für: %1
Ausgestellt von: %2
Gültig von %3 bis %4</source>
        <translation type="obsolete">Certificate for: %1
Issued by: %2
Valid from %3 to %4</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Der Server &quot;%1&quot; wurde nicht gefunden (%2).</source>
        <translation>The server &quot;%1&quot; was not found (%2).</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Zeitüberschreitung</source>
        <translation type="obsolete">Timeout</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Keine Verbindung zu %1:%2 möglich: %3</source>
        <translation type="obsolete">No connection to %1:%2 possible: %3</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Keine Verbindung.</source>
        <translation>No connection.</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>TLS-Fehler: %1</source>
        <translation type="obsolete">TLS error: %1</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Die Zertifizierungsstellen-Datei &quot;%1&quot; kann nicht gelesen werden.</source>
        <translation>The certificate authority file &quot;%1&quot; cannot be read.</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Zeitüberschreitung beim TLS-Verbindungsaufbau mit %1.</source>
        <translation>Timeout while setting up the TLS connection with %1.</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Das Zertifikat des Servers &quot;%1&quot; wurde abgelehnt: %2</source>
        <translation type="obsolete">The certificate of the server &quot;%1&quot; was rejected: %2</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Die TLS-Verbindung mit &quot;%1&quot; kam nicht zustande: %2</source>
        <translation type="obsolete">The TLS connection with &quot;%1&quot; failed: %2</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Verbindung getrennt</source>
        <translation type="obsolete">Connection closed</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Die Verbindung wurde vom Server %1 getrennt.</source>
        <translation>The connection was closed by the server %1.</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Zeitüberschreitung: Der Server %1 hat den Befehl nicht rechtzeitig beantwortet.</source>
        <translation>Timeout: the server %1 did not answer the command in time.</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Zeitüberschreitung: Der Server %1 antwortet nicht.</source>
        <translation>Timeout: the server %1 does not answer.</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Der Server %1 sendet eine zu lange Zeile.</source>
        <translation>The server %1 sends a line that is too long.</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Die Verbindung wurde vom Server %1 getrennt (%2).</source>
        <translation type="obsolete">The connection was closed by the server %1 (%2).</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Zeitüberschreitung beim Senden an %1.</source>
        <translation>Timeout while sending to %1.</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Zertifikat für: %1
Ausgestellt von: %2
Gültig von %3 bis %4
SHA-256-Fingerabdruck: %5</source>
        <translation>Certificate for: %1
Issued by: %2
Valid from %3 to %4
SHA-256 fingerprint: %5</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Name unbekannt</source>
        <translation>name unknown</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>keine Adresse zu diesem Namen</source>
        <translation>no address for this name</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Namensdienst zurzeit nicht erreichbar</source>
        <translation>name service not reachable at the moment</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Namensdienst meldet einen Fehler</source>
        <translation>name service reports an error</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>keine Adresse der gesuchten Art</source>
        <translation>no address of the kind looked for</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>zu wenig Speicher</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Fehler %1 der Namensauflösung</source>
        <translation>name resolution error %1</translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Der Server nimmt keine Verbindung an.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Der Server hat die Verbindung zurückgesetzt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Der Server hat die Verbindung geschlossen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Der Server antwortet nicht.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Das Netz ist nicht erreichbar.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Der Rechner ist nicht erreichbar.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Die Adresse ist nicht verfügbar.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Das System meldet einen Fehler: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Fehler %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source> OpenSSL meldet: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Der Server hat nicht rechtzeitig geantwortet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Keine Verbindung zu %1:%2 möglich. %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Die TLS-Verschlüsselung ist fehlgeschlagen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Das Zertifikat des Servers &quot;%1&quot; wurde abgelehnt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Die TLS-Verbindung mit &quot;%1&quot; kam nicht zustande: Der Server hat die Verbindung getrennt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Die TLS-Verbindung mit &quot;%1&quot; kam nicht zustande.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/NetStream.cpp"/>
        <source>Die Verbindung wurde vom Server %1 getrennt. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>Scopes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>%1: Anmeldung gestartet, Rückleitung an %2</source>
        <translation>%1: sign-in started, redirect to %2</translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>%1: Rückleitung mit falschem state abgewiesen</source>
        <translation>%1: redirect with a wrong state rejected</translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>%1: POST %2 %3</source>
        <translation>%1: POST %2 %3</translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>%1: Antwort %2 %3</source>
        <translation>%1: answer %2 %3</translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>Der Dienst antwortet nicht wie erwartet (HTTP %1).</source>
        <translation>The service does not answer as expected (HTTP %1).</translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>Kann mit der Anwendungs-IDs keine Verbindung vornehmen</source>
        <translation>Cannot connect with the application IDs</translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>Die Anmeldung konnte nicht gestartet werden.</source>
        <translation>The sign-in could not be started.</translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>200 OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>400 Bad Request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/OnlineAuth.cpp"/>
        <source>&#xd;
Content-Type: text/html; charset=utf-8&#xd;
Connection: close&#xd;
Content-Length: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/PrivateFiles.cpp"/>
        <source>eine Datei mit %1 Namen</source>
        <translation>a file with %1 names</translation>
    </message>
    <message>
        <location filename="platform/WindowMessages.cpp"/>
        <source>message %u, code %llu: handler failed: %s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/WindowMessages.cpp"/>
        <source>message %u, code %llu: handler failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/WorkerThread.cpp"/>
        <source>worker thread ended by an exception: %s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/WorkerThread.cpp"/>
        <source>worker thread ended by an exception</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/web/WebView.cpp"/>
        <source>document.designMode = &apos;on&apos;;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/web/WebView.cpp"/>
        <source>document.designMode = &apos;off&apos;;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="platform/web/WebView.cpp"/>
        <source>document.execCommand(%1, false, %2);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/actions/AttachDelete.cpp"/>
        <source>Kann Anhang nicht löschen.</source>
        <translation>Cannot delete the attachment.</translation>
    </message>
    <message>
        <location filename="shell/actions/AttachDelete.cpp"/>
        <source>Sie müssen zuerst den zu löschenden Anhang markieren.</source>
        <translation>You must first select the attachment to delete.</translation>
    </message>
    <message>
        <location filename="shell/actions/AttachDelete.cpp"/>
        <source>Anhang löschen</source>
        <translation>Delete Attachment</translation>
    </message>
    <message>
        <location filename="shell/actions/AttachDelete.cpp"/>
        <source>Der markierte Anhang wird gelöscht.</source>
        <translation>The selected attachment will be deleted.</translation>
    </message>
    <message>
        <location filename="shell/actions/AttachDelete.cpp"/>
        <source>Soll der Anhang unwiderruflich gelöscht werden?</source>
        <translation>Delete the attachment permanently?</translation>
    </message>
    <message>
        <location filename="shell/actions/AttachDelete.cpp"/>
        <source>Wollen Sie den Anhang vor dem Löschen speichern?</source>
        <translation>Do you want to save the attachment before deleting it?</translation>
    </message>
    <message>
        <location filename="shell/actions/DecryptedCopy.cpp"/>
        <source>Entschlüsselt sichern</source>
        <translation>Save Decrypted</translation>
    </message>
    <message>
        <location filename="shell/actions/DecryptedCopy.cpp"/>
        <source>Die Nachricht ist nicht verschlüsselt.</source>
        <translation>The message is not encrypted.</translation>
    </message>
    <message>
        <location filename="shell/actions/DecryptedCopy.cpp"/>
        <source>Die Nachricht konnte nicht entschlüsselt werden; sie bleibt unverändert.</source>
        <translation>The message could not be decrypted; it stays unchanged.</translation>
    </message>
    <message>
        <location filename="shell/actions/DecryptedCopy.cpp"/>
        <source>Die entschlüsselte Nachricht konnte nicht gespeichert werden.</source>
        <translation>The decrypted message could not be saved.</translation>
    </message>
    <message>
        <location filename="shell/actions/DecryptedCopy.cpp"/>
        <source>Content-Type: text/plain; charset=utf-8&#xd;
&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/actions/DeleteActions.cpp"/>
        <source>Wollen Sie die Nachricht(en) löschen?</source>
        <translation>Do you want to delete the message(s)?</translation>
    </message>
    <message>
        <location filename="shell/actions/DeleteActions.cpp"/>
        <source>Widerrufen</source>
        <translation>Undo</translation>
    </message>
    <message>
        <location filename="shell/actions/DeleteActions.cpp"/>
        <source>Dieser Ordner ist verschlüsselt!
\Sollen die zu löschenden Nachrichten auch in den Ordner:
&quot;gelöschte Mails&quot; verschoben werden?</source>
        <translation>This folder is encrypted!
\Should the messages to delete also be moved to the folder:
&quot;Deleted Mails&quot;?</translation>
    </message>
    <message>
        <location filename="shell/actions/DeleteActions.cpp"/>
        <source>Die Nachricht(en) konnten nicht in den Ordner &quot;gelöschte Mails&quot; kopiert werden und wurden nicht gelöscht.</source>
        <translation>The message(s) could not be copied to the folder &quot;Deleted Mails&quot; and were not deleted.</translation>
    </message>
    <message>
        <location filename="shell/actions/EditorActions.cpp"/>
        <source>Antwort mit Vorlage</source>
        <translation>Reply with Template</translation>
    </message>
    <message>
        <location filename="shell/actions/EditorActions.cpp"/>
        <source>Neue Mail mit Vorlage</source>
        <translation>New Mail with Template</translation>
    </message>
    <message>
        <location filename="shell/actions/EditorActions.cpp"/>
        <source>Erneut versenden</source>
        <translation>Send Again</translation>
    </message>
    <message>
        <location filename="shell/actions/EditorActions.cpp"/>
        <source>Als Anhang versenden</source>
        <translation>Send as Attachment</translation>
    </message>
    <message>
        <location filename="shell/actions/EditorActions.cpp"/>
        <source>Neue E-Mail an diese Adresse</source>
        <translation>New E-Mail to This Address</translation>
    </message>
    <message>
        <location filename="shell/actions/FlagActions.cpp"/>
        <source>Markierung vom Server nicht übernommen: </source>
        <translation>Flag not taken by the server: </translation>
    </message>
    <message>
        <location filename="shell/actions/FlagActions.cpp"/>
        <source>Gelesen</source>
        <translation>Read</translation>
    </message>
    <message>
        <location filename="shell/actions/FlagActions.cpp"/>
        <source>Alle als gelesen</source>
        <translation>All as Read</translation>
    </message>
    <message>
        <location filename="shell/actions/FlagActions.cpp"/>
        <source>Alle als ungelesen</source>
        <translation>All as Unread</translation>
    </message>
    <message>
        <location filename="shell/actions/FlagActions.cpp"/>
        <source>Beantwortet</source>
        <translation>Answered</translation>
    </message>
    <message>
        <location filename="shell/actions/FlagActions.cpp"/>
        <source>Weitergeleitet</source>
        <translation>Forwarded</translation>
    </message>
    <message>
        <location filename="shell/actions/FlagActions.cpp"/>
        <source>Gelesen-Markierung nicht gesendet: </source>
        <translation>Read flag not sent: </translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Der Ordner wird gerade bearbeitet. Bitte versuchen Sie es später noch einmal.</source>
        <translation>The folder is busy. Please try again later.</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Ordner löschen</source>
        <translation>Delete Folder</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Ordner entfernen</source>
        <translation>Remove Folder</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Expandieren</source>
        <translation>Expand</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Aktualisieren</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Ordner leeren</source>
        <translation>Empty Folder</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Ordner &quot;%1&quot; leeren</source>
        <translation>Empty folder &quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Restaurieren</source>
        <translation>Restore</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Neu Indizieren</source>
        <translation>Reindex</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Sperren</source>
        <translation>Lock</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Entsperren</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Standardordner können nicht sortiert werden.</source>
        <translation>Standard folders cannot be sorted.</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Der Ordner konnte nicht umbenannt werden.</source>
        <translation>The folder could not be renamed.</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Die Datei des Ordners &quot;%1&quot; kann nicht gelöscht werden.</source>
        <translation>The file of the folder &quot;%1&quot; cannot be deleted.</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Die Nachrichten konnten nicht alle in den Ordner &quot;gelöschte Mails&quot; verschoben werden; der Ordner bleibt.</source>
        <translation>Not all messages could be moved to the folder &quot;Deleted Mails&quot;; the folder stays.</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Dieser Ordner hat noch Unterordner.
Löschen Sie zuerst diese Ordner.</source>
        <translation>This folder still has subfolders.
Delete these folders first.</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Wollen Sie den IMAP Ordner wirklich aus der Ansicht entfernen?</source>
        <translation>Do you really want to remove the IMAP folder from the view?</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Nachrichten werden in den Ordner &quot;gelöschte Mails&quot; verschoben.

Wollen Sie diesen Ordner löschen?</source>
        <translation>Messages will be moved to the folder &quot;Deleted Mails&quot;.

Do you want to delete this folder?</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Sind Sie sicher, dass Sie alle Nachrichten im Ordner
&quot;%1&quot;
löschen wollen?</source>
        <translation>Are you sure you want to delete all messages in the folder
&quot;%1&quot;?</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Wollen Sie diesen Ordner &quot;%1&quot;
permanent leeren?</source>
        <translation>Do you want to empty the folder &quot;%1&quot;
permanently?</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Der Ordner ist schon entschlüsselt.</source>
        <translation>The folder is already decrypted.</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Sie haben keine Nachrichten selektiert.
Wollen Sie alle Nachrichten des Datenordners
&quot;%1&quot; exportieren?</source>
        <translation>You have not selected any messages.
Do you want to export all messages of the data folder
&quot;%1&quot;?</translation>
    </message>
    <message>
        <location filename="shell/actions/FolderActions.cpp"/>
        <source>Export message %1</source>
        <translation>Export message %1</translation>
    </message>
    <message>
        <location filename="shell/actions/History.cpp"/>
        <source>vorherige Nachricht anzeigen</source>
        <translation>Show previous message</translation>
    </message>
    <message>
        <location filename="shell/actions/History.cpp"/>
        <source>Vor</source>
        <translation>Forward</translation>
    </message>
    <message>
        <location filename="shell/actions/ImapActions.cpp"/>
        <source>Mausklick stoppt Verbindung</source>
        <translation>Mouse click stops the connection</translation>
    </message>
    <message>
        <location filename="shell/actions/ImapActions.cpp"/>
        <source>Alle synchronisieren</source>
        <translation>Synchronise All</translation>
    </message>
    <message>
        <location filename="shell/actions/ImapActions.cpp"/>
        <source>Synchronisieren und  komprimieren</source>
        <translation>Synchronise and  Compact</translation>
    </message>
    <message>
        <location filename="shell/actions/ImapActions.cpp"/>
        <source>Mail empfangen</source>
        <translation>Receive Mail</translation>
    </message>
    <message>
        <location filename="shell/actions/ImapActions.cpp"/>
        <source>Beim Verschieben konnten %1 von %2 Nachrichten nicht vom Server gelöscht werden; sie bleiben dort.</source>
        <translation>While moving, %1 of %2 messages could not be deleted from the server; they stay there.</translation>
    </message>
    <message>
        <location filename="shell/actions/ImapActions.cpp"/>
        <source>
Ihre Kopien im Ordner &quot;%1&quot; bleiben erhalten.</source>
        <translation>
Your copies in the folder &quot;%1&quot; are kept.</translation>
    </message>
    <message>
        <location filename="shell/actions/ImapActions.cpp"/>
        <source>IMAP Konto aktivieren</source>
        <translation>Activate IMAP Account</translation>
    </message>
    <message>
        <location filename="shell/actions/ImapActions.cpp"/>
        <source>Verbindung trennen</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <location filename="shell/actions/ImapCoordination.cpp"/>
        <source>GESENDET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/actions/ImapCoordination.cpp"/>
        <source>PAPIERKORB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/actions/ImapCoordination.cpp"/>
        <source>Verbindung %1 bleibt: ihre Threads laufen noch</source>
        <translation>Connection %1 stays: its threads are still running</translation>
    </message>
    <message>
        <location filename="shell/actions/ListPopup.cpp"/>
        <source>Kennzeichnen</source>
        <translation>Flag</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Etikett</source>
        <translation>Label</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Nachricht kopieren</source>
        <translation>Copy Message</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Nachricht verschieben</source>
        <translation>Move Message</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Erinnern</source>
        <translation>Remind</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Wählen Sie den Ordner, in den die Nachrichten kopiert werden.</source>
        <translation type="obsolete">Choose the folder to copy the messages to.</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Wählen Sie den Ordner, in den die Nachrichten verschoben werden.</source>
        <translation type="obsolete">Choose the folder to move the messages to.</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Die Nachricht ist noch nicht geladen. Bitte laden Sie die Nachricht zuerst.</source>
        <translation>The message is not loaded yet. Please load the message first.</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Standard Mail Format (*.eml)</source>
        <translation>Standard Mail Format (*.eml)</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Html Format (*.html)</source>
        <translation>Html Format (*.html)</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Die Nachricht kann nicht gelesen werden.</source>
        <translation>The message cannot be read.</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Protokoll für Konto: %1 nicht vorhanden.</source>
        <translation>No log for account: %1.</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Protokoll: %1</source>
        <translation>Log: %1</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Empfangen</source>
        <translation>Receive</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Kopie</source>
        <translation>Copy</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Nachrichten im Entwurfsordner können nicht verschoben oder kopiert werden.</source>
        <translation>Messages in the drafts folder cannot be moved or copied.</translation>
    </message>
    <message>
        <location filename="shell/actions/MessageActions.cpp"/>
        <source>Die Nachricht kann nicht verschoben oder kopiert werden.</source>
        <translation>The message cannot be moved or copied.</translation>
    </message>
    <message>
        <location filename="shell/actions/QuickSearch.cpp"/>
        <source>Text in Liste nicht gefunden</source>
        <translation>Text not found in the list</translation>
    </message>
    <message>
        <location filename="shell/actions/ReceiveSend.cpp"/>
        <source>&quot;Offline&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/actions/ReceiveSend.cpp"/>
        <source>Die Nachricht kann nicht gesendet werden.

Wenn Sie mit einem DFU-Netzwerk online gehen:
Steht Ihr Internetexplorer auf %1?
Setzen Sie die Option %1 in Ihrem Internetexplorer
zurück und starten Sie die Verbindung erneut.</source>
        <translation>The message cannot be sent.

If you go online with a dial-up network:
Is your Internet Explorer set to %1?
Reset the option %1 in your Internet Explorer
and start the connection again.</translation>
    </message>
    <message>
        <location filename="shell/actions/ReceiveSend.cpp"/>
        <source>Teste Verbindungsstatus...</source>
        <translation>Testing connection status...</translation>
    </message>
    <message>
        <location filename="shell/actions/ReceiveSendActions.cpp"/>
        <source>Alle senden</source>
        <translation>Send All</translation>
    </message>
    <message>
        <location filename="shell/actions/ReceiveSendActions.cpp"/>
        <source>Alle empfangen 
und senden</source>
        <translation>Receive All 
and Send</translation>
    </message>
    <message>
        <location filename="shell/actions/ReceiveSendActions.cpp"/>
        <source>Autom. Empfang</source>
        <translation>Auto Receive</translation>
    </message>
    <message>
        <location filename="shell/actions/ReceiveSendActions.cpp"/>
        <source>Einzeln Empfangen</source>
        <translation>Receive Single</translation>
    </message>
    <message>
        <location filename="shell/actions/ReceiveSendActions.cpp"/>
        <source>Im Postausgang liegen keine Nachrichten zum Senden.</source>
        <translation>There are no messages to send in the outbox.</translation>
    </message>
    <message>
        <location filename="shell/actions/ReceiveSendActions.cpp"/>
        <source>Einzeln senden</source>
        <translation>Send Single</translation>
    </message>
    <message>
        <location filename="shell/actions/RulesActions.cpp"/>
        <source>Die Datei &quot;%1&quot; ist leer oder fehlt.</source>
        <translation>The file &quot;%1&quot; is empty or missing.</translation>
    </message>
    <message>
        <location filename="shell/actions/SenderActions.cpp"/>
        <source>Absender blockieren</source>
        <translation>Block Sender</translation>
    </message>
    <message>
        <location filename="shell/actions/SenderActions.cpp"/>
        <source>Domain zur Junkliste</source>
        <translation>Domain to Junk List</translation>
    </message>
    <message>
        <location filename="shell/actions/SenderActions.cpp"/>
        <source>Zur Whiteliste</source>
        <translation>To White List</translation>
    </message>
    <message>
        <location filename="shell/actions/SenderActions.cpp"/>
        <source>Mit diesem Absender</source>
        <translation>With This Sender</translation>
    </message>
    <message>
        <location filename="shell/actions/SenderActions.cpp"/>
        <source>Mit diesem Betreff</source>
        <translation>With This Subject</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Einzelne Nachrichten archivieren</source>
        <translation>Archive Single Messages</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Einzelne Nachrichten wiederherstellen</source>
        <translation>Restore Single Messages</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Vollständige lokale Ordner archivieren</source>
        <translation>Archive Complete Local Folders</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Vollständige lokale Ordner wiederherstellen</source>
        <translation>Restore Complete Local Folders</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Alle Daten archivieren</source>
        <translation>Archive All Data</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Nachrichten
importieren</source>
        <translation>Import
Messages</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Nachrichtenordner</source>
        <translation>Message Folders</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Deutsch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Outlook
importieren</source>
        <translation>Import
Outlook</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Der Import ist beendet: %1 Nachrichten wurden übernommen.</source>
        <translation>The import has ended: %1 messages were taken over.</translation>
    </message>
    <message>
        <location filename="shell/actions/StoreWindows.cpp"/>
        <source>Der Import ist beendet: %1 von %2 Nachrichten wurden übernommen.</source>
        <translation>The import has ended: %1 of %2 messages were taken over.</translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>&quot;%1&quot;

Diese Nachricht ist verschlüsselt.
Wollen Sie die Nachricht öffnen?</source>
        <translation>&quot;%1&quot;

This message is encrypted.
Do you want to open the message?</translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>In Textdatei</source>
        <translation>To Text File</translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>Sie haben nicht alle Nachrichten dieses Ordners markiert.
Wollen Sie alle Nachrichten exportieren?</source>
        <translation>You have not selected all messages of this folder.
Do you want to export all messages?</translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>Tolvar Text</source>
        <translation>Tolvar Text</translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>%1 existiert schon.

Sollen die Nachrichten angehängt werden?</source>
        <translation>%1 already exists.

Append the messages?</translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>Von    : </source>
        <translation>From   : </translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>An     : </source>
        <translation>To     : </translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>Kopie  : </source>
        <translation>Copy   : </translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>Datum  : </source>
        <translation>Date   : </translation>
    </message>
    <message>
        <location filename="shell/actions/TextExport.cpp"/>
        <source>In Textdatei: %1 von %2</source>
        <translation>To text file: %1 of %2</translation>
    </message>
    <message>
        <location filename="shell/actions/UpdateActions.cpp"/>
        <source>Historie Online</source>
        <translation>History Online</translation>
    </message>
    <message>
        <location filename="shell/actions/UpdateActions.cpp"/>
        <source>Auf Updates prüfen</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>Spalten editieren</source>
        <translation>Edit Columns</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>Sehr groß</source>
        <translation>Very Large</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>3 Tage</source>
        <translation>3 Days</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>Textunterschrift</source>
        <translation>Text captions</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>Notiz erstellen</source>
        <translation>Create note</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>Hilfe im Web</source>
        <translation>Help on the web</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>FAQ Online</source>
        <translation>FAQ online</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>Ansicht Spalten</source>
        <translation>View columns</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>Fensterlayout</source>
        <translation>Window layout</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>Textgröße</source>
        <translation>Text size</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>Zeitraum</source>
        <translation>Period</translation>
    </message>
    <message>
        <location filename="shell/actions/ViewCommands.cpp"/>
        <source>aPeriod%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/actions/web/EditorOpeners.cpp"/>
        <source>Es ist noch kein Konto eingerichtet.
Bitte legen Sie zuerst ein Konto an.</source>
        <translation>No account is set up yet.
Please create an account first.</translation>
    </message>
    <message>
        <location filename="shell/actions/web/EditorOpeners.cpp"/>
        <source>Diese Nachricht ist nicht von Ihnen versendet worden. Wollen Sie diese Nachricht beantworten?</source>
        <translation>This message was not sent by you. Do you want to reply to this message?</translation>
    </message>
    <message>
        <location filename="shell/actions/web/EditorOpeners.cpp"/>
        <source>&amp;body=Link: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/actions/web/MessageOutput.cpp"/>
        <source>PDF speichern</source>
        <translation>Save PDF</translation>
    </message>
    <message>
        <location filename="shell/actions/web/MessageOutput.cpp"/>
        <source>PDF-Datei (*.pdf)</source>
        <translation type="obsolete">PDF File (*.pdf)</translation>
    </message>
    <message>
        <location filename="shell/actions/web/MessageOutput.cpp"/>
        <source>PDF konnte nicht erstellt werden</source>
        <translation type="obsolete">PDF could not be created</translation>
    </message>
    <message>
        <location filename="shell/actions/web/MessageOutput.cpp"/>
        <source>PDF öffnen</source>
        <translation>Open PDF</translation>
    </message>
    <message>
        <location filename="shell/actions/web/MessageOutput.cpp"/>
        <source>Ansicht Vollbild</source>
        <translation>Full Screen View</translation>
    </message>
    <message>
        <location filename="shell/actions/web/MessageOutput.cpp"/>
        <source>Ausgabe</source>
        <translation>Output</translation>
    </message>
    <message>
        <location filename="shell/actions/web/MessageOutput.cpp"/>
        <source>Datum:</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="shell/actions/web/MessageOutput.cpp"/>
        <source>Die PDF-Datei konnte nicht geschrieben werden:
Die Ansicht der Nachricht hat ihren Inhalt nicht rechtzeitig übergeben.</source>
        <translation>The PDF file could not be written:
The message's view did not hand over its content in time.</translation>
    </message>
    <message>
        <location filename="shell/actions/web/OutputActions.cpp"/>
        <source>Text vorlesen</source>
        <translation>Read Text Aloud</translation>
    </message>
    <message>
        <location filename="shell/actions/web/OutputActions.cpp"/>
        <source>Vorlesen pausieren</source>
        <translation>Pause Reading</translation>
    </message>
    <message>
        <location filename="shell/actions/web/OutputActions.cpp"/>
        <source>Vorlesen beenden</source>
        <translation>Stop Reading</translation>
    </message>
    <message>
        <location filename="shell/actions/web/ViewerCommands.cpp"/>
        <source>Seite einrichten</source>
        <translation>Page setup</translation>
    </message>
    <message>
        <location filename="shell/actions/web/ViewerCommands.cpp"/>
        <source>HTML-Nachricht</source>
        <translation>HTML message</translation>
    </message>
    <message>
        <location filename="shell/actions/web/ViewerCommands.cpp"/>
        <source>Öffnen im neuen Fenster</source>
        <translation>Open in new window</translation>
    </message>
    <message>
        <location filename="shell/actions/web/ViewerCommands.cpp"/>
        <source>Quelltext anzeigen</source>
        <translation>Show source</translation>
    </message>
    <message>
        <location filename="shell/actions/web/ViewerCommands.cpp"/>
        <source>In Nachricht suchen...</source>
        <translation>Find in message...</translation>
    </message>
    <message>
        <location filename="shell/actions/web/ViewerCommands.cpp"/>
        <source>Im Adressbuch</source>
        <translation>In address book</translation>
    </message>
    <message>
        <location filename="shell/actions/web/ViewerCommands.cpp"/>
        <source>In neue Aufgabe kopieren</source>
        <translation>Copy to new task</translation>
    </message>
    <message>
        <location filename="shell/actions/web/ViewerCommands.cpp"/>
        <source>Einrichten</source>
        <translation>Page setup</translation>
    </message>
    <message>
        <location filename="shell/app/AlertWindow.cpp"/>
        <source>Panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/AlertWindow.cpp"/>
        <source>Tolvar Info-Center</source>
        <translation>Tolvar Info Center</translation>
    </message>
    <message>
        <location filename="shell/app/AlertWindow.cpp"/>
        <source>Caption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/AlertWindow.cpp"/>
        <source>Konto %1 </source>
        <translation>Account %1 </translation>
    </message>
    <message>
        <location filename="shell/app/AlertWindow.cpp"/>
        <source> %1 neue Nachricht(en)</source>
        <translation> %1 new message(s)</translation>
    </message>
    <message>
        <location filename="shell/app/AlertWindow.cpp"/>
        <source>Tolvar Info-Center. Nachrichten %1</source>
        <translation>Tolvar Info Center. Messages %1</translation>
    </message>
    <message>
        <location filename="shell/app/AppEvents.cpp"/>
        <source>Sie haben das falsche Passwort eingegeben.
Das Programm wird nicht geöffnet.</source>
        <translation>You entered the wrong password.
The program will not open.</translation>
    </message>
    <message>
        <location filename="shell/app/AppEvents.cpp"/>
        <source>Connection reset by peer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/AppEvents.cpp"/>
        <source>Disconnected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/CheckPrevious.cpp"/>
        <source>Die Verbindung für weitere Programmstarts kann nicht eingerichtet werden.</source>
        <translation>The connection for further program starts cannot be set up.</translation>
    </message>
    <message>
        <location filename="shell/app/CheckPrevious.cpp"/>
        <source>Der private Laufzeitordner kann nicht angelegt werden.</source>
        <translation>The private runtime folder cannot be created.</translation>
    </message>
    <message>
        <location filename="shell/app/CheckPrevious.cpp"/>
        <source>Tolvar läuft noch und wurde nicht beendet.</source>
        <translation>Tolvar is still running and was not closed.</translation>
    </message>
    <message>
        <location filename="shell/app/CheckPrevious.cpp"/>
        <source>Die Sperrdatei %1 kann nicht angelegt werden (%2).</source>
        <translation>The lock file %1 cannot be created (%2).</translation>
    </message>
    <message>
        <location filename="shell/app/CheckPrevious.cpp"/>
        <source>Tolvar arbeitet bereits mit dem Mailordner %1, auf diesem oder einem anderen Rechner. Zwei Programme auf einem Mailordner würden Nachrichten doppelt senden und Ordner beschädigen.</source>
        <translation>Tolvar is already working with the mail folder %1, on this or another computer. Two programs on one mail folder would send messages twice and damage folders.</translation>
    </message>
    <message>
        <location filename="shell/app/CheckPrevious.cpp"/>
        <source>Der Mailordner %1 kann nicht gesperrt werden (%2).</source>
        <translation>The mail folder %1 cannot be locked (%2).</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Start: </source>
        <translation>Start: </translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Build Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Next Update Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Ihre Posteingangsdatei ist schreibgeschützt.
Stellen Sie sicher, dass diese Datei nicht schreibgeschützt ist
sonst gehen Ihnen Nachrichten beim Empfang verloren.</source>
        <translation>Your inbox file is write-protected.
Make sure this file is not write-protected,
otherwise you will lose messages when receiving.</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Es werden gerade Mails empfangen. Tolvar kann erst beendet werden, wenn der Empfang beendet oder im Empfangsfenster abgebrochen ist.</source>
        <translation>Mail is being received. Tolvar can only be closed when receiving has ended or was cancelled in the receive window.</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Es wird eine Mail versendet. Wenn Sie Tolvar schließen wird die Mail nicht versendet. Wollen Sie trotzdem das Programm beenden?</source>
        <translation>A mail is being sent. If you close Tolvar the mail will not be sent. Do you want to exit the program anyway?</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Wollen Sie das Programm beenden?</source>
        <translation>Do you want to exit the program?</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Die Datensicherung wird durchgeführt.</source>
        <translation>The backup is running.</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Alle Daten werden gespeichert im Ordner:
%1</source>
        <translation>All data is being saved in the folder:
%1</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Diese Datensicherung überspringen</source>
        <translation>Skip this backup</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Die Datensicherung ist fehlgeschlagen.
%1

Tolvar wird trotzdem beendet. Die Datensicherung wird beim nächsten Beenden erneut versucht.</source>
        <translation>The backup failed.
%1

Tolvar will close anyway. The backup will be tried again at the next exit.</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>abnormal terminate Tolvar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source> WParam : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Kann Programm %1 nicht starten.</source>
        <translation>Cannot start program %1.</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>closing: %s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Datensicherung</source>
        <translation>Backup</translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>dd.MM.yyyy HH:mm:ss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>Beenden: </source>
        <translation>Exit: </translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source> Message: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>view-*</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/LifeCycle.cpp"/>
        <source>

Programm wird beendet.</source>
        <translation>

The program will end.</translation>
    </message>
    <message>
        <location filename="shell/app/MainTimers.cpp"/>
        <source>AUTO RECEIPT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/MainTimers.cpp"/>
        <source>failed. Application is active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/MainTimers.cpp"/>
        <source>receiving online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/MainTimersInstall.cpp"/>
        <source>Status ist Offline.
Der automatische Empfang ist deaktiviert.
Soll der automtische Empfang wieder aktiviert werden?</source>
        <translation>Status is offline.
Automatic receiving is switched off.
Switch automatic receiving on again?</translation>
    </message>
    <message>
        <location filename="shell/app/MessageHub.cpp"/>
        <source>Nachricht %1, Code %2: zweiter Handler ersetzt den ersten</source>
        <translation>Message %1, code %2: a second handler replaces the first</translation>
    </message>
    <message>
        <location filename="shell/app/MessageHub.cpp"/>
        <source>Nachricht %1, Code %2: %3</source>
        <translation>Message %1, code %2: %3</translation>
    </message>
    <message>
        <location filename="shell/app/MessageHub.cpp"/>
        <source>Nachricht %1, Code %2</source>
        <translation>Message %1, code %2</translation>
    </message>
    <message>
        <location filename="shell/app/MessageHub.cpp"/>
        <source>Keine Verbindung oder Offline</source>
        <translation>No connection or offline</translation>
    </message>
    <message>
        <location filename="shell/app/MessageHub.cpp"/>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/MessageHub.cpp"/>
        <source>message hub: the handler of message %u, code %llu replaced a handler set before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/ShellServices.cpp"/>
        <source>Die Einstellungen konnten nicht in %1 gespeichert werden: %2</source>
        <translation>The settings could not be saved in %1: %2</translation>
    </message>
    <message>
        <location filename="shell/app/TimingProbe.cpp"/>
        <source>ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/TimingProbe.cpp"/>
        <source>missing; top: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>^[A-Za-z0-9][A-Za-z0-9._-]{0,100}$</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>Tolvar Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>Antwort zu groß</source>
        <translation>Answer too large</translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>check new version. Actual: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>Die Prüfung auf Updates ist fehlgeschlagen: %1</source>
        <translation>The check for updates failed: %1</translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>Eine neuere Version von Tolvar ist verfügbar (%1). Bitte aktualisieren Sie das Programm über die Paketverwaltung Ihres Systems.</source>
        <translation>A newer version of Tolvar is available (%1). Please update the program with your system&apos;s package manager.</translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>Sie verwenden bereits die aktuelle Version von Tolvar.</source>
        <translation>You are already using the latest version of Tolvar.</translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>Es ist kein Update-Server (https) eingestellt.</source>
        <translation>No update server (https) is set.</translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>Die Historie konnte nicht geladen werden: %1</source>
        <translation type="obsolete">The history could not be loaded: %1</translation>
    </message>
    <message>
        <location filename="shell/app/UpdateCheck.cpp"/>
        <source>Die Textanzeige ist noch nicht geladen. Bitte versuchen Sie es gleich noch einmal.</source>
        <translation>The text viewer is not loaded yet. Please try again in a moment.</translation>
    </message>
    <message>
        <location filename="shell/app/WebModule.cpp"/>
        <source>Qt WebEngine seems to be initialized from a plugin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/WebModule.cpp"/>
        <source>TolvarInstallWebParts fehlt</source>
        <translation>TolvarInstallWebParts is missing</translation>
    </message>
    <message>
        <location filename="shell/app/WebModule.cpp"/>
        <source>Die Browser-Komponente konnte nicht geladen werden:
</source>
        <translation>The browser component could not be loaded:
</translation>
    </message>
    <message>
        <location filename="shell/app/WebModule.cpp"/>
        <source>

Nachrichten können nicht angezeigt und keine Mails geschrieben werden.</source>
        <translation>

Messages cannot be shown and no mails can be written.</translation>
    </message>
    <message>
        <location filename="shell/app/main.cpp"/>
        <source>Exception class name = </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/web/TimingPreview.cpp"/>
        <source>bare-start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/app/web/WebParts.cpp"/>
        <source>engine-start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Windows 7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Windows 8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Windows 10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Office 2016 White</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Office 2016 Gray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Office Blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Office Silver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Office Olive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Office Classic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Office Luna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Office Obsidian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/base/TfmDataModule.cpp"/>
        <source>Fusion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/NavBar.cpp"/>
        <source>NavPanel%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/NavBar.cpp"/>
        <source>NavSmall%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/QuickBand.cpp"/>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/QuickBand.cpp"/>
        <source>Component</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/QuickBand.cpp"/>
        <source>Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Speichern unter ...</source>
        <translation>Save As ...</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>In Archivordner</source>
        <translation>To archive folder</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Tolvar 9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Kalender</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Notizen</source>
        <translation>Notes</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Neue Mail</source>
        <translation>New Mail</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Alle empfangen</source>
        <translation>Receive All</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Sofort löschen</source>
        <translation>Delete at Once</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Beenden</source>
        <translation>Exit</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Benutzer wechseln</source>
        <translation>Switch User</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Vorschaufenster aktivieren</source>
        <translation>Show Preview Pane</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Nachrichten-Liste links</source>
        <translation>Message List on the Left</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Ordnerfenster</source>
        <translation>Folder Pane</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Anzeige Kopfzeilen ein-/ausschalten</source>
        <translation>Show/Hide Header Lines</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Schnellband normal</source>
        <translation>Quick Band Normal</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Schnellband groß</source>
        <translation>Quick Band Large</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Schnellband zurücksetzen</source>
        <translation>Reset Quick Band</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Alle anzeigen</source>
        <translation>Show All</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Alle ausblenden</source>
        <translation>Hide All</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Farbschema</source>
        <translation>Colour Scheme</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Suche im aktueller Nachricht und Nachrichtenliste</source>
        <translation>Search in the current message and the message list</translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Splitter Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Splitter Header Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Splitter Header Height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>%1Item%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/frame/TfmBrisel.cpp"/>
        <source>Protokolle</source>
        <translation>Logs</translation>
    </message>
    <message>
        <location filename="shell/frame/ToolbarPager.cpp"/>
        <source>Weitere</source>
        <translation>More</translation>
    </message>
    <message>
        <location filename="shell/frame/ToolbarPager.cpp"/>
        <source>Weitere Befehle dieser Seite</source>
        <translation>More commands of this page</translation>
    </message>
    <message>
        <location filename="shell/frame/ViewOptions.cpp"/>
        <source>Nachrichten gruppieren</source>
        <translation>Group Messages</translation>
    </message>
    <message>
        <location filename="shell/frame/ViewOptions.cpp"/>
        <source>Grösser</source>
        <translation>Larger</translation>
    </message>
    <message>
        <location filename="shell/frame/ViewOptions.cpp"/>
        <source>Kleiner</source>
        <translation>Smaller</translation>
    </message>
    <message>
        <location filename="shell/list/ListSorting.cpp"/>
        <source>sehr klein</source>
        <translation>very small</translation>
    </message>
    <message>
        <location filename="shell/list/ListSorting.cpp"/>
        <source>Leer</source>
        <translation>Empty</translation>
    </message>
    <message>
        <location filename="shell/list/MailListPane.cpp"/>
        <source>Alle Nachrichten anzeigen</source>
        <translation>Show All Messages</translation>
    </message>
    <message>
        <location filename="shell/list/MailListPane.cpp"/>
        <source>Ungelesene Nachrichten</source>
        <translation>Unread Messages</translation>
    </message>
    <message>
        <location filename="shell/list/MailListPane.cpp"/>
        <source>Ungelesene</source>
        <translation>Unread</translation>
    </message>
    <message>
        <location filename="shell/list/MailListPane.cpp"/>
        <source>Ungelesene Nachrichten - </source>
        <translation>Unread Messages - </translation>
    </message>
    <message>
        <location filename="shell/list/MailListPane.cpp"/>
        <source>Neu -&gt; Alt</source>
        <translation>New -&gt; Old</translation>
    </message>
    <message>
        <location filename="shell/list/MailListPane.cpp"/>
        <source>Alt -&gt; Neu</source>
        <translation>Old -&gt; New</translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>Zugriff verweigert</source>
        <translation>Access denied</translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>Keine Verbindung zum Cloud Speicher: %1</source>
        <translation>No connection to the cloud storage: %1</translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>Der Cloud Speicher meldet einen Fehler (HTTP %1).</source>
        <translation>The cloud storage reports an error (HTTP %1).</translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>Google Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>lokales Verzeichnis</source>
        <translation>local folder</translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>Temp Cloud</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>Kein Zielverzeichnis für die Übertragung gefunden</source>
        <translation>No target folder found for the transfer</translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>%1 von %2 Datei(en) erfolgreich übertragen</source>
        <translation>%1 of %2 file(s) transferred</translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>, nicht übertragen: %1</source>
        <translation>, not transferred: %1</translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>%1 wurde hochgeladen, bleibt aber im Ordner &quot;Temp Cloud&quot;.</source>
        <translation>%1 was uploaded but stays in the folder &quot;Temp Cloud&quot;.</translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>Bearer </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>CloudSyncFolder%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/online/CloudStorage.cpp"/>
        <source>Die Ordnerliste des Cloud Speichers ist zu groß.</source>
        <translation>The cloud storage&apos;s folder list is too large.</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Auswahl Cloud</source>
        <translation>Cloud Selection</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Auswahl des Cloud-Providers</source>
        <translation>Choice of the cloud provider</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>rbCloud%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Tolvar Ordner auf Cloud Server</source>
        <translation>Tolvar folder on the cloud server</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>gewähltes Verzeichnis bei Speichern &quot;in Verzeichnis&quot;</source>
        <translation>chosen folder for saving &quot;in folder&quot;</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Kommunikation protokollieren</source>
        <translation>Log communication</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Zeigt die bei der Verbindung synchronisierten Daten</source>
        <translation>Shows the data synchronised with the connection</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Verbinden</source>
        <translation>Connect</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Upload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Keinen Cloud Speicher ausgewählt</source>
        <translation>No cloud storage chosen</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>aktuelle Auswahl: %1</source>
        <translation>current choice: %1</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Kann App-Id nicht lesen</source>
        <translation>Cannot read the app ID</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Nicht verbunden. Bitte geben Sie eine gültige ID für diese Anwendung an</source>
        <translation>Not connected. Please enter a valid ID for this application</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Verbinde mit %1</source>
        <translation>Connecting to %1</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>%1 verbunden</source>
        <translation>%1 connected</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Verbunden mit %1</source>
        <translation>Connected to %1</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source> Zugriff verweigert</source>
        <translation> Access denied</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Traffic %1 von %2</source>
        <translation>Traffic %1 of %2</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Hochladen zu %1</source>
        <translation>Uploading to %1</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Das Hochladen zu %1 ist in dieser Installation nicht eingerichtet; die Dateien bleiben im Ordner &quot;Temp Cloud&quot;.</source>
        <translation>Uploading to %1 is not set up in this installation; the files stay in the folder &quot;Temp Cloud&quot;.</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Sync-Ordner des Cloud Clients</source>
        <translation>Sync folder of the cloud client</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>nicht gefunden (Upload über den Server)</source>
        <translation>not found (upload over the server)</translation>
    </message>
    <message>
        <location filename="shell/online/TfmXEDialogCloud.cpp"/>
        <source>Ordner auf dem Cloud Server</source>
        <translation>Folders on the cloud server</translation>
    </message>
    <message>
        <location filename="shell/pages/CalendarPage.cpp"/>
        <source>Neuer Kalendereintrag</source>
        <translation>New Calendar Entry</translation>
    </message>
    <message>
        <location filename="shell/pages/CalendarPage.cpp"/>
        <source>Kalender ( vcs-Format )</source>
        <translation>Calendar ( vcs format )</translation>
    </message>
    <message>
        <location filename="shell/pages/CalendarPage.cpp"/>
        <source>Kalender Outlook</source>
        <translation>Calendar Outlook</translation>
    </message>
    <message>
        <location filename="shell/pages/NotesPage.cpp"/>
        <source>Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/pages/web/MessagePages.cpp"/>
        <source>Alle Register schliessen</source>
        <translation>Close All Tabs</translation>
    </message>
    <message>
        <location filename="shell/preview/InterimContent.cpp"/>
        <source>Auml</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/InterimContent.cpp"/>
        <source>Ouml</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/InterimContent.cpp"/>
        <source>Uuml</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/InterimContent.cpp"/>
        <source>&amp;(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z]{2,8});</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/InterimContent.cpp"/>
        <source>Empfänger: </source>
        <translation type="obsolete">Recipient: </translation>
    </message>
    <message>
        <location filename="shell/preview/InterimContent.cpp"/>
        <source>Gesendet: </source>
        <translation type="obsolete">Sent: </translation>
    </message>
    <message>
        <location filename="shell/preview/InterimContent.cpp"/>
        <source>Datum: </source>
        <translation type="obsolete">Date: </translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>This message is encrypted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Diese Nachricht ist verschlüsselt.</source>
        <translation>This message is encrypted.</translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Do you want to open it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Wollen Sie die Nachricht öffnen?</source>
        <translation>Do you want to open the message?</translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Open message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Nachricht öffnen</source>
        <translation>Open message</translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>This message is not on the server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Diese Nachricht ist nicht auf dem Server vorhanden.</source>
        <translation>This message is not on the server.</translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Remove this message from the list?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Soll diese Nachricht aus der Liste entfernt werden?</source>
        <translation>Remove this message from the list?</translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Remove entry from message list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Eintrag aus Nachrichtenliste entfernen</source>
        <translation>Remove entry from message list</translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>The message could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Die Nachricht konnte nicht geladen werden.</source>
        <translation>The message could not be loaded.</translation>
    </message>
    <message>
        <location filename="shell/preview/PreviewLinks.cpp"/>
        <source>Die Domain des Absenders lautet &quot;%1&quot;. Die aufgerufene Domain ist &quot;%2 &quot;</source>
        <translation>The sender&apos;s domain is &quot;%1&quot;. The domain called is &quot;%2 &quot;</translation>
    </message>
    <message>
        <location filename="shell/preview/ResourcePages.cpp"/>
        <source>^[A-Za-z0-9_]+$</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Link im Browser aufrufen</source>
        <translation>Open Link in Browser</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Diese Domain ist eine andere als die Absender-Domain</source>
        <translation>This domain is different from the sender&apos;s domain</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Weitere Informationen</source>
        <translation>More Information</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Größer</source>
        <translation>Larger</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>In dieser Nachricht wurden Zählpixel ( Web Bugs ) blockiert.</source>
        <translation>Tracking pixels ( web bugs ) were blocked in this message.</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Diesen Hinweis nicht mehr anzeigen</source>
        <translation>Do not show this hint again</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Zählpixel ( Web Bugs ) von diesem Absender immer aktivieren</source>
        <translation>Always allow tracking pixels ( web bugs ) from this sender</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>color: #B00000; font-weight: bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Bitte warten....</source>
        <translation>Please wait....</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>&lt;a href=&quot;Anchor9&quot;&gt;Empfänger&lt;/a&gt;: </source>
        <translation type="obsolete">&lt;a href=&quot;Anchor9&quot;&gt;Recipients&lt;/a&gt;: </translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>WhiteList Domain.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Die Signatur ist gültig (signiert von %1).</source>
        <translation>The signature is valid (signed by %1).</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Die Signatur ist ungültig: die Nachricht wurde nach dem Signieren verändert.</source>
        <translation>The signature is invalid: the message was changed after signing.</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Die Signatur ist ungültig: dem Zertifikat des Absenders wird nicht vertraut.</source>
        <translation>The signature is invalid: the sender&apos;s certificate is not trusted.</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Die Signatur ist ungültig: das Zertifikat gehört nicht zum Absender (%1).</source>
        <translation>The signature is invalid: the certificate does not belong to the sender (%1).</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>BEGIN 6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Diesen Link aus Sicherheitsgründen nicht im Internet Browser aufrufen</source>
        <translation>For security reasons do not open this link in the web browser</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Diesen Link trotzdem aufrufen</source>
        <translation>Open this link anyway</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Diesen Link mit dieser Domain immer aufrufen </source>
        <translation>Always open links with this domain </translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Nachricht entschlüsseln</source>
        <translation>Decrypt Message</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Bilder anzeigen</source>
        <translation>Show Pictures</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Bilder temporär nachladen</source>
        <translation>Load Pictures Temporarily</translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Zoom +</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Zoom -</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Zoom 100 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>no folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>no message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/preview/web/PreviewPane.cpp"/>
        <source>Zeigt die in HTML-Nachrichten enthaltenen Bilder. Bilder aus dem Internet bleiben gesperrt, bis Sie &quot;Bilder temporär nachladen&quot; wählen.</source>
        <translation>Shows the pictures contained in HTML messages. Pictures from the Internet stay blocked until you choose &quot;Load Pictures Temporarily&quot;.</translation>
    </message>
    <message>
        <location filename="shell/settings/DefaultMailClient.cpp"/>
        <source>Das Programm &quot;xdg-mime&quot; (Paket xdg-utils) wurde nicht gefunden.</source>
        <translation>The program &quot;xdg-mime&quot; (package xdg-utils) was not found.</translation>
    </message>
    <message>
        <location filename="shell/settings/DefaultMailClient.cpp"/>
        <source>&quot;xdg-mime %1&quot; antwortet nicht.</source>
        <translation>&quot;xdg-mime %1&quot; does not answer.</translation>
    </message>
    <message>
        <location filename="shell/settings/DefaultMailClient.cpp"/>
        <source>&quot;xdg-mime %1&quot; ist fehlgeschlagen (%2): %3</source>
        <translation>&quot;xdg-mime %1&quot; failed (%2): %3</translation>
    </message>
    <message>
        <location filename="shell/settings/DefaultMailClient.cpp"/>
        <source>Previous </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/DefaultMailClient.cpp"/>
        <source>[Desktop Entry]
Type=Application
Version=1.0
Name=Tolvar
GenericName=Mailprogramm
Comment=E-Mails lesen und schreiben
Exec=%1 %u
Terminal=false
NoDisplay=false
MimeType=x-scheme-handler/mailto;message/rfc822;
Categories=Network;Email;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/DefaultMailClient.cpp"/>
        <source>Tolvar wurde eingetragen, ist aber nicht das Standard-Mailprogramm geworden.</source>
        <translation>Tolvar was registered but did not become the default mail program.</translation>
    </message>
    <message>
        <location filename="shell/settings/DefaultMailClient.cpp"/>
        <source>[Default Applications]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/DefaultMailClient.cpp"/>
        <source>Sie haben Tolvar auf einem Wechsel Laufwerk installiert.
Möchten Sie Tolvar wirklich als Standard-Mailclient einrichten?
</source>
        <translation>You installed Tolvar on a removable drive.
Do you really want to make Tolvar the default mail client?
</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Monatskalender</source>
        <translation>Month Calendar</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Privat</source>
        <translation>Home</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Calendar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Senden und Empfangen</source>
        <translation>Send and Receive</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Schreiben</source>
        <translation>Write</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Lesen</source>
        <translation>Read</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Verbindung</source>
        <translation>Connection</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Sicherheit</source>
        <translation>Security</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Cloud Speicher</source>
        <translation>Cloud Storage</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Tolvar mit Windows starten</source>
        <translation type="obsolete">Start Tolvar with Windows</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Beim Neustart letzen aktiven Ordner anzeigen</source>
        <translation>Show the last active folder on restart</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Symbol in der TaskLeiste anzeigen</source>
        <translation>Show icon in the task bar</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Beim Minimieren nur als Symbol in der Taskleiste anzeigen </source>
        <translation>When minimised, show only as an icon in the task bar </translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>in Mailliste nur Namen des Absenders zeigen</source>
        <translation>Show only the sender&apos;s name in the mail list</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Symbole für Ordner und Mailboxen anzeigen</source>
        <translation>Show icons for folders and mailboxes</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Erweiterte Hilfen anzeigen</source>
        <translation>Show extended help</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Beim Ordnerwechsel oder beim Empfang erste Nachricht sofort anzeigen</source>
        <translation>Show the first message at once when changing folders or receiving</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nachrichten im Ordner &quot;gelöschte Mails&quot;, die älter als</source>
        <translation>Delete messages in the folder &quot;Deleted Mails&quot; older than</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Tage sind, bei Programmende löschen.</source>
        <translation>days when the program ends.</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Ordner &quot;gelöschte Mails&quot; bei Programmende leeren</source>
        <translation>Empty the folder &quot;Deleted Mails&quot; when the program ends</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Ordner komprimieren wenn externer Speicherplatz gespart wird</source>
        <translation>Compact folders when external storage space is saved</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>ab Speichergrösse von: </source>
        <translation>from a storage size of: </translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Benutzeroberfläche</source>
        <translation>User Interface</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Für Antworten &quot;Reply-To&quot; Adresse des Absenders verwenden</source>
        <translation>Use the sender&apos;s &quot;Reply-To&quot; address for replies</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Adresse beim Antworten automatisch ins Adressbuch übernehmen</source>
        <translation>Add addresses to the address book automatically when replying</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Bei POP3-Konten Kopie im Ordner &quot;gesendete Mails&quot; abspeichern</source>
        <translation>For POP3 accounts save a copy in the folder &quot;Sent Mails&quot;</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Versand in gewählter Zeichenanzahl </source>
        <translation>Send with the chosen number of characters </translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Anzahl Zeichen in Textnachrichten:</source>
        <translation>Number of characters in text messages:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Hinweis auf Webbugs anzeigen</source>
        <translation>Show hint about web bugs</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Bei neuer Nachricht ...</source>
        <translation>On a new message ...</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Kein Sound|Systemklang abspielen|Eigener Sound</source>
        <translation>No Sound|Play System Sound|Own Sound</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Empfangsfenster beim automatischen Empfang immer anzeigen</source>
        <translation>Always show the receive window when receiving automatically</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Bei Programmstart Mailempfang beginnen</source>
        <translation>Start receiving mail when the program starts</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Automatische Update-Prüfung</source>
        <translation>Automatic update check</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>E-Mail Konten nach Zeitintervall neu abfragen nach:</source>
        <translation>Check e-mail accounts again at an interval of:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Minuten</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>nur wenn Tolvar nicht die aktive Anwendung ist</source>
        <translation>only when Tolvar is not the active application</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Zeige Infofenster bei neuen Nachrichten</source>
        <translation>Show info window for new messages</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Anzeigedauer in Sekunden</source>
        <translation>Display time in seconds</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Automatisches Vervollständigen  aktivieren</source>
        <translation>Activate auto completion</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Automatisch bei Tastenanschlag finden</source>
        <translation>Find automatically when typing</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Gross- und Kleinschreibung ignorieren</source>
        <translation>Ignore upper and lower case</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Verzögerung im Millisekunden: </source>
        <translation>Delay in milliseconds: </translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Maximal Anzahl Einträge:</source>
        <translation>Maximum number of entries:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nachricht schreiben</source>
        <translation>Write Message</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Antworten und Weiterleiten:</source>
        <translation>Reply and Forward:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nur Text|Text und HTML</source>
        <translation>Text Only|Text and HTML</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nachrichten in den Entwurfsordner zwischenspeichern</source>
        <translation>Save messages in the drafts folder in between</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Intervall in Minuten</source>
        <translation>Interval in minutes</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Dialogfenster für Anfrage nach Empfangsbestätigung anzeigen</source>
        <translation>Show the dialog asking for a read receipt</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Signaturen beim Antworten abschneiden</source>
        <translation>Cut off signatures when replying</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Lesebestätigung für alle gesendeten Nachrichten anfordern</source>
        <translation>Request a read receipt for all sent messages</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Mit Vorlage antworten</source>
        <translation>Reply with template</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Bei fehlendem Betreff warnen</source>
        <translation>Warn when the subject is missing</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Absatzabstand in Zeilenhöhen </source>
        <translation>Paragraph spacing in line heights </translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>0.0 Zeilenhöhe|0.5 Zeilenhöhe|1.0 Zeilenhöhe</source>
        <translation>0.0 line height|0.5 line height|1.0 line height</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Schriftart für das Schreiben von Nachrichten</source>
        <translation>Font for writing messages</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Schriftgrösse</source>
        <translation>Font Size</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Vor dem Löschen von Nachrichten nachfragen</source>
        <translation>Ask before deleting messages</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Text vor HTML-Format in Nachrichten anzeigen</source>
        <translation>Show text before HTML format in messages</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Anzahl Nachrichten in Hauptordnern anzeigen</source>
        <translation>Show the number of messages in main folders</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Einrückungen mit Zeichen &quot;&gt;&quot; kennzeichnen</source>
        <translation>Mark indentations with the character &quot;&gt;&quot;</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nachricht nach</source>
        <translation>Mark message as read after</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Sekunden als gelesen markieren</source>
        <translation>seconds</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Erstes Bild im Anhang in einem eigenen  Fenster sofort anzeigen</source>
        <translation>Show the first picture of the attachments at once in a window of its own</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Bilder in Anhängen als Miniaturansicht (Thumbnail) am Ende der Nachricht anzeigen</source>
        <translation>Show pictures in attachments as thumbnails at the end of the message</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nachrichten mit gleichem Absender in der Nachrichtenliste grau hinterlegen</source>
        <translation>Give messages with the same sender a grey background in the message list</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Wichtig</source>
        <translation>Important</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Geschäftlich</source>
        <translation>Business</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Später</source>
        <translation>Later</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nachricht markieren</source>
        <translation>Mark Message</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Kursiv|Unterstrichen|Keine</source>
        <translation>Italic|Underlined|None</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Timeout bei Verbindungsaufnahme:</source>
        <translation>Timeout when connecting:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Sekunden</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Position Sende- und Empfangsfenster</source>
        <translation>Position of the send and receive window</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Verbindung über DFU-Netzwerk (Modem/ISDN) herstellen</source>
        <translation>Connect over a dial-up network (modem/ISDN)</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>DFU Verbindung nach Mailtransport automatisch beenden</source>
        <translation>End the dial-up connection automatically after the mail transfer</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Beginn Arbeitstag</source>
        <translation>Start of working day</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Ende Arbeitstag</source>
        <translation>End of working day</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>5 Minuten|15 Minuten|30 Minuten|1 Stunde|2 Stunden|4 Stunden|8 Stunden|1 Tag|2 Tage|4 Tage|1 Woche|4 Wochen</source>
        <translation>5 minutes|15 minutes|30 minutes|1 hour|2 hours|4 hours|8 hours|1 day|2 days|4 days|1 week|4 weeks</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Überschrift in Listen</source>
        <translation>Heading in lists</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>keine|Nur Betreff|Nur Uhrzeit|Uhrzeit und Betreff</source>
        <translation>none|Subject only|Time only|Time and subject</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>30 Minuten|45 Minuten|60 Minuten|90 Minuten|120 Minuten</source>
        <translation>30 minutes|45 minutes|60 minutes|90 minutes|120 minutes</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>30 Minuten|15 Minuten|5 Minuten</source>
        <translation>30 minutes|15 minutes|5 minutes</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Aufgaben</source>
        <translation>Tasks</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Keine|nur aktive Zeilen|ganzes Fenster</source>
        <translation>None|Only active lines|Whole window</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Priorität als Text anzeigen</source>
        <translation>Show priority as text</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Termine im Zeitraum</source>
        <translation>Appointments in the period</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>vergangene Woche(n)</source>
        <translation>past week(s)</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>zukünftige Woche(n)</source>
        <translation>future week(s)</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nur unerledigte Aufgaben|Alle Aufgaben</source>
        <translation>Only open tasks|All tasks</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Erinnerung vor aktuellem Datum in Tagen</source>
        <translation>Reminder before the current date in days</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Wochennummer nach ISO 8601</source>
        <translation>Week number according to ISO 8601</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Tage vor aktuellem Monat</source>
        <translation>Days before the current month</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Tage nach aktuellem Monat</source>
        <translation>Days after the current month</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>&quot;Heute&quot; anzeigen</source>
        <translation>Show &quot;Today&quot;</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Ausgewählten Tag markieren</source>
        <translation>Mark the selected day</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>&quot;Heute&quot; markieren</source>
        <translation>Mark &quot;Today&quot;</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>alle vier Wochen|wöchentlich|täglich|keine</source>
        <translation>every four weeks|weekly|daily|none</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nur die letzten drei Datensicherungen behalten</source>
        <translation>Keep only the last three backups</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Bilder zu HTML-Nachrichten hinzufügen</source>
        <translation>Add pictures to HTML messages</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Öffnen von Anhängen mit potentiellen Vireninhalten erlauben</source>
        <translation>Allow opening attachments with potential virus content</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Webbots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Eingabehilfe</source>
        <translation>Input Help</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Schrift</source>
        <translation>Font</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Darstellung Kalenderabschnitt</source>
        <translation>Calendar Section Display</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Wartung</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Allgemeines Protokoll aktivieren</source>
        <translation>Activate general log</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Standard|Windows 7|Windows 8|Windows 10|Office 2016 White|Office 2016 Gray|Office Blue|Office Silver|Office Olive|Office Classic|Office Luna|Office Obsidian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Zeichen</source>
        <translation>Characters</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>WebBugs (Wanzen) sperren</source>
        <translation>Block web bugs</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Automatischen Empfang  aktivieren</source>
        <translation>Activate automatic receiving</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Zeichen &quot;&gt;&quot; durch TAB ersetzen</source>
        <translation>Replace the character &quot;&gt;&quot; with TAB</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>zu erledigen</source>
        <translation>to do</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Darstellen</source>
        <translation>Show</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Oben links|Oben rechts|Unten links|Unten rechts</source>
        <translation>Top left|Top right|Bottom left|Bottom right</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Wochenanfang</source>
        <translation>Week starts on</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Montag|Sonntag</source>
        <translation>Monday|Sunday</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Alarm immer aktivieren</source>
        <translation>Always activate the alarm</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Standard Termindauer</source>
        <translation>Default appointment length</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Zeitwahl Intervall</source>
        <translation>Time selection interval</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Eigene Farben definieren</source>
        <translation>Define own colours</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Aktive Arbeitszeit: Farbe 1</source>
        <translation>Active working time: colour 1</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Aktive Arbeitszeit: Farbe 2</source>
        <translation>Active working time: colour 2</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Inaktive Arbeitszeit: Farbe 1</source>
        <translation>Inactive working time: colour 1</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Inaktive Arbeitszeit: Farbe 2</source>
        <translation>Inactive working time: colour 2</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Fenster automatisch aktivieren</source>
        <translation>Activate the window automatically</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Dialog Datensicherung aktivieren</source>
        <translation>Activate the backup dialog</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Kein Sound</source>
        <translation>No Sound</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Systemklang abspielen</source>
        <translation>Play System Sound</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Eigener Sound</source>
        <translation>Own Sound</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>0.0 Zeilenhöhe</source>
        <translation>0.0 line height</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>0.5 Zeilenhöhe</source>
        <translation>0.5 line height</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>1.0 Zeilenhöhe</source>
        <translation>1.0 line height</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>keine</source>
        <translation>none</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nur Betreff</source>
        <translation>Subject only</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nur Uhrzeit</source>
        <translation>Time only</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Uhrzeit und Betreff</source>
        <translation>Time and subject</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>45 Minuten</source>
        <translation>45 minutes</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>60 Minuten</source>
        <translation>60 minutes</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>90 Minuten</source>
        <translation>90 minutes</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>120 Minuten</source>
        <translation>120 minutes</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>nur aktive Zeilen</source>
        <translation>Only active lines</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>ganzes Fenster</source>
        <translation>Whole window</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nur unerledigte Aufgaben</source>
        <translation>Only open tasks</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Alle Aufgaben</source>
        <translation>All tasks</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>alle vier Wochen</source>
        <translation>every four weeks</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Oben links</source>
        <translation>Top left</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Oben rechts</source>
        <translation>Top right</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Unten links</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Unten rechts</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Info-Fenster</source>
        <translation>Info Window</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Farbschema:</source>
        <translation>Colour scheme:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Gitterlinien:</source>
        <translation>Grid lines:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Verzeichnis:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Tolvar beim Anmelden am Desktop starten</source>
        <translation>Start Tolvar when signing in to the desktop</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Zwischenspeichern beim Schreiben:</source>
        <translation>Saving while writing:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Einrückungen (Quoten):</source>
        <translation>Indents (quotes):</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Nachrichten kennzeichnen:</source>
        <translation>Marking messages:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Zeitüberschreitung:</source>
        <translation>Timeout:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Synchronisieren:</source>
        <translation>Synchronise:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Erinnerung:</source>
        <translation>Reminder:</translation>
    </message>
    <message>
        <location filename="shell/settings/OptionsBinding.cpp"/>
        <source>Öffnen von Anhängen mit potentiellen Vireninhalten:</source>
        <translation>Opening attachments that may contain viruses:</translation>
    </message>
    <message>
        <location filename="shell/settings/PasswordDialogs.cpp"/>
        <source>Passworteingabe</source>
        <translation>Password Entry</translation>
    </message>
    <message>
        <location filename="shell/settings/PasswordDialogs.cpp"/>
        <source>Neues Passwort:</source>
        <translation>New password:</translation>
    </message>
    <message>
        <location filename="shell/settings/PasswordDialogs.cpp"/>
        <source>bestätigen:</source>
        <translation>Confirm:</translation>
    </message>
    <message>
        <location filename="shell/settings/PasswordDialogs.cpp"/>
        <source>Passwort Wiederholung falsch</source>
        <translation>Password repetition wrong</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>&quot;%1&quot; fehlt in der Kopie.</source>
        <translation>&quot;%1&quot; is missing in the copy.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>&quot;%1&quot; wurde nicht vollständig kopiert.</source>
        <translation>&quot;%1&quot; was not copied completely.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>&quot;%1&quot; weicht in der Kopie ab.</source>
        <translation>&quot;%1&quot; differs in the copy.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der Ordner &quot;%1&quot; kann nicht angelegt werden.</source>
        <translation>The folder &quot;%1&quot; cannot be created.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Die Verknüpfung &quot;%1&quot; kann nicht angelegt werden.</source>
        <translation>The link &quot;%1&quot; cannot be created.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>&quot;%1&quot; kann nicht kopiert werden: %2</source>
        <translation>&quot;%1&quot; cannot be copied: %2</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Dieser Benutzername ist nicht erlaubt. Wählen Sie einen anderen
Namen für den neuen Benutzer.
</source>
        <translation>This user name is not allowed. Choose another
name for the new user.
</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Dieser Benutzername ist schon vorhanden. Wählen Sie einen anderen
Namen für den neuen Benutzer.
</source>
        <translation>This user name already exists. Choose another
name for the new user.
</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der Datenordner &quot;%1&quot; gehört schon einem anderen Benutzer. Wählen Sie einen anderen
Namen für den neuen Benutzer.
</source>
        <translation>The data folder &quot;%1&quot; already belongs to another user. Choose another
name for the new user.
</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Es existiert an dieser Stelle schon ein Datenordner mit dem Namen %1 .</source>
        <translation>A data folder named %1 already exists at this place.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der erste Benutzer kann nicht gelöscht werden.</source>
        <translation>The first user cannot be deleted.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der aktuelle Benutzer kann nicht gelöscht werden.</source>
        <translation>The current user cannot be deleted.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der Datenordner des Benutzers &quot;%1&quot; liegt nicht in seinem Basisordner.</source>
        <translation>The data folder of the user &quot;%1&quot; is not in its base folder.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der Datenordner &quot;%1&quot; gehört auch dem Benutzer &quot;%2&quot;.</source>
        <translation>The data folder &quot;%1&quot; also belongs to the user &quot;%2&quot;.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der Datenordner &quot;%1&quot; wird gerade benutzt.</source>
        <translation>The data folder &quot;%1&quot; is in use.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>&quot;%1&quot; ist kein Datenordner.</source>
        <translation>&quot;%1&quot; is not a data folder.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der Datenordner &quot;%1&quot; kann nicht gelöscht werden.</source>
        <translation>The data folder &quot;%1&quot; cannot be deleted.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der Datenordner &quot;%1&quot; wurde nicht gefunden.</source>
        <translation>The data folder &quot;%1&quot; was not found.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der Zielordner ist ungültig.</source>
        <translation>The target folder is invalid.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Ein Datenordner kann nicht in sich selbst verschoben werden.</source>
        <translation>A data folder cannot be moved into itself.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Die Kopie konnte nicht auf den Datenträger geschrieben werden.</source>
        <translation>The copy could not be written to the disk.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Die Kopie kann nicht in &quot;%1&quot; umbenannt werden.</source>
        <translation>The copy cannot be renamed to &quot;%1&quot;.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der Datenordner wurde nicht verschoben. %1</source>
        <translation>The data folder was not moved. %1</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Der alte Datenordner &quot;%1&quot; konnte nicht ganz entfernt werden.</source>
        <translation>The old data folder &quot;%1&quot; could not be removed completely.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Dieser Ordner ist kein Datenordner von Brisel.</source>
        <translation>This folder is not a Brisel data folder.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Datenordner können nicht importiert werden.
Der Ordnername ist als Benutzername nicht erlaubt.</source>
        <translation>Data folders cannot be imported.
The folder name is not allowed as a user name.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Datenordner können nicht importiert werden.
Dieser Benutzername ist schon vorhanden.</source>
        <translation>Data folders cannot be imported.
This user name already exists.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>Die privaten Schlüssel der Zertifikate konnten nicht neu geschrieben werden.</source>
        <translation>The private keys of the certificates could not be written anew.</translation>
    </message>
    <message>
        <location filename="shell/settings/ProgramUsers.cpp"/>
        <source>.verschieben</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/ProxySettings.cpp"/>
        <source>http=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>support@tolvar.de</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Hauptoptionen</source>
        <translation>Main Options</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Nachrichten Index</source>
        <translation>Message Index</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Adressbuch</source>
        <translation>Address Book</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Optionen</source>
        <translation>Options</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Mailordner</source>
        <translation>Mail Folder</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Adressenhistorie</source>
        <translation>Address History</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Kalenderhistorie</source>
        <translation>Calendar History</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Kalender &amp; Aufgaben</source>
        <translation>Calendar &amp; Tasks</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Tolvar Backup*.zip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Temporärer Empfang</source>
        <translation>Temporary Receiving</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Ordnerarchiv</source>
        <translation>Folder Archive</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Programmordner</source>
        <translation>Program Folder</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Datenordner</source>
        <translation>Data Folder</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Dokumente</source>
        <translation>Documents</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Benutzerordner</source>
        <translation>User Folder</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Computername</source>
        <translation>Computer Name</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Tolvar Mailprogramm</source>
        <translation>Tolvar Mail Program</translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Legaltrademark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Originalfilename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Productname</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Qt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Qt 6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>GMime 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>OpenSSL 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>Hunspell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>----&gt; System/Exe-Info:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source> Anfrage </source>
        <translation> Request </translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source>kennwort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/SupportInfo.cpp"/>
        <source> System-Info </source>
        <translation> System Info </translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogInfo.cpp"/>
        <source>Es steht kein Editor für neue Nachrichten zur Verfügung.</source>
        <translation>No editor for new messages is available.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogInfo.cpp"/>
        <source>Homepage: &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogInfo.cpp"/>
        <source>Fragen? &lt;a href=&quot;mailto:%1&quot;&gt;%1&lt;/a&gt;</source>
        <translation>Questions? &lt;a href=&quot;mailto:%1&quot;&gt;%1&lt;/a&gt;</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogInfo.cpp"/>
        <source>Verzeichnis</source>
        <translation>Folder</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogInfo.cpp"/>
        <source>Support-Mail erzeugen</source>
        <translation>Create Support Mail</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogInfo.cpp"/>
        <source>Verzeichnisse</source>
        <translation>Folders</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogInfo.cpp"/>
        <source>Systeminformationen</source>
        <translation>System Information</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogInfo.cpp"/>
        <source>Version: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogUserSelect.cpp"/>
        <source>Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogUserSelect.cpp"/>
        <source>Symbole ändern</source>
        <translation>Change Icons</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogUserSelect.cpp"/>
        <source>Sie haben noch keinen Benutzer ausgewählt.

Markieren Sie in der Liste den Benutzer.</source>
        <translation>You have not chosen a user yet.

Select the user in the list.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogUserSelect.cpp"/>
        <source>Das Verzeichnis &quot;</source>
        <translation>The folder &quot;</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogUserSelect.cpp"/>
        <source>&quot; existiert nicht. 
Prüfen Sie den Namen des Hauptverzeichnisses
&quot;</source>
        <translation>&quot; does not exist. 
Check the name of the main folder
&quot;</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEDialogUserSelect.cpp"/>
        <source>&quot; in der brisel.ini.</source>
        <translation>&quot; in brisel.ini.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>Info über Tolvar</source>
        <translation>About Tolvar</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>Online FAQ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>&lt;h3&gt;Einstellungen und Optionen verwalten&lt;/h3&gt;</source>
        <translation>&lt;h3&gt;Manage settings and options&lt;/h3&gt;</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>Benutzer verwalten, Datenordner verschieben</source>
        <translation>Manage users, move data folders</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>E-Mail Konten</source>
        <translation>E-Mail Accounts</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>eMail Konten neu erstellen, bearbeiten und löschen</source>
        <translation>Create, edit and delete e-mail accounts</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>beliebige Textbausteine erstellen und bearbeiten</source>
        <translation>Create and edit any text blocks</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>Filterregeln für den Empfang und Versand von POP3-Konten</source>
        <translation>Filter rules for receiving and sending of POP3 accounts</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>Vorlagen fuer das Schreiben von Nachrichten verwalten</source>
        <translation>Manage templates for writing messages</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>detaillierte Einstellung diverser Optionen</source>
        <translation>Detailed setting of various options</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>Sende- und Empfangsprotokolle</source>
        <translation>Send and receive logs</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEMainSettings.cpp"/>
        <source>Signaturen verwalten</source>
        <translation>Manage Signatures</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEProxyDlg.cpp"/>
        <source>Proxy Einstellungen</source>
        <translation>Proxy Settings</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEProxyDlg.cpp"/>
        <source>color: #b00000;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEProxyDlg.cpp"/>
        <source>Der Proxyport muss zwischen 1 und 65535 liegen.</source>
        <translation>The proxy port must be between 1 and 65535.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEProxyDlg.cpp"/>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEProxyDlg.cpp"/>
        <source>Proxyserver:</source>
        <translation>Proxy server:</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEProxyDlg.cpp"/>
        <source>Proxyport:</source>
        <translation>Proxy port:</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXEProxyDlg.cpp"/>
        <source>Benutzername:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Group_%1_%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>eHighLight%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>AdvCS%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Markierung %1</source>
        <translation>Mark %1</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Tolvar als Standard eMail-Programm registrieren. (Administratorrechte erforderlich).</source>
        <translation>Register Tolvar as the default e-mail program. (Administrator rights required).</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Alle Optionseinstellungen, Fenstergrössen, Symbolleisten etc. werden auf ihre ursprüngliche Einstellungen zurückgesetzt. Anschliessend müssen Sie das Programm neu starten.</source>
        <translation>All option settings, window sizes, toolbars etc. are reset to their original settings. Afterwards you must restart the program.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Beispieltext Beispieltext</source>
        <translation>Sample text Sample text</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Timeout: Zeit in Sekunden, bis eine Verbindungsaufnahme erfolgslos abgebrochen wird ( Eintrag 0: kein Timeout ).</source>
        <translation>Timeout: time in seconds until an attempt to connect is given up ( entry 0: no timeout ).</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>HTML Nachrichten können Bilder aus dem Internet nachträglich dazuladen. Hierzu muss eine Onlineverbindung bestehen. Aktivieren Sie diese Option, wenn Sie die Bilder in den Nachrichten sehen wollen.</source>
        <translation>HTML messages can load pictures from the Internet afterwards. This needs an online connection. Activate this option if you want to see the pictures in the messages.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Cloud</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Anhänge können in Ihren Cloud Speicher gesichert werden. Geben Sie hier Ihren Cloud Server an und testen Sie die Verbindung.</source>
        <translation>Attachments can be saved to your cloud storage. Enter your cloud server here and test the connection.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Fehler, kann Optionen nicht einlesen </source>
        <translation>Error, cannot read the options </translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Sie haben die Optionen geändert.
Sollen diese Änderungen gespeichert werden?</source>
        <translation>You have changed the options.
Save these changes?</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Nächste Datensicherung am: </source>
        <translation>Next backup on: </translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Automatisch</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>background-color: %1;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Zurücksetzen</source>
        <translation>Reset</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Die Optionen konnten nicht zurückgesetzt werden.</source>
        <translation>The options could not be reset.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Tolvar wurde erfolgreich zurückgesetzt</source>
        <translation>Tolvar was reset</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>AdvColorSelector%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Sound (*.wav)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Sie müssen Tolvar mit Administrations-Rechten starten um Tolvar als Standard-eMail-Programm einzurichten.</source>
        <translation>You must start Tolvar with administrator rights to set Tolvar up as the default e-mail program.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Tolvar konnte nicht als Standard-Mailprogramm eingerichtet werden.
</source>
        <translation>Tolvar could not be set up as the default mail program.
</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Die Einrichtung als Standard-Mailprogramm konnte nicht entfernt werden.
</source>
        <translation>The setting as the default mail program could not be removed.
</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Webbugliste noch nicht vorhanden</source>
        <translation>Web bug list does not exist yet</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Web Bug Liste bearbeiten</source>
        <translation>Edit Web Bug List</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Alles zurücksetzen</source>
        <translation>Reset Everything</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Einstellungen und Auswahl  Cloud Speicher</source>
        <translation>Settings and choice of cloud storage</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Registrieren</source>
        <translation>Register</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Englisch</source>
        <translation>English</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Abspielen</source>
        <translation>Play</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Proxyserver</source>
        <translation>Proxy server</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Feiertage hinzufügen</source>
        <translation>Add Holidays</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsOptions.cpp"/>
        <source>Heading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>&lt;b&gt;Protokolle&lt;/b&gt;&lt;br&gt;diverse Protokolle ansehen, speichern, drucken oder löschen</source>
        <translation>&lt;b&gt;Logs&lt;/b&gt;&lt;br&gt;view, save, print or delete various logs</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Protokoll löschen</source>
        <translation>Delete Log</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>AOPMemo%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>--- Das Protokoll für dieses Konto ist nicht aktiviert ---

Das Protokoll wird mit dem Haken am Kontonamen zukünftig aktiviert
</source>
        <translation>--- The log for this account is not activated ---

The log is activated from now on with the tick at the account name
</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Empfangs- und Versandprotokoll
Soll das Protokoll aktiviert werden?
Für das markierte Konto wird zukünftig der Empfang und Versand protokolliert</source>
        <translation type="obsolete">Receive and send log
Activate the log?
Receiving and sending will be logged from now on for the selected account</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Empfangs- und Versandprotokoll
Soll das Protokoll deaktiviert werden?
Für das markierte Konto wird zukünftig der Empfang und Versand nicht protokolliert</source>
        <translation>Receive and send log
Deactivate the log?
Receiving and sending will no longer be logged for the selected account</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Die Datei konnte nicht gespeichert werden.
</source>
        <translation>The file could not be saved.
</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Allgemein Protokoll</source>
        <translation>General Log</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Empfangsprotokoll</source>
        <translation>Receive Log</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Sendeprotokoll</source>
        <translation>Send Log</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Protokoll Filterregeln</source>
        <translation>Filter Rules Log</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Empfangs- und Versandprotokoll
Soll das Protokoll aktiviert werden?
Für das markierte Konto wird zukünftig der Empfang und Versand protokolliert
4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsProtocols.cpp"/>
        <source>Empfangs- und Versandprotokoll
Soll das Protokoll deaktiviert werden?
Für das markierte Konto wird zukünftig der Empfang und Versand nicht protokolliert
4
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Benutzername</source>
        <translation>User Name</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Name des neuen Benutzers:</source>
        <translation>Name of the new user:</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Benutzer-Einstellungen</source>
        <translation>User Settings</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>&lt;b&gt;Benutzer&lt;/b&gt;&lt;br&gt;Benutzer hinzufügen, bearbeiten oder löschen</source>
        <translation>&lt;b&gt;Users&lt;/b&gt;&lt;br&gt;add, edit or delete users</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Neuer Benutzer</source>
        <translation>New User</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Eintrag löschen</source>
        <translation>Delete Entry</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Die Benutzerliste konnte nicht gespeichert werden.</source>
        <translation>The user list could not be saved.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Das Programm wird beendet und muss neu gestartet werden.</source>
        <translation>The program will close and must be started again.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Alle Mails und Konten des Benutzers werden gelöscht.

Sind Sie sicher, dass Sie diesen Benutzer löschen wollen?</source>
        <translation>All mails and accounts of the user will be deleted.

Are you sure you want to delete this user?</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Der Benutzer und die zugehörigen Daten wurden gelöscht.
Das Programm wird beendet.</source>
        <translation>The user and the data belonging to it were deleted.
The program will close.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Die Daten des Benutzers &quot;%1&quot; befinden sich im Verzeichnis &quot;%2&quot;.
Soll der Datenordner verschoben werden?</source>
        <translation>The data of the user &quot;%1&quot; is in the folder &quot;%2&quot;.
Move the data folder?</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Der Datenordner kann nicht verschoben werden, solange Nachrichten empfangen, gesendet, kopiert oder komprimiert werden.</source>
        <translation>The data folder cannot be moved while messages are being received, sent, copied or compacted.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Der Datenordner des Benutzers ist verschoben worden.
Das Programm wird beendet.

Die Daten stehen nach einem Neustart im neuen Verzeichnis zur Verfügung.</source>
        <translation>The user&apos;s data folder was moved.
The program will close.

The data is available in the new folder after a restart.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Sie können nur den aktuellen Benutzerzugang mit einem 
Passwort versehen. Wollen Sie fortfahren?</source>
        <translation type="obsolete">You can only give the current user access a 
password. Do you want to continue?</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Die Konten konnten nicht verschlüsselt gespeichert werden.</source>
        <translation>The accounts could not be saved encrypted.</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Sie können den Passwortschutz nur für den aktuellen 
Benutzerzugang ändern. Wollen Sie fortfahren?</source>
        <translation type="obsolete">You can only change the password protection for the current 
user access. Do you want to continue?</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Passwort entfernen</source>
        <translation>Remove Password</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Datenordner verschieben</source>
        <translation>Move Data Folder</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Datenordner importieren</source>
        <translation>Import Data Folder</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Das Passwort wurde nicht entfernt und bleibt bestehen.
%1</source>
        <translation>The password was not removed and stays in force.
%1</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Sie können nur den aktuellen Benutzerzugang „%1“ mit einem Passwort versehen.
Wollen Sie fortfahren?</source>
        <translation>You can only protect the current user account “%1” with a password.
Do you want to continue?</translation>
    </message>
    <message>
        <location filename="shell/settings/TfmXESettingsUser.cpp"/>
        <source>Sie können den Passwortschutz nur für den aktuellen Benutzerzugang „%1“ ändern.
Wollen Sie fortfahren?</source>
        <translation>You can only change the password protection of the current user account “%1”.
Do you want to continue?</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Gesendete Mails</source>
        <translation>Sent Mails</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Gelöschte Mails</source>
        <translation>Deleted Mails</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Die Ordnerstruktur ist defekt und wird neu eingelesen</source>
        <translation>The folder structure is damaged and is read again</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Aufgabe</source>
        <translation>Task</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Task</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Ordner kann nicht auf die Standardordner verschoben werden.</source>
        <translation>A folder cannot be moved onto the standard folders.</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Der Zielordner ist der gleiche wie der Quellordner</source>
        <translation>The target folder is the same as the source folder</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Kann den Ordner nicht auf einen Unterordner verschieben.</source>
        <translation>Cannot move the folder onto a subfolder.</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Indy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Archiverte Ordner</source>
        <translation>Archived Folders</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Die Nachrichten konnten nicht verschoben werden; der Ordner bleibt.</source>
        <translation type="obsolete">The messages could not be moved; the folder stays.</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Die Nachrichten des Ordners &quot;%1&quot; konnten nicht nach &quot;gelöschte Mails&quot; verschoben werden (ist die Festplatte voll?); der Ordner bleibt.</source>
        <translation>The messages of the folder &quot;%1&quot; could not be moved to &quot;Deleted Mails&quot; (is the disk full?); the folder stays.</translation>
    </message>
    <message>
        <location filename="shell/tree/FolderTreePane.cpp"/>
        <source>Verschiebung nicht vorzumerken, die Nachrichten werden kopiert</source>
        <translation>Move could not be recorded, the messages are copied</translation>
    </message>
    <message>
        <location filename="store/AdvancedSearch.h"/>
        <source>Erweiterte Suche</source>
        <translation>Advanced Search</translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>Tolvar Archive%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>Fehler. Archivierung unvollständig
%1</source>
        <translation>Error. Archiving incomplete
%1</translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>%1 %2 geschrieben
</source>
        <translation type="obsolete">%1 %2 written
</translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>Archivierung beendet
</source>
        <translation type="obsolete">Archiving finished
</translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>Keinen Recorder gefunden</source>
        <translation>No recorder found</translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>dd.MM.yyyy hh:mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>%1 vorhanden</source>
        <translation>%1 present</translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>Kann Mail &quot;%1&quot; nicht lesen</source>
        <translation>Cannot read mail &quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>Fehler. Archivierung unvollständig</source>
        <translation>Error. Archiving incomplete</translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>%1 geschrieben</source>
        <translation>%1 written</translation>
    </message>
    <message>
        <location filename="store/CDArchive.cpp"/>
        <source>Archivierung beendet</source>
        <translation>Archiving finished</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Unbekannter Fehler (%1)</source>
        <translation>Unknown error (%1)</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Eine unbekannte Eigenschaft wurde gefunden und ignoriert
( IMAPI_S_PROPERTIESIGNORED )</source>
        <translation>An unknown property was found and ignored
( IMAPI_S_PROPERTIESIGNORED )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Buffer ist zu klein
( IMAPI_S_BUFFER_TO_SMALL )</source>
        <translation>Buffer is too small
( IMAPI_S_BUFFER_TO_SMALL )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Imapi Schnittstelle wurde nicht initialisiert
( IMAPI_E_NOTOPENED )</source>
        <translation>The IMAPI interface was not initialised
( IMAPI_E_NOTOPENED )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Ein Rekorder Objekt ist nicht initialisiert.
( IMAPI_E_NOTINITIALIZED )</source>
        <translation>A recorder object is not initialised.
( IMAPI_E_NOTINITIALIZED )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Ein generischer Fehler ist aufgetreten.
( IMAPI_E_GENERIC )</source>
        <translation>A generic error occurred.
( IMAPI_E_GENERIC )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Keine CD im Gerät.
( IMAPI_E_MEDIUM_NOTPRESENT )</source>
        <translation>No CD in the drive.
( IMAPI_E_MEDIUM_NOTPRESENT )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Dieser Medientyp kann nicht benutzt werden.
( IMAPI_E_MEDIUM_INVALIDTYPE )</source>
        <translation>This media type cannot be used.
( IMAPI_E_MEDIUM_INVALIDTYPE )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Rekorder unterstützt keine Eigenschaften
( IMAPI_E_DEVICE_NOPROPERTIES ) </source>
        <translation>The recorder supports no properties
( IMAPI_E_DEVICE_NOPROPERTIES ) </translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Das Gerät ist in Benutzung
( IMAPI_E_DEVICE_NOTACCESSIBLE )</source>
        <translation>The device is in use
( IMAPI_E_DEVICE_NOTACCESSIBLE )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Das Gerät wurde aus dem System entfernt
( IMAPI_E_DEVICE_NOTPRESENT )</source>
        <translation>The device was removed from the system
( IMAPI_E_DEVICE_NOTPRESENT )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>ungültiger Gerätetyp
( IMAPI_E_DEVICE_INVALIDTYPE )</source>
        <translation>invalid device type
( IMAPI_E_DEVICE_INVALIDTYPE )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Das Laufwerksinterface kann nicht zum Schreiben initialisiert werden.
( IMAPI_E_INITIALIZE_WRITE )</source>
        <translation>The drive interface cannot be initialised for writing.
( IMAPI_E_INITIALIZE_WRITE )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Das Laufwerksinterface kann nicht zum Schliessen initialisiert werden.
( IMAPI_E_INITIALIZE_ENDWRITE )</source>
        <translation>The drive interface cannot be initialised for closing.
( IMAPI_E_INITIALIZE_ENDWRITE )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Fehler während Dateizugriff oder automatischem Einfügen
( IMAPI_E_FILESYSTEM )</source>
        <translation>Error during file access or automatic insertion
( IMAPI_E_FILESYSTEM )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Fehler während des Schreibens eines Images.
( IMAPI_E_FILEACCESS )</source>
        <translation>Error while writing an image.
( IMAPI_E_FILEACCESS )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Fehler während des Versuchs Geräteinformationen zu lesen
( IMAPI_E_DISCINFO )</source>
        <translation>Error while trying to read device information
( IMAPI_E_DISCINFO )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Eine Auditrack ist zum Schreiben nicht geöffnet.
( IMAPI_E_TRACKNOTOPEN )</source>
        <translation>An audio track is not open for writing.
( IMAPI_E_TRACKNOTOPEN )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Ein offener Audiotrack ist gestaffelt
( IMAPI_E_TRACKOPEN )</source>
        <translation>An open audio track is staged
( IMAPI_E_TRACKOPEN )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>CD/DVD voll. Auf dieses Medium können keine weiteren Daten geschrieben werden.
( IMAPI_E_DISCFULL )</source>
        <translation>CD/DVD full. No more data can be written to this medium.
( IMAPI_E_DISCFULL )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Die Anwendung versucht einen falsches Namenselement ( bad joliet )
auf die CD/DVD zu schreiben. ( BADJOLIETNAME )</source>
        <translation>The application tries to write a wrong name element ( bad joliet )
to the CD/DVD. ( BADJOLIETNAME )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Das Image ist für das Brennen nicht geeignet
( IMAPI_E_INVALIDIMAGE )</source>
        <translation>The image is not suitable for burning
( IMAPI_E_INVALIDIMAGE )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Ein aktiver Formmaster wurde nicht ausgewählt.
( IMAPI_E_NOACTIVEFORMAT )</source>
        <translation>No active format master was chosen.
( IMAPI_E_NOACTIVEFORMAT )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Ein aktiver Rekorder wurde nicht ausgewählt
( IMAPI_E_NOACTIVERECORDER )</source>
        <translation>No active recorder was chosen
( IMAPI_E_NOACTIVERECORDER )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Das Joliet-Format wurde aufgerufen, während Redbook (Audio) das aktive Format war.
( IMAPI_E_WRONGFORMAT )
</source>
        <translation>The Joliet format was called while Redbook (audio) was the active format.
( IMAPI_E_WRONGFORMAT )
</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Imapi-Schnittstelle ist schon geöffnet
( IMAPI_E_ALREADYOPEN )</source>
        <translation>The IMAPI interface is already open
( IMAPI_E_ALREADYOPEN )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Die Multi-Session CD wurde entfernt
( IMAPI_E_WRONGDISC )</source>
        <translation>The multi-session CD was removed
( IMAPI_E_WRONGDISC )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Die Datei die hinzugefügt werden soll ist im image vorhanden, allerdings ohne das &quot;Überschreiben&quot; Flag
( IMAPI_E_FILEEXISTS )
</source>
        <translation>The file to add is in the image already, but without the &quot;overwrite&quot; flag
( IMAPI_E_FILEEXISTS )
</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Ein anderer Recorder wurde bereits ausgewählt.
( IMAPI_E_STASHINUSE )</source>
        <translation>Another recorder was already chosen.
( IMAPI_E_STASHINUSE )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Erfolreiches Streaming ging verloren. Vermutlich ein buffer under-run
( IMAPI_E_LOSS_OF_STREAMING )</source>
        <translation>Streaming was lost. Probably a buffer under-run
( IMAPI_E_LOSS_OF_STREAMING )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Das Image ist auf einem komprimierten Volumen und kann nicht gelesen werden
( IMAPI_E_COMPRESSEDSTASH )</source>
        <translation>The image is on a compressed volume and cannot be read
( IMAPI_E_COMPRESSEDSTASH )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Das Image ist auf einem verschlüsseltem Volumen und kann nicht gelesen werden
( IMAPI_E_ENCRYPTEDSTASH )</source>
        <translation>The image is on an encrypted volume and cannot be read
( IMAPI_E_ENCRYPTEDSTASH )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Nicht genug freier Speicher um die Brenn-Dateien zu erstellen
( IMAPI_E_NOTENOUGHDISKFORSTASH )</source>
        <translation>Not enough free space to create the burn files
( IMAPI_E_NOTENOUGHDISKFORSTASH )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Die slektierten Brenn-Dateien sind auf einem beweglichen Medium
( IMAPI_E_REMOVABLESTASH )</source>
        <translation>The selected burn files are on a removable medium
( IMAPI_E_REMOVABLESTASH )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Kann nicht auf das Medium schreiben
( IMAPI_E_CANNOT_WRITE_TO_MEDIA )</source>
        <translation>Cannot write to the medium
( IMAPI_E_CANNOT_WRITE_TO_MEDIA )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Track ist zu klein
( IMAPI_E_TRACK_NOT_BIG_ENOUGH )</source>
        <translation>Track is too small
( IMAPI_E_TRACK_NOT_BIG_ENOUGH )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Versuche eine bootfähige CD/DVD auf einer nicht leeren Disk zu erstellen
( IMAPI_E_BOOTIMAGE_AND_NONBLANK_DISC )</source>
        <translation>Trying to create a bootable CD/DVD on a disc that is not blank
( IMAPI_E_BOOTIMAGE_AND_NONBLANK_DISC )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Benutzerabbruch
( IMAPI_E_USERABORT )</source>
        <translation>Cancelled by the user
( IMAPI_E_USERABORT )</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Recordertyp : CDR</source>
        <translation>Recorder type : CDR</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Recordertyp : CDRW</source>
        <translation>Recorder type : CDRW</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>WriteSpeed : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Status : Idle</source>
        <translation>Status : idle</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Status : open</source>
        <translation>Status : open</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>Status : burning</source>
        <translation>Status : burning</translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>CD-ROM XA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>unknown format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/CDBurn.cpp"/>
        <source>special format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Reste eines früheren Umschreibens</source>
        <translation>Remains of an earlier rewrite</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Löschen fehlgeschlagen</source>
        <translation>Deleting failed</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Prüfblock unvollständig</source>
        <translation>Check block incomplete</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Compress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>%1: beschädigter Datensatz bei %2 übersprungen</source>
        <translation>%1: damaged record at %2 skipped</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Ordnerdatei größer als 2 GB</source>
        <translation>Folder file larger than 2 GB</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Prüfung der neuen Datei</source>
        <translation>Check of the new file</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Umbenennen fehlgeschlagen</source>
        <translation>Renaming failed</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Start Mailordner: %1 komprimieren. Dateigrösse: %2</source>
        <translation>Start mail folder: compacting %1. File size: %2</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Ende  Mailordner: %1 komprimiert. neue Dateigrösse: %2</source>
        <translation>End   mail folder: %1 compacted. New file size: %2</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Kann Datei %1 nicht komprimieren</source>
        <translation>Cannot compact file %1</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Dieser Ordner %1 
kann nicht komprimiert werden. Die Daten sind nicht konsistent.
Verschieben Sie die Mails dieses Ordner in einen Ablageordner
und löschen alle Mails in diesem Ordner.</source>
        <translation>This folder %1 
cannot be compacted. The data is not consistent.
Move the mails of this folder into an archive folder
and delete all mails in this folder.</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Komprimieren:
Kann Datei %1
nicht in Datei %2
umbenennen</source>
        <translation>Compacting:
Cannot rename file %1
to file %2</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Remove Compress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source> size to delete: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Beschädigte Daten nicht zu sichern</source>
        <translation>Damaged data could not be saved</translation>
    </message>
    <message>
        <location filename="store/Compaction.cpp"/>
        <source>Der Ordner %1 enthielt beschädigte Daten (%2 Byte). Sie wurden nicht in den komprimierten Ordner übernommen, aber in der Datei
%3
gesichert.</source>
        <translation>The folder %1 held damaged data (%2 bytes). It was not taken into the compacted folder but saved in the file
%3
.</translation>
    </message>
    <message>
        <location filename="store/FolderArchive.cpp"/>
        <source>Der Ordner &quot;%1&quot; ist verschlüsselt und wurde ohne sein Passwort nicht archiviert.</source>
        <translation>The folder &quot;%1&quot; is encrypted and was not archived without its password.</translation>
    </message>
    <message>
        <location filename="store/FolderArchive.cpp"/>
        <source>Ordner geändert, archivierte Nachrichten nicht entfernt: </source>
        <translation>Folder changed, archived messages not removed: </translation>
    </message>
    <message>
        <location filename="store/FolderArchive.cpp"/>
        <source>Fehler beim Schreiben in Datei %1</source>
        <translation>Error writing to file %1</translation>
    </message>
    <message>
        <location filename="store/FolderArchive.cpp"/>
        <source>Der Ordner &quot;%1&quot; hat die Größe von 2 GB erreicht. Es wurden nur %2 Nachrichten wiederhergestellt.</source>
        <translation>The folder &quot;%1&quot; has reached the size of 2 GB. Only %2 messages were restored.</translation>
    </message>
    <message>
        <location filename="store/FolderArchive.cpp"/>
        <source>Fehler beim Wiederherstellen von &quot;%1&quot;: %2</source>
        <translation>Error restoring &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <location filename="store/FolderArchive.cpp"/>
        <source>From </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderArchive.h"/>
        <source>Tolvar Archive.ini</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderArchive.h"/>
        <source>Tolvar Archive.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>%1 besteht bereits</source>
        <translation>%1 already exists</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>kein Passwort</source>
        <translation>no password</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>falsches Passwort</source>
        <translation>wrong password</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>%1 fehlt</source>
        <translation>%1 is missing</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Prüfblock nicht geschrieben</source>
        <translation>Check block not written</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Datensatz bei %1 beschädigt</source>
        <translation type="obsolete">Record at %1 damaged</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Bitte warten.... schreibe Mail %1</source>
        <translation>Please wait.... writing mail %1</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Der Ordner %1 konnte nicht umgewandelt werden.
%2</source>
        <translation>The folder %1 could not be converted.
%2</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Kann Nachrichten nicht restaurieren.</source>
        <translation>Cannot restore messages.</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Posteingang Server.ms1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Brisel Notizen.ms1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Recover</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Folgende(r) Datenordner:
%1
sind nicht in Ihrer Ordnerliste.
Soll(en) diese(r) Ordner wiederhergestellt werden?</source>
        <translation>The following data folder(s):
%1
are not in your folder list.
Restore these folder(s)?</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Beim nächsten Start wird erneut nach dem Wiederherstellen der Datenordner gefragt.
Sollen die Datenordner dauerhaft gelöscht werden?</source>
        <translation>At the next start you will be asked again to restore the data folders.
Delete the data folders permanently?</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Brisel----&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Brisel----&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Beschädigte Daten bei %1 nicht gesichert</source>
        <translation>Damaged data at %1 not saved</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Datensatz bei %1 nicht lesbar</source>
        <translation>Record at %1 not readable</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Bitte warten.... lese Mail %1</source>
        <translation>Please wait.... reading mail %1</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>Der Ordner %1 enthielt beschädigte Daten (%2 Stelle(n)). Alle unbeschädigten Nachrichten wurden umgewandelt; die beschädigten Daten liegen unverändert in der Datei
%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>%1: %2 Form nach der Datei übernommen</source>
        <translation>%1: %2 form taken from the file</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>verschlüsselte</source>
        <translation>enciphered</translation>
    </message>
    <message>
        <location filename="store/FolderConversion.cpp"/>
        <source>unverschlüsselte</source>
        <translation>unenciphered</translation>
    </message>
    <message>
        <location filename="store/FolderRewrite.cpp"/>
        <source>%1 entfernt (Umwandlung war abgeschlossen)</source>
        <translation>%1 removed (conversion was complete)</translation>
    </message>
    <message>
        <location filename="store/FolderRewrite.cpp"/>
        <source>%1 wiederhergestellt</source>
        <translation>%1 restored</translation>
    </message>
    <message>
        <location filename="store/FolderRewrite.cpp"/>
        <source>%1 und %2 bestehen beide; bitte prüfen</source>
        <translation>%1 and %2 both exist; please check</translation>
    </message>
    <message>
        <location filename="store/FolderRewrite.cpp"/>
        <source>%1 entfernt (unvollständig)</source>
        <translation>%1 removed (incomplete)</translation>
    </message>
    <message>
        <location filename="store/FolderRewrite.cpp"/>
        <source>*.ms1.part</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderRewrite.cpp"/>
        <source>*.msc.part</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderRewrite.cpp"/>
        <source>*.ms1.old</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderRewrite.cpp"/>
        <source>*.msc.old</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderSync.cpp"/>
        <source>Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderSync.cpp"/>
        <source>Die Datei %1 kann nicht gelesen werden.</source>
        <translation>The file %1 cannot be read.</translation>
    </message>
    <message>
        <location filename="store/FolderSync.cpp"/>
        <source>*.ms1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderSync.cpp"/>
        <source>Start </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderSync.cpp"/>
        <source>%1 Nachrichten von Ordner %2 synchronisiert</source>
        <translation>%1 messages of folder %2 synchronised</translation>
    </message>
    <message>
        <location filename="store/FolderSync.cpp"/>
        <source>End   </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderTreeFile.cpp"/>
        <source>%1 cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderTreeFile.cpp"/>
        <source>%1: damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderTreeFile.cpp"/>
        <source>%1: damaged node record %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderTreeFile.cpp"/>
        <source>Falscher TreeView-Level (%1)</source>
        <translation>Wrong tree view level (%1)</translation>
    </message>
    <message>
        <location filename="store/FolderTreeFile.cpp"/>
        <source>tree nested too deep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderTreeFile.cpp"/>
        <source>no tree</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FolderTreeFile.cpp"/>
        <source>Die Ordnerliste %1 konnte nicht gespeichert werden: %2</source>
        <translation>The folder list %1 could not be saved: %2</translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Op</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Sta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Pri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Agr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Cre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Due</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Beg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Rem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Int</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Fin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Don</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>$VBSMarkIdx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>$VBSMarks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>$VBSTasks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Sub</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Tex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/FollowUpReminders.cpp"/>
        <source>Cat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/IdMessage.h"/>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/IdMessage.h"/>
        <source>Cc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/IdMessage.h"/>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/IdMessage.h"/>
        <source>Content-Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/IdMessage.h"/>
        <source>Content-Transfer-Encoding</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>Can not flush file: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>Can not write file: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>Can not write the folder tree: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>Can not flush the mail folder: </source>
        <translation>Can not flush the mail folder: </translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>Can not write the folder tree</source>
        <translation>Can not write the folder tree</translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>1 Nachricht</source>
        <translation>1 message</translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>%1 Nachrichten</source>
        <translation>%1 messages</translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>Keine neue Nachricht: 1 Nachricht lag schon im Zielordner und wurde nicht noch einmal abgelegt.</source>
        <translation>No new message: 1 message was already in the target folder and was not filed again.</translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>Keine neue Nachricht: %1 Nachrichten lagen schon im Zielordner und wurden nicht noch einmal abgelegt.</source>
        <translation>No new message: %1 messages were already in the target folder and were not filed again.</translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>Es wurde keine Nachricht importiert.</source>
        <translation>No message was imported.</translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>%1 in den Ordner &quot;%2&quot; importiert.</source>
        <translation>%1 imported into the folder &quot;%2&quot;.</translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source>%1 in %2 Ordner importiert: %3.</source>
        <translation>%1 imported into %2 folders: %3.</translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source> 1 Nachricht lag schon im Zielordner und wurde nicht noch einmal abgelegt.</source>
        <translation> 1 message was already in the target folder and was not filed again.</translation>
    </message>
    <message>
        <location filename="store/ImportSpool.cpp"/>
        <source> %1 Nachrichten lagen schon im Zielordner und wurden nicht noch einmal abgelegt.</source>
        <translation> %1 messages were already in the target folder and were not filed again.</translation>
    </message>
    <message>
        <location filename="store/MailExport.cpp"/>
        <source>Kein Betreff</source>
        <translation>No Subject</translation>
    </message>
    <message>
        <location filename="store/MailExport.cpp"/>
        <source>Das Verzeichnis %1 kann nicht angelegt werden.</source>
        <translation>The folder %1 cannot be created.</translation>
    </message>
    <message>
        <location filename="store/MailExport.cpp"/>
        <source>Die Datei für &quot;%1&quot; kann nicht angelegt werden.</source>
        <translation>The file for &quot;%1&quot; cannot be created.</translation>
    </message>
    <message>
        <location filename="store/MailExport.cpp"/>
        <source>From - </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MailFolder.cpp"/>
        <source>X-TOLVAR-RECEIVED: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MailImport.cpp"/>
        <source>
Kein gültiger Mailheader.
Die Datei: %1
kann nicht importiert werden.</source>
        <translation>
No valid mail header.
The file: %1
cannot be imported.</translation>
    </message>
    <message>
        <location filename="store/MailImport.cpp"/>
        <source>Kein temporärer Ordner.</source>
        <translation>No temporary folder.</translation>
    </message>
    <message>
        <location filename="store/MailImport.cpp"/>
        <source>Kein freier Dateiname.</source>
        <translation>No free file name.</translation>
    </message>
    <message>
        <location filename="store/MailImport.cpp"/>
        <source>Thunderbird  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MailImport.cpp"/>
        <source>&#xd;
Dummyname&#xd;
</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="store/MailImport.cpp"/>
        <source>run=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MailImport.cpp"/>
        <source>&#xd;
Dummyname utf-8 run=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MailIndex.cpp"/>
        <source>Bitte warten.... indiziere Mail %1</source>
        <translation>Please wait.... indexing mail %1</translation>
    </message>
    <message>
        <location filename="store/MailIndex.cpp"/>
        <source>%1: %2 beschädigte Datensätze beim Indizieren übersprungen (der erste bei %3)</source>
        <translation>%1: %2 damaged records skipped while indexing (the first at %3)</translation>
    </message>
    <message>
        <location filename="store/MailIndex.cpp"/>
        <source>Die Ordnerdatei %1 ist größer als 2 GB; die Nachrichten hinter dieser Grenze können nicht gelesen werden.</source>
        <translation>The folder file %1 is larger than 2 GB; the messages beyond this limit cannot be read.</translation>
    </message>
    <message>
        <location filename="store/MailIndex.cpp"/>
        <source>Received</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MailIndex.cpp"/>
        <source>cc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MailIndex.cpp"/>
        <source>Index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MailIndex.cpp"/>
        <source>%1: %2 Nachrichten hinter dem Index nachgetragen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MailListModel.cpp"/>
        <source>(Kein Empfänger)</source>
        <translation>(No Recipient)</translation>
    </message>
    <message>
        <location filename="store/MailListModel.cpp"/>
        <source>(Kein Absender)</source>
        <translation>(No Sender)</translation>
    </message>
    <message>
        <location filename="store/MailListModel.cpp"/>
        <source>(Kein Betreff)</source>
        <translation>(No Subject)</translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Mon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Tue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Wed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Thu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Fri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Sat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Sun</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Jan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Feb</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Mar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Apr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>May</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Jun</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Jul</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Aug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Sep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Oct</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Nov</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MboxCodec.cpp"/>
        <source>Dec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MessageNotes.cpp"/>
        <source>Die Notizdatei war beschädigt und wurde als %1 beiseitegelegt.</source>
        <translation>The notes file was damaged and was put aside as %1.</translation>
    </message>
    <message>
        <location filename="store/MessageParts.cpp"/>
        <source>charset=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MessageParts.cpp"/>
        <source>attachment;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MessageParts.cpp"/>
        <source>Bcc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MessageParts.cpp"/>
        <source>charset=utf-8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MessageParts.cpp"/>
        <source>Message-Id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MoveJournal.cpp"/>
        <source>Verschieben</source>
        <translation>Move</translation>
    </message>
    <message>
        <location filename="store/MoveJournal.cpp"/>
        <source>%1: %2 Bytes einer abgebrochenen Verschiebung abgeschnitten</source>
        <translation>%1: %2 bytes of a cancelled move cut off</translation>
    </message>
    <message>
        <location filename="store/MoveJournal.cpp"/>
        <source>%1: Verschiebung nach %2 beendet, %3 Originale gelöscht markiert, %4 nicht geprüft</source>
        <translation>%1: move to %2 finished, %3 originals marked deleted, %4 not checked</translation>
    </message>
    <message>
        <location filename="store/MoveJournal.cpp"/>
        <source>move-%1-%2.mvj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MoveJournal.cpp"/>
        <source>*.mvj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MoveJournal.cpp"/>
        <source>%1: abgebrochene Verschiebung von %2 nach %3 nicht bearbeitet, beide Ordner bleiben, wie sie sind</source>
        <translation>%1: cancelled move from %2 to %3 not handled, both folders stay as they are</translation>
    </message>
    <message>
        <location filename="store/MoveJournal.cpp"/>
        <source>Tolvar move 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/MoveJournal.cpp"/>
        <source>%1: Verschiebejournal nicht gelesen (%2)%3, beide Ordner bleiben, wie sie sind</source>
        <translation>%1: move journal not read (%2)%3, both folders stay as they are</translation>
    </message>
    <message>
        <location filename="store/MoveJournal.cpp"/>
        <source>, beiseitegelegt als </source>
        <translation>, set aside as </translation>
    </message>
    <message>
        <location filename="store/OrdnerFile.cpp"/>
        <source>Das Passwort ist falsch.

Der verschlüsselte Ordner kann nicht geöffnet werden.</source>
        <translation>The password is wrong.

The encrypted folder cannot be opened.</translation>
    </message>
    <message>
        <location filename="store/OrdnerFile.cpp"/>
        <source>Kein Ordnerpasswort; die Nachricht wurde nicht gespeichert.</source>
        <translation>No folder password; the message was not saved.</translation>
    </message>
    <message>
        <location filename="store/OrdnerFile.cpp"/>
        <source>Die Ordnerdatei ist voll (2 GB); die Nachricht wurde nicht gespeichert.</source>
        <translation>The folder file is full (2 GB); the message was not saved.</translation>
    </message>
    <message>
        <location filename="store/OrdnerFile.cpp"/>
        <source>%1: unvollständiger Datensatz am Dateiende abgeschnitten (%2 Bytes ab %3)</source>
        <translation>%1: incomplete record at the end of the file cut off (%2 bytes from %3)</translation>
    </message>
    <message>
        <location filename="store/OrdnerFile.cpp"/>
        <source>&#xd;
Brisel----&lt;&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OrdnerFile.cpp"/>
        <source>&#xd;
Brisel----&gt;&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OrdnerFile.cpp"/>
        <source>Fehler beim Schreiben in Datei %1: %2 Die Nachricht wurde nicht gespeichert.</source>
        <translation>Error writing to file %1: %2 The message was not saved.</translation>
    </message>
    <message>
        <location filename="store/OrdnerFile.cpp"/>
        <source> Der unvollständige Datensatz am Dateiende konnte nicht entfernt werden.</source>
        <translation> The incomplete record at the end of the file could not be removed.</translation>
    </message>
    <message>
        <location filename="store/OutlookImport.cpp"/>
        <source>Outlook </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookImport.cpp"/>
        <source>Auf dem Datenträger ist nicht genug Platz für den Import.
Benötigt werden etwa %1 MB, frei sind %2 MB.</source>
        <translation>There is not enough space on the disk for the import.
About %1 MB are needed, %2 MB are free.</translation>
    </message>
    <message>
        <location filename="store/OutlookImport.cpp"/>
        <source>Die Nachrichten konnten nicht in den temporären Ordner geschrieben werden (%1).
Ist der Datenträger voll? Es wurde nichts importiert.</source>
        <translation>The messages could not be written to the temporary folder (%1).
Is the disk full? Nothing was imported.</translation>
    </message>
    <message>
        <location filename="store/OutlookImport.cpp"/>
        <source>
Es wurde nichts aus dieser Datei importiert.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Die Datei %1 ist keine Outlook-Datendatei (.pst oder .ost).</source>
        <translation>The file %1 is not an Outlook data file (.pst or .ost).</translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Die Outlook-Datendatei %1 hat ein Format, das nicht gelesen werden kann (Version %2).
Neuere Offline-Dateien (.ost) werden nicht unterstützt.</source>
        <translation>The Outlook data file %1 has a format that cannot be read (version %2).
Newer offline files (.ost) are not supported.</translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Die Outlook-Datendatei %1 ist verschlüsselt und kann nicht gelesen werden.</source>
        <translation>The Outlook data file %1 is encrypted and cannot be read.</translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Die Outlook-Datendatei %1 ist unvollständig oder beschädigt: sie hat %2 von %3 Bytes.</source>
        <translation>The Outlook data file %1 is incomplete or damaged: it has %2 of %3 bytes.</translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>!BDN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Das Leseprogramm für Outlook-Datendateien fehlt: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Das Leseprogramm für Outlook-Datendateien kann nicht gestartet werden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Die Outlook-Datendatei %1 ist beschädigt: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>das Lesen ist an einer fehlerhaften Stelle abgebrochen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Die Outlook-Datendatei %1 kann nicht gelesen werden: das Lesen hat länger als %2 Sekunden gedauert und wurde beendet.</source>
        <translation>The Outlook data file %1 cannot be read: reading it took longer than %2 seconds and was ended.</translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>das Lesen kam an einer Stelle %1 Sekunden lang nicht weiter und wurde beendet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Das Leseprogramm für Outlook-Datendateien läuft nicht.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>das Leseprogramm hat unlesbare Daten geliefert.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/OutlookReader.cpp"/>
        <source>Die Outlook-Datendatei %1 kann nicht gelesen werden: sie nennt mehr als %2 Ordner oder mehr als %3 MB an Ordnernamen.</source>
        <translation>The Outlook data file %1 cannot be read: it names more than %2 folders or more than %3 MB of folder names.</translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>~spool-%1.part</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>~batch-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>~filing-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>ERROR SEND</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>ERROR RECEIVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>Can not delete file: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>Unvollständige Nachricht am Ende entfernt: </source>
        <translation>Incomplete message removed at the end: </translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>~spool-*.part</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>Beschädigte Spooldatei: </source>
        <translation>Damaged spool file: </translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>Missing file: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>Seit dem letzten Start sind empfangene Mails noch nicht gespeichert worden.
Sollen diese Mails in den Posteingang gespeichert werden?</source>
        <translation>Mails received since the last start have not been saved yet.
Save these mails in the inbox?</translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>Eine Nachricht wurde beim letzten Start nicht versendet.
Soll diese Nachricht wieder in den Postausgang gespeichert
werden?</source>
        <translation>A message was not sent at the last start.
Save this message in the outbox again?</translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>Wollen Sie die Nachricht(en) unwiderruflich löschen?</source>
        <translation>Do you want to delete the message(s) permanently?</translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>TOLVAR-SPOOL-BATCH 1
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/SpoolStore.cpp"/>
        <source>Ablagejournal %1 nicht gelesen (%2), beiseitegelegt als %3</source>
        <translation>Filing journal %1 not read (%2), set aside as %3</translation>
    </message>
    <message>
        <location filename="store/StorageFiles.cpp"/>
        <source>Der Ordner ist verschlüsselt; ohne sein Passwort werden keine Nachrichten abgelegt.</source>
        <translation>The folder is encrypted; without its password no messages are filed.</translation>
    </message>
    <message>
        <location filename="store/StorageFiles.cpp"/>
        <source>Die Nachrichten konnten nicht in die Datei:
%1 abgelegt werden.
%2</source>
        <translation>The messages could not be filed in the file:
%1.
%2</translation>
    </message>
    <message>
        <location filename="store/StorageFiles.cpp"/>
        <source>Die Nachrichten wurden erfolgreich in die Datei:
%1 abgelegt.
Wollen Sie die abgelegten Nachrichten aus Tolvar entfernen?</source>
        <translation>The messages were filed in the file:
%1.
Do you want to remove the filed messages from Tolvar?</translation>
    </message>
    <message>
        <location filename="store/StorageFiles.cpp"/>
        <source>Der Ordner wurde inzwischen geändert; die abgelegten Nachrichten wurden nicht entfernt.</source>
        <translation>The folder was changed in the meantime; the filed messages were not removed.</translation>
    </message>
    <message>
        <location filename="store/Tfm8DialogZip.cpp"/>
        <source>Backup ausführen</source>
        <translation>Run Backup</translation>
    </message>
    <message>
        <location filename="store/Tfm8DialogZip.cpp"/>
        <source>Datensicherung  kann einige Minuten dauern . </source>
        <translation>The backup can take a few minutes . </translation>
    </message>
    <message>
        <location filename="store/Tfm8DialogZip.cpp"/>
        <source>Total</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/Tfm8DialogZip.cpp"/>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <location filename="store/Tfm8DialogZip.cpp"/>
        <source>%1 Dateien</source>
        <translation>%1 files</translation>
    </message>
    <message>
        <location filename="store/Tfm8DialogZip.cpp"/>
        <source>Insgesamt: </source>
        <translation>Total: </translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Archivordner einrichten</source>
        <translation>Set Up Archive Folder</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Es ist kein Archivordner vorhanden. Stellen Sie die Optionen für den Archivordner dieses Kontos ein.</source>
        <translation>There is no archive folder. Set the options for the archive folder of this account.</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Einstellung des Archivordners für dieses Konto</source>
        <translation>Setting of the archive folder for this account</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Die Nachrichten auf dem Server in der Mailbox &quot;Archivordner&quot; speichern</source>
        <translation>Save the messages on the server in the mailbox &quot;Archive folder&quot;</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Die Nachrichten lokal in den Ordner &quot;Archivordner&quot; speichern</source>
        <translation>Save the messages locally in the folder &quot;Archive folder&quot;</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Die Nachrichten lokal und auf dem Server archivieren</source>
        <translation>Archive the messages locally and on the server</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Auswahl Nachrichten verschieben oder kopieren</source>
        <translation>Choose to move or copy messages</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Nachrichten nach dem Archivieren aus dem Quellordner entfernen</source>
        <translation>Remove messages from the source folder after archiving</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Nachrichten nach dem Archivieren im Quellordner belassen</source>
        <translation>Keep messages in the source folder after archiving</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Optionen bis zum nächsten Programm-Start nicht mehr ändern</source>
        <translation>Do not change the options again until the next program start</translation>
    </message>
    <message>
        <location filename="store/TfmDialogArchive9.cpp"/>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Ordner archivieren</source>
        <translation>Archive Folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Quelle</source>
        <translation>Source</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Auswählen, welche Ordner archiviert werden soll</source>
        <translation>Choose which folders to archive</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Archivieren von ...</source>
        <translation>Archive ...</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Alle Ordner</source>
        <translation>All folders</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>selektierten Ordner</source>
        <translation>selected folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Ordner auswählen</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Wenn Sie die untenstehende Optionen aktivieren, werden nach der erfolgreichen Archivierung die gesamten Inhalte der lokalen Quell-Ordner in Tolvar (alle außer IMAP-Konten) gelöscht.</source>
        <translation>If you activate the options below, the whole contents of the local source folders in Tolvar (all except IMAP accounts) are deleted after a successful archiving.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Archivierte Mails aus Quellordner entfernen</source>
        <translation>Remove archived mails from the source folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Ziel</source>
        <translation>Target</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Auswahl Archivierung auf CD oder in ein Verzeichnis</source>
        <translation>Choose archiving on CD or into a folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Sicherung auf Festplatte</source>
        <translation>Backup to hard disk</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Sicherung auf CD/DVD</source>
        <translation>Backup to CD/DVD</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Wählen Sie Verzeichnis für das Archiv aus</source>
        <translation>Choose the folder for the archive</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Archivieren</source>
        <translation>Archive</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Bitte warten. Der Vorgang kann einige Minuten dauern...</source>
        <translation>Please wait. This can take a few minutes...</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Folder Archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Vorgang kann einige Minuten dauern</source>
        <translation>This can take a few minutes</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Bitte warten...</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Eigenschaften CD-Laufwerk</source>
        <translation>CD Drive Properties</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolder.cpp"/>
        <source>Dateien werden vorbereitet</source>
        <translation>Preparing files</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Archivordner auswählen</source>
        <translation>Choose Archive Folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Fertigstellen</source>
        <translation>Finish</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Archiv</source>
        <translation>Archive</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Auswählen der anzuzeigenden Archivordner</source>
        <translation>Choose the archive folders to show</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Bitte wählen Sie das Quellverzeichnis</source>
        <translation>Please choose the source folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Ordnername</source>
        <translation>Folder Name</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Größe</source>
        <translation>Size</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Alle</source>
        <translation>All</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Keine</source>
        <translation>None</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderRestore.cpp"/>
        <source>Archivverzeichnis:</source>
        <translation>Archive folder:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogArchiveFolderSelect.cpp"/>
        <source>Wählen Sie den Ordner für die Operation</source>
        <translation>Choose the folder for the operation</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Archivierung</source>
        <translation>Archiving</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Backup aller Nachrichten von POP3-Konten, Freitexte, Adressbücher, Konten des Benutzers. Die Daten werden als gepackte Datei (ZIP-Format) gesichert.</source>
        <translation>Backup of all messages of POP3 accounts, free texts, address books and accounts of the user. The data is saved as a packed file (ZIP format).</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Wählen Sie Verzeichnis und Dateinamen für das Archiv aus</source>
        <translation>Choose the folder and file name for the archive</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Nachrichten von POP3-Konten...</source>
        <translation>Messages of POP3 accounts...</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>rgMail%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>&amp;Sichern</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>%1 gesichert.</source>
        <translation>%1 saved.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Fehler: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Filterregeln, Junk-und Whiteliste</source>
        <translation>Filter rules, junk and white list</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Globales und lokales Adressbuch, Textbausteine</source>
        <translation>Global and local address book, text blocks</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Kalender und Aufgaben</source>
        <translation>Calendar and Tasks</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Vorlagen</source>
        <translation>Templates</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Konteneinstellungen</source>
        <translation>Account Settings</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogBackupSelect.cpp"/>
        <source>Signaturen</source>
        <translation>Signatures</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Archiv brennen</source>
        <translation>Burn Archive</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Brenner</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Multi-Session ( Nachträgliches hinzufügen von Dateien erlauben )</source>
        <translation>Multi-session ( allow adding files later )</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Dateien im temporären Ordner löschen</source>
        <translation>Delete files in the temporary folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Brennen</source>
        <translation>Burn</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Eigenschaften</source>
        <translation>Properties</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>verfügbare Formate</source>
        <translation>available formats</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Update Brenner Info</source>
        <translation>Update Recorder Info</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Brenner wählen</source>
        <translation>Choose Recorder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Daten einlesen</source>
        <translation>Reading data</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Vorgang</source>
        <translation>Operation</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Joilet Daten CD</source>
        <translation>Joliet data CD</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Kein Brenner in Liste gewählt
( IMAPI_NO_RECORDER_FOUND )</source>
        <translation>No recorder chosen in the list
( IMAPI_NO_RECORDER_FOUND )</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Es ist kein Brenner gewählt. Wählen Sie einen Brenner aus der Liste.</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCDBurn.cpp"/>
        <source>Liste der Recorder geändert</source>
        <translation>List of recorders changed</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCompress.cpp"/>
        <source>Komprimieren</source>
        <translation>Compact</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCompress.cpp"/>
        <source>Komprimieren Sie regelmässig Ihre Ordner und geben ungenützten Festplattenspeicher frei. Ihre gelöschten Mails werden dauerhaft entfernt.</source>
        <translation>Compact your folders regularly to free unused disk space. Your deleted mails are removed permanently.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCompress.cpp"/>
        <source>Aktuellen Ordner komprimieren</source>
        <translation>Compact Current Folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCompress.cpp"/>
        <source>Alle Ordner komprimieren</source>
        <translation>Compact All Folders</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogCompress.cpp"/>
        <source>Der Ordner %1 ist %2 byte groß.
Wollen Sie diesen Ordner komprimieren?</source>
        <translation>The folder %1 is %2 bytes large.
Do you want to compact this folder?</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>Nachrichten exportieren</source>
        <translation>Export Messages</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>Das zu exportierende Format auswählenl</source>
        <translation>Choose the format to export</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>Von</source>
        <translation>From</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>Exportformat </source>
        <translation>Export format </translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>txt - Datei(en) im Textformat</source>
        <translation>txt - file(s) in text format</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>mbx - Eine Datei im MBOX Format</source>
        <translation>mbx - one file in MBOX format</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>eml - Datei(en) im Outlook Express Format</source>
        <translation>eml - file(s) in Outlook Express format</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>Auswählen in welches Verzeichnis exportiert werden soll</source>
        <translation>Choose the folder to export to</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>Wählen Sie das Zielverzeichnis aus</source>
        <translation>Choose the target folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>In Verzeichnis:</source>
        <translation>To folder:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>Drücken Sie auf den Button Fertigstellen und starten Sie damit den Export. Bitte haben Sie etwas Geduld...</source>
        <translation>Press the button Finish to start the export. Please be patient...</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>%1 in die Datei &quot;%2&quot; exportiert.</source>
        <translation>%1 exported into the file &quot;%2&quot;.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogExportMail.cpp"/>
        <source>%1 in den Ordner &quot;%2&quot; exportiert.</source>
        <translation>%1 exported into the folder &quot;%2&quot;.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogFolderSelect.cpp"/>
        <source>Verschlüsselte Ordner können für diese Operation nicht genutzt werden.</source>
        <translation>Encrypted folders cannot be used for this operation.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Nachrichten importieren</source>
        <translation>Import Messages</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Wählen Sie das zu importierende Format:</source>
        <translation>Choose the format to import:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Auswahl</source>
        <translation>Choice</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>RadioGroup1_%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Kann die Profile von Mozilla nicht finden.
Kein Import möglich.</source>
        <translation>Cannot find the Mozilla profiles.
No import possible.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Kann den Profilordner nicht finden.
Möchten Sie selbst danach suchen?</source>
        <translation>Cannot find the profile folder.
Do you want to look for it yourself?</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Kein Profil von Windows Mail gefunden.
Kein Import möglich.</source>
        <translation>No Windows Mail profile found.
No import possible.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Datei-Format TXT oder EML von einzelnen Nachrichten</source>
        <translation>File format TXT or EML of single messages</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Format MBX und MBOX von Nachrichten</source>
        <translation>Format MBX and MBOX of messages</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Mailprogramm Thunderbird</source>
        <translation>Mail program Thunderbird</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Outlook Express</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessages.cpp"/>
        <source>Windows mail ( Vista )</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMBOX.cpp"/>
        <source>Import von Nachrichten</source>
        <translation>Import of Messages</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMBOX.cpp"/>
        <source>Die Nachrichten werden im folgenden Ordner erwartet. Wenn dieser Ordner falsch ist, wählen Sie bitte einen neuen Ordner</source>
        <translation>The messages are expected in the following folder. If this folder is wrong, please choose a new folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMBOX.cpp"/>
        <source>Dateien</source>
        <translation>Files</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMBOX.cpp"/>
        <source>MBOX Dateien auswählen</source>
        <translation>Choose MBOX Files</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMBOX.cpp"/>
        <source>Drücken Sie auf den Button Fertigstellen und starten Sie damit den Import. Bitte haben Sie Geduld...</source>
        <translation>Press the button Finish to start the import. Please be patient...</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMBOX.cpp"/>
        <source>Mail: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMBOX.cpp"/>
        <source>Die Datei %1 kann nicht gelesen werden:
%2</source>
        <translation>The file %1 cannot be read:
%2</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMails.cpp"/>
        <source>Mailimport</source>
        <translation>Mail Import</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMails.cpp"/>
        <source>Nachrichten die als Rohtext vorliegen, werden in den gewählten Ordner importiert. Zu importierende Nachrichtendateien: </source>
        <translation>Messages in raw text are imported into the chosen folder. Message files to import: </translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMails.cpp"/>
        <source>importieren in Ordner:</source>
        <translation>import into folder:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMails.cpp"/>
        <source>Übernehmen</source>
        <translation>Apply</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMails.cpp"/>
        <source>Wählen Sie den Ordner aus:</source>
        <translation>Choose the folder:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMails.cpp"/>
        <source>Text, Mail und News (*.txt *.eml *.nws)</source>
        <translation>Text, Mail and News (*.txt *.eml *.nws)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMails.cpp"/>
        <source>Textdateien (*.txt)</source>
        <translation>Text Files (*.txt)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMails.cpp"/>
        <source>Outlook-Express Datei (*.eml) (*.eml)</source>
        <translation>Outlook Express File (*.eml) (*.eml)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesMails.cpp"/>
        <source>Outlook-Express News (*.nws) (*.nws)</source>
        <translation>Outlook Express News (*.nws) (*.nws)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Alle Dateien (*)</source>
        <translation>All Files (*)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Nachrichten</source>
        <translation>Messages</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Mail %1 von %2</source>
        <translation>Mail %1 of %2</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Importieren</source>
        <translation>Import</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Import von Outlook (PST - Format)</source>
        <translation>Import from Outlook (PST format)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Outlook-Datendatei (.pst oder .ost):</source>
        <translation>Outlook data file (.pst or .ost):</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Markieren Sie die Ordner, deren Nachrichten importiert werden sollen:</source>
        <translation>Mark the folders whose messages are to be imported:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Outlook-Datendatei (*.pst *.ost)</source>
        <translation>Outlook data file (*.pst *.ost)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Die Ordner werden gelesen...</source>
        <translation>Reading the folders...</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Sie haben keinen Ordner ausgewählt!</source>
        <translation>You have not selected a folder!</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Die Outlook-Datendatei ist beschädigt: %1 Nachricht(en) konnten nicht gelesen werden.
Die übrigen Nachrichten wurden übernommen.</source>
        <translation>The Outlook data file is damaged: %1 message(s) could not be read.
The other messages were imported.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesOutlook.cpp"/>
        <source>Die Datei &quot;%1&quot; gibt es nicht.</source>
        <translation>The file &quot;%1&quot; does not exist.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesThunderbird.cpp"/>
        <source>Import Thunderbird</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesThunderbird.cpp"/>
        <source>Profil</source>
        <translation>Profile</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesThunderbird.cpp"/>
        <source>Verzeichnis wählen</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesThunderbird.cpp"/>
        <source>Konten:</source>
        <translation>Accounts:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesThunderbird.cpp"/>
        <source>Drücken Sie auf den Button Fertigstellen und starten Sie den Import</source>
        <translation>Press the button Finish to start the import</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesThunderbird.cpp"/>
        <source>Fortschritt</source>
        <translation>Progress</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesThunderbird.cpp"/>
        <source>Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesThunderbird.cpp"/>
        <source>Profile:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesWindowsMail.cpp"/>
        <source>Import Windows Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesWindowsMail.cpp"/>
        <source>Import Windows Mail (Vista)</source>
        <translation>Import Windows Mail (Vista)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesWindowsMail.cpp"/>
        <source>Ordner Windows Mail Profile:</source>
        <translation>Windows Mail profile folder:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesWindowsMail.cpp"/>
        <source>Ordner:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesWindowsMail.cpp"/>
        <source>zu importierende Ordner auswählen</source>
        <translation>Choose the folders to import</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesWindowsMail.cpp"/>
        <source>/AppData/Local/Microsoft/Windows Mail/</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesWindowsMail.cpp"/>
        <source>Local Folders</source>
        <translation>Local Folders</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportMessagesWindowsMail.cpp"/>
        <source>*.nws</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>\Software\Microsoft\Outlook Express</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Store Root</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Default User ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>\Software\Microsoft\Outlook Express\5.0</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Import von Outlook Express (MBX - Format)</source>
        <translation>Import from Outlook Express (MBX format)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>1. Schritt</source>
        <translation>Step 1</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Wählen Sie den Ordner und markieren Sie die Nachrichten</source>
        <translation>Choose the folder and select the messages</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>An</source>
        <translation>To</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Betreff</source>
        <translation>Subject</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Grösse</source>
        <translation>Size</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Alle markieren</source>
        <translation>Select All</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Import der markierten Nachrichten</source>
        <translation>Import of the Selected Messages</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Die markierten Nachrichten werden übernommen. Dieser Vorgang kann einige Minuten dauern. Bitte haben Sie Geduld...</source>
        <translation>The selected messages are taken over. This can take a few minutes. Please be patient...</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Sie haben keine Nachrichten ausgewählt!</source>
        <translation>You have not chosen any messages!</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogImportOEExpress.cpp"/>
        <source>Position (kb): </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMailUndelete.cpp"/>
        <source>Gelöschte Mails wiederherstellen</source>
        <translation>Restore Deleted Mails</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMailUndelete.cpp"/>
        <source>von</source>
        <translation>from</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMailUndelete.cpp"/>
        <source>an</source>
        <translation>to</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMailUndelete.cpp"/>
        <source>Gesendet</source>
        <translation>Sent</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMailUndelete.cpp"/>
        <source>Kontoname</source>
        <translation>Account Name</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMark.cpp"/>
        <source>Erinnerung</source>
        <translation>Reminder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMark.cpp"/>
        <source>An Vorgang erinnern</source>
        <translation>Remind of Item</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMark.cpp"/>
        <source>Fällig am:</source>
        <translation>Due on:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMark.cpp"/>
        <source>Erledigt</source>
        <translation>Done</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMark.cpp"/>
        <source>Entfernen</source>
        <translation>Remove</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMark.cpp"/>
        <source>Das Datum ist in der Vergangenheit. An diesen Vorgang wird nicht erinnert,\nsondern der Vorgang wird nur markiert.\n\nWollen Sie diesen Vorgang abspeichern?</source>
        <translation>The date is in the past. This item will not be reminded of,\nit is only marked.\n\nDo you want to save this item?</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMark.cpp"/>
        <source>Kann Nachricht wegen fehlender Message-ID (Kennung)\nnicht markieren</source>
        <translation>Cannot mark the message:\nthe Message-ID is missing</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMark.cpp"/>
        <source>Uhrzeit:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>4 Wochen</source>
        <translation>4 Weeks</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>Erinnern in: </source>
        <translation>Remind in: </translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>Später erinnern</source>
        <translation>Remind Later</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>An diesen Vorgang wird beim nächsten Start erinnert</source>
        <translation>This item will be reminded of at the next start</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>Erneut erinnern</source>
        <translation>Remind Again</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>Nach der angegebenen Zeit wird an diesen Vorgang erneut erinnert</source>
        <translation>This item will be reminded of again after the given time</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>Kann Nachricht nicht finden.</source>
        <translation>Cannot find the message.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>5 Minuten</source>
        <translation>5 Minutes</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>15 Minuten</source>
        <translation>15 Minutes</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>30 Minuten</source>
        <translation>30 Minutes</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>1 Stunde</source>
        <translation>1 Hour</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>1 Tag</source>
        <translation>1 Day</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>2 Tage</source>
        <translation>2 Days</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>4 Tage</source>
        <translation>4 Days</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>1 Woche</source>
        <translation>1 Week</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>2 Stunden</source>
        <translation>2 Hours</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>4 Stunden</source>
        <translation>4 Hours</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogMarkRememb.cpp"/>
        <source>8 Stunden</source>
        <translation>8 Hours</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogNotes.cpp"/>
        <source>Anmerkung</source>
        <translation>Note</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogNotes.cpp"/>
        <source>Rückgängig</source>
        <translation>Undo</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogNotes.cpp"/>
        <source>Ausschneiden</source>
        <translation>Cut</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogNotes.cpp"/>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogNotes.cpp"/>
        <source>Einfügen</source>
        <translation>Paste</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogNotes.cpp"/>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>Dieser Mailordner enthält:</source>
        <translation>This mail folder contains:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>Ordner gespeichert in:</source>
        <translation>Folder stored in:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>Letzter Zugriff</source>
        <translation>Last Access</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>gesendet am:</source>
        <translation>sent on:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>Allgemein</source>
        <translation>General</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>Gesendet an</source>
        <translation>Sent to</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>%1 Mail(s)</source>
        <translation>%1 mail(s)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source> Byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>An: </source>
        <translation>To: </translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>BCC:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>Mailprogramm:</source>
        <translation>Mail program:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>Copy:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogProperty.cpp"/>
        <source>QLineEdit { background: transparent; }</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogRestore.cpp"/>
        <source>Nachrichtenordner wiederherstellen</source>
        <translation>Restore Message Folders</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogRestore.cpp"/>
        <source>Wählen Sie die Ordner aus, die temporär wiederhergestellten werden sollen. Die Ordner werden unterhalb des Ordners &quot;%1&quot; angezeigt.
Kopieren Sie die Nachrichten, die Sie wiederherstellen wollen, in einen Ordner unterhalb des permanenten Ordners &quot;%2&quot;.</source>
        <translation>Choose the folders to restore temporarily. The folders are shown below the folder &quot;%1&quot;.
Copy the messages you want to restore into a folder below the permanent folder &quot;%2&quot;.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogRestore.cpp"/>
        <source>BackUp Ordner</source>
        <translation>Backup Folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogRestore.cpp"/>
        <source>Dateiname</source>
        <translation>File Name</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogRestore.cpp"/>
        <source>ZIP (*.zip)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Suchen mit umfangreichen unterschiedlichen Suchoptionen</source>
        <translation>Search with extensive search options</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Die Nachricht ist markiert (Etikett)</source>
        <translation>The message is flagged (label)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Die Nachricht hat einen Anhang</source>
        <translation>The message has an attachment</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Die Nachricht ist ungelesen</source>
        <translation>The message is unread</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>In Ordner:</source>
        <translation>In folder:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Im selektierten Ordner suchen</source>
        <translation>Search in the selected folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Starten</source>
        <translation>Start</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Neue Suche</source>
        <translation>New Search</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Anhalten</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>(Alle)</source>
        <translation>(All)</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Dieser Ordner ist ein temporärer Suchordner.\nBitte wählen Sie einen anderen Ordner</source>
        <translation>This folder is a temporary search folder.\nPlease choose another folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Erweiterte Suche\nKeine Nachrichten gefunden</source>
        <translation>Advanced Search\nNo messages found</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Von:</source>
        <translation>From:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>An:</source>
        <translation>To:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Betreff:</source>
        <translation>Subject:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Vom:</source>
        <translation>From:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Bis:</source>
        <translation>To:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Text:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Kopfzeilen:</source>
        <translation>Header lines:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSearchAdvanced.cpp"/>
        <source>Etikettiert:</source>
        <translation>Labelled:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogStorage.cpp"/>
        <source>Nachrichten archivieren</source>
        <translation>Archive Messages</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogStorage.cpp"/>
        <source>Die von Ihnen ausgewählten Nachrichten werden in die Ablagedatei gesichert. Die gesicherten Nachrichten werden aus der Nachrichtenliste entfernt. Sie können diese Nachrichten wieder in das Programm zurückholen.</source>
        <translation>The messages you chose are saved into the archive file. The saved messages are removed from the message list. You can bring these messages back into the program.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogStorage.cpp"/>
        <source>Verzeichnis wählen:</source>
        <translation>Choose folder:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogStorageDlgImport.cpp"/>
        <source>Ablage wiederherstellen</source>
        <translation>Restore Archive</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogStorageDlgImport.cpp"/>
        <source>Wählen Sie den Ablageordner aus und legen Sie den Ordner fest in den die Nachrichten wiederhergestellt werden sollen.</source>
        <translation>Choose the archive folder and set the folder the messages are restored into.</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogStorageDlgImport.cpp"/>
        <source>in Ordner:</source>
        <translation>into folder:</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSyncFolder.cpp"/>
        <source>Synchronisieren</source>
        <translation>Synchronise</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSyncFolder.cpp"/>
        <source>Synchronisieren Sie Ihre Mails zwischen einem USB-Stick oder Laptop und den Mails auf Ihrem Heimcomputer. Von der Quelle werden alle Mails auf das Ziel kopiert die nicht auf dem Ziel vorhanden sind. Die Synchronisierung erfolgt nur in Richtung Quelle -&gt; Ziel</source>
        <translation>Synchronise your mails between a USB stick or laptop and the mails on your home computer. All mails of the source that are not on the target are copied to the target. The synchronisation runs only in the direction source -&gt; target</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSyncFolder.cpp"/>
        <source>Quell-Ordner wählen</source>
        <translation>Choose Source Folder</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSyncFolder.cpp"/>
        <source>Bitte wählen Sie das Zielverzeichnis ( Standardname: Mails )</source>
        <translation>Please choose the target folder ( standard name: Mails )</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSyncFolder.cpp"/>
        <source>Zurück</source>
        <translation>Back</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSyncFolder.cpp"/>
        <source>Weiter</source>
        <translation>Next</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSyncFolder.cpp"/>
        <source>Keine Quell-Ordner oder kein Zielverzeichnis ausgewählt</source>
        <translation>No source folders or no target folder chosen</translation>
    </message>
    <message>
        <location filename="store/TfmXEDialogSyncFolder.cpp"/>
        <source>Die Datei %1 \nist im Zielverzeichnis nicht enthalten. \nSoll diese Datei am Ziel neu angelegt werden?</source>
        <translation>The file %1 \nis not in the target folder. \nCreate this file at the target?</translation>
    </message>
    <message>
        <location filename="store/TfmXEPwOrdner.cpp"/>
        <source>Passwort eingeben</source>
        <translation>Enter Password</translation>
    </message>
    <message>
        <location filename="store/TfmXEPwOrdner.cpp"/>
        <source>Passwort:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <location filename="store/TfmXEPwOrdner.cpp"/>
        <source>Klartext anzeigen</source>
        <translation>Show plain text</translation>
    </message>
    <message>
        <location filename="store/TfmXEPwOrdner.cpp"/>
        <source>Passwort nach Operation sofort löschen</source>
        <translation>Delete the password right after the operation</translation>
    </message>
    <message>
        <location filename="store/TfmXEPwOrdner.cpp"/>
        <source>Passwort fehlt</source>
        <translation>Password missing</translation>
    </message>
    <message>
        <location filename="store/TfmXEToolsCompressForm.cpp"/>
        <source>Ordner komprimieren....</source>
        <translation>Compacting folders....</translation>
    </message>
    <message>
        <location filename="store/TfmXEToolsCompressForm.cpp"/>
        <source>komprimiere Ordner:</source>
        <translation>compacting folder:</translation>
    </message>
    <message>
        <location filename="store/WizardFrame.cpp"/>
        <source>Pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Tolvar Backup </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>--&gt; saved: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>*.msc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Keine Dateien zum Sichern gefunden.</source>
        <translation>No files found to back up.</translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Abgebrochen</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Tolvar Backup/</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Die Datei %1 existiert schon.
Soll die Datei überschrieben werden?</source>
        <translation>The file %1 already exists.
Overwrite the file?</translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Datensicherung vom %1</source>
        <translation>Backup of %1</translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Changed             Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Der Ordner %1 kann nicht angelegt werden.</source>
        <translation>The folder %1 cannot be created.</translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Alle Nachrichten</source>
        <translation>All Messages</translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>Alle Nachrichten ohne &quot;gelöschte Mails&quot;</source>
        <translation>All messages without &quot;Deleted Mails&quot;</translation>
    </message>
    <message>
        <location filename="store/ZipBackup.cpp"/>
        <source>keine Nachrichten</source>
        <translation>no messages</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Textbausteine</source>
        <translation>Text Blocks</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Whiteliste</source>
        <translation>White List</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Globales Adressbuch</source>
        <translation>Global Address Book</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Die Datensicherung %1 kann nicht gelesen werden:
%2</source>
        <translation>The backup %1 cannot be read:
%2</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Datensicherung: %1
Die Datei: %2
ist nicht archiviert</source>
        <translation>Backup: %1
The file: %2
is not archived</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Die Datei %1 kann nicht ersetzt werden:
%2</source>
        <translation>The file %1 cannot be replaced:
%2</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Wiederherstellung: %1
wurde erfolgreich wiederhergestellt</source>
        <translation>Restore: %1
was restored</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Soll das aktuelle Konten überschrieben werden?</source>
        <translation>Overwrite the current accounts?</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Die Konten aus dem Backup sind gespeichert</source>
        <translation>The accounts from the backup are saved</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Die Datei enthält zu viele Einträge (%1).</source>
        <translation>The file has too many entries (%1).</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Ein Eintrag ist zu groß.</source>
        <translation>An entry is too large.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Die Einträge sind zu groß.</source>
        <translation>The entries are too large.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Für die Wiederherstellung ist nicht genügend Speicherplatz frei.</source>
        <translation>There is not enough free space for the restore.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Ein Eintrag ist größer als angegeben.</source>
        <translation>An entry is larger than stated.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Der Ordner kann nicht angelegt werden.</source>
        <translation>The folder cannot be created.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Wählen Sie die gepackte (ZIP-Format) Backup-Datei aus.</source>
        <translation>Choose the packed (ZIP format) backup file.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Achtung!
Alle vorhandenen Konten-Daten werden überschrieben. Nach dem Überschreiben wird das Programm neu gestartet.</source>
        <translation>Attention!
All existing account data is overwritten. After overwriting, the program is restarted.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>*.xml;*.cry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Achtung!
Alle vorhandenen Daten: &quot;%1&quot; werden überschrieben. Wollen Sie fortfahren?</source>
        <translation>Attention!
All existing data: &quot;%1&quot; is overwritten. Do you want to continue?</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Filterregeln</source>
        <translation>Filter Rules</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Junkliste</source>
        <translation>Junk List</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Lokales Adressbuch</source>
        <translation>Local Address Book</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>*.da1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Abgebrochen.</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>&quot;%1&quot; konnte nicht wiederhergestellt werden:
%2</source>
        <translation>&quot;%1&quot; could not be restored:
%2</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Eine Wiederherstellung aus der Datensicherung wurde unterbrochen. Ihr Protokoll ist beschädigt und wurde als %1 beiseitegelegt; prüfen Sie die wiederhergestellten Daten.</source>
        <translation>A restore from the backup was interrupted. Its record is damaged and was set aside as %1; check the restored data.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Die Wiederherstellung &quot;%1&quot; wurde unterbrochen, bevor Daten ersetzt wurden. Sie wurde rückgängig gemacht: Ihre bisherigen Daten sind unverändert. Starten Sie die Wiederherstellung bei Bedarf erneut.</source>
        <translation>The restore &quot;%1&quot; was interrupted before any data was replaced. It was undone: your data is unchanged. Start the restore again if needed.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Die Wiederherstellung &quot;%1&quot; wurde unterbrochen und konnte nicht abgeschlossen werden:
%2
Beim nächsten Start wird es erneut versucht.</source>
        <translation>The restore &quot;%1&quot; was interrupted and could not be completed:
%2
It will be tried again at the next start.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>Die Wiederherstellung &quot;%1&quot; wurde unterbrochen und ist jetzt abgeschlossen: alle Dateien sind wiederhergestellt.</source>
        <translation>The restore &quot;%1&quot; was interrupted and is now completed: all files are restored.</translation>
    </message>
    <message>
        <location filename="store/ZipRestore.cpp"/>
        <source>TOLVAR-RESTORE 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/media/CDBurnBackend.cpp"/>
        <source>Checke aktiven Brenner</source>
        <translation>Checking active recorder</translation>
    </message>
    <message>
        <location filename="store/media/CDBurnBackend.cpp"/>
        <source>Dateien werden eingelesen</source>
        <translation>Reading files</translation>
    </message>
    <message>
        <location filename="store/media/CDBurnBackend.cpp"/>
        <source>Brennen beendet</source>
        <translation>Burning finished</translation>
    </message>
    <message>
        <location filename="store/media/CDBurnBackend.cpp"/>
        <source>Vorgang beginnt in %1 Sekunden</source>
        <translation>Starting in %1 seconds</translation>
    </message>
    <message>
        <location filename="store/media/CDBurnBackend.cpp"/>
        <source>CD wird abgeschlossen</source>
        <translation>Finishing the CD</translation>
    </message>
    <message>
        <location filename="store/outlookreader/PstFile.cpp"/>
        <source>In-Reply-To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/outlookreader/PstFile.cpp"/>
        <source>MIME-Version: 1.0&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/outlookreader/PstFile.cpp"/>
        <source>ddd, d MMM yyyy HH:mm:ss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/outlookreader/PstFile.cpp"/>
        <source>Anlage%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/outlookreader/PstFile.cpp"/>
        <source>Die Outlook-Datendatei %1 ist beschädigt: ihr Verzeichnis der Ordner kann nicht gelesen werden.</source>
        <translation>The Outlook data file %1 is damaged: its folder directory cannot be read.</translation>
    </message>
    <message>
        <location filename="store/outlookreader/PstFile.cpp"/>
        <source>Cc: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/outlookreader/PstFile.cpp"/>
        <source>In-Reply-To: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="store/outlookreader/main.cpp"/>
        <source>usage: tolvar-outlook-reader FILE (started by Tolvar&apos;s import)
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Regel %1 ist beschädigt und wird übergangen.</source>
        <translation>Rule %1 is damaged and is skipped.</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Regel </source>
        <translation>Rule </translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>TEXT IN:%1 INHALT:%2 AKTION:%3 ORDNER:%4</source>
        <translation>TEXT IN:%1 CONTENT:%2 ACTION:%3 FOLDER:%4</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>TEXT IN:%1 INHALT:%2 AKTION:%3</source>
        <translation>TEXT IN:%1 CONTENT:%2 ACTION:%3</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Junkliste von</source>
        <translation>Junk list of</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>In Ordner &quot;gel. Mails&quot;</source>
        <translation>To folder &quot;Deleted Mails&quot;</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Auf Server belassen</source>
        <translation>Leave on Server</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Auf Server löschen</source>
        <translation>Delete on Server</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Junkliste auf Server löschen</source>
        <translation>Delete junk list on server</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Es existieren Filterregeln aus einer früheren Version.\nSollen diese Filterregeln übernommen werden?</source>
        <translation>There are filter rules from an earlier version.\nTake over these filter rules?</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Für die Adresse %s ist schon eine Regel vorhanden</source>
        <translation>There is already a rule for the address %s</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Kann Datei %s nicht speichern.</source>
        <translation>Cannot save file %s.</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Absender %s blockiert: seine Mails kommen in &quot;gelöschte Mails&quot;.</source>
        <translation>Sender %s blocked: its mails go to &quot;Deleted Mails&quot;.</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Kann Domainnamen nicht auflösen</source>
        <translation>Cannot resolve the domain name</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Eintrag &quot;%s&quot; ist in der Liste schon vorhanden.</source>
        <translation>Entry &quot;%s&quot; is already in the list.</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Soll der Eintrag: &quot;%s&quot; zur Liste hinzugefügt werden?</source>
        <translation>Add the entry &quot;%s&quot; to the list?</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Eintrag &quot;%s&quot; zur Junkliste hinzugefügt.</source>
        <translation>Entry &quot;%s&quot; added to the junk list.</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Eintrag &quot;%s&quot; zur Whiteliste hinzugefügt.</source>
        <translation>Entry &quot;%s&quot; added to the white list.</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Eigen</source>
        <translation>Own</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Whitelist:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>kopieren</source>
        <translation>copy</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>verschieben</source>
        <translation>move</translation>
    </message>
    <message>
        <location filename="transport/HRules.cpp"/>
        <source>Kann Datei %1 nicht speichern.</source>
        <translation>Cannot save file %1.</translation>
    </message>
    <message>
        <location filename="transport/HandleLeaveOnServer.cpp"/>
        <source>lokal verfügbar. Id: </source>
        <translation>available locally. Id: </translation>
    </message>
    <message>
        <location filename="transport/HandleLeaveOnServer.cpp"/>
        <source>Neu vom Server. Id: </source>
        <translation>New from the server. Id: </translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server %1 kündigt einen zu großen Datenblock an (%2 Bytes).</source>
        <translation>The IMAP server %1 announces a data block that is too large (%2 bytes).</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Die Antwort des IMAP-Servers %1 enthält zu viele Datenblöcke.</source>
        <translation>The answer of the IMAP server %1 contains too many data blocks.</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Die Antwort des IMAP-Servers %1 ist zu groß (über %2 MB).</source>
        <translation>The answer of the IMAP server %1 is too large (over %2 MB).</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Unverständliche Antwort des IMAP-Servers: %1</source>
        <translation>Incomprehensible answer of the IMAP server: %1</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server %1 sendet zu viele Antworten auf einen Befehl.</source>
        <translation>The IMAP server %1 sends too many answers to one command.</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Keine Verbindung zum IMAP-Server.</source>
        <translation>No connection to the IMAP server.</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server meldet: %1</source>
        <translation type="obsolete">The IMAP server reports: %1</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Unerwartete Fortsetzungsanforderung des IMAP-Servers.</source>
        <translation>Unexpected continuation request of the IMAP server.</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server hat die Verbindung beendet: %1</source>
        <translation type="obsolete">The IMAP server ended the connection: %1</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server %1 bietet keine verschlüsselte Verbindung (STARTTLS) an.</source>
        <translation>The IMAP server %1 offers no encrypted connection (STARTTLS).</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server %1 erlaubt die Anmeldung nur über eine verschlüsselte Verbindung.</source>
        <translation>The IMAP server %1 allows signing in only over an encrypted connection.</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Die Anmeldung am IMAP-Server ist fehlgeschlagen: %1</source>
        <translation type="obsolete">Signing in to the IMAP server failed: %1</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Non Authenticated</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Authenticated</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Selected</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Any</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Ungültige UID &quot;%1&quot;.</source>
        <translation>Invalid UID &quot;%1&quot;.</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Die Nachricht mit der UID %1 gibt es auf dem Server nicht.</source>
        <translation>The message with the UID %1 does not exist on the server.</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server gibt keinen Status für %1.</source>
        <translation>The IMAP server gives no status for %1.</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server kennt UID EXPUNGE nicht.</source>
        <translation>The IMAP server does not know UID EXPUNGE.</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>BODY[]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source> LOGIN XXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>BODY.PEEK[]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source> (MESSAGES RECENT UIDNEXT UIDVALIDITY UNSEEN)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>UID STORE </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>UID EXPUNGE </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>UID FETCH </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>nicht angemeldet</source>
        <translation>not signed in</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Ordner geöffnet</source>
        <translation>Folder opened</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>nicht verbunden</source>
        <translation>not connected</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Die Antworten des IMAP-Servers %1 auf einen Befehl sind zu groß (über %2 MB).</source>
        <translation>The answers of the IMAP server %1 to one command are too large (over %2 MB).</translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server meldet einen Fehler. Antwort des Servers: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Der IMAP-Server hat die Verbindung beendet. Antwort des Servers: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdIMAP5.cpp"/>
        <source>Die Anmeldung am IMAP-Server ist fehlgeschlagen. Antwort des Servers: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdPOP4.cpp"/>
        <source>Der POP3-Server meldet: %1</source>
        <translation type="obsolete">The POP3 server reports: %1</translation>
    </message>
    <message>
        <location filename="transport/IdPOP4.cpp"/>
        <source>Der POP3-Server bietet keine verschlüsselte Verbindung (STLS) an.</source>
        <translation>The POP3 server offers no encrypted connection (STLS).</translation>
    </message>
    <message>
        <location filename="transport/IdPOP4.cpp"/>
        <source>Der POP3-Server unterstützt keine APOP-Anmeldung.</source>
        <translation>The POP3 server does not support APOP sign-in.</translation>
    </message>
    <message>
        <location filename="transport/IdPOP4.cpp"/>
        <source>Die Antwort des POP3-Servers %1 ist zu groß (über %2 MB).</source>
        <translation>The answer of the POP3 server %1 is too large (over %2 MB).</translation>
    </message>
    <message>
        <location filename="transport/IdPOP4.cpp"/>
        <source>+OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdPOP4.cpp"/>
        <source>PASS XXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdPOP4.cpp"/>
        <source>Der POP3-Server meldet einen Fehler. Antwort des Servers: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdPOP4.cpp"/>
        <source>Die CAPA-Antwort des POP3-Servers %1 ist zu lang.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>Die Antwort des SMTP-Servers %1 ist zu lang.</source>
        <translation>The answer of the SMTP server %1 is too long.</translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>Der SMTP-Server meldet: %1</source>
        <translation type="obsolete">The SMTP server reports: %1</translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>Der SMTP-Server %1 bietet keine verschlüsselte Verbindung (STARTTLS) an.</source>
        <translation>The SMTP server %1 offers no encrypted connection (STARTTLS).</translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>AUTH=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>Die Nachricht hat keinen Empfänger.</source>
        <translation>The message has no recipient.</translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>AUTH PLAIN </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>AUTH PLAIN XXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>AUTH LOGIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>MAIL FROM:&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>RCPT TO:&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>Der SMTP-Server meldet einen Fehler. Antwort des Servers: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/IdSMTP1.cpp"/>
        <source>Der SMTP-Server hat den Benutzernamen oder das Passwort abgelehnt. Antwort des Servers: &quot;%1&quot;</source>
        <translation>The SMTP server refused the user name or password. The server&apos;s answer: &quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>%1 (Stelle %2)</source>
        <translation>%1 (position %2)</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Zeilenende in einer Zeichenkette</source>
        <translation>Line end inside a string</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Zeichenkette nicht beendet</source>
        <translation>String not ended</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Literal ohne }</source>
        <translation>Literal without }</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Ungültiges Literal</source>
        <translation>Invalid literal</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Literal kürzer als angegeben</source>
        <translation>Literal shorter than stated</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Unerwartetes Zeichen</source>
        <translation>Unexpected character</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Listen zu tief verschachtelt</source>
        <translation>Lists nested too deeply</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Liste nicht geschlossen</source>
        <translation>List not closed</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Unerwartete )</source>
        <translation>Unexpected )</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Zu viele Datenelemente in einer Antwort</source>
        <translation>Too many data items in one answer</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Antwort ohne Kennung</source>
        <translation>Answer without tag</translation>
    </message>
    <message>
        <location filename="transport/ImapParser.cpp"/>
        <source>Unbekannte Statusantwort</source>
        <translation>Unknown status answer</translation>
    </message>
    <message>
        <location filename="transport/MailClient.cpp"/>
        <source>Port %1 ist ein Port für SSL/TLS: versuche TLS ohne STARTTLS.</source>
        <translation>Port %1 is a port for SSL/TLS: trying TLS without STARTTLS.</translation>
    </message>
    <message>
        <location filename="transport/MailClient.cpp"/>
        <source>Verbinde mit %1:%2</source>
        <translation>Connecting to %1:%2</translation>
    </message>
    <message>
        <location filename="transport/MailClient.cpp"/>
        <source>Getrennt.</source>
        <translation>Disconnected.</translation>
    </message>
    <message>
        <location filename="transport/MailClient.cpp"/>
        <source>Verbunden.</source>
        <translation>Connected.</translation>
    </message>
    <message>
        <location filename="transport/MailClient.cpp"/>
        <source>Keine Begrüßung vom Server %1: versuche TLS ohne STARTTLS.</source>
        <translation>No greeting from server %1: trying TLS without STARTTLS.</translation>
    </message>
    <message>
        <location filename="transport/MailClient.cpp"/>
        <source>Der Server %1 spricht kein TLS ohne STARTTLS; neue Verbindung.</source>
        <translation>Server %1 does not speak TLS without STARTTLS; new connection.</translation>
    </message>
    <message>
        <location filename="transport/MailClient.cpp"/>
        <source>Der Server %1 hat abgelehnt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/MailClient.cpp"/>
        <source> Antwort des Servers: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/OnlineState.cpp"/>
        <source>Kann IP oder Adresse nicht auflösen</source>
        <translation>Cannot resolve IP or address</translation>
    </message>
    <message>
        <location filename="transport/ProtocolLog.cpp"/>
        <source>Unable to set Filename while log file is open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/ProtocolLog.cpp"/>
        <source>Recv </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/ProtocolLog.cpp"/>
        <source>Sent </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/ProtocolLog.cpp"/>
        <source>: PASS XXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/ProtocolLog.cpp"/>
        <source>DATA&lt;EOL&gt;</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/ProtocolLog.cpp"/>
        <source>.&lt;EOL&gt;</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/ProtocolLog.cpp"/>
        <source>Stat </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/ProtocolLog.cpp"/>
        <source> ... follow </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/ProtocolLog.cpp"/>
        <source>LOGIN XXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>bcc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>sendjournal-*.sdj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>-damaged-%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>Das Versandjournal %1 ist keine lesbare Datei des Mailordners (%2) und wurde als %3 beiseitegelegt. Die Nachricht gilt als noch nicht gesendet.</source>
        <translation>The send journal %1 is not a readable file of the mail folder (%2) and was set aside as %3. The message counts as not yet sent.</translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>Das Versandjournal %1 kann nicht gelesen werden (%2). %3</source>
        <translation>The send journal %1 cannot be read (%2). %3</translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>eine Verknüpfung</source>
        <translation>a link</translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>Das Versandjournal %1 kann nicht gelesen werden. %2</source>
        <translation>The send journal %1 cannot be read. %2</translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>größer als %1 Bytes</source>
        <translation>larger than %1 bytes</translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>keine gewöhnliche Datei</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>Das Versandjournal %1 ist beschädigt. Empfänger, die darin nicht lesbar vermerkt sind, erhalten die Nachricht beim nächsten Senden.</source>
        <translation>The send journal %1 is damaged. Recipients it does not readably list receive the message with the next send.</translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>eine Datei mit einem weiteren Namen</source>
        <translation>a file with another name as well</translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>stored 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>stored 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SendJournal.cpp"/>
        <source>stored 0
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SentFiling.cpp"/>
        <source>nicht gefiltert. </source>
        <translation>not filtered. </translation>
    </message>
    <message>
        <location filename="transport/SentFiling.cpp"/>
        <source>Ordner existiert nicht</source>
        <translation>Folder does not exist</translation>
    </message>
    <message>
        <location filename="transport/SentFiling.cpp"/>
        <source>Die gesendete Nachricht konnte nicht im Ordner &quot;%1&quot; abgelegt werden (%2).</source>
        <translation>The sent message could not be filed in the folder &quot;%1&quot; (%2).</translation>
    </message>
    <message>
        <location filename="transport/SharpHandOver.cpp"/>
        <source>Tolvar </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SharpHandOver.cpp"/>
        <source>Archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SharpHandOver.cpp"/>
        <source>Kann Datei nicht schreiben: </source>
        <translation>Cannot write file: </translation>
    </message>
    <message>
        <location filename="transport/SharpIMAPThread.cpp"/>
        <source>Datei %1 fehlt.</source>
        <translation>File %1 is missing.</translation>
    </message>
    <message>
        <location filename="transport/SharpIMAPThread.cpp"/>
        <source>Die Nachrichten konnten nicht übertragen werden.</source>
        <translation>The messages could not be transferred.</translation>
    </message>
    <message>
        <location filename="transport/SharpIMAPThread.cpp"/>
        <source>%1 von %2 Nachrichten wurden nicht übertragen und bleiben im Postfach.</source>
        <translation>%1 of %2 messages were not transferred and stay in the mailbox.</translation>
    </message>
    <message>
        <location filename="transport/SharpIMAPThread.cpp"/>
        <source>Archivordner</source>
        <translation>Archive Folder</translation>
    </message>
    <message>
        <location filename="transport/SharpIMAPThread.cpp"/>
        <source>no temporary file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SharpPdfThread.cpp"/>
        <source> Kann Datei: %1 nicht öffnen</source>
        <translation> Cannot open file: %1</translation>
    </message>
    <message>
        <location filename="transport/SharpPdfThread.cpp"/>
        <source>Die PDF-Datei konnte nicht gespeichert werden:
%1

%2</source>
        <translation>The PDF file could not be saved:
%1

%2</translation>
    </message>
    <message>
        <location filename="transport/SharpPdfThread.cpp"/>
        <source>Pdf-Datei (*.pdf)</source>
        <translation>PDF File (*.pdf)</translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>Kann Konto: %1 nicht finden</source>
        <translation>Cannot find account: %1</translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>SMIME OUTBOX FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>SMIME OUTBOX: Fehler</source>
        <translation>SMIME OUTBOX: error</translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>(ohne Betreff) an %1</source>
        <translation>(no subject) to %1</translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>Die Nachricht %1 wurde nicht gesendet.
%2
Sie bleibt im Postausgang.</source>
        <translation>The message %1 was not sent.
%2
It stays in the outbox.</translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>Die Nachricht %1 wurde versendet, konnte aber nicht unter &quot;gesendete Mails&quot; gespeichert werden.
Sie bleibt im Postausgang und wird nicht noch einmal gesendet.</source>
        <translation>The message %1 was sent but could not be saved under &quot;Sent Mails&quot;.
It stays in the outbox and will not be sent again.</translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>Die Nachricht %1 wurde versendet, konnte aber nicht unter &quot;gesendete Mails&quot; gespeichert werden.
Sie bleibt unter &quot;Entwurf&quot; und wird nicht noch einmal gesendet.</source>
        <translation>The message %1 was sent but could not be saved under &quot;Sent Mails&quot;.
It stays under &quot;Draft&quot; and will not be sent again.</translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>Im Ordner für temporäre Dateien (%1) kann keine Datei angelegt werden. %2</source>
        <translation>No file can be created in the folder for temporary files (%1). %2</translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>Die Kopie für den Versand (%1) kann nicht geschrieben werden. %2</source>
        <translation>The copy for sending (%1) cannot be written. %2</translation>
    </message>
    <message>
        <location filename="transport/SharpSMTPThread.cpp"/>
        <source>Die Dateien für die Versandbibliothek können nicht geschrieben werden (%1).</source>
        <translation>The files for the sending library cannot be written (%1).</translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>Cache Hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>Identifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>[SPAM]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>SPAM Result=%1 IP:%2 %3:%4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>Local</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>Query</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>SPAM Error Query %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>Query: Result Header %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>Query: %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamCheck.cpp"/>
        <source>Query: Result IP  %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/SpamLocalList.cpp"/>
        <source>Spamlocal.dat: cannot write %s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Zertifikat-Datei</source>
        <translation>Certificate File</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Zertifikat bearbeiten</source>
        <translation>Edit Certificate</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Zertifikat Info</source>
        <translation>Certificate Info</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Ausgehende Nachrichten dieses Konto immer signieren</source>
        <translation>Always sign outgoing messages of this account</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Ausgehende Nachrichten dieses Konto immer verschlüsseln</source>
        <translation>Always encrypt outgoing messages of this account</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Zertfikat importieren</source>
        <translation>Import Certificate</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Geben Sie unter &quot;Zertifikat importieren&quot; die Zertfikats-Datei für die E-Mail-Adresse : %1 ein.  Die Dateiendung der Zertifikats-Datei ist üblicherweise (.pfx oder p12). Zusätzlich ist die Eingabe des Passworts erforderlich.</source>
        <translation>Under &quot;Import Certificate&quot; enter the certificate file for the e-mail address : %1.  The extension of the certificate file is usually (.pfx or p12). The password must be entered as well.</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Für die Mailaddresse %1 existiert ein Konto. Wollen Sie trotzdem ein neues Zertfikat für die Adresse importieren?</source>
        <translation>An account exists for the mail address %1. Do you still want to import a new certificate for the address?</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Zertifikat importieren</source>
        <translation>Import Certificate</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Geben Sie die Zertfikats-Datei für die E-Mail-Adresse : %1 ein. </source>
        <translation>Enter the certificate file for the e-mail address : %1. </translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>privater Informationsaustausch (*.pfx *.p12);;Alle Dateien (*)</source>
        <translation>Personal Information Exchange (*.pfx *.p12);;All Files (*)</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>(Eintrag erforderlich)</source>
        <translation>(entry required)</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Privater Schlüssel</source>
        <translation>Private Key</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Schliessen</source>
        <translation>Close</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Kann Zertifikat nicht importieren</source>
        <translation>Cannot import the certificate</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Zertifikat für %1 erfolgreich importiert</source>
        <translation>Certificate for %1 imported</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Geben Sie die Zertfikats-Datei (öffentlicher Schlüssel) des E-Mail-Empfängers ein:</source>
        <translation>Enter the certificate file (public key) of the e-mail recipient:</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Sicherheitszertifikat (*.cer *.crt);;Alle Dateien (*)</source>
        <translation>Security Certificate (*.cer *.crt);;All Files (*)</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Kann Zertifikats-Datei (öffentlicher Schlüssel) nicht importieren</source>
        <translation>Cannot import the certificate file (public key)</translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Das Zertifikat der Datei ist für %1 ausgestellt, nicht für %2. Für die Mailaddresse %1 ist schon ein Zertifikat vorhanden; es würde ersetzt. Wollen Sie das Zertifikat trotzdem importieren?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/TfmCertDialogs.cpp"/>
        <source>Das Zertifikat wurde für %1 importiert. Es gehört nicht zur Adresse %2 dieses Kontos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source>&quot;Entwurf&quot;</source>
        <translation>&quot;Draft&quot;</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source>&quot;Postausgang&quot;</source>
        <translation>&quot;Outbox&quot;</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source>Die Nachricht %1 wurde nicht gesendet; sie liegt unter %2.</source>
        <translation>The message %1 was not sent; it is kept under %2.</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source>Die Nachricht %1 wurde nur an einen Teil der Empfänger gesendet (erhalten haben sie: %2); sie liegt unter %3.</source>
        <translation>The message %1 was sent to some of its recipients only (received by: %2); it is kept under %3.</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source>&quot;Senden&quot; wurde gewählt, aber nicht alle Empfänger haben die Nachricht erhalten:
</source>
        <translation>&quot;Send&quot; was chosen, but not all recipients received the message:
</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source>
&quot;Senden&quot; schickt eine solche Nachricht nur an die Empfänger, die sie noch nicht erhalten haben.</source>
        <translation>
&quot;Send&quot; sends such a message only to the recipients who have not received it yet.</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source>Die Nachricht %1 war für %2 schon ganz beim Server, als das Programm endete; ob er sie angenommen hat, ist nicht bekannt. Diese Empfänger haben sie vielleicht schon, und &quot;Senden&quot; kann sie ein zweites Mal erreichen.</source>
        <translation>The message %1 had reached the server in full for %2 when the program ended; whether the server accepted it is not known. These recipients may already have it, and &quot;Send&quot; may reach them a second time.</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source> Erhalten haben sie: %1.</source>
        <translation> Received by: %1.</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source> Nicht gesendet wurde sie an: %1.</source>
        <translation> Not sent to: %1.</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source> Sie liegt unter %1.</source>
        <translation> It is kept under %1.</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source>Ein &quot;Senden&quot; an %1 wurde unterbrochen, bevor die Nachricht gespeichert war; sie wurde nicht gesendet.%2</source>
        <translation>A &quot;Send&quot; to %1 was cut short before the message was stored; it was not sent.%2</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source> Unter &quot;%1&quot; liegt nur ihre frühere Fassung; der zuletzt geschriebene Text ist verloren.</source>
        <translation> Only its earlier version is kept under &quot;%1&quot;; the text written last is lost.</translation>
    </message>
    <message>
        <location filename="transport/UnsentAtStart.cpp"/>
        <source>Die Nachricht %1 wurde nicht gesendet; unter %2 liegt nur ihre frühere Fassung, der zuletzt geschriebene Text ist verloren.</source>
        <translation>The message %1 was not sent; only its earlier version is kept under %2, the text written last is lost.</translation>
    </message>
    <message>
        <location filename="transport/XEDialogResolveIpOrName.cpp"/>
        <source>IP oder Adresse auflösen</source>
        <translation>Resolve IP or Address</translation>
    </message>
    <message>
        <location filename="transport/XEDialogResolveIpOrName.cpp"/>
        <source>Geben Sie die Adresse oder IP ein:</source>
        <translation>Enter the address or IP:</translation>
    </message>
    <message>
        <location filename="transport/XEDialogResolveIpOrName.cpp"/>
        <source>Ergebnis</source>
        <translation>Result</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>ddd, dd MMM yyyy HH:mm:ss t</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>Starte Check. Der Check kann einige Minuten dauern...</source>
        <translation>Starting the check. The check can take a few minutes...</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>Not Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>SMTP ERROR: %1 %2 %3</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>IMAP ERROR: %1 %2 %3</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>POP3 ERROR: %1 %2 %3</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source> SMTP OKAY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source> SMTP Abgebrochen</source>
        <translation> SMTP cancelled</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source> SMTP Error %1 %2 %3</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source> Abgebrochen</source>
        <translation> Cancelled</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>Subject: Test mail Tolvar account check </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>Message-ID: &lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>MIME-Version: 1.0&#xd;
Content-Type: text/plain; charset=utf-8&#xd;
Content-Transfer-Encoding: 8bit&#xd;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>Tolvar account check </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>Versuche TLS-Art %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>(STARTTLS)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>(STLS)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>SMTP fehlgeschlagen: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>Keine Verbindung zum SMTP-Server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>IMAP fehlgeschlagen: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>POP3 fehlgeschlagen: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source>Keine Verbindung zum POP3-Server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountCheck.cpp"/>
        <source> wurde abgelehnt.</source>
        <translation> was refused.</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountRecords.cpp"/>
        <source>Der Kontoname fehlt.</source>
        <translation>The account name is missing.</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountRecords.cpp"/>
        <source>KontoName: das erste Zeichen darf keine Zahl sein</source>
        <translation>Account name: the first character must not be a digit</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountRecords.cpp"/>
        <source>Der Kontoname darf keine Zeichen &quot;/&quot;, &quot;\&quot;, &quot;[&quot;, &quot;]&quot;, &quot;..&quot;, keine Steuerzeichen und keine Leerzeichen am Anfang oder Ende enthalten.</source>
        <translation>The account name must not contain the characters &quot;/&quot;, &quot;\&quot;, &quot;[&quot;, &quot;]&quot;, &quot;..&quot;, no control characters and no blanks at the start or end.</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountRecords.cpp"/>
        <source>Der Kontoname %1 kann nicht für die IMAP-Einstellungen verwendet werden.
Wählen Sie einen anderen Namen.</source>
        <translation>The account name %1 cannot be used for the IMAP settings.
Choose another name.</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountRecords.cpp"/>
        <source>Kontennamen schon vorhanden.
Wählen Sie einen anderen Namen.</source>
        <translation>Account name already exists.
Choose another name.</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountRecords.cpp"/>
        <source>Das Konto %1 hat schon Ordner und Einstellungen unter seinem Namen und kann nicht umbenannt werden.</source>
        <translation>The account %1 already has folders and settings under its name and cannot be renamed.</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountRecords.cpp"/>
        <source>Die Datei %1 gibt es schon. Das Konto wird nicht umbenannt.</source>
        <translation>The file %1 already exists. The account is not renamed.</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountRecords.cpp"/>
        <source>Die Datei %1 kann nicht umbenannt werden. Das Konto wird nicht umbenannt.</source>
        <translation>The file %1 cannot be renamed. The account is not renamed.</translation>
    </message>
    <message>
        <location filename="transport/accounts/AccountRecords.cpp"/>
        <source>Fehler: Kann Konto nicht finden.</source>
        <translation>Error: cannot find the account.</translation>
    </message>
    <message>
        <location filename="transport/accounts/DetectionJob.cpp"/>
        <source>Kontoeinstellungen %1: %2</source>
        <translation>Account settings %1: %2</translation>
    </message>
    <message>
        <location filename="transport/accounts/DetectionJob.cpp"/>
        <source>Kontoeinstellungen %1 erfolgreich geprüft</source>
        <translation>Account settings %1 checked</translation>
    </message>
    <message>
        <location filename="transport/accounts/DetectionJob.cpp"/>
        <source>Kontoeinstellungen %1 nicht gefunden. Bitte manuell eingeben</source>
        <translation>Account settings %1 not found. Please enter them by hand</translation>
    </message>
    <message>
        <location filename="transport/accounts/DetectionJob.cpp"/>
        <source>Anmeldung als %1 erfolgreich</source>
        <translation>Signed in as %1</translation>
    </message>
    <message>
        <location filename="transport/accounts/DetectionJob.cpp"/>
        <source>Anmeldung fehlgeschlagen: %1</source>
        <translation>Signing in failed: %1</translation>
    </message>
    <message>
        <location filename="transport/accounts/DetectionJob.cpp"/>
        <source>Kontoeinstellungen %1: Server gefunden, sein Zertifikat wurde abgelehnt</source>
        <translation>Account settings %1: server found, its certificate was rejected</translation>
    </message>
    <message>
        <location filename="transport/accounts/ServerDetection.cpp"/>
        <source>%1-Server %2, Port %3 antwortet nicht innerhalb von %4 s.</source>
        <translation>%1 server %2, port %3 does not answer within %4 s.</translation>
    </message>
    <message>
        <location filename="transport/accounts/ServerDetection.cpp"/>
        <source>
Zertifikat für: </source>
        <translation>
Certificate for: </translation>
    </message>
    <message>
        <location filename="transport/accounts/ServerDetection.cpp"/>
        <source>Prüfe Hostname %1, Port %2. Bitte warten...</source>
        <translation>Checking host name %1, port %2. Please wait...</translation>
    </message>
    <message>
        <location filename="transport/accounts/ServerDetection.cpp"/>
        <source> wurde abgelehnt: </source>
        <translation> was rejected: </translation>
    </message>
    <message>
        <location filename="transport/accounts/ServerDetection.cpp"/>
        <source>%1-Server %2, Port %3 gefunden, aber sein Zertifikat wurde abgelehnt (%4).
%5

Wenn Sie diesem Zertifikat vertrauen, nehmen Sie es (oder das seiner Zertifizierungsstelle) in die Zertifikate des Systems auf (unter Debian: als .crt-Datei nach /usr/local/share/ca-certificates kopieren und update-ca-certificates aufrufen) und prüfen Sie erneut.</source>
        <translation type="obsolete">%1 server %2, port %3 found, but its certificate was rejected (%4).
%5

If you trust this certificate, add it (or that of its certificate authority) to the system&apos;s certificates (on Debian: copy it as a .crt file to /usr/local/share/ca-certificates and run update-ca-certificates) and check again.</translation>
    </message>
    <message>
        <location filename="transport/accounts/ServerDetection.cpp"/>
        <source>%1-Server %2, Port %3 gefunden, aber sein Zertifikat wurde abgelehnt (%4).
%5

Wenn Sie diesem Zertifikat vertrauen, können Sie es gleich für dieses Konto annehmen, oder Sie nehmen es (oder das seiner Zertifizierungsstelle) in die Zertifikate des Systems auf (unter Debian: als .crt-Datei nach /usr/local/share/ca-certificates kopieren und update-ca-certificates aufrufen) und prüfen erneut.</source>
        <translation>%1 server %2, port %3 found, but its certificate was refused (%4).
%5

If you trust this certificate, you can accept it for this account right away, or you add it (or that of its certification authority) to the system&apos;s certificates (on Debian: copy it as a .crt file to /usr/local/share/ca-certificates and run update-ca-certificates) and check again.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Liste von Providern mit eigener Domainvergabe</source>
        <translation>List of providers with their own domains</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Die Domain %1 gehört zu keinem der bekannten Mail-Provider (wie GMX, WEB.DE oder Gmail).
Kreuzen Sie den Hosting-Provider an, der den Mailserver Ihrer Domain betreibt; seine Einstellungen werden übernommen.
Fehlt Ihr Provider, wählen Sie eine der Standardeinstellungen.</source>
        <translation>The domain %1 belongs to none of the known mail providers (such as GMX, WEB.DE or Gmail).
Tick the hosting provider that runs the mail server of your domain; its settings are taken over.
If your provider is missing, choose one of the standard settings.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Konto einrichten (Express-Methode)</source>
        <translation>Set Up Account (Express Method)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Im Klartext anzeigen</source>
        <translation>Show in plain text</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Als Standardkonto festlegen</source>
        <translation>Set as default account</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Interner Kontoname *</source>
        <translation>Internal account name *</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Ihr Name (empfohlen)</source>
        <translation>Your name (recommended)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>E-Mail-Adresse *</source>
        <translation>E-mail address *</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Passwort (empfohlen)</source>
        <translation>Password (recommended)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Überprüfen</source>
        <translation>Check</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>SMTP-Server erfordert Authentifizierung</source>
        <translation>SMTP server requires authentication</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>IMAP anstatt POP3 als Eingangsserver</source>
        <translation>IMAP instead of POP3 as incoming server</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Ausgangsserver(SMTP)</source>
        <translation>Outgoing server (SMTP)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Eingangsserver(POP3)</source>
        <translation>Incoming server (POP3)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Verschlüsselte Verbindung</source>
        <translation>Encrypted connection</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Verbindung testen</source>
        <translation>Test Connection</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Normalerweise wird die Mailadresse als Benutzername bei der Anmeldung an das Mailkonto verwendet.  Werden bei diesem Konto andere  Benutzernamen erwartet, so tragen Sie diesen hier ein.</source>
        <translation>Normally the mail address is used as the user name when signing in to the mail account.  If this account expects another user name, enter it here.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Benutzername *</source>
        <translation>User name *</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Kann Domainnamen aus Mailadresse nicht identifizieren.
Wechseln Sie zur Standardeinrichtung eines Kontos.</source>
        <translation>Cannot identify the domain name from the mail address.
Switch to the standard setup of an account.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Dieser Kontoname %1 existiert schon.
Wählen Sie einen anderen Namen.</source>
        <translation>This account name %1 already exists.
Choose another name.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Adressformat ist vermutlich falsch.
Beispiel: Hans Muster &lt;hans.muster@beispiel.de&gt;
Wollen Sie den Eintrag korrigieren?</source>
        <translation>The address format is probably wrong.
Example: Hans Muster &lt;hans.muster@example.com&gt;
Do you want to correct the entry?</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source> Es wird verschlüsselt abgespeichert.</source>
        <translation> It is saved encrypted.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Sie haben das Passwort nicht eingegeben.
Wir empfehlen Ihnen das Passwort einzugeben.%1
 Wenn Sie das Passwort nicht eingeben, wird bei jeder Verbindung zu ihrem Mailserver
nach dem Password gefragt. Wollen Sie das Passwort jetzt eingeben?</source>
        <translation>You have not entered the password.
We recommend entering the password.%1
 If you do not enter the password, it is asked for at every connection
to your mail server. Do you want to enter the password now?</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Sie haben für diese Mailadresse: %1
 schon ein Konto unter dem Kontennamen: %2 erstellt.
Beenden Sie das Express-Setup und ändern Sie
das Konto mit dem Befehl bearbeiten.</source>
        <translation>You have already created an account for this mail address: %1
 under the account name: %2.
End the express setup and change
the account with the command Edit.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Für die Domain %1 liegen keine Stammdaten vor.
Sie können das Konto nicht mit der Expressmethode erstellen.
Tragen Sie das neue Konto mit der Standardsetupmethode ein.</source>
        <translation>There is no master data for the domain %1.
You cannot create the account with the express method.
Enter the new account with the standard setup method.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Eingangsserver(IMAP)</source>
        <translation>Incoming server (IMAP)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountAddExpress7.cpp"/>
        <source>Dieser Mailserver erfordert einen separaten Benutzernamen.
Geben Sie den Benutzernamen ein.</source>
        <translation>This mail server requires a separate user name.
Enter the user name.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountCheck.cpp"/>
        <source>Konto Verbindungstest</source>
        <translation>Account Connection Test</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountCheck.cpp"/>
        <source>Wenn bei Ihrem Konto ein Fehler gemeldet wird, überprüfen Sie Ihre Kontoeinstellungen mit diesem Verbindungstest.</source>
        <translation>If an error is reported for your account, check your account settings with this connection test.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountCheck.cpp"/>
        <source>SMTP Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountCheck.cpp"/>
        <source>IMAP Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountCheck.cpp"/>
        <source>Pop3 Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountCheck.cpp"/>
        <source>Speichern unter...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountCheck.cpp"/>
        <source>Dieser Test sendet eine Test-E-Mail an Ihr eigenes Konto und prüft Ihre Empfangseinstellungen. Wollen Sie den Test durchführen?</source>
        <translation>This test sends a test e-mail to your own account and checks your receive settings. Do you want to run the test?</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmAccountCheck.cpp"/>
        <source>Passwort für das Konto</source>
        <translation>Password for the Account</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmTrustCertificate.cpp"/>
        <source>Zertifikat prüfen</source>
        <translation>Check certificate</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmTrustCertificate.cpp"/>
        <source>Das Zertifikat des Servers %1 konnte nicht geprüft werden: keine bekannte Zertifizierungsstelle bestätigt es, oder es ist nicht für diesen Namen oder nicht mehr gültig.

Vertrauen Sie genau diesem Zertifikat für das Konto &quot;%2&quot;? Vergleichen Sie den Fingerabdruck vorher mit dem, den Ihr Anbieter oder Verwalter nennt.</source>
        <translation>The certificate of server %1 could not be verified: no known certification authority confirms it, or it is not for this name or no longer valid.

Do you trust exactly this certificate for the account &quot;%2&quot;? Compare the fingerprint beforehand with the one your provider or administrator gives.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmTrustCertificate.cpp"/>
        <source>Diesem Zertifikat vertrauen</source>
        <translation>Trust this certificate</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Sie haben noch kein Internetkonto (E-Mail-Konto beim Provider) angelegt!

Wollen Sie den Assistenten für das Anlegen eines Internetkontos jetzt starten?</source>
        <translation>You have not created an Internet account (e-mail account at a provider) yet!

Do you want to start the wizard for creating an Internet account now?</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Express (empfohlen)</source>
        <translation>Express (recommended)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Detailliert</source>
        <translation>Detailed</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Neues Konto anlegen</source>
        <translation>Create New Account</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Mails auf Server</source>
        <translation>Mails on Server</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Testen</source>
        <translation>Test</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Visitenkarte</source>
        <translation>Business Card</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Extras</source>
        <translation>Tools</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Typ</source>
        <translation>Type</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Signatur</source>
        <translation>Signature</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Konten</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>e-Mail-Konten</source>
        <translation>E-Mail Accounts</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Konten hinzufügen, bearbeiten, löschen oder als Standard festlegen.</source>
        <translation>Add, edit or delete accounts or set them as default.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Signaturen hinzufügen, bearbeiten oder löschen.</source>
        <translation>Add, edit or delete signatures.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Konto löschen?</source>
        <translation>Delete account?</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Sollen die Passwörter des Kontos mit exportiert werden?
Sie stehen in der Datei nur verschleiert, nicht sicher verschlüsselt: wer die Datei hat, kann sie lesen.</source>
        <translation>Export the account passwords as well?
In the file they are only obscured, not securely encrypted: whoever has the file can read them.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Import Konto (*.xml *.kts)</source>
        <translation>Import Account (*.xml *.kts)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Die Mail-Adresse %1 existiert schon in der Kontenliste. Dieses Konto wird nicht importiert.</source>
        <translation>The mail address %1 already exists in the account list. This account is not imported.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Address=&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Spam-Filter</source>
        <translation>Spam Filter</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>Konto importieren</source>
        <translation>Import account</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccount7.cpp"/>
        <source>
Kontoname für das importierte Konto:</source>
        <translation>
Account name for the imported account:</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Erweiterte Einstellungen</source>
        <translation>Advanced Settings</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Nachrichten auf dem Server belassen</source>
        <translation>Leave messages on the server</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Dieses Mailkonto unterstützt sicheres Login (APOP)</source>
        <translation>This mail account supports secure login (APOP)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>als Standardkonto festlegen</source>
        <translation>set as default account</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Antwortadresse (0ptional) :</source>
        <translation>Reply address (optional) :</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>(SMTP) Wenn möglich mit TLS/SSL verbinden</source>
        <translation>(SMTP) Connect with TLS/SSL if possible</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Anmeldung mit:</source>
        <translation>Sign in with:</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>wie Posteingangsserver</source>
        <translation>same as incoming server</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Postausgang (SMTP):</source>
        <translation>Outgoing (SMTP):</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Kennwort:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Sichere Verbindung (SSL) verwenden</source>
        <translation>Use a secure connection (SSL)</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>IDLE-Befehl verwenden falls vorhanden</source>
        <translation>Use the IDLE command if available</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Posteingang (IMAP):</source>
        <translation>Incoming (IMAP):</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Posteingang (POP3):</source>
        <translation>Incoming (POP3):</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>background: silver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Die SSL/TLS Libraries %1 und %2 sind nicht vorhanden</source>
        <translation>The SSL/TLS libraries %1 and %2 are not present</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Konto bearbeiten</source>
        <translation>Edit Account</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>zusätzlicher Kontoname
Den Benutzernamen müssen Sie nur eintragen, wenn Ihr eMail-Provider für die Anmeldung 
anstatt der Mail-Adresse eine Kombination aus Buchstaben und Zahlen erwartet</source>
        <translation>additional account name
You only need to enter the user name if your e-mail provider expects 
a combination of letters and digits instead of the mail address for signing in</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Manuelle Einstellung</source>
        <translation>Manual Setting</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Ihr Name:</source>
        <translation>Your name:</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Den Benutzernamen müssen Sie nur eintragen, wenn Ihr eMail-Provider für die Anmeldung anstatt der Mail-Adresse eine Kombination aus Buchstaben und Zahlen erwartet.</source>
        <translation>You only need to enter the user name if your e-mail provider expects a combination of letters and digits instead of the mail address for signing in.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Zusätzlich Kontoname für Anmeldung (wenn erforderlich):</source>
        <translation>Additional account name for signing in (if needed):</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Kennwort: </source>
        <translation>Password: </translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Kennwort Wiederholung: </source>
        <translation>Repeat password: </translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Ihr Name: </source>
        <translation>Your name: </translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Interner Kontoname: </source>
        <translation>Internal account name: </translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Servereinstellungen (IMAP) erneut prüfen</source>
        <translation>Check the server settings (IMAP) again</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>(POP3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>(SMTP)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Anmeldung</source>
        <translation>Sign-in</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>im Klartext anzeigen</source>
        <translation>show in plain text</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Prüfprotokoll ansehen</source>
        <translation>View Check Log</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Testnachricht senden</source>
        <translation>Send Test Message</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Prüfprotokoll</source>
        <translation>Check Log</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Die E-Mail-Adresse fehlt. Kein Eintrag.</source>
        <translation>The e-mail address is missing. No entry.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Mailadressformat ist vermutlich falsch.
Beispiel: hans.muster@beispiel.de
Mehrere Adressen werden durch Kommas getrennt; ein Komma darf nicht Teil des Namens sein.
Wollen Sie den Eintrag korrigieren?</source>
        <translation>The mail address format is probably wrong.
Example: hans.muster@example.com
Several addresses are separated by commas; a comma must not be part of the name.
Do you want to correct the entry?</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Die beiden Kennwörter stimmen nicht überein.
Geben Sie das Kennwort bitte noch einmal ein.</source>
        <translation>The two passwords do not match.
Please enter the password again.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Ein Konto mit der eMail-Adresse %1 existiert schon. Soll trotzdem das Konto geprüft werden?</source>
        <translation>An account with the e-mail address %1 already exists. Check the account anyway?</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Starte Online-Überprüfung der Kontoeinstellungen. Dieser Vorgang kann einige Minuten dauern...</source>
        <translation>Starting the online check of the account settings. This can take a few minutes...</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Keine Internetverbindung. Bitte geben Sie die Werte manuell ein.</source>
        <translation>No Internet connection. Please enter the values by hand.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Kontoeinstellungen</source>
        <translation>Account Settings</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Hostname %1 und Port %2 erfolgreich gefunden. Sollen diese Werte übernommen werden?</source>
        <translation>Host name %1 and port %2 found. Take over these values?</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Server nicht gefunden. Geben Sie bitte die Werte direkt ein.
</source>
        <translation>Server not found. Please enter the values directly.
</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Prüfung Kontoeinstellungen erfolgreich beendet.</source>
        <translation>Check of the account settings finished.</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Die Testdaten waren noch nicht alle erfolgreich. Die vorhandenen Kontendaten werden gespeichert</source>
        <translation>Not all test data was successful yet. The existing account data is saved</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Kontoname: </source>
        <translation>Account name: </translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Port: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Benutzername: </source>
        <translation>User name: </translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>Typ:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <location filename="transport/accounts/TfmXESettingsAccountEdit.cpp"/>
        <source>%1-Server %2, Port %3 gefunden, aber nicht verwendbar: %4</source>
        <translation>%1 server %2, port %3 found, but it cannot be used: %4</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Letzte Aktualisierung: </source>
        <translation>Last update: </translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Eigenschaften IMAP Konto</source>
        <translation>IMAP Account Properties</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Mailboxnamen ersetzen</source>
        <translation>Replace Mailbox Names</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Posteingang (INBOX)</source>
        <translation>Inbox (INBOX)</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Gesendete Mails (INBOX.SENT, SENTS, SENT ITEMS)</source>
        <translation>Sent Mails (INBOX.SENT, SENTS, SENT ITEMS)</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Entwurf (INBOX.DRAFT, DRAFT)</source>
        <translation>Draft (INBOX.DRAFT, DRAFT)</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>gelöschte Mails (INBOX.TRASH, TRASH)</source>
        <translation>Deleted Mails (INBOX.TRASH, TRASH)</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Gesendete Nachrichten</source>
        <translation>Sent Messages</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Kopie gesendete Nachricht in Mailbox:</source>
        <translation>Copy of the sent message in mailbox:</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>In lokalen Ordner &quot;gesendete Mails&quot; verschieben</source>
        <translation>Move to the local folder &quot;Sent Mails&quot;</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Zu löschende Nachricht</source>
        <translation>Message to Delete</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>In lokalen Ordner &quot;gelöschte Mails&quot; verschieben</source>
        <translation>Move to the local folder &quot;Deleted Mails&quot;</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Kopie gelöschte Nachricht in Mailbox:</source>
        <translation>Copy of the deleted message in mailbox:</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Protokoll aktivieren</source>
        <translation>Activate Log</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Protokoll anzeigen</source>
        <translation>Show Log</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Sie haben keine Kopie für die gesendeten Nachrichten aktiviert.
Wollen Sie trotzdem fortfahren?</source>
        <translation>You have not activated a copy for the sent messages.
Do you want to continue anyway?</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Diese Mailbox synchronisieren </source>
        <translation>Synchronise this mailbox </translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Synchronisieren beim ersten Aktivieren</source>
        <translation>Synchronise at the first activation</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Beim Kopfzeilenempfang Grösse der E-Mail abfragen</source>
        <translation>Ask for the size of the e-mail when receiving header lines</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Imap Verbindung</source>
        <translation>IMAP Connection</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Ausblenden</source>
        <translation>Hide</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>&amp;Schliessen</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Verbindung vom Client abgebrochen</source>
        <translation>Connection cancelled by the client</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountDialogs.cpp"/>
        <source>Konto %1 sendet/empfängt.

Bitte warten...</source>
        <translation>Account %1 is sending/receiving.

Please wait...</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Kopfzeile</source>
        <translation>Header Lines</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>komplette Nachricht</source>
        <translation>complete message</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>gesendete Mails
Gesendet
Gesendete
INBOX.SENT
SENT
SENT ITEMS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Legen Sie die Synchronisation-Einstellungen für jeden Mailbox-Ordner fest.</source>
        <translation>Set the synchronisation settings for each mailbox folder.</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Mailbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Ungelesen</source>
        <translation>Unread</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Gesamt</source>
        <translation>Total</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Interner Name</source>
        <translation>Internal Name</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Eigenschaften Konto</source>
        <translation>Account Properties</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Eigenschaften des IMAP Kontos bearbeiten</source>
        <translation>Edit the properties of the IMAP account</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Eigenschaft Mailbox</source>
        <translation>Mailbox Properties</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Eigenschaften der gewählten Mailbox bearbeiten</source>
        <translation>Edit the properties of the chosen mailbox</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Konto synchronisieren</source>
        <translation>Synchronise Account</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Liste der Mailboxen vom Server neu laden</source>
        <translation>Load the list of mailboxes from the server again</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Synchronisieren aktivieren</source>
        <translation>Activate Synchronisation</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Die Mailbox synchronisieren und im Ordnerbaum zeigen</source>
        <translation>Synchronise the mailbox and show it in the folder tree</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Nur Kopfzeilen</source>
        <translation>Header Lines Only</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Nur die Kopfzeilen abrufen</source>
        <translation>Fetch only the header lines</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Komplette Nachricht</source>
        <translation>Complete Message</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Die ganzen Nachrichten abrufen</source>
        <translation>Fetch the whole messages</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Neue Mailbox</source>
        <translation>New Mailbox</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Eine Mailbox auf dem Server anlegen</source>
        <translation>Create a mailbox on the server</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Mailbox umbennenen</source>
        <translation>Rename Mailbox</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Die gewählte Mailbox auf dem Server umbenennen</source>
        <translation>Rename the chosen mailbox on the server</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Mailbox löschen</source>
        <translation>Delete Mailbox</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Die gewählte Mailbox auf dem Server löschen</source>
        <translation>Delete the chosen mailbox on the server</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Trennen</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Die Verbindung zum Server trennen</source>
        <translation>Close the connection to the server</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Mailbox-Ordner des Kontos &quot;%1&quot; bearbeiten</source>
        <translation>Edit the mailbox folders of the account &quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Der Posteingang (INBOX) kann nicht gelöscht werden.</source>
        <translation>The inbox (INBOX) cannot be deleted.</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Wollen Sie den IMAP Ordner wirklich löschen?</source>
        <translation>Do you really want to delete the IMAP folder?</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Diese Mailbox ist nicht in der Ordnerstruktur. Soll diese Mailbox in der Ordnerstruktur aktiviwert werden?</source>
        <translation>This mailbox is not in the folder structure. Activate this mailbox in the folder structure?</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Ordnerbezeichnung</source>
        <translation>Folder Name</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPAccountPage.cpp"/>
        <source>Neuer Name:</source>
        <translation>New name:</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPConnection.cpp"/>
        <source>POSTEINGANG</source>
        <translation>INBOX</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSettings.cpp"/>
        <source>Active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSettings.cpp"/>
        <source>Last</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSettings.cpp"/>
        <source>Protocol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSettings.cpp"/>
        <source>[Google Mail]/</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSettings.h"/>
        <source>Mailboxes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>%1 von %2 gelesen. Bitte warten...</source>
        <translation>%1 of %2 read. Please wait...</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>Keine Verbindung zum Server.</source>
        <translation>No connection to the server.</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>Die Nachricht konnte nicht in den lokalen Ordner geschrieben werden (ist die Festplatte voll?). Sie bleibt auf dem Server.</source>
        <translation>The message could not be written to the local folder (is the disk full?). It stays on the server.</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>Die Verbindung zum Server wurde getrennt.</source>
        <translation>The connection to the server was closed.</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>ERROR IMAP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>Keine Kopie in &quot;gelöschte Mails&quot;, nicht gelöscht: UID </source>
        <translation>No copy in &quot;Deleted Mails&quot;, not deleted: UID </translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>Keine lokale Kopie, nicht verschoben: UID </source>
        <translation>No local copy, not moved: UID </translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>UID ENVELOPE FLAGS RFC822.SIZE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>UID ENVELOPE FLAGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>UID FLAGS RFC822.SIZE RFC822.HEADER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>UID FLAGS RFC822.HEADER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>UID FLAGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>UID FLAGS BODY.PEEK[]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>+FLAGS.SILENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPSync.cpp"/>
        <source>$Forwarded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPThreads.cpp"/>
        <source>IMAP-Konto &quot;%1&quot;: Verbindung fehlgeschlagen: %2</source>
        <translation type="obsolete">IMAP account &quot;%1&quot;: connection failed: %2</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPThreads.cpp"/>
        <source>Error: %1 %2 %3</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPThreads.cpp"/>
        <source>Y! Conversations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPThreads.cpp"/>
        <source>Kann Mailbox nicht anlegen</source>
        <translation>Cannot create the mailbox</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPThreads.cpp"/>
        <source>Kann Mailbox-Name nicht ändern</source>
        <translation>Cannot change the mailbox name</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPThreads.cpp"/>
        <source>Kann Mailbox nicht löschen</source>
        <translation>Cannot delete the mailbox</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPThreads.cpp"/>
        <source>Fehler: %1 %2 %3</source>
        <translation>Error: %1 %2 %3</translation>
    </message>
    <message>
        <location filename="transport/imap/IMAPThreads.cpp"/>
        <source>IMAP-Konto &quot;%1&quot;: Die Verbindung ist fehlgeschlagen. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>imapdel-%1-%2.imd</source>
        <translation type="obsolete"></translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>*.imd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>%1: offene Löschungen einer älteren Version nicht ausgeführt (UID %2), sie sind nicht zu prüfen; die Nachrichten bleiben auf dem Server</source>
        <translation>%1: pending deletes of an older version not carried out (UID %2): they cannot be checked; the messages stay on the server</translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>%1: offene Löschungen verworfen, UIDVALIDITY %2 statt %3</source>
        <translation>%1: pending deletes dropped, UIDVALIDITY %2 instead of %3</translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>%1: Datei offener Löschungen beschädigt (%2), gelöscht wird nur, was der Server als dieselbe Nachricht ausweist</source>
        <translation>%1: file of pending deletes damaged (%2): only what the server shows to be the same message is deleted</translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>%1: unlesbare Zeile offener Löschungen übergangen: %2</source>
        <translation>%1: unreadable line of pending deletes skipped: %2</translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>%1: UID %2 nicht gelöscht, die Nachricht auf dem Server ist nicht die vorgemerkte (Message-ID %3 statt %4)</source>
        <translation>%1: UID %2 not deleted: the message on the server is not the one noted (Message-ID %3 instead of %4)</translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>%1: abgebrochene Löschung beendet (UID %2)</source>
        <translation>%1: cancelled delete finished (UID %2)</translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>Tolvar imap delete 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>*.imm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>%1/%2: abgebrochene Verschiebung, %3 von %4 Nachrichten im Ziel</source>
        <translation>%1/%2: interrupted move, %3 of %4 messages in the target</translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>Tolvar imap delete 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>Tolvar imap move 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>UID BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>BODY[HEADER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/ImapPendingDeletes.cpp"/>
        <source>UID SEARCH HEADER Message-ID </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/imap/XMLConfig.cpp"/>
        <source>&quot;%1&quot; ist kein gültiger XML-Name.</source>
        <translation>&quot;%1&quot; is not a valid XML name.</translation>
    </message>
    <message>
        <location filename="transport/imap/XMLConfig.cpp"/>
        <source>&quot;%1&quot; ist keine gültige Zahl.</source>
        <translation>&quot;%1&quot; is not a valid number.</translation>
    </message>
    <message>
        <location filename="transport/imap/XMLConfig.cpp"/>
        <source>&quot;%1&quot; ist keine gültige Gleitkommazahl.</source>
        <translation>&quot;%1&quot; is not a valid floating point number.</translation>
    </message>
    <message>
        <location filename="transport/imap/XMLConfig.cpp"/>
        <source>Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/receive/ReceiveIMAP.cpp"/>
        <source>Keine Verbindung zum IMAP-Server von &quot;%1&quot;.</source>
        <translation>No connection to the IMAP server of &quot;%1&quot;.</translation>
    </message>
    <message>
        <location filename="transport/receive/ReceiveIMAP.cpp"/>
        <source>Unbekannter Fehler</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <location filename="transport/receive/ReceiveIMAP.cpp"/>
        <source>Das IMAP-Konto &quot;%1&quot; hat keinen Ordner in der Ordnerliste.</source>
        <translation>The IMAP account &quot;%1&quot; has no folder in the folder list.</translation>
    </message>
    <message>
        <location filename="transport/receive/ReceiveRun.cpp"/>
        <source>Empfang</source>
        <translation>Receiving</translation>
    </message>
    <message>
        <location filename="transport/receive/ReceiveRun.cpp"/>
        <source>Nachrichten empfangen</source>
        <translation>Receive Messages</translation>
    </message>
    <message>
        <location filename="transport/receive/ReceiveRun.cpp"/>
        <source>Das Konto &quot;%1&quot; gibt es nicht.</source>
        <translation>The account &quot;%1&quot; does not exist.</translation>
    </message>
    <message>
        <location filename="transport/receive/ReceiveRun.cpp"/>
        <source>nicht gefiltert. Ordner existiert nicht</source>
        <translation>not filtered. Folder does not exist</translation>
    </message>
    <message>
        <location filename="transport/receive/ReceiveRun.cpp"/>
        <source>Junk in Ordner &quot;Gelöschte Mails&quot;</source>
        <translation>Junk to folder &quot;Deleted Mails&quot;</translation>
    </message>
    <message>
        <location filename="transport/receive/ReceiveRun.cpp"/>
        <source>Nicht alle Nachrichten konnten gespeichert werden; sie bleiben auf dem Server.</source>
        <translation>Not all messages could be saved; they stay on the server.</translation>
    </message>
    <message>
        <location filename="transport/receive/TfmMainReceiptWindow.cpp"/>
        <source>Alle Empfangen</source>
        <translation>Receive All</translation>
    </message>
    <message>
        <location filename="transport/receive/TfmMainReceiptWindow.cpp"/>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <location filename="transport/receive/TfmMainReceiptWindow.cpp"/>
        <source>Konto</source>
        <translation>Account</translation>
    </message>
    <message>
        <location filename="transport/receive/TfmMainReceiptWindow.cpp"/>
        <source>Nachricht(en)</source>
        <translation>Message(s)</translation>
    </message>
    <message>
        <location filename="transport/receive/TfmMainReceiptWindow.cpp"/>
        <source>Aktion</source>
        <translation>Action</translation>
    </message>
    <message>
        <location filename="transport/receive/TfmMainReceiptWindow.cpp"/>
        <source>Zertifikat vertrauen...</source>
        <translation>Trust certificate...</translation>
    </message>
    <message>
        <location filename="transport/receive/TfmMainReceiptWindow.cpp"/>
        <source>Erneut empfangen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/receive/TfmMainReceiptWindow.cpp"/>
        <source>Das Zertifikat wird für das Konto &quot;%1&quot; ab jetzt als vertrauenswürdig angenommen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Filterregel</source>
        <translation>Filter Rule</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>E-Mail-Adresse, Domainname oder Textteil:</source>
        <translation>E-mail address, domain name or part of the text:</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Liste der Filter</source>
        <translation>List of Filters</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Ändern</source>
        <translation>Change</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Speichern &amp;unter...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Bedingung</source>
        <translation>Condition</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Wenn Adresse, Domain oder Text steht in...</source>
        <translation>If address, domain or text is in...</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Oder...</source>
        <translation>Or...</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>&quot;An&quot;-Adresse ist NICHT eine E-Mail-Adresse meiner Konten</source>
        <translation>&quot;To&quot; address is NOT an e-mail address of my accounts</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Dann Nachricht...</source>
        <translation>Then the message...</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Klicken Sie auf &quot;Fertigstellen&quot;, um die Filterregel zu speichern.</source>
        <translation>Click &quot;Finish&quot; to save the filter rule.</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Textdatei (*.txt)</source>
        <translation>Text File (*.txt)</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Alle Dateien (*.*)</source>
        <translation>All Files (*.*)</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Die Datei &quot;%1&quot; kann nicht geschrieben werden.</source>
        <translation>The file &quot;%1&quot; cannot be written.</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Der Text &quot;%1&quot; existiert schon</source>
        <translation>The text &quot;%1&quot; already exists</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Sie haben keinen zu filternden Text eingegeben.</source>
        <translation>You have not entered a text to filter.</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Sie haben noch keinen Ordner für diese Regel ausgewählt.</source>
        <translation>You have not chosen a folder for this rule yet.</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Sie haben keine Dateigröße angegeben.</source>
        <translation>You have not given a file size.</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Der Ersatzstring &quot;*&quot; kann nur für die Auswahl: &quot;Von Adresse größer als&quot; benutzt werden.</source>
        <translation>The wildcard &quot;*&quot; can only be used for the choice: &quot;From address larger than&quot;.</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Filterregeln sortieren</source>
        <translation>Sort Filter Rules</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Oben</source>
        <translation>Top</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Unten</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Die Filterregeln konnten nicht gespeichert werden.</source>
        <translation>The filter rules could not be saved.</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Nr</source>
        <translation>No.</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Text in</source>
        <translation>Text in</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Inhalt</source>
        <translation>Content</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>in Ordner</source>
        <translation>to folder</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Sortieren</source>
        <translation>Sort</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>White-Liste</source>
        <translation>White List</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Filterregeln aktivieren</source>
        <translation>Activate filter rules</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Filterprotokoll</source>
        <translation>Filter Log</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Adressbucheinträge in White-Liste übernehmen</source>
        <translation>Take address book entries into the white list</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Junkliste aktivieren</source>
        <translation>Activate junk list</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Nachricht aus Junkliste  </source>
        <translation>Message from the junk list  </translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>in Ordner gelöschte Mails verschieben</source>
        <translation>move to the folder Deleted Mails</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>auf dem Server löschen</source>
        <translation>delete on the server</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Wollen Sie die ausgewählte Filterregel wirklich löschen?</source>
        <translation>Do you really want to delete the selected filter rule?</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Wollen Sie die %1 ausgewählten Filterregeln wirklich löschen?</source>
        <translation>Do you really want to delete the %1 selected filter rules?</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Der &quot;An&quot;-Adresse</source>
        <translation>The &quot;To&quot; address</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Der &quot;Von&quot;-Adresse</source>
        <translation>The &quot;From&quot; address</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Der Betreffzeile</source>
        <translation>The subject line</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Im Header (Kopfzeilen)</source>
        <translation>In the header (header lines)</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>&quot;Von&quot;-Adresse grösser als (kb)</source>
        <translation>&quot;From&quot; address larger than (kb)</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>In Ordner kopieren</source>
        <translation>Copy to Folder</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>In Ordner verschieben</source>
        <translation>Move to Folder</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>In Ordner &quot;gelöschte Mails&quot;</source>
        <translation>To folder &quot;Deleted Mails&quot;</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Auf dem Server belassen</source>
        <translation>Leave on the server</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Auf dem Server löschen</source>
        <translation>Delete on the server</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleDialogs.cpp"/>
        <source>Es gibt noch kein Filterprotokoll.
Es wird angelegt, sobald eine Filterregel bei eingeschaltetem &quot;Filterprotokoll&quot; eine Nachricht bearbeitet.</source>
        <translation>There is no filter log yet.
It is created as soon as a filter rule handles a message while &quot;Filter Log&quot; is switched on.</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleFiles.cpp"/>
        <source>(Regel beschädigt)</source>
        <translation>(rule damaged)</translation>
    </message>
    <message>
        <location filename="transport/rules/RuleFiles.cpp"/>
        <source>Das Zeichen &quot;%1&quot; kann in den Filterregeln nicht gespeichert werden. Bitte ändern Sie den Text.</source>
        <translation>The character &quot;%1&quot; cannot be saved in the filter rules. Please change the text.</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Eintrag</source>
        <translation>Entry</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Geben Sie die Adresse oder Domain ein:</source>
        <translation>Enter the address or domain:</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Fehlerhafte Eingabe</source>
        <translation>Wrong input</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Spamprüfung bearbeiten</source>
        <translation>Edit Spam Check</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Kreuzen Sie die Blacklisten an (Standard empfohlen) mit denen Sie Ihre Mails auf Spamverdacht prüfen wollen. Bitte beachten Sie die Lizenzbedingungen der Blacklist-Server.</source>
        <translation>Tick the blacklists (standard recommended) to check your mails for suspected spam. Please note the licence terms of the blacklist servers.</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Auswahl Blacklistserver</source>
        <translation>Choice of Blacklist Servers</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Gefunde IP&apos;s lokal zwischenspeichern</source>
        <translation>Cache found IPs locally</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Stunden</source>
        <translation>Hours</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Timeout (Sekunden)</source>
        <translation>Timeout (seconds)</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Spamprüfung aktivieren</source>
        <translation>Activate spam check</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Bitte geben Sie für die Zwischenspeicherung 1 bis 99 Stunden ein.</source>
        <translation>Please enter 1 to 99 hours for the cache.</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Bitte geben Sie als Timeout 1 bis 60 Sekunden ein.</source>
        <translation>Please enter 1 to 60 seconds as the timeout.</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Spam-Prüfung aktivieren?</source>
        <translation>Activate spam check?</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Bearbeiten Junkliste</source>
        <translation>Edit Junk List</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Domain Adresse</source>
        <translation>Domain Address</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Aktionen</source>
        <translation>Actions</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Letzte Aktion</source>
        <translation>Last Action</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Die Junkliste konnte nicht gespeichert werden.</source>
        <translation>The junk list could not be saved.</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Whiteliste bearbeiten </source>
        <translation>Edit White List </translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Die White-Liste konnte nicht gespeichert werden.</source>
        <translation>The white list could not be saved.</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Aggressiv</source>
        <translation>Aggressive</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Sehr aggressiv</source>
        <translation>Very aggressive</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamDialogs.cpp"/>
        <source>Kennung:</source>
        <translation>Identifier:</translation>
    </message>
    <message>
        <location filename="transport/rules/SpamSettingsFile.cpp"/>
        <source>Url</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/rules/SpamSettingsFile.cpp"/>
        <source>Desc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/rules/SpamSettingsFile.cpp"/>
        <source>Spamhaus SBL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="transport/rules/SpamSettingsFile.cpp"/>
        <source>Spamhaus SBL+XBL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>german</source>
        <translation>english</translation>
    </message>
    <message>
        <source>Einfügen</source>
        <comment>insert-entry</comment>
        <translation>Insert</translation>
    </message>
    <message>
        <source>Wiederherstellen</source>
        <comment>redo-entry</comment>
        <translation>Redo</translation>
    </message>
</context>
</TS>
