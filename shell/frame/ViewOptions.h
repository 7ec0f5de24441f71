#pragma once
// The main window's view switches: preview on or off, list left or on top, folder pane, grouping and the
// interface font size. Each writes its option at the moment it changes.
class TfmBrisel;

void InstallViewOptions(TfmBrisel *window);
// 1 small, 2 normal, 3 large (written to "Vista Style").
void SetDefaultFontSize(TfmBrisel *window, int size);
