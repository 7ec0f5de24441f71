#pragma once
// The main window's actions on the folder tree and on whole folders: new, rename, delete, sort, expand,
// refresh, empty, compact, repair, re-index, undelete, lock and unlock, properties, and the store's
// windows for import, export, storage, archives, backups and their restore, and the folder synchronisation.
// They sit on the ribbon page "Ordner" (the windows on "Extras" too), in the tree's popup and in the
// main menu.
//
// A folder is kept across a question or a dialog by its file base name and looked up again afterwards.
#include <QObject>
#include <QPointer>
#include <QItemSelectionModel>
#include <QString>

class QAction;
class QMenu;
class TfmBrisel;
class TTreeNode;

class TFolderActions : public QObject
{
    Q_OBJECT
public:
    explicit TFolderActions(TfmBrisel *window); // a child of the window

    void AddnodeExecute();      // "Neu"
    void RenameNodeExecute();   // "Umbenennen"
    void RemoveNodeExecute();   // "Ordner löschen" / "Ordner entfernen"
    void SortNodeExecute();     // "Sortieren"
    void ExpandnodeExecute();   // "Expandieren"
    void OrdnerRefreshExecute(); // "Aktualisieren"
    void OrdnerLeerenExecute(); // "Ordner leeren"
    void LeerenDeleteExecute(); // empty "gelöschte Mails"
    void CompressDlgExecute();  // "Komprimieren"
    void RestoreExecute();      // "Restaurieren"
    void IdxRefreshExecute();   // "Neu Indizieren"
    void UndeleteNodeExecute(); // "Gelöschte Mails wiederherstellen"
    void SperrenExecute();      // "Sperren"
    void EntsperrenExecute();   // "Entsperren"
    void PropertyExecute(bool folder); // "Eigenschaften" of the folder, else of the selected message
    void ExportMailExecute();   // "Exportieren"

    // Deletes the folder's files (".msc", ".ms1", ".idx"); with remove also its node. False, with a
    // message, when a file stays: the node then stays too.
    bool DeleteFolderFiles(TTreeNode *node, bool remove);
    // The question before emptying a folder; true only for "Ja".
    bool EmptyDlg(const QString &displayName);
    // The sort direction of the next "Sortieren": image 2 sorts descending, anything else ascending.
    int sortImage() const { return m_sortImage; }
    void UpdateActions();

private:
    QAction *make(const char *name, const QString &caption);
    void buildMenus();
    TTreeNode *selected() const;
    bool refuseBusy(TTreeNode *node) const;
    void sortChildren(TTreeNode *parent, bool descending);
    void saveTree();
    void reloadList(TTreeNode *node);
    void deleteWhenMoved(TTreeNode *node);

    TfmBrisel *m_window;
    QPointer<QItemSelectionModel> m_selection;
    int m_sortImage = -1;
};

// Whether a folder is being written by someone else (a copy, a compaction, a conversion).
bool FolderBusy(const TTreeNode *node);
