#pragma once
// The advanced search's result folders in the main window (their hits: shell/base/SearchHits.h).
#include "shell/base/SearchHits.h"

class TfmBrisel;
// The result folder a search selects in the tree is listed at once (the tree pane follows only the
// user's own selection).
void InstallSearchResults(TfmBrisel *window);
