/*
 * Builds a viewer window for one mail: a header with address links, a text and an HTML page, an
 * attachment list and their menus. ShowMessageItem is the way in: it records where the message is
 * stored, parses the raw text into members, fills the header, lets m_display load the pages and
 * then adjusts attachments, deciphered text and buttons. Menus and links later work from those
 * members, not from the mail again. Address menus share m_menuTag, which has to be set before an
 * entry runs. Work beyond the window goes through MessageWindowServices or messages to m_main.
 */
#include "message/window/web/TfmMainFormEML.h"

#include "core/ServiceHook.h"

#include "core/MessageCipher.h"
#include "core/ShowLetterImage.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/render/TfmXEDialogVirus.h"
#include "core/unitGlobal.h"
#include "message/render/MessageAttachments.h"
#include "message/render/TfmXEDialogAttachSaveAll.h"
#include "message/window/AttachmentActions.h"
#include "message/render/web/MessageDisplay.h"
#include "platform/MessageNumbers.h"
#include "platform/web/WebView.h"
#include "store/MailIndex.h"
#include "store/MessageParts.h"
#include "transport/rules/RuleFiles.h"

#include "core/GMimeInclude.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>

using namespace Platform;

namespace {

// The list is turned into readable text by GMime and parsed again by ParseAddressList, so the
// header works with the same address type as the address actions. A null list gives an empty
// result.
MailAddressList addressesOf(InternetAddressList *list)
{
    if (!list)
        return {};
    // GMime returns a newly allocated string here that the caller must release; s holds its own
    // copy, so freeing right after the conversion is fine. g_free also accepts null.
    char *text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString s = QString::fromUtf8(text ? text : "");
    g_free(text);
    return ParseAddressList(s);
}

// Returns the text that DecryptShownMessage searches for its marker. Only the body itself or the
// first part of a multipart counts, one level deep: a text/plain first part is returned, while a
// multipart/alternative nested inside a multipart/mixed gives an empty string, as does an HTML
// first part.
QString plainBodyOf(GMimeMessage *message)
{
    if (!message)
        return {};
    // The body belongs to the message and is not released here. A message without a body fails
    // both type checks below and ends as an empty string.
    GMimeObject *body = g_mime_message_get_body(message);
    if (GMIME_IS_MULTIPART(body) && g_mime_multipart_get_count(GMIME_MULTIPART(body)) > 0)
        body = g_mime_multipart_get_part(GMIME_MULTIPART(body), 0);
    if (!GMIME_IS_TEXT_PART(body))
        return {};
    GMimeContentType *type = g_mime_object_get_content_type(body);
    if (!type || !g_mime_content_type_is_type(type, "text", "plain"))
        return {};
    char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(body));
    const QString s = QString::fromUtf8(text ? text : "");
    g_free(text);
    return s;
}

} // namespace

TfmMainFormEML::TfmMainFormEML(WindowHandle mainWindow, QWidget *parent) : QWidget(parent), m_main(mainWindow)
{
    setObjectName(QStringLiteral("TfmMainFormEML"));
    setWindowTitle(QStringLiteral("Tolvar Viewer"));
    // The recipients link's target: a marker of this window, not a text a mail could hold.
    m_anchor = QStringLiteral("#Anchor9-") + QString::number(quintptr(this), 16);
    // The order below matters. The build methods add to this layout through layout(), so it must
    // exist first, and header, pages and attachments stack in the order they are added. buildMenus
    // connects to lvAttach and therefore has to follow buildBody.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader();
    buildBody();
    buildMenus();
}

TfmMainFormEML::~TfmMainFormEML() = default;

