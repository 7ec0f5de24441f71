#pragma once
// The mail editor: one top-level window per message being written. Other parts create it, fill it
// through one entry operation, start it with InitWindow and show it. The HTML body is edited in the
// program's browser view in edit mode, the plain-text body in a plain text field; storing and sending
// hand one snapshot of the window to the message assembly (EditorStore.h).
#include "core/NkIniComboBox.h"
#include "core/TextHtml.h"
#include "message/compose/MailDocument.h"
#include "message/write/EditorFill.h"
#include "message/write/EditorStoreHook.h"
#include "platform/WindowMessages.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QColor;
class TEditorStore;
class THeadersData;
struct TMailOrigin;
enum class TSendReplyAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
namespace Platform {
class WebView;
}

class TfmMainWrite7 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmMainWrite7(QWidget *owner = nullptr);
    ~TfmMainWrite7() override;

    // Serial of editors made in this run (never decremented) and the editors open now.
    static int MailWriteCount;
    static int OpenEditorCount();
    static TfmMainWrite7 *FindMailWriteWindow(int n);
    // Program end: every editor asks with Yes and No only, then closes.
    static void CloseAllEditors();
    // Whether the next editor finds an edit view made ahead of need, ready to take.
    static bool SpareBodyReady();

    void InitWindow(bool focusRecipient, bool focusStep);

    // ---- entry operations ----
    void NewMailTo(const QString &recipient);
    // Answer family; the caller set SourceRef (mode, list image, source) before.
    bool LoadReply(const QByteArray &raw, bool htmlPage, const QString &templateText, const QString &accountName);
    bool LoadMessageForEdit(const QByteArray &raw, bool stored, THeadersData *entry, TTreeNode *node);
    // Read receipt: sent at once, or with later into the outbox; the window closes itself on success.
    bool SendReadReceipt(const QString &accountName, const QByteArray &raw, bool later);
    void FillNewMail(const QString &to, const QString &subject, const QStringList &files, const QString &body);
    void AddAttachments(const QStringList &files);
    void LoadMailtoUrl(const QString &url);
    // A file another part hands in; it is deleted after reading only when it lies in the hand-over folder.
    void AttachFile(const QString &file);
    bool LoadMessageFile(const QString &path);
    void SetBodyHtml(const QString &html);
    void SetBodyFromFile(const QString &path);
    void AttachMailsAsFiles(const QList<QByteArray> &messages);

    TEditorSourceRef SourceRef;

    // ---- state ----
    bool IsModified() const;
    void SetModified(bool on);
    int SendFormat() const { return m_sendFormat; }
    void SetPlainMode();
    void SetHtmlMode();
    void SetHtmlOnlyMode();
    int Priority() const { return m_priority; }
    // 0 low, 1 normal, 2 high; the menu shows it.
    void SetPriority(int value);
    void UpdateCaption();
    // True once the body finished loading.
    bool bodyReady() const;
    bool waitForBody(int timeoutMs = 15000);
    // The editor's own folder (parts of the source, pasted and inserted pictures).
    TEditorFolder &folder() { return m_folder; }

    // One snapshot of the whole window; valid false when the body could not be read.
    // The engine answers a large draft in seconds on a busy machine: a short ceiling would make storing and
    // sending fail for no reason; the wait ends at once if the page's process is gone.
    TMailDocument Snapshot(int timeoutMs = 60000);
    // Stores or sends through the message assembly; false when nothing was stored.
    bool StoreTo(TEditorTarget target, bool askSubject = true);
    bool closingAll = false;
    Platform::WindowHandle handle() const { return m_handle; }
    // The sending library's reply or the end of the send thread: close, or show the text again.
    void ApplySendAction(TSendReplyAction action);
    // The checks before storing or sending, with their questions; false stops.
    bool CheckAttachmentsExist();
    bool CheckAttachmentsReadable();
    bool CheckRecipients(bool askSubject, bool forOutbox);
    bool CheckOnline();

    // ---- body tools ----
    // ownLine: the piece starts a line of its own (a signature), never joined to text before the caret.
    void InsertHtml(const QString &html, bool ownLine = false);
    void InsertText(const QString &text);
    void PasteFromClipboard();
    // "Ausschneiden", "Kopieren", "Einfügen", "Rückgängig" and "Alles markieren" on the focused control:
    // a text field with its own functions, a list (select all), else the body.
    enum class EditCommand { Cut, Copy, Paste, Undo, SelectAll };
    void EditFocused(EditCommand command);
    void ExecCommand(const QString &command, const QString &value = QString());
    void AddAttachment(const QString &file, const QString &contentId = QString());
    void RemoveSelectedAttachment(bool ask = true);
    void LayoutAttachments();
    void ToggleBcc(bool on);
    void ToggleContactPanel(bool on);
    void FillContacts();
    void SearchContact(const QString &text);
    void AddSelectedContactsTo(QLineEdit *field);
    void SelectCharset(const QString &mime);
    // Signatures of the sender account (automatic insert at start, or by hand; plainOnly: "Signatur nur Text").
    void ReadSignatureInfo(bool insert);
    void InsertSignature(bool plainOnly);
    // The person chose another sender: the signature the editor put in automatically, still untouched, gives
    // way to the new account's automatic one (or to none).
    void SwapAutomaticSignature();
    // The text-block menus; inserting one by its menu caption.
    void LoadTextBlocks();
    void InsertTextBlock(const QString &caption);
    void ApplyFontDefaults();
    // The spelling check of the body: unknown words one after the other with suggestions; false when
    // the user cancelled. A hook lets tests answer the dialog.
    bool SpellCheck(bool sending);
    // Replaces a whole word everywhere in the body.
    void ReplaceWord(const QString &word, const QString &replacement);

    // ---- S/MIME (TfmMainWrite7Smime.cpp) ----
    // The S/MIME actions after a change of the sender (accountChanged) or of the certificate.
    void UpdateSMIMEState(bool accountChanged);
    // The sender's own certificate checked by the library; failing, its certificate page opens.
    bool CheckOwnCertificate();
    // The sender's index in the account table, -1 when none is chosen.
    int SenderIndex() const;
    // ---- window size (FormSize9.ini, section "fmSend") ----
    void RestoreFormSize();
    void SaveFormSize();
    // Keeps the window on its screen: a too wide window is narrowed, a too high one shortened.
    void ClampToScreen();
    // ---- tools of the ribbon ----
    void PrintMessage(bool preview);
    // "Quelltext": the document's source in the program's raw-text viewer.
    void ShowSource();
    // "Visitenkarte (vCard)": the sender account's own card file attached; false when there is none.
    bool InsertvCard();
    void SetBackgroundColor(const QColor &color);
    // A picture file becomes the body's background; the editor places its own copy, so that only a
    // picture the user picked is ever embedded. False when the file cannot be placed.
    bool SetBackgroundPicture(const QString &file);
    void ShowTranslate();
    // "Wiederherstellen" in the focused field or the document.
    void RedoFocused();
    // "&Farbe wählen...": the text colour at the caret.
    void ChooseTextColor();
    // What the window's controls allow now (line breaks in the body, attachment commands, the name
    // check) and the style commands' state at the caret; run while the window is active.
    void UpdateActionStates();
    // ---- recipient history and contact list ----
    void SetupHistory();
    void DeleteHistoryList();
    void ResizeContactColumns();
    // A click on a column header: the direction flips, the column becomes the sort column.
    void SortContacts(int column);
    void ApplyContactSort();
    void SetContactViewStyle(bool icons);
    // Contacts dropped on a field: each appended when not there yet; on the document inserted as text.
    void DropContacts(QWidget *target, const QStringList &recipients);
    // Messages dragged from the message list onto the document become .eml attachments.
    int AttachDraggedMails();

    // ---- widgets by their design names ----
    QTabWidget *MenuPager = nullptr;
    QComboBox *EdtFrom = nullptr;
    TNkIniComboBox *edtTo = nullptr;
    QLineEdit *edtCC = nullptr;
    QLineEdit *edtBCC = nullptr;
    QLineEdit *edtSubject = nullptr;
    QWidget *PnlBCCSend = nullptr;
    QWidget *pnlAttachSend = nullptr;
    QListWidget *lvAttach = nullptr;
    QWidget *PanelLeft = nullptr;
    QComboBox *cbSendContactGroups = nullptr;
    QTreeWidget *LVSendContacts = nullptr;
    QLineEdit *EditBtnSearch = nullptr;
    QStackedWidget *BodyPages = nullptr;
    Platform::WebView *EWB = nullptr;
    QPlainTextEdit *PlainEdit = nullptr;
    QWidget *FindBar = nullptr;
    QLineEdit *FindEdit = nullptr;
    QLabel *StatusLabel = nullptr;
    // Over the body while its document loads: the window never shows an empty text in its place.
    QLabel *LoadingLabel = nullptr;
    QLabel *ModifiedLabel = nullptr;
    QTimer *TimerLatching = nullptr;
    QToolButton *BtnSMime = nullptr;
    QToolButton *MainMenuButton = nullptr;
    QMenu *PMMainMenu = nullptr;
    QLabel *LblSMimeAccount = nullptr;

