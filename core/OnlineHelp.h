#pragma once
// "Hilfe Online": a help context opens a page of the product's help on the web. The page of a context
// comes from help/help9.ini beside the program (section "HelpContext"); without it, the help's start.
#include <QString>

// The help's base address.
QString HelpBaseAddress();
// The address of a context's page; empty for contexts above 100000, which are handled without action.
QString HelpTopicAddress(int context);
// Opens the address with the system's browser.
void ShowHelpTopic(int context);
