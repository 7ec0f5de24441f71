#pragma once
// The notes page: the note list, title line, tags and the rich editor; every change goes through the
// notes store. Created once (ShowNotes); the shell docks PanelLeft and puts the actions on a pager.
#include "calendar/NotesStore.h"

#include <QHash>
#include <QWidget>

class QAction;
class QCalendarWidget;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TNoteEditor;

class TfmMainNotes8 : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMainNotes8(QWidget *parent = nullptr);
    // The format commands of the editor (font and size, bold, italic, underline, alignment, bullets).
    void buildFormatBar(QWidget *parent);
    // The page's topic in the online help.
    static constexpr int HelpContext = 3500;
    ~TfmMainNotes8() override;

    struct TRibbonPage
    {
        QString name, caption;
        QList<QAction *> actions;
    };
    QList<TRibbonPage> ribbonPages() const { return m_ribbon; }
    QAction *action(const QString &name) const { return m_actions.value(name); }

    // First show: the list from the index, newest first.
    void LoadList();
    bool listLoaded() const { return m_loaded; }
    void AddNote(const QString &title, const QString &html, const QString &plain);
    void aNotesNewExecute();
    void aNotesDeleteExecute();
    void aNotesSaveExecute();
    void SaveAs(int format, const QString &path);
    void aNotesSaveAsExecute(int format);
    void aNotesOpenFile(const QString &path);
    void aNote2MessageExecute();
    void SetDetailView(bool listLeft);
    void SortByColumn(int column);
    void Search(const QString &text);

    TNoteData *openNote() const { return m_open; }
    QList<TNoteData *> notes() const;
    TNoteData *noteOf(QTreeWidgetItem *item) const;
    QTreeWidgetItem *itemOf(const TNoteData *note) const;
    // Where "Nachricht erstellen" puts its file (for tests).
    QString lastMailFile() const { return m_lastMailFile; }

    QWidget *PanelLeft;
    QCalendarWidget *MonthCalendar1;
    QLineEdit *LETags;
    QWidget *PanelLeftNotes;
    QSplitter *SplitterNotes;
    QTreeWidget *LVNotes;
    QLineEdit *eTitle;
    TNoteEditor *RENotes;
    QToolBar *AdvDockPanel1; // the editor's format bar
    QLineEdit *EditBtnSearch;
    QToolButton *BtnSearch;
    QMenu *PMMainMenu;

private:
    QAction *addAction(const QString &name, const QString &caption, const QString &page);
    void buildActions();
    void showNote(TNoteData *note);
    void saveNote(TNoteData *note);
    void refreshItem(QTreeWidgetItem *item);
    QTreeWidgetItem *appendItem(TNoteData *note);
    void buildColumns();
    void updateActions();
    void showPosition(QTreeWidgetItem *item);

    QHash<QString, QAction *> m_actions;
    QList<TRibbonPage> m_ribbon;
    TNoteData *m_open = nullptr;
    bool m_titleChanged = false;
    bool m_loaded = false;
    bool m_showing = false;
    bool m_descending = true;
    bool m_detailView = true;
    QString m_lastMailFile;
};
extern TfmMainNotes8 *fmMainNotes8;
// Creates the page once; the shell docks and shows it.
TfmMainNotes8 *ShowNotes();
