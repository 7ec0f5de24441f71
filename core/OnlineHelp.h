#pragma once
// "Hilfe Online": a help context opens a page of the product's help on the web. The page of a context
// comes from help/help9.ini beside the program (section "HelpContext"); without it, the help's start.
#include <QString>

class QWidget;

// The help's base address.
QString HelpBaseAddress();
// The address of a context's page; empty for contexts above 100000, which are handled without action.
QString HelpTopicAddress(int context);
// The help context of a control: its own "helpContext" property, else that of the nearest parent that
// has one; 0 when none has.
int HelpContextOf(const QWidget *control);
// Opens the context's page with the system's browser; context 0 takes the context of the focused control.
// When the desktop has no program for the address, the user is told so (over owner) instead.
void ShowHelpTopic(int context, QWidget *owner = nullptr);
// Opens a web address (a page of the help, or another page) with the system's browser; without a program
// for it the user is told so. False when nothing was opened.
bool OpenWebAddress(const QString &address, QWidget *owner = nullptr, bool help = false);