signals:
    void bodyLoaded(bool ok);

public:
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *makeAction(const char *name, const QString &caption, const std::function<void()> &run = {});
    QAction *act(const char *name) const;
    void buildActions();
    void buildRibbon();
    void buildHeader(QWidget *parent);
    void buildContactPanel(QWidget *parent);
    void buildSmimeActions();
    void buildSmimePage();
    void updateSmimeIcon();
    void buildToolActions();
    void buildToolBars();
    // The main-menu button's menu: every ribbon page as a sub-menu, then "Senden".
    void buildMainMenu();
public:
    // The ribbon folded to its tab row or shown whole ("ToolbarPagerExpanded", key "fmMainWrite7").
    void SetRibbonExpanded(bool expanded);
    // The ribbon's height for the lines its pages take at the given width (before the first show: each
    // row in one line).
    void FitRibbonHeight(int width);
    // The ribbon's height, unfolded or folded to its tab row.
    void ApplyRibbonHeight();
    bool RibbonExpanded() const { return m_ribbonExpanded; }

private:
    void watchFieldDrops();
    bool dropOnField(QObject *watched, QEvent *event);
    bool fontSizeKeyRefused(QObject *watched, QKeyEvent *key);
    void FillFromAccounts();
    int FindFromEntry(const QString &address);
    // quoteTemplate: the name of the template a long quote waits in (see TEditorFill).
    void loadBody(const QString &html, bool isPage, const QString &quoteTemplate = QString());
    // The long quote: moved into the page in steps after the load; every other script and engine
    // operation makes it whole first (the view's script prefix).
    void startQuote(const QString &quoteTemplate);
    void quoteStep();
    void endQuote();
    void finishQuote();
    void setBodyPlainText(const QString &text);
    void applyFill(const TEditorFill &fill);
    void watchBodyInput();
    bool FormCloseQuery();
    void autosave();
    void dropFiles(const QList<QUrl> &urls);
    QString ownPrefix();

    int m_number = 0;
    bool m_ribbonExpanded = true;
    bool m_stateQuery = false;
    bool m_hoverQuery = false;
    int m_ribbonHeight = QWIDGETSIZE_MAX;
    bool m_firstActivation = true;
    QSize m_sizeBeforeClamp, m_clampedSize; // the size the screen forced at the first activation
    bool m_modified = false;
    int m_sendFormat = 1;
    int m_priority = 1;
    bool m_sending = false;
    // The close question is open; the send ended successfully while it was.
    bool m_askingToClose = false;
    bool m_sentWhileAsking = false;
    bool m_signatureSeparator = false;
    // The automatic signature as inserted: its text in plain mode, its holder's inner HTML in the document.
    bool m_recordSignature = false;
    QString m_autoSignatureText;
    // The last text selected in To, CC or BCC: a click on the ribbon's tabs takes the focus, and with it
    // the field's selection, before "Namen überprüfen" is clicked.
    struct NameSelection
    {
        QPointer<QLineEdit> field;
        int start = -1;
        QString text;
    } m_nameSelection;
    QString m_syncPassword;
    QString m_keptBodyPassword; // of an enciphered message opened again: it stays enciphered
    // That message's stored copy, opened with a password nothing can prove, is not yet known to be
    // replaceable: the first store asks (settleEncipheredOriginal).
    bool m_unprovenOriginal = false;
    bool m_autosaving = false;
    QString m_inReplyTo, m_references; // of an answer, so that it threads with what it answers
    QString m_messageId; // of a stored draft or outbox message opened again
    bool m_bodyLoaded = false;
    bool m_bodyFailed = false;
    bool m_spareAsked = false;
    QString m_pendingInsert;
    QString m_quoteTemplate; // a long quote still waiting in its template
    QTimer *m_quoteTimer = nullptr;
    bool m_quoteStepping = false;
    TEditorFolder m_folder;
    QSplitter *m_split = nullptr;
    QPointer<QObject> m_watchedProxy;
    Platform::WindowHandle m_handle = 0;
    std::unique_ptr<TEditorStore> m_store;
    TEditorStore &store();
    TMailOrigin sourceOrigin(bool replaced) const;
    void settleEncipheredOriginal();
    bool storeThroughAssembly(TEditorTarget target, const TMailDocument &doc, bool askSubject);
};

class QMimeData;
class QTreeWidgetItem;
// What a row of the contact panel carries (column 0).
enum ContactPanelRole {
    ContactPanelIdRole = Qt::UserRole,
    ContactPanelAddressesRole, // the row's address, or a list's member texts
};
// The contact panel's list: dragging its selected entries hands them over as recipient texts.
QTreeWidget *NewContactDragList(QWidget *parent);
// The recipients a row of the contact panel stands for: a contact's address under its name, or a
// distribution list's members.
MailAddressList ContactPanelRecipients(const QTreeWidgetItem *row);
// The recipient texts a drag from the contact panel carries; empty for any other drag.
QStringList DroppedRecipients(const QMimeData *mime);