void TfmMainFormEML::buildHeader()
{
    PHeader9 = new QFrame(this);
    PHeader9->setObjectName(QStringLiteral("PHeader9"));
    PHeader9->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(PHeader9);
    row->setContentsMargins(6, 4, 6, 4);
    HeaderImage9 = new QLabel(PHeader9);
    HeaderImage9->setObjectName(QStringLiteral("HeaderImage9"));
    HeaderImage9->setFixedSize(32, 32);
    row->addWidget(HeaderImage9, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    row->addLayout(texts, 1);
    // Makes the three address labels alike. The tag says whose addresses a label stands for, 1
    // sender, 2 recipients, 3 copies; showAddrMenu reads it and addressOfLabel turns it back into
    // addresses, so the numbers must agree in all three places.
    auto label = [this](const QString &name, int tag) {
        auto *l = new QLabel(PHeader9);
        l->setObjectName(name);
        l->setProperty("tag", tag);
        // Rich text built here only: every text of the mail is escaped, links carry our own tokens.
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
        // Links must come back through linkActivated: their targets are tokens of this window that
        // only headerLinkActivated can resolve, so the desktop could do nothing with them.
        l->setOpenExternalLinks(false);
        l->setWordWrap(true);
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(l, &QLabel::linkActivated, this, &TfmMainFormEML::headerLinkActivated);
        connect(l, &QLabel::customContextMenuRequested, this, [this, l](const QPoint &p) { showAddrMenu(l, p); });
        return l;
    };
    HeaderLFrom = label(QStringLiteral("HeaderLFrom"), 1);
    QFont bold = HeaderLFrom->font();
    bold.setBold(true);
    HeaderLFrom->setFont(bold);
    texts->addWidget(HeaderLFrom);
    HeaderLSubject = new QLabel(PHeader9);
    HeaderLSubject->setObjectName(QStringLiteral("HeaderLSubject"));
    HeaderLSubject->setTextFormat(Qt::PlainText);
    HeaderLSubject->setWordWrap(true);
    texts->addWidget(HeaderLSubject);
    PHeaderTo9 = new QWidget(PHeader9);
    PHeaderTo9->setObjectName(QStringLiteral("PHeaderTo9"));
    auto *toRow = new QHBoxLayout(PHeaderTo9);
    toRow->setContentsMargins(0, 0, 0, 0);
    HeaderLTo = label(QStringLiteral("HeaderLTo"), 2);
    // The helper creates the label as a child of PHeader9; it moves to the row's own widget so
    // that it is placed and hidden together with the two buttons beside it.
    HeaderLTo->setParent(PHeaderTo9);
    toRow->addWidget(HeaderLTo, 1);
    BtnHtmlOrPlain = new QToolButton(PHeaderTo9);
    BtnHtmlOrPlain->setObjectName(QStringLiteral("BtnHtmlOrPlain"));
    Btnsmime = new QToolButton(PHeaderTo9);
    Btnsmime->setObjectName(QStringLiteral("Btnsmime"));
    toRow->addWidget(BtnHtmlOrPlain);
    toRow->addWidget(Btnsmime);
    texts->addWidget(PHeaderTo9);
    HeaderLCC = label(QStringLiteral("HeaderLCC"), 3);
    texts->addWidget(HeaderLCC);
    HeaderLCC->hide();
    layout()->addWidget(PHeader9);
    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("HeaderBevel9"));
    bevel->setFrameShape(QFrame::HLine);
    layout()->addWidget(bevel);

    cShowAsHTMLOrPlain = new QAction(this);
    cShowAsHTMLOrPlain->setObjectName(QStringLiteral("cShowAsHTMLOrPlain"));
    cShowAsHTMLOrPlain->setText(QStringLiteral("HTML/Text"));
    cShowAsHTMLOrPlain->setToolTip(QStringLiteral("Nachricht im anderen Format anzeigen"));
    // The handler uses pctexteml, which buildBody creates later. That works because it runs only
    // when the action is triggered, after the constructor has finished. It flips between page 0
    // and page 1 and then has the button's picture follow the new page.
    connect(cShowAsHTMLOrPlain, &QAction::triggered, this, [this] {
        pctexteml->setCurrentIndex(pctexteml->currentIndex() == 0 ? 1 : 0);
        UpdateFormatButton();
    });
    BtnHtmlOrPlain->setDefaultAction(cShowAsHTMLOrPlain);
    cSMimeIcon = new QAction(this);
    cSMimeIcon->setObjectName(QStringLiteral("cSMimeIcon"));
    cSMimeIcon->setText(QStringLiteral("S/MIME"));
    cSMimeIcon->setToolTip(QStringLiteral("Diese Nachricht ist signiert oder verschlüsselt"));
    cSMimeIcon->setVisible(false);
    connect(cSMimeIcon, &QAction::triggered, this, &TfmMainFormEML::smimeExecute);
    Btnsmime->setDefaultAction(cSMimeIcon);
    // Picture buttons as in the preview's header, when the main window gives the pictures.
    if (const auto &picture = MessageWindowServices().toolbarPicture) {
        cShowAsHTMLOrPlain->setIcon(picture(250));
        cSMimeIcon->setIcon(picture(55));
        for (QToolButton *button : {BtnHtmlOrPlain, Btnsmime}) {
            button->setAutoRaise(true);
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
}

void TfmMainFormEML::buildBody()
{
    pctexteml = new QTabWidget(this);
    pctexteml->setObjectName(QStringLiteral("pctexteml"));
    // With the tab bar hidden the user can't change pages here, so each switch goes through code
    // that can also update the format button.
    pctexteml->tabBar()->hide();
    EWBText = new WebView(pctexteml);
    EWBText->setObjectName(QStringLiteral("EWBText"));
    EWBMSHTML = new WebView(pctexteml);
    EWBMSHTML->setObjectName(QStringLiteral("EWBMSHTML"));
    pctexteml->addTab(EWBText, QStringLiteral("Text"));
    pctexteml->addTab(EWBMSHTML, QStringLiteral("Html"));
    layout()->addWidget(pctexteml);
    // Both views get the same link, menu and hover handling. The lambda for the menu captures its
    // view, since bodyMenuRequested must know which page was clicked.
    for (WebView *view : {EWBText, EWBMSHTML}) {
        view->setLinkHandler([this](const QUrl &url, bool) { return viewLinkClicked(url); });
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &p) { bodyMenuRequested(view, p); });
        // The address under the pointer: the status line shows it and "Verknüpfung kopieren" copies it.
        connect(view->page(), &QWebEnginePage::linkHovered, this, [this](const QString &url) {
            contextLink = url;
            // The address goes when the pointer leaves the link (only the text this window put there).
            if (!url.isEmpty() || m_statusShowsLink)
                Services().mainStatusText(106, url, false);
            // Remembers whether the status line holds a link of this window. Hovering a link sets
            // it to true, leaving the link clears the text once and sets it to false, and a
            // further empty signal then leaves the status line alone.
            m_statusShowsLink = !url.isEmpty();
        });
    }
    // A view takes its zoom once its document is there: the main window's zoom, asked for before.
    connect(EWBText, &WebView::documentLoaded, this, [this](bool) {
        m_textComplete = true;
        ZoomMessageViews(m_zoom);
    });
    connect(EWBMSHTML, &WebView::documentLoaded, this, [this](bool) {
        m_htmlComplete = true;
        ZoomMessageViews(m_zoom);
    });

    PanelAttach = new QFrame(this);
    PanelAttach->setObjectName(QStringLiteral("PanelAttach"));
    auto *attach = new QVBoxLayout(PanelAttach);
    attach->setContentsMargins(0, 0, 0, 0);
    attach->setSpacing(0);
    PanelAttachWarning = new QLabel(PanelAttach);
    PanelAttachWarning->setObjectName(QStringLiteral("PanelAttachWarning"));
    PanelAttachWarning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    attach->addWidget(PanelAttachWarning);
    lvAttach = new TAttachmentListView(PanelAttach);
    lvAttach->setObjectName(QStringLiteral("lvAttach"));
    lvAttach->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAttach->setContextMenuPolicy(Qt::CustomContextMenu);
    attach->addWidget(lvAttach);
    layout()->addWidget(PanelAttach);
    PanelAttach->hide();
    // The display object works on the widgets passed here, so all four must already have been
    // created.
    m_display = std::make_unique<TMessageDisplay>(pctexteml, EWBText, EWBMSHTML, lvAttach);
}

