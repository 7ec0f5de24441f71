#pragma once
// The main window's commands on the message shown (in the preview or the active message page) that
// need the browser views: the quick search's marking, "Öffnen im neuen Fenster", "HTML-Nachricht",
// "Quelltext anzeigen", the find dialog ("Weitersuchen" marks every hit), "Im Adressbuch", "In neue
// Aufgabe kopieren", the page set-up "Einrichten", the address popup PMAddrPopup of the preview's header
// and "Alle markieren" in a browser view.
namespace Platform {
class WebView;
}
class TfmBrisel;
class TFindDialog;

void InstallViewerCommands(TfmBrisel *window);
// The view shown (text or HTML) of the active message page, else of the preview; null without one.
Platform::WebView *ShownMessageView(TfmBrisel *window);
// "Öffnen im neuen Fenster": drafts and outbox messages in the editor, the others in a message page.
void OpenMailInWindow(TfmBrisel *window);
// "HTML-Nachricht": the HTML view's document saved under a name the user picks; false when nothing was
// written.
bool SaveMessageHtml(TfmBrisel *window);
TFindDialog *MessageFindDialog(TfmBrisel *window);
