#pragma once
// "Tolvar Viewer": one message in a page of the main window's content pager. The page keeps the raw
// message and a reference to its stored record (folder, position, generation at load), never a list item
// or node pointer; answering refuses a message whose folder changed under the page. Everything outside
// the window (editors, the address book, the rule wizard) is reached through the services the main
// window installs, and new mail to an address goes to the main window as a "mailto:" text (code 119).
#include "message/window/MessageWindowLogic.h"
#include "platform/WindowMessages.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class TAttachmentListView;
class THeadersData;
class TMessageDisplay;
class TTreeNode;
namespace Platform {
class WebView;
}


class TfmMainFormEML : public QWidget
{
    Q_OBJECT
public:
    TfmMainFormEML(Platform::WindowHandle mainWindow, QWidget *parent = nullptr);
    ~TfmMainFormEML() override;

    // A stored message (item given, its folder node) or a message text (item null).
    void ShowMessageItem(TTreeNode *node, THeadersData *item, const QByteArray &text);
    // kind: 1 answer, 2 answer to all, 3 forward; false when refused.
    bool OpenAnswerEditor(int kind);
    // The zoom of both views (percent); a view whose document is still loading takes it when loaded.
    void ZoomMessageViews(int percent);
    // The main window's "Bilder anzeigen" changed: the page shows its message again under it.
    void ApplyImageOption(bool on);
    void UpdateFormatButton();

    const TMessageRef &messageRef() const { return m_ref; }
    const QByteArray &rawLines() const { return m_raw; }
    QString caption() const { return m_caption; }
    bool documentsComplete() const;

    // Address actions on the address of a header label (1 sender, 2 recipients).
    QString addressOfLabel(int tag) const;
    void cNewmailToExecute(int tag);
    void cAddAddrExecute(int tag);
    void cCopyAddressExecute(int tag);
    void cToWhitelistExecute(int tag);
    void cToJunkListExecute(int tag);
    void cAddRuleExecute(int tag);

    QFrame *PHeader9 = nullptr;
    QLabel *HeaderImage9 = nullptr;
    QLabel *HeaderLFrom = nullptr;
    QLabel *HeaderLSubject = nullptr;
    QLabel *HeaderLCC = nullptr;
    QWidget *PHeaderTo9 = nullptr;
    QLabel *HeaderLTo = nullptr;
    QToolButton *BtnHtmlOrPlain = nullptr;
    QToolButton *Btnsmime = nullptr;
    QTabWidget *pctexteml = nullptr;
    Platform::WebView *EWBText = nullptr;
    Platform::WebView *EWBMSHTML = nullptr;
    QFrame *PanelAttach = nullptr;
    QLabel *PanelAttachWarning = nullptr;
    TAttachmentListView *lvAttach = nullptr;
    QMenu *AdvPMAddr = nullptr;
    QMenu *AdvPMBody = nullptr;
    QMenu *PMReceivers = nullptr;
    QMenu *PMAttach = nullptr;
    QAction *cAnswer = nullptr;
    QAction *cAnswerAll = nullptr;
    QAction *cWeiterleiten = nullptr;
    QAction *cShowAsHTMLOrPlain = nullptr;
    QAction *cSMimeIcon = nullptr;
    // The attachment list's menu and the body menu's link and picture entries.
    QAction *aAttachOpen = nullptr;
    QAction *aAttachSaveAs = nullptr;
    QAction *aAttachSaveAll = nullptr;
    QAction *aAttachPrintQuick = nullptr;
    QAction *cCloudAttachSave = nullptr;
    QAction *cCloudSettings = nullptr;
    QAction *aCopyLink = nullptr;
    QAction *cInsertImage = nullptr;
    QAction *cSaveImageAs = nullptr;
    // The link and the local picture the body menu was opened on (tests set them as a click would).
    QString contextLink;
    QString contextImage;

signals:
    void titleChanged(const QString &caption);

private:
    bool m_statusShowsLink = false; // the status line shows the address under the pointer
    void buildHeader();
    void buildBody();
    void buildMenus();
    void LoadRawText(const QByteArray &text);
    void ShowHeader(bool accountFolder);
    void ShowAttachments();
    void ShowAttachPanel(bool hide, bool warn);
    void DecryptShownMessage();
    void BuildReceiversMenu();
    void headerLinkActivated(const QString &link);
    bool viewLinkClicked(const QUrl &url);
    void showAddrMenu(QLabel *label, const QPoint &pos);
    void smimeExecute();
    void buildAttachMenu();
    void attachMenuAboutToShow();
    void cloudSaveExecute();
    void bodyMenuRequested(Platform::WebView *view, const QPoint &pos);

    Platform::WindowHandle m_main;
    std::unique_ptr<TMessageDisplay> m_display;
    TMessageRef m_ref;
    QByteArray m_raw;
    MailAddressList m_from, m_to, m_cc;
    QString m_subject;
    QString m_caption;
    QString m_plainBody;
    QString m_anchor;
    int m_menuTag = 1;
    bool m_textComplete = false;
    bool m_deciphered = false; // the text view shows the deciphered body
    bool m_htmlComplete = false;
    int m_zoom = 100; // the zoom asked for last; a document that completes later takes it
};
