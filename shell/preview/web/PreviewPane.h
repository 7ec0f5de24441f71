#pragma once
// The preview pane of the main window: the header panel, the web-bug notice, the text and HTML views and
// the attachment panel of the message selected in the list, and what the views do with links, keys and
// the context menu. The list hands it the selection (ShowSelectedMail); nothing else loads a view.
#include "platform/WindowMessages.h"
#include "shell/preview/PreviewHost.h"
#include "shell/preview/PreviewLinks.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class QUrl;
class TAttachmentListView;
struct TIMAPRetrieve;
class THeadersData;
class TMessageDisplay;
class TTreeNode;
namespace Platform {
class WebView;
}

class TPreviewPane : public QWidget
{
    Q_OBJECT
public:
    explicit TPreviewPane(TPreviewHost host);
    ~TPreviewPane() override;

    // Shows the item of the folder; a click on the item already shown does nothing unless forced. False
    // when nothing could be shown.
    bool ShowSelectedMail(TTreeNode *node, THeadersData *item, bool force = false);
    // The header, both views and the attachment panel emptied.
    void ClearPreview();
    // The notice that the message is gone from the server, with its link that takes it out of the list.
    void ShowMissingOnServer(TTreeNode *node, THeadersData *item);

    THeadersData *currentItem() const { return m_item; }
    TTreeNode *currentNode() const { return m_node; }
    PreviewNotice notice() const { return m_notice; }
    // True when the views have finished loading and no navigation is pending.
    bool isIdle() const { return m_idle; }
    // How long a load may take before the idle mark is set all the same.
    void setLoadTimeout(int ms);

    // Zoom in percent (bounded); written to the option "Zoom".
    void SetZoom(int percent);
    int zoom() const;

    // Pages of the program instead of a message. ShowResourcePage loads the resource page that fits the
    // interface language into the HTML view (false when it has no text); the offline page is the
    // notice for a message without local copy; BlankPreview empties the visible view.
    bool ShowResourcePage(const QString &german, const QString &english, bool clearHeader);
    void ShowOfflinePage();
    void BlankPreview();
    void HideHeaderAndAttachments();
    // The next show of the selected message loads it again, even when it is the one shown.
    void ForgetShownMail();

    // The S/MIME button, decryption and encoded bodies; the attachment panel (after display).
    void CheckEncryptedAndSMime();
    void GetAttachMents();

    // The question about a link of another domain: 0 do not open, 1 open, 2 always open; -1 cancelled.
    using LinkQuestion = std::function<int(const QString &detail)>;
    void setLinkQuestion(LinkQuestion question) { m_linkQuestion = std::move(question); }
    // Handles a link clicked in a view; true when the navigation is cancelled (always for the top frame).
    bool LinkClicked(Platform::WebView *view, const QUrl &url, bool isMainFrame);
    // The domain check of an http or https link against the shown message's sender.
    void ConfirmLinkDomain(const QString &senderAddress, const QUrl &url);

    // Widgets by their design names.
    QFrame *PHeader9 = nullptr;
    QLabel *HeaderImage9 = nullptr;
    QLabel *HeaderLSubject = nullptr;
    QLabel *HeaderLFrom = nullptr;
    QLabel *HeaderLCC = nullptr;
    QWidget *PHeaderTo9 = nullptr;
    QLabel *HeaderLTo = nullptr;
    QToolButton *BtnHtmlOrPlain = nullptr;
    QToolButton *Btnsmime = nullptr;
    QFrame *PanelWebbug = nullptr;
    QLabel *LHeaderWebBug = nullptr;
    QCheckBox *LWebBugCheckBox = nullptr;
    QCheckBox *LWebBugWhiteListCheckBox = nullptr;
    QTabWidget *pctext = nullptr;
    Platform::WebView *EWBText = nullptr;
    Platform::WebView *EWBMSHTML = nullptr;
    QFrame *PanelAttach = nullptr;
    QLabel *PanelAttachWarning = nullptr;
    TAttachmentListView *lvAttach = nullptr;
    QMenu *PMBody = nullptr;
    QMenu *PMAttach = nullptr;
    QMenu *PMReceivers = nullptr;

