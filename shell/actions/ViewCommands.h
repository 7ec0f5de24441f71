#pragma once
// The main window's view and help commands: the ribbon's drop-downs "Ansicht Spalten" (PMColumn),
// "Fensterlayout" (PMToolBarLayout), "Textgröße" and the period (PMToolbarPeriod), the status bar's mark
// button (PMMark); the symbol sizes and captions of the tool bars; "Spalten editieren"; "Notiz
// erstellen"; "Alle markieren"; "Hilfe Online", "FAQ Online", "Tolvar im Web" and "Info über...".
// The menus are filled when they open: the actions they offer are installed by several parts.
#include <functional>

class QString;
class QWidget;
class TfmBrisel;

void InstallViewCommands(TfmBrisel *window);
// "Standard", "Groß", "Sehr groß" (16, 24, 32) and "Textunterschrift": written to the main settings file,
// then every tool bar of the window follows.
void SetSymbolSize(TfmBrisel *window, int size);
void SetSymbolCaption(TfmBrisel *window, bool on);
void UpdateMenuSymbol(TfmBrisel *window);
// "Alle markieren" in a browser view: the browser module installs it (true when the widget was one).
void SetBrowserSelectAll(std::function<bool(QWidget *focus)> selectAll);