void TfmMainFormEML::buildMenus()
{
    // The actions are added to the window as well as to the body menu further down, so one action
    // object serves both and a change to its state shows in each place.
    auto act = [this](const QString &name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        addAction(a);
        return a;
    };
    cAnswer = act(QStringLiteral("cAnswer"), QStringLiteral("Antworten"));
    cAnswerAll = act(QStringLiteral("cAnswerAll"), QStringLiteral("Allen antworten"));
    cWeiterleiten = act(QStringLiteral("cWeiterleiten"), QStringLiteral("Weiterleiten"));
    connect(cAnswer, &QAction::triggered, this, [this] { OpenAnswerEditor(1); });
    connect(cAnswerAll, &QAction::triggered, this, [this] { OpenAnswerEditor(2); });
    connect(cWeiterleiten, &QAction::triggered, this, [this] { OpenAnswerEditor(3); });

    AdvPMAddr = new QMenu(this);
    AdvPMAddr->setObjectName(QStringLiteral("AdvPMAddr"));
    // Fills both the header's address menu and the sender submenu. Each entry reads m_menuTag when
    // it is triggered, not when it is built; that is why one set of handlers can serve sender,
    // recipients and copies, and why a menu must set the tag before it is used.
    auto addrEntries = [this](QMenu *menu) {
        auto entry = [this, menu](const QString &name, const QString &caption, void (TfmMainFormEML::*run)(int)) {
            QAction *a = menu->addAction(caption);
            a->setObjectName(name);
            connect(a, &QAction::triggered, this, [this, run] { (this->*run)(m_menuTag); });
        };
        // Only the header's menu offers a new mail; the sender submenu starts with the address
        // book entry.
        if (menu == AdvPMAddr)
            entry(QStringLiteral("cNewmailTo"), QStringLiteral("Neue Mail an diese Adresse"), &TfmMainFormEML::cNewmailToExecute);
        entry(QStringLiteral("cAddAddr"), QStringLiteral("Zum Adressbuch hinzufügen"), &TfmMainFormEML::cAddAddrExecute);
        entry(QStringLiteral("cCopyAddress"), QStringLiteral("Adresse kopieren"), &TfmMainFormEML::cCopyAddressExecute);
        menu->addSeparator();
        entry(QStringLiteral("cToWhitelist"), QStringLiteral("zur Whiteliste hinzufügen"), &TfmMainFormEML::cToWhitelistExecute);
        entry(QStringLiteral("cToJunkList"), QStringLiteral("Domainname zur Junkliste hinzufügen"),
              &TfmMainFormEML::cToJunkListExecute);
        entry(QStringLiteral("cAddRule"), QStringLiteral("Filterregel für Adresse erstellen"), &TfmMainFormEML::cAddRuleExecute);
    };
    addrEntries(AdvPMAddr);

    AdvPMBody = new QMenu(this);
    AdvPMBody->setObjectName(QStringLiteral("AdvPMBody"));
    QAction *copy = AdvPMBody->addAction(QStringLiteral("&Kopieren"));
    copy->setObjectName(QStringLiteral("EditCopy1"));
    connect(copy, &QAction::triggered, this, [this] {
        if (auto *view = qobject_cast<WebView *>(pctexteml->currentWidget()))
            view->triggerPageAction(QWebEnginePage::Copy);
    });
    QAction *all = AdvPMBody->addAction(QStringLiteral("Alles &markieren"));
    all->setObjectName(QStringLiteral("EditSelectAll1"));
    connect(all, &QAction::triggered, this, [this] {
        if (auto *view = qobject_cast<WebView *>(pctexteml->currentWidget()))
            view->triggerPageAction(QWebEnginePage::SelectAll);
    });
    AdvPMBody->addSeparator();
    AdvPMBody->addAction(cAnswer);
    AdvPMBody->addAction(cAnswerAll);
    AdvPMBody->addAction(cWeiterleiten);
    AdvPMBody->addSeparator();
    // The sender submenu acts on the sender's address.
    QMenu *sender = AdvPMBody->addMenu(QStringLiteral("Absender"));
    sender->setObjectName(QStringLiteral("AdvPMBodySender"));
    // The submenu has no label to take a tag from, and m_menuTag may still hold 2 or 3 from an
    // earlier header menu. Setting it on opening makes the shared entries act on the sender.
    connect(sender, &QMenu::aboutToShow, this, [this] { m_menuTag = 1; });
    addrEntries(sender);
    AdvPMBody->addSeparator();
    aCopyLink = AdvPMBody->addAction(QStringLiteral("Verknüpfung kopieren"));
    aCopyLink->setObjectName(QStringLiteral("aCopyLink"));
    connect(aCopyLink, &QAction::triggered, this, [this] {
        if (!contextLink.isEmpty())
            QApplication::clipboard()->setText(contextLink);
    });
    cInsertImage = AdvPMBody->addAction(QStringLiteral("Bilder dazuladen"));
    cInsertImage->setObjectName(QStringLiteral("cInsertImage"));
    // The user's consent for this message: its pictures load now (web bugs stay blocked).
    connect(cInsertImage, &QAction::triggered, this, [this] {
        if (!m_display->htmlShown())
            return;
        // The HTML page is about to load again. Until its documentLoaded signal arrives, a zoom
        // request is only remembered and not applied to the view.
        m_htmlComplete = false;
        // The sender's address goes along with the permission; a message without a sender passes
        // an empty string.
        m_display->allowRemoteImages(m_from.isEmpty() ? QString() : m_from.first().address);
    });
    cSaveImageAs = AdvPMBody->addAction(QStringLiteral("Bild speichern unter"));
    cSaveImageAs->setObjectName(QStringLiteral("cSaveImageAs"));
    connect(cSaveImageAs, &QAction::triggered, this, [this] {
        // Only a picture the message brought along (a written part) is saved; nothing is fetched.
        const QString source = QUrl(contextImage).toLocalFile();
        if (source.isEmpty() || !QFileInfo(source).isFile())
            return;
        TMySaveDialog dialog(this);
        dialog.setDirectory(SaveStartFolder());
        dialog.selectFile(QFileInfo(source).fileName());
        // The conditions run from left to right: the copy is made only after the dialog was
        // accepted with a name, and the folder is remembered only after the copy succeeded. A
        // cancelled or failed save leaves the start folder as it was.
        if (dialog.exec() == QDialog::Accepted && !dialog.fileName().isEmpty()
            && CopyAttachmentFile(source, dialog.fileName()))
            RememberSaveFolder(QFileInfo(dialog.fileName()).absolutePath());
    });
    QAction *source = AdvPMBody->addAction(QStringLiteral("Quellcode anzeigen"));
    source->setObjectName(QStringLiteral("cViewSourceCode"));
    connect(source, &QAction::triggered, this, [this] {
        if (auto *view = qobject_cast<WebView *>(pctexteml->currentWidget()))
            view->viewSource();
    });

    PMReceivers = new QMenu(this);
    PMReceivers->setObjectName(QStringLiteral("PMReceivers"));
    buildAttachMenu();
}

