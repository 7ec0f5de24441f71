#pragma once
// The attachment list's cloud actions: "In Cloud speichern" and "Einstellung Cloud Speicher".
class TPreviewPane;
class TfmBrisel;

void InstallCloudUpload(TfmBrisel *window, TPreviewPane *pane);
