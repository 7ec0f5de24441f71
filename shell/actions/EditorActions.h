#pragma once
// The editor openers' own actions ("Als Anhang versenden", "Antwort mit Vorlage", "Neue Mail mit Vorlage",
// "Erneut versenden", "Neue E-Mail an diese Adresse", "Bearbeiten") and their place on the ribbon's start
// page. The ribbon shows them from the first paint on; the openers (browser parts, loaded after it) connect
// them. Calling it again changes nothing.
class TfmBrisel;

void PlaceEditorActions(TfmBrisel *window);