void TfmMainFormEML::buildAttachMenu()
{
    PMAttach = new QMenu(this);
    PMAttach->setObjectName(QStringLiteral("PMAttach"));
    auto entry = [this](const QString &name, const QString &caption) {
        QAction *a = PMAttach->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    aAttachOpen = entry(QStringLiteral("aAttachOpen"), QStringLiteral("Öffnen"));
    aAttachSaveAs = entry(QStringLiteral("aAttachSaveAs"), QStringLiteral("Speichern unter..."));
    aAttachSaveAll = entry(QStringLiteral("aAttachSaveAll"), QStringLiteral("Alle speichern"));
    PMAttach->addSeparator();
    aAttachPrintQuick = entry(QStringLiteral("aAttachPrintQuick"), QStringLiteral("Schnelldruck"));
    PMAttach->addSeparator();
    cCloudAttachSave = entry(QStringLiteral("cCloudAttachSave"), QStringLiteral("In Cloud speichern"));
    cCloudSettings = entry(QStringLiteral("cCloudSettings"), QStringLiteral("Einstellung Cloud Speicher"));

    // Opening from the menu passes false where the double click and the S/MIME button pass true,
    // so this entry does not ask for a wrapped message to be shown as one.
    connect(aAttachOpen, &QAction::triggered, this,
            [this] { OpenListedAttachment(lvAttach, lvAttach->currentItem(), false, this); });
    connect(aAttachSaveAs, &QAction::triggered, this,
            [this] { SaveListedAttachmentAs(lvAttach, lvAttach->currentItem(), this); });
    connect(aAttachSaveAll, &QAction::triggered, this, [this] {
        TfmXEDialogAttachSaveAll dialog(this);
        dialog.setAttachmentList(lvAttach);
        dialog.exec();
    });
    connect(aAttachPrintQuick, &QAction::triggered, this,
            [this] { QuickPrintListedAttachment(lvAttach, lvAttach->currentItem()); });
    connect(cCloudAttachSave, &QAction::triggered, this, &TfmMainFormEML::cloudSaveExecute);
    connect(cCloudSettings, &QAction::triggered, this, [this] {
        if (MessageWindowServices().cloudSettings)
            MessageWindowServices().cloudSettings(this);
    });
    connect(PMAttach, &QMenu::aboutToShow, this, &TfmMainFormEML::attachMenuAboutToShow);
    // The entries are set before the menu pops up and once more by its aboutToShow signal.
    // attachMenuAboutToShow only derives states from the current list, so running it twice gives
    // the same result. The menu opens 14 pixels below the pointer.
    connect(lvAttach, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        attachMenuAboutToShow();
        PMAttach->popup(lvAttach->mapToGlobal(pos + QPoint(0, 14)));
    });
    // A double click opens as the S/MIME button does: a ".p7m" as the message it wraps.
    connect(lvAttach, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { OpenListedAttachment(lvAttach, item, true, this); });
}

