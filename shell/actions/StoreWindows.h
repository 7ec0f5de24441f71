#pragma once
// The store's windows as the main window opens them: single messages into and out of a folder's storage
// file, whole folders archived and their archives shown again, the backup of all data and the restore
// menu, the message import (also from an Outlook data file), the folder synchronisation, the advanced search, burning a folder to disc
// (416) and the language switch (524). They sit on the ribbon page "Archiv", the main menu, and where
// a message is concerned in the list's popup.
#include <QObject>
#include <QPointer>
#include <QItemSelectionModel>

#include "store/TfmXEDialogSearchAdvanced.h"

class TfmBrisel;

class TStoreWindows : public QObject
{
    Q_OBJECT
public:
    explicit TStoreWindows(TfmBrisel *window); // a child of the window

    void StorageExportExecute(); // "Einzelne Nachrichten archivieren"
    void StorageImportExecute(); // "Einzelne Nachrichten wiederherstellen"
    void ArchiveFolderExecute(); // "Vollständige lokale Ordner archivieren"
    void ArchiveFolderRestoreExecute(); // "Vollständige lokale Ordner wiederherstellen"
    void BackupExecute();        // "Alle Daten archivieren"
    void RestoreSelect(int type); // the restore menu
    void ImportMailsExecute();   // "Nachrichten importieren"
    void ImportOutlookExecute(); // "Outlook importieren"
    void SyncFolderExecute();    // "Synchronisieren"
    // "Erweiterte Suche", "Mit diesem Absender" (kind 1), "Mit diesem Betreff" (kind 2).
    void SearchAdvanced(int kind);
    // 524: the language in force, its texts and the special folders' names.
    void ChangeLanguage(int index);
    TfmXEDialogSearchAdvanced *searchWindow() const { return m_search; }
    void UpdateActions();

private:
    TfmBrisel *m_window;
    QPointer<QItemSelectionModel> m_selection;
    QPointer<TfmXEDialogSearchAdvanced> m_search;
};

