#pragma once
// Wires the folder, message and store-window actions, the list's popup and the history into the main
// window (after the delete, flag and archive actions, whose actions the popup offers too).
class TfmBrisel;

void InstallMailActions(TfmBrisel *window);