// Sets each entry from the list's state at this moment. Open, save as and print need a current
// item, save all needs a non-empty list, and the cloud entry needs a selection, which may cover
// several items.
void TfmMainFormEML::attachMenuAboutToShow()
{
    const QListWidgetItem *item = lvAttach->currentItem();
    aAttachOpen->setEnabled(item != nullptr);
    aAttachSaveAs->setEnabled(item != nullptr);
    aAttachSaveAll->setEnabled(lvAttach->count() > 0);
    aAttachPrintQuick->setEnabled(item && IsQuickPrintable(item->text()) && QuickPrintAvailable());
    const TMessageWindowServices &s = MessageWindowServices();
    const QString name = s.cloudName ? s.cloudName(States.CloudID) : QString();
    // A negative CloudID means that no service is chosen. With -1 the entry reads as a choice of
    // server and is enabled when the settings dialog is available; with 0 or more it names the
    // service and needs both cloudSave and a selected attachment.
    cCloudAttachSave->setText(States.CloudID < 0 ? QStringLiteral("Cloud Server auswählen")
                                                 : QStringLiteral("In Cloudspeicher %1 ablegen").arg(name));
    // Without a cloud the entry is the way to choose one.
    cCloudAttachSave->setEnabled(States.CloudID < 0 ? bool(s.cloudSettings) : s.cloudSave && !lvAttach->selectedItems().isEmpty());
    cCloudSettings->setEnabled(bool(s.cloudSettings));
}

// Follows the same cases as attachMenuAboutToShow: without a chosen service it opens the settings
// and stops there, so the user has to call the entry again to store the files.
void TfmMainFormEML::cloudSaveExecute()
{
    const TMessageWindowServices &s = MessageWindowServices();
    if (States.CloudID < 0) {
        if (s.cloudSettings)
            s.cloudSettings(this);
        return;
    }
    if (!s.cloudSave)
        return;
    QList<QPair<QString, QString>> files;
    for (const QListWidgetItem *item : lvAttach->selectedItems()) {
        // An item without a written file is left out. The others go along as pairs of written file
        // and shown name, since the two can differ, and if no pair remains the service is not
        // called.
        const QString stored = lvAttach->storedFile(item);
        if (!stored.isEmpty())
            files.append({stored, item->text()});
    }
    if (!files.isEmpty())
        s.cloudSave(this, files);
}

void TfmMainFormEML::bodyMenuRequested(WebView *view, const QPoint &pos)
{
    // The picture of an earlier click must not stay saveable, so it is cleared on each request.
    // contextLink is kept, because hovering already maintains it; the request below only replaces
    // it when it carries a link itself.
    contextImage.clear();
    if (QWebEngineContextMenuRequest *r = view->lastContextMenuRequest()) {
        if (!r->linkUrl().isEmpty())
            contextLink = r->linkUrl().toString();
        // Only pictures with a local file URL are noted. For a picture from the web contextImage
        // stays empty and the save entry is disabled.
        if (r->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage && r->mediaUrl().isLocalFile())
            contextImage = r->mediaUrl().toString();
    }
    aCopyLink->setEnabled(!contextLink.isEmpty());
    cSaveImageAs->setEnabled(!contextImage.isEmpty());
    cInsertImage->setEnabled(view == EWBMSHTML && m_display->htmlShown());
    AdvPMBody->popup(view->mapToGlobal(pos));
}

