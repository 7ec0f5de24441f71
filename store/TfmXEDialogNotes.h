#pragma once
// The note window of a message: a small tool window over the main window with the note's text. Closing
// it saves the note (when changed or moved) and sets the note mark, or deletes the note when its text
// is empty or "Löschen" was pressed; the main window hears of either (codes 420 and 421 with the key).
#include "store/MessageNotes.h"

#include <QRect>
#include <QWidget>

class QAction;
class QPlainTextEdit;
class QToolBar;
class THeadersData;
struct TMIdx;
class TTreeNode;

class TfmXEDialogNotes : public QWidget
{
    Q_OBJECT
public:
    TfmXEDialogNotes(QWidget *mainWindow, THeadersData *item, TTreeNode *folderNode);

    const QString &key() const { return m_key; }
    bool isNew() const { return m_isNew; }

    QPlainTextEdit *RE;
    QToolBar *tbNote;
    QAction *aUndo, *aCut, *aCopy, *aPaste, *aDelete, *aClose;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void finish();
    TMIdx *indexEntry() const;

    THeadersData *m_item;
    TTreeNode *m_node;
    QString m_key;
    TNotesItem m_note;
    bool m_isNew = true;
    bool m_deleteRequested = false;
    bool m_finished = false;
    bool m_shownOnce = false;
    QRect m_startGeometry;
};

// The mark key of a list item: its Message-ID, else the hash of its header text.
QString NoteKeyOf(const THeadersData *item);
