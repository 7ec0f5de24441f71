#pragma once
// Del, Shift+Del and Enter on the contacts, calendar and notes pages: they act on the page that is shown
// and its selection, never on the hidden mail page's.
class TfmBrisel;

void InstallPageKeys(TfmBrisel *window);