// Shows either a stored message, when item is given, or a plain message text such as that of a
// message file. Without an item the reference is reset to position -1, which later lets
// OpenAnswerEditor skip the check of the folder.
void TfmMainFormEML::ShowMessageItem(TTreeNode *node, THeadersData *item, const QByteArray &text)
{
    bool accountFolder = false;
    if (item) {
        TOrdnerData *data = OrdnerDataOf(node);
        accountFolder = data && data->bImap;
        const QString account = item->IndexEntry ? QString::fromUtf8(item->IndexEntry->text(TMIdx::Account)) : QString();
        // The reference takes the folder's generation as it is now. An answer started later
        // compares against it to see whether the record is still the one shown here.
        m_ref = MakeMessageRef(node, item->Position, account);
        // The item's own lines win over the text passed in; the text is used only when the item
        // carries none.
        LoadRawText(item->Lines.isEmpty() ? text : item->Lines);
    } else {
        m_ref = TMessageRef();
        LoadRawText(text);
    }
    ShowHeader(accountFolder);
    // Cleared before the load starts, so that a zoom request in between does not reach a view
    // still holding the previous message, and so that the deciphered state of that message does
    // not carry over.
    m_textComplete = m_htmlComplete = m_deciphered = false;
    // The attachment panel gives the width once it is wider than 100 pixels. At 80, for example,
    // the window's own width is passed instead.
    m_display->show(&m_raw, PanelAttach->width() > 100 ? PanelAttach->width() : width());
    ShowAttachments();
    // Must follow show(): it looks at the page chosen there, and its own loadHtml has to come
    // last, or the cipher would replace the readable text.
    DecryptShownMessage();
    postMessage(m_main, WM_MAINCOMMAND, 704, 0);
    UpdateFormatButton();
}

void TfmMainFormEML::ApplyImageOption(bool on)
{
    // A deciphered text stays as it is: loading the text view again would show the cipher.
    m_htmlComplete = false;
    if (!m_deciphered)
        m_textComplete = false;
    m_display->applyImageOption(on, !m_deciphered);
}

// Fills the members that the header, the menus and the answer editor use later. Addresses and
// subject are emptied first, so a text that can't be parsed shows none from the previous message.
void TfmMainFormEML::LoadRawText(const QByteArray &text)
{
    m_raw = text;
    GMimeMessage *message = nullptr;
    LoadMessageFromStrings(message, m_raw);
    m_from = m_to = m_cc = {};
    m_subject.clear();
    if (message) {
        m_from = addressesOf(g_mime_message_get_from(message));
        m_to = addressesOf(g_mime_message_get_to(message));
        m_cc = addressesOf(g_mime_message_get_cc(message));
        const char *subject = g_mime_message_get_subject(message);
        m_subject = DecodedHeaderText(subject);
        m_plainBody = plainBodyOf(message);
        // The parsed message is released here, since the members hold their own copies. Code that
        // needs it again, as ShowHeader does for the date, parses m_raw anew.
        g_object_unref(message);
    }
}

void TfmMainFormEML::ShowHeader(bool accountFolder)
{
    // The placeholder is for the title only; the subject label in the header stays empty when the
    // mail has no subject. The title is sent before the header option is checked, so it is right
    // even with the header switched off.
    m_caption = m_subject.isEmpty() ? QStringLiteral("(Kein Betreff)") : m_subject;
    emit titleChanged(m_caption);
    if (!States.ShowHeader) {
        PHeader9->hide();
        return;
    }
    // Painting is held back while the labels change, so the header appears in one step. The early
    // return lies before this line, and from here on there is no way out that skips switching it
    // back on.
    PHeader9->setUpdatesEnabled(false);
    if (!m_from.isEmpty())
        ShowLetterImage(HeaderImage9, AddressSortChar(m_from.first()));
    HeaderLFrom->setText(HeaderFromText(m_from));
    HeaderLSubject->setText(m_subject);
    GMimeMessage *message = nullptr;
    LoadMessageFromStrings(message, m_raw);
    QString dateText;
    if (message) {
        // A mail without a usable date leaves dateText empty, and the line then shows only the
        // label. The date is taken as seconds since the epoch and shown in the local time zone.
        if (GDateTime *d = g_mime_message_get_date(message))
            dateText = FormatMailDateLong(QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d)).toLocalTime());
        g_object_unref(message);
    }
    // If the service isn't installed, the folder counts as not sent-like.
    const bool sentLike = MessageWindowServices().selectedIsSentLike && MessageWindowServices().selectedIsSentLike();
    // The anchor handed over here is the one headerLinkActivated compares with, which is how a
    // click on it opens the recipients menu.
    HeaderLTo->setText(HeaderRecipientsLine(m_to, HeaderDateLabel(accountFolder, sentLike) + dateText, m_anchor));
    if (!m_cc.isEmpty()) {
        HeaderLCC->setText(HeaderCopyLine(m_cc));
        HeaderLCC->show();
    } else {
        HeaderLCC->clear();
        HeaderLCC->hide();
    }
    PHeader9->show();
    PHeader9->setUpdatesEnabled(true);
}

