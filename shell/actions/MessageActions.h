#pragma once
// The main window's actions on the selected messages besides flags, delete and archive: colour labels,
// copy and move to a chosen folder, the follow-up reminder, the note window (and the note marks 420 and
// 421), "Speichern unter ...", the sender's block rule, junk and white list, the account's protocol,
// copying the focused selection and closing the window.
//
// The selection is taken as references before any dialog and looked up again afterwards.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QItemSelectionModel>
#include <QString>

class TMySaveDialog;
class QMenu;
class TfmBrisel;
class TfmXEDialogNotes;

class TMessageActions : public QObject
{
    Q_OBJECT
public:
    explicit TMessageActions(TfmBrisel *window); // a child of the window

    // The label menus: seven entries "<n> <name>" with the number as their tag, one menu for the ribbon
    // button and one for the list's popup.
    void BuildLabelMenus();
    void doActionHighLight(int label);
    void MailCopyMove(bool copy);      // "Nachricht kopieren" / "Nachricht verschieben"
    void MarkedExecute();              // "Erinnern"
    void NotesMailExecute();           // "Anmerkung"
    void SaveMailExecute();            // "Speichern unter ..."
    void ProtocolShow();               // "Protokoll"
    void ShowAccountProtocol(const QString &account); // the account's log in a viewer (also code 686)
    void EditCopy();                   // "&Kopieren"
    // 420 / 421: the row of the message with that key gets or loses the note mark.
    void NoteMark(const QString &key, bool on);
    QMenu *labelMenu() const { return m_labelMenu; }
    QMenu *listLabelMenu() const { return m_listLabelMenu; }
    void UpdateActions();

private:
    void checkLabelMenu(QMenu *menu);
    void paintLabelSwatches(QMenu *menu);
    void closeNoteWindows();

    TfmBrisel *m_window;
    QPointer<QItemSelectionModel> m_selection;
    QMenu *m_labelMenu = nullptr;
    QMenu *m_listLabelMenu = nullptr;
    QHash<QString, QPointer<TfmXEDialogNotes>> m_notes; // open note windows by mark key
};

// The file name "Speichern unter ..." proposes for a subject: characters file names forbid removed, no
// leading "." or "-", no "..", at most 255 bytes (UTF-8) with the extension; "Tolvar" when nothing is left.
QString ProposedMailFileName(const QString &subject, const QString &extension = QString());
// A save dialog for a message: asks before overwriting, starts in the last text folder ("Path Insert
// Text", else the home folder) and proposes the subject's file name.
void PrepareMailSaveDialog(TMySaveDialog &dialog, const QString &subject);
// The HTML file of a message as "Speichern unter ..." writes it: six header lines, a rule, the body.
QByteArray MailHtmlFile(const QString &subject, const QString &from, const QString &to, const QString &date,
                        const QString &received, const QString &cc, const QString &body);
