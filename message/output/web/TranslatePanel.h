#pragma once
// The openers' entry to the translation panel.
#include "platform/web/WebView.h"

class TfmXEDialogGoogleTranslate;

// Fills the panel with the browser document's selected text (trimmed), else the text of its body,
// docks it into host and translates.
TfmXEDialogGoogleTranslate *ShowTranslatePanel(Platform::WebView *browser, QWidget *host);