void TfmMainFormEML::ShowAttachments()
{
    if (lvAttach->count() == 0) {
        Btnsmime->hide();
        ShowAttachPanel(true, false);
        return;
    }
    ShowAttachPanel(false, CheckAttachmentsForVirus(lvAttach));
    // Hidden first and shown again only on a match, so a signed message shown before doesn't leave
    // its button behind. The names are compared exactly, including case, and smimeExecute looks
    // for the same two; both places must change together.
    cSMimeIcon->setVisible(false);
    for (int i = 0; i < lvAttach->count(); ++i) {
        const QString text = lvAttach->item(i)->text();
        if (text == QLatin1String("smime.p7m") || text == QLatin1String("smime.p7s"))
            cSMimeIcon->setVisible(true);
    }
    Btnsmime->setVisible(cSMimeIcon->isVisible());
}

// Hiding also empties the list, so nothing from it can be opened or saved while the panel is away.
// When shown, the list has 72 pixels and a warning adds its own height: a warning 16 pixels high
// makes the panel 88.
void TfmMainFormEML::ShowAttachPanel(bool hide, bool warn)
{
    if (hide) {
        PanelAttach->hide();
        lvAttach->clear();
        return;
    }
    if (warn) {
        PanelAttachWarning->setText(ResText(QStringLiteral("Warnung!!! Der Anhang kann potentiell einen Virus enthalten!")));
        PanelAttachWarning->show();
        PanelAttach->setFixedHeight(PanelAttachWarning->sizeHint().height() + 72);
    } else {
        PanelAttachWarning->hide();
        PanelAttach->setFixedHeight(72);
    }
    PanelAttach->show();
}

void TfmMainFormEML::DecryptShownMessage()
{
    // Acts only while the text page is in front and the plain body contains the marker. If nothing
    // can be deciphered, the page stays as m_display loaded it.
    if (pctexteml->currentIndex() != 0 || !m_plainBody.contains(QStringLiteral("---- ANFANG BRISEL MESSAGE ----")))
        return;
    const QString plain = DecryptMarkedMessage(m_plainBody);
    if (plain.isEmpty())
        return;
    // The deciphered text is text: nothing in it becomes markup.
    EWBText->loadHtml(PlainTextPage(plain));
    // From now on ApplyImageOption leaves the text page alone.
    m_deciphered = true;
}

void TfmMainFormEML::UpdateFormatButton()
{
    // The switch is offered only if both pages have content and the tab widget's tag is not 0. A
    // tag that was never set reads as 0, which hides the button.
    const bool both = pctexteml->property("tag").toInt() != 0 && m_display->htmlShown() && m_display->textShown();
    cShowAsHTMLOrPlain->setVisible(both);
    BtnHtmlOrPlain->setVisible(both);
    const int image = pctexteml->currentIndex() == 0 ? 250 : 9;
    cShowAsHTMLOrPlain->setProperty("imageIndex", image);
    if (const auto &picture = MessageWindowServices().toolbarPicture)
        cShowAsHTMLOrPlain->setIcon(picture(image));
}

// A page that isn't shown counts as complete, so a message with text only waits for the text view
// alone.
bool TfmMainFormEML::documentsComplete() const
{
    return (!m_display->textShown() || !EWBText->isLoading()) && (!m_display->htmlShown() || !EWBMSHTML->isLoading());
}

void TfmMainFormEML::ZoomMessageViews(int percent)
{
    // The value is kept even if neither view is ready, and the documentLoaded handlers apply it
    // later. Requests are limited to 25 to 500 percent: 10 becomes 25 and a factor of 0.25, 800
    // becomes 500 and a factor of 5.
    m_zoom = qBound(25, percent, 500);
    const double factor = m_zoom / 100.0;
    if (m_htmlComplete)
        EWBMSHTML->setZoomFactor(factor);
    if (m_textComplete)
        EWBText->setZoomFactor(factor);
}

// Collects what an answer or a forward needs and hands it to the installed service. It returns
// false without opening anything if there is no account or if the stored message can no longer be
// found where it was.
bool TfmMainFormEML::OpenAnswerEditor(int kind)
{
    TMessageWindowServices &s = MessageWindowServices();
    if (s.checkAccountsExist && !s.checkAccountsExist())
        return false;
    TTreeNode *node = nullptr;
    if (m_ref.isStored()) {
        // The page's record must still be the one it showed: a compacted or restored folder has moved it.
        node = ResolveMessageRef(m_ref);
        if (!node) {
            const QString text = QStringLiteral("Die Nachricht ist in ihrem Ordner nicht mehr vorhanden oder der Ordner wurde "
                                                "inzwischen neu geschrieben.\nBitte öffnen Sie die Nachricht erneut.");
            if (s.refuse)
                s.refuse(this, text);
            else
                QMessageBox::information(this, QStringLiteral("Tolvar"), text);
            return false;
        }
    }
    TMessageWindowAnswer answer;
    answer.kind = kind;
    // The raw text is the page's own copy, so the answer is based on the message on screen and not
    // on a second read of the folder.
    answer.rawLines = m_raw;
    answer.ref = m_ref;
    answer.node = node;
    answer.activePage = pctexteml->currentIndex();
    answer.view = answer.activePage == 0 ? EWBText : EWBMSHTML;
    if (s.openAnswer)
        s.openAnswer(answer);
    return true;
}

