#pragma once
// The data files of the stores above the core (address books, calendar, rules, templates) as the
// backup saves them and the restore replaces them. Asking for a path never creates, moves or copies
// anything. A store that keeps a file's data in memory registers a reload callback; the restore calls
// it after it replaced the file.
#include <QString>
#include <functional>

namespace DataFiles {

enum Kind {
    Accounts,
    OwnContacts,
    GlobalContacts,
    Calendar,
    Todo,
    Rules,
    JunkList,
    WhiteList,
    TextBlocks,
    Signatures,
    Templates,
    KindCount
};

// Default paths: mail root + "Contact/Contacts.xml", data folder "Contacts/ContactsG.xml", mail root +
// "Calendar/Calendar4.xml" and "Todo4.xml", mail root "Rules.da1", the shared "JunkList.txt" and
// "WhiteList.txt", mail root "TextBauStein.da1"; Templates is the folder "templates/german/" of the
// data folder, Signatures the mail root. A subsystem may install a provider of its own.
QString PathOf(Kind kind);
void SetPathProvider(Kind kind, std::function<QString()> provider); // empty: back to the default

void SetReloadHandler(Kind kind, std::function<void()> handler);
// Tells the store holding the file that it was replaced.
void NotifyReplaced(Kind kind);

} // namespace DataFiles
