/*
 * Connects the main window's print, raw-text, speech and translation actions to the message in
 * front and hands the work to the print job, the text viewer, the speech output and the
 * translation panel. A message page in front goes before the preview; the handlers look the
 * message up again when they run, so no message or view is kept here. The constructor makes the
 * actions, connects them and ends with UpdateActions, which sets the enabled states anew whenever
 * the preview, the list selection or the front page changes. One speech object serves the actions,
 * the voice menu and the hub's two codes.
 */
#include "shell/actions/web/OutputActions.h"

#include "core/web/BrowserDocument.h"
#include "core/unitGlobal.h"
#include "message/output/PrintPage.h"
#include "message/output/SpeechOutput.h"
#include "message/output/web/PrintJob.h"
#include "message/output/web/TfmXEDialogShowText.h"
#include "message/output/web/TranslatePanel.h"
#include "message/render/MessageAttachments.h"
#include "message/window/web/TfmMainFormEML.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/app/MessageHub.h"
#include "shell/pages/web/MessagePages.h"
#include "shell/actions/web/MessageOutput.h"
#include "shell/app/UpdateCheck.h"
#include "shell/preview/web/PreviewPane.h"
#include "transport/rules/RuleDialogs.h"

#include <QActionGroup>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

using namespace Platform;

TOutputActions::TOutputActions(TfmBrisel *window, std::unique_ptr<TSpeechEngine> engine)
    : QObject(window), m_window(window)
{
    // InstallOutputActions finds an existing object by this name; with another name a second call
    // would build and connect everything again.
    setObjectName(QStringLiteral("OutputActions"));
    // The system's engine starts the speech service: made when something is first read aloud or the
    // voice menu is first opened, never at start.
    const bool given = engine != nullptr;
    // The flag was taken before the move, because engine is empty afterwards and the end of the
    // constructor still has to know which case this is.
    if (given)
        m_speech = new TSpeechOutput(std::move(engine), this);
    else
        m_speech = new TSpeechOutput(TSpeechOutput::EngineFactory([] { return CreateSystemSpeechEngine(); }), this);

    // These three actions belong to the window and are looked up once, so they must exist under
    // their names before this object is made; a missing one is skipped and stays unconnected.
    if (QAction *a = windowAction("cPrint"))
        connect(a, &QAction::triggered, this, [this] { PrintShownMail(false); });
    if (QAction *a = windowAction("cPrintPreview"))
        connect(a, &QAction::triggered, this, [this] { PrintShownMail(true); });
    if (QAction *a = windowAction("cShowRaw"))
        connect(a, &QAction::triggered, this, [this] { ShowRawMail(); });

    auto make = [this](const char *name, const QString &caption) {
        auto *a = new QAction(caption, m_window);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(false);
        return a;
    };
    cVoiceStart = make("cVoiceStart", QStringLiteral("Text vorlesen"));
    cVoicePause = make("cVoicePause", QStringLiteral("Vorlesen pausieren"));
    cVoiceStop = make("cVoiceStop", QStringLiteral("Vorlesen beenden"));
    cVoiceGet = make("cVoiceGet", QStringLiteral("Sprache"));
    cTranslate = make("cTranslate", QStringLiteral("Übersetzen"));
    StickyPMVoice = new QMenu(m_window);
    StickyPMVoice->setObjectName(QStringLiteral("StickyPMVoice"));
    // setMenu leaves the ownership alone: the menu lives as long as the window, its parent.
    cVoiceGet->setMenu(StickyPMVoice);
    connect(StickyPMVoice, &QMenu::aboutToShow, this, [this] {
        if (!m_speech->engineMade())
            m_speech->LoadVoices();
    });
    // New voices change more than the menu: the voice actions are enabled by mayHaveVoices too, so
    // both are brought up to date.
    connect(m_speech, &TSpeechOutput::voicesChanged, this, [this] {
        FillVoiceMenu();
        UpdateActions();
    });
    connect(cVoiceStart, &QAction::triggered, this, [this] { m_speech->Speak(GetTextToSpeak()); });
    connect(cVoicePause, &QAction::triggered, m_speech, &TSpeechOutput::Pause);
    connect(cVoiceStop, &QAction::triggered, m_speech, &TSpeechOutput::Stop);
    connect(cTranslate, &QAction::triggered, this, &TOutputActions::ShowTranslation);
    if (window->MenuPager) {
        const int start = window->MenuPager->pageIndex(QStringLiteral("PageStart"));
        if (QToolBar *bar = window->MenuPager->page(start)) {
            bar->addSeparator();
            for (QAction *a : {cVoiceStart, cVoicePause, cVoiceStop, cVoiceGet, cTranslate})
                bar->addAction(a);
        }
    }
    // An engine handed in has its voices read at once. Otherwise the menu is filled without asking
    // for voices, and the loading waits for aboutToShow.
    if (given)
        LoadVoices();
    else
        FillVoiceMenu();
    // The rule settings show their log in the raw-text viewer and print through the print job.
    TfmXESettingsRules::ShowTextFile = [window](QWidget *owner, const QString &path) { ShowTextFile(owner ? owner : window, path); };
    // Both hooks are static and hold the window's pointer, so they may be called only while this
    // window lives.
    TfmXESettingsRules::PrintHtml = [window](const QString &html) { PrintHtmlText(window, html, false); };
    // "Historie Online" shows the downloaded history in the raw-text viewer.
    SetHistoryViewer([](const QUrl &address, const QString &user, const QString &password) {
        ShowDownloadedHistory(address.toString(), user, password);
    });

    if (TMessageHub *hub = window->hub()) {
        // The text to read comes with the message itself, not from GetTextToSpeak, so this code
        // does not depend on a shown mail or a selection.
        hub->on(WM_MAINCOMMAND, 665, [this](const Message &m) {
            m_speech->Speak(m.text());
            return 0;
        });
        hub->on(WM_MAINCOMMAND, 666, [this](const Message &) {
            m_speech->Stop();
            return 0;
        });
    }
    if (window->Preview)
        connect(window->Preview, &TPreviewPane::messageShown, this, [this] { UpdateActions(); });
    if (TMailListPane *list = window->listPane())
        connect(list, &TMailListPane::selectedMailChanged, this, [this] { UpdateActions(); });
    // A message page in front is the message these actions work on.
    if (window->PagerShow)
        connect(window->PagerShow, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
    // The actions made here started disabled; this gives them, and the window's three, their first
    // real state.
    UpdateActions();
}

TOutputActions::~TOutputActions() = default;

QAction *TOutputActions::windowAction(const char *name) const
{
    return m_window->findChild<QAction *>(QString::fromLatin1(name));
}

void TOutputActions::LoadVoices()
{
    // The menu is refilled directly, so it is right even if no voicesChanged signal follows.
    m_speech->LoadVoices();
    FillVoiceMenu();
}

void TOutputActions::FillVoiceMenu()
{
    StickyPMVoice->clear();
    auto *group = new QActionGroup(StickyPMVoice);
    const QStringList voices = m_speech->voiceList();
    // Each item keeps its index into voiceList, and SelectVoice gets that index. The menu
    // therefore has to be rebuilt whenever the list changes, or an item would choose another
    // voice. The group is exclusive, so one voice at a time is checked.
    for (int i = 0; i < voices.size(); ++i) {
        QAction *item = StickyPMVoice->addAction(voices.at(i));
        item->setCheckable(true);
        item->setChecked(i == m_speech->currentVoice());
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { m_speech->SelectVoice(i); });
    }
    StickyPMVoice->setEnabled(m_speech->mayHaveVoices());
}