// Turns a label's tag into address text with display names. Tag 1 gives only the first sender, 3
// gives all copies, and any other value gives all recipients, joined by a comma and a space so
// that the result can be parsed as a list again.
QString TfmMainFormEML::addressOfLabel(int tag) const
{
    if (tag == 1)
        return m_from.isEmpty() ? QString() : m_from.first().text();
    QStringList parts;
    for (const MailAddress &a : (tag == 3 ? m_cc : m_to))
        parts << a.text();
    return parts.join(QStringLiteral(", "));
}

void TfmMainFormEML::cNewmailToExecute(int tag)
{
    const QStringList addresses = ActionAddresses(addressOfLabel(tag));
    // All addresses go into a single mailto text, separated by commas, so several recipients lead
    // to one new mail. The display names are dropped by ActionAddresses.
    if (!addresses.isEmpty())
        sendMessage(m_main, WM_MAINCOMMAND, 119, QStringLiteral("mailto:") + addresses.join(QLatin1Char(',')));
}

void TfmMainFormEML::cAddAddrExecute(int tag)
{
    const MailAddressList list = ParseAddressList(addressOfLabel(tag));
    if (list.isEmpty() || !MessageWindowServices().addContact)
        return;
    // Only the first address of the list is added, even if the label shows several.
    MessageWindowServices().addContact(list.first().name, list.first().address);
}

// Copies the text as addressOfLabel builds it, display names included, unlike the actions that
// work on bare addresses.
void TfmMainFormEML::cCopyAddressExecute(int tag)
{
    const QString text = addressOfLabel(tag);
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TfmMainFormEML::cToWhitelistExecute(int tag)
{
    for (const QString &address : ActionAddresses(addressOfLabel(tag)))
        RulesEngine().AddToWhiteList(address);
}

void TfmMainFormEML::cToJunkListExecute(int tag)
{
    for (const QString &domain : JunkDomains(addressOfLabel(tag)))
        RulesEngine().AddToJunkList(domain);
}

void TfmMainFormEML::cAddRuleExecute(int tag)
{
    const QStringList addresses = ActionAddresses(addressOfLabel(tag));
    // A rule is made for one address only, the first of the list.
    if (!addresses.isEmpty() && MessageWindowServices().addRule)
        MessageWindowServices().addRule(addresses.first());
}

void TfmMainFormEML::headerLinkActivated(const QString &link)
{
    if (link == m_anchor) {
        BuildReceiversMenu();
        PMReceivers->popup(QCursor::pos() + QPoint(0, 14));
        return;
    }
    // A token such as "#to2" is looked up as an index in the current lists, here the third
    // recipient. An unknown token gives an empty address, and the click does nothing.
    const MailAddress a = AddressOfHeaderLink(link, m_from, m_to, m_cc);
    if (!a.address.isEmpty())
        sendMessage(m_main, WM_MAINCOMMAND, 119, QStringLiteral("mailto:") + a.address);
}

void TfmMainFormEML::BuildReceiversMenu()
{
    // Clearing deletes the menu's earlier actions together with their connections, so no entry of
    // a previous message can still be triggered.
    PMReceivers->clear();
    for (const QString &caption : ReceiversMenuCaptions(m_to)) {
        // Qt reads a single "&" as a shortcut mark, so it is doubled for display: "A & B" is set
        // as "A && B" and shown as "A & B". The handler below captures the undoubled caption,
        // which ReceiverMailto turns into the link.
        QAction *a = PMReceivers->addAction(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        KeepUntranslated(a); // a recipient's name and address
        connect(a, &QAction::triggered, this, [this, caption] {
            sendMessage(m_main, WM_MAINCOMMAND, 119, ReceiverMailto(caption));
        });
    }
}

// Decides what a click in a page may do. Mail addresses go to the main window, web addresses to
// openUrlExternally, and any other scheme, for instance a file URL, does nothing. It returns true
// in each case.
bool TfmMainFormEML::viewLinkClicked(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        // Our own editor gets the addresses only, never a command line or a file name.
        const QString to = url.path();
        if (!to.trimmed().isEmpty())
            sendMessage(m_main, WM_MAINCOMMAND, 119, QStringLiteral("mailto:") + to);
        return true;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        openUrlExternally(url);
    return true;
}

void TfmMainFormEML::showAddrMenu(QLabel *label, const QPoint &pos)
{
    // Must be set before the menu opens, as the entries read it when they are triggered.
    m_menuTag = label->property("tag").toInt();
    AdvPMAddr->popup(label->mapToGlobal(pos));
}

// Opens the first attachment with one of the two S/MIME names, in list order, and stops there. The
// item also becomes the current one, so the attachment menu then refers to it.
void TfmMainFormEML::smimeExecute()
{
    for (int i = 0; i < lvAttach->count(); ++i) {
        QListWidgetItem *item = lvAttach->item(i);
        if (item->text() == QLatin1String("smime.p7m") || item->text() == QLatin1String("smime.p7s")) {
            lvAttach->setCurrentItem(item);
            // As a double click: a ".p7m" as the message it wraps, anything else checked before it opens.
            OpenListedAttachment(lvAttach, item, true, this);
            return;
        }
    }
}
