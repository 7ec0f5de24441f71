#pragma once
// The shell's wiring of the notes page: page 3 of the content pager ("Notizen").
class TfmBrisel;
class QString;

void InstallNotesPage(TfmBrisel *window);
// "Notiz erstellen": a new note from the selected message's subject and its preview's HTML and text
// (pictures only when embedded). Switches to the notes page. For the preview's action to call.
void NewNoteFromMessage(TfmBrisel *window, const QString &subject, const QString &html, const QString &plain);
