#pragma once
// "Auf Updates prüfen" and "Historie Online": the update check's two commands on the page "Extras" and
// in the main menu's "Hilfe". They ask the check through the window's messages (674, 673).
class TfmBrisel;

void InstallUpdateActions(TfmBrisel *window);
