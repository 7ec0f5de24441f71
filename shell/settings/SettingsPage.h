#pragma once
// Wires the settings hub into the main window: content page 4 ("Einstellungen" of the navigation
// bar and the ribbon's "Extras" page), the settings codes of WM_SHOWPAGE, the information dialog and
// FAQ (WM_MAINCOMMAND 650) and the language switch (524).
class TfmBrisel;

void InstallSettingsPage(TfmBrisel *window);