bool TOutputActions::messageShown() const
{
    return ActiveMessagePage(m_window) || (m_window->Preview && m_window->Preview->currentItem());
}

void TOutputActions::SetVoiceActionsVisible(bool visible)
{
    // A shown message is not enough: when mayHaveVoices says no, the four actions stay grey. The
    // parameter decides only whether they are seen, not whether they are enabled.
    const bool enabled = messageShown() && m_speech->mayHaveVoices();
    for (QAction *a : {cVoiceStart, cVoicePause, cVoiceStop, cVoiceGet}) {
        a->setEnabled(enabled);
        a->setVisible(visible);
    }
}

void TOutputActions::UpdateActions()
{
    const bool shown = messageShown();
    for (const char *name : {"cPrint", "cPrintPreview", "cShowRaw"})
        if (QAction *a = windowAction(name))
            a->setEnabled(shown);
    cTranslate->setEnabled(shown);
    SetVoiceActionsVisible(true);
}

Platform::WebView *TOutputActions::shownView() const
{
    // The tab in front must itself be a web view; any other tab widget makes the cast, and so the
    // result, null.
    if (TfmMainFormEML *eml = ActiveMessagePage(m_window))
        return qobject_cast<WebView *>(eml->pctexteml->currentWidget());
    TPreviewPane *p = m_window->Preview;
    if (!p)
        return nullptr;
    QWidget *page = p->pctext ? p->pctext->currentWidget() : nullptr;
    // The text view may be the tab itself or lie inside it. In every other case the HTML view is
    // taken, even with no message in the preview, so callers check for a message first or cope
    // with an empty page.
    if (page && p->EWBText && (page == p->EWBText || page->isAncestorOf(p->EWBText)))
        return p->EWBText;
    return p->EWBMSHTML;
}

void TOutputActions::PrintShownMail(bool preview)
{
    // The message page in front, else the preview's message: its header and attachments above its view.
    const QString header = ShownMessagePrintHeader(m_window);
    // The header is empty when there is no message or its raw lines cannot be parsed; nothing is
    // printed then.
    if (!header.isEmpty())
        PrintShownDocument(shownView(), header, preview);
}

void TOutputActions::ShowRawMail()
{
    if (TfmMainFormEML *eml = ActiveMessagePage(m_window)) {
        if (!eml->rawLines().isEmpty())
            ShowTextStream(m_window, QStringLiteral("Rohmail"), eml->rawLines());
        // A page in front ends the search even when its raw lines are empty: falling back to the
        // preview would show the source of a different message.
        return;
    }
    TPreviewPane *p = m_window->Preview;
    THeadersData *item = p ? p->currentItem() : nullptr;
    if (!item || item->Lines.isEmpty())
        return;
    ShowTextStream(m_window, QStringLiteral("Rohmail"), item->Lines);
}

QString TOutputActions::GetTextToSpeak() const
{
    WebView *view = shownView();
    if (!view)
        return {};
    if (DocumentHasSelection(view)) {
        const QString selected = GetDocumentSelection(view).trimmed();
        // A selection of nothing but blanks is empty after trimming and counts as none, so the
        // whole text is read instead.
        if (!selected.isEmpty())
            return selected;
    }
    return view->runScriptAndWait(QStringLiteral("document.body ? document.body.innerText : ''"), kBrowserWaitMs)
        .toString();
}

void TOutputActions::ShowTranslation()
{
    // Beside the preview on the mail page; over a message page in front (whose column has no room beside
    // it) as a tool window of its own.
    TfmMainFormEML *eml = ActiveMessagePage(m_window);
    ShowTranslatePanel(shownView(), eml ? eml->parentWidget() : m_window->SplitterHeader);
}

TOutputActions *InstallOutputActions(TfmBrisel *window)
{
    if (auto *existing = window->findChild<TOutputActions *>(QStringLiteral("OutputActions")))
        return existing;
    return new TOutputActions(window);
}