    // Fetches a mailbox message without a local copy; its entry is marked as being fetched meanwhile.
    bool StartImapFetch(TTreeNode *node, THeadersData *item);

signals:
    void idleChanged(bool idle);
    // A message is about to be marked read by its display (its status is still the one the list had).
    void messageShowing(TTreeNode *node, THeadersData *item);
    // A message was rendered (both views asked to load).
    void messageShown(THeadersData *item);
    // "Bilder anzeigen" changed the option "HTML Image".
    void imageOptionChanged(bool on);

protected:
    // A switch of the interface language writes the header lines again (captions and date).
    void changeEvent(QEvent *event) override;

private:
    void buildHeader(QWidget *parent);
    void buildWebBugPanel(QWidget *parent);
    void buildViews(QWidget *parent);
    void buildAttachPanel(QWidget *parent);
    void buildActions();
    void installHubCodes();
    bool ShowMailInPreview(TTreeNode *node, THeadersData *item);
    void FillPreviewHeader(THeadersData *item);
    void ClearPreviewHeader();
    void UpdateFormatButton();
    void markRead(TTreeNode *node, THeadersData *item);
    void fetchEnded(TTreeNode *node, const QString &uid);
    void imapMessageFetched(const TIMAPRetrieve &r);
    // The list's current item when it is the one shown and has that UID in that folder.
    THeadersData *selectedItemOf(TTreeNode *node, const QString &uid) const;
    void showNotice(PreviewNotice kind, const QString &detail = {});
    void setIdle(bool idle);
    void beginLoad();
    void htmlDocumentComplete(bool ok);
    void textDocumentComplete(bool ok);
    void checkWebBugs();
    void headerLinkActivated(const QString &link);
    void showReceiversMenu();
    void openAttachment(bool smimeStep);
    void saveAttachment();
    void quickPrintAttachment();
    void removeFromList();
    void showLoadFailure();
    void showAgain(bool imagesOnce);
    QString senderAddress() const;
    QString shownPlainText() const;
    QAction *windowAction(const QString &name) const;

    TPreviewHost m_host;
    QWidget *m_window;
    std::unique_ptr<TMessageDisplay> m_display;
    TTreeNode *m_node = nullptr;
    THeadersData *m_item = nullptr;
    QString m_sender;
    QString m_cc;
    QStringList m_recipients;
    PreviewNotice m_notice = PreviewNotice::None;
    bool m_idle = true;
    int m_pendingLoads = 0;
    quint64 m_generation = 0;
    QTimer *m_loadTimeout = nullptr;
    QString m_hoverLink;
    LinkQuestion m_linkQuestion;
    QAction *m_formatAction = nullptr;
    QAction *m_smimeAction = nullptr;
    QAction *m_decryptAction = nullptr;
    QAction *m_imagesAction = nullptr;
    QAction *m_imagesOnceAction = nullptr;
    // "Bilder anzeigen" ticked while the option is on and the shown message lost no picture to the block.
    void showImagesTick(bool remoteBlocked);
    QAction *m_copyLinkAction = nullptr;
    QAction *m_copyAction = nullptr;     // the window's "&Kopieren", copying the selection of the view below
    QPointer<Platform::WebView> m_contextView; // the view whose popup was opened last
    QAction *m_saveImageAction = nullptr;
    QAction *m_quickPrintAction = nullptr;
    QString m_contextImage;
    QString m_webBugFile;
    // After a mailbox message is shown: the next ones fetched once the connection is free.
    void fetchAhead();
    QTimer *m_fetchAhead = nullptr;
    int m_fetchAheadTries = 0;
    int m_fetchAheadStep = 0;
    TTreeNode *m_fetchNode = nullptr;
    QString m_fetchUid;
    bool m_fetchStarting = false;
    // The message whose fetch could not reach its server, and how often it was asked again.
    TTreeNode *m_retryNode = nullptr;
    QString m_retryUid;
    int m_retries = 0;
};
