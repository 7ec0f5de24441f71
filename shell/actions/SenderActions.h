#pragma once
// The main window's actions on the sender of the selected messages (address book, clipboard, white
// list, junk list, blocking rule, rule wizard) and the searches by sender and subject.
#include <QString>
#include <QStringList>

class TfmBrisel;
class TfmXEDialogSearchAdvanced;

// The sender commands themselves, once per window (the mail actions make them for the list's popup).
void CreateSenderActions(TfmBrisel *window);
// Their submenu "Absender" and the search submenu of the main menu.
void InstallSenderActions(TfmBrisel *window);
// The enabled and shown state of the sender commands for the selected folder and message.
void UpdateSenderActions(TfmBrisel *window);

// The sender texts ("name <address>" as the index holds them) of the selected messages, in list order.
QStringList SelectedSenders(TfmBrisel *window);
// "Erweiterte Suche" with a sender address or else a subject; with either the search starts at once.
TfmXEDialogSearchAdvanced *SearchAdvanced(TfmBrisel *window, const QString &address, const QString &subject);
