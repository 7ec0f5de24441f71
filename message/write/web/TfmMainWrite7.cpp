#include "message/write/web/TfmMainWrite7.h"
#include "message/write/web/RibbonRows.h"

#include "core/Translation.h"
#include "core/AccountsFile.h"
#include "core/AccountTable.h"
#include "core/AddressBookService.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "platform/CodePage.h"
#include "platform/DesktopApps.h"
#include "platform/IniFile.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/EditorStore.h"
#include "message/compose/Signatures.h"
#include "message/compose/SpellCheck.h"
#include "message/write/SettingsDialogs.h"
#include "message/compose/TextBlocks.h"
#include "message/render/DisplayGuards.h"
#include "message/render/TfmXEDialogVirus.h"
#include "platform/MessageNumbers.h"
#include "store/MailFolder.h"
#include "transport/SharpHandOver.h"
#include "message/write/DraggedMails.h"
#include "message/write/EditorDialogs.h"
#include "message/write/EditorScripts.h"
#include "message/write/EditorText.h"
#include "message/write/web/TfmXEDialogSignatureAdd.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "platform/web/WebView.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QCursor>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QScreen>
#include <QSignalBlocker>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include <exception>
#include <utility>

int TfmMainWrite7::MailWriteCount = 0;

namespace {

int g_openEditors = 0;
QPoint g_firstPosition(-1, -1);
constexpr qint64 kMaxMessageFile = 64 * 1024 * 1024;

QList<QPointer<TfmMainWrite7>> &editors()
{
    static QList<QPointer<TfmMainWrite7>> list;
    return list;
}

QString htmlToText(const QString &html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

// Options are written key by key the moment they change.
void writeOption(const QString &section, const QString &key, const QVariant &value)
{
    if (!OptionsIni)
        return;
    if (value.typeId() == QMetaType::Bool)
        OptionsIni->writeBool(section, key, value.toBool());
    else if (value.typeId() == QMetaType::Int)
        OptionsIni->writeInteger(section, key, value.toInt());
    else
        OptionsIni->writeString(section, key, value.toString());
    OptionsIni->updateFile();
}

void writeUserBool(const QString &key, bool value)
{
    writeOption(CurrentUser, key, value);
}
void writeUserInt(const QString &key, int value)
{
    writeOption(CurrentUser, key, value);
}
void writeUserString(const QString &key, const QString &value)
{
    writeOption(CurrentUser, key, value);
}
void writeSectionBool(const QString &section, const QString &key, bool value)
{
    writeOption(section, key, value);
}
bool readSectionBool(const QString &section, const QString &key, bool def)
{
    return OptionsIni ? OptionsIni->readBool(section, key, def) : def;
}
int readSectionInt(const QString &section, const QString &key, int def)
{
    return OptionsIni ? OptionsIni->readInteger(section, key, def) : def;
}

// A spare edit view whose engine page already exists and holds an empty document: the next editor
// takes it instead of waiting while the engine makes a page of its own. It is made a while after an
// editor's body has loaded (never during the program's start) and is never reused after an editor.
constexpr int kSpareDelayMs = 400;
// The long quote goes into the page in runs of a few milliseconds, with a pause between them for the
// engine's layout of what came in and for the person's keys.
constexpr int kQuoteStepMs = 6;
constexpr int kQuoteStepPauseMs = 12;
// The longest a new window's first show waits for its body's page to reach the page process.
constexpr int kFirstShowWaitMs = 100;

QPointer<Platform::WebView> &spareView()
{
    static QPointer<Platform::WebView> view;
    return view;
}

void makeSpareView()
{
    if (spareView() || QCoreApplication::closingDown())
        return;
    auto *view = new Platform::WebView(nullptr, Platform::WebView::Mode::Edit);
    view->setObjectName(QStringLiteral("SpareEWB"));
    // From a private file as the editor's documents come: the engine keeps file pages in a process
    // of their own, and an empty inline page would have it start that process again for the first
    // real document.
    view->setInlineLimit(0);
    view->loadHtml(BuildHTMLPageCharset(QString()));
    spareView() = view;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // The views go before the engine's profile does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete spareView(); });
        qAddPostRoutine([] { delete spareView(); });
    }
}

// The spare once its empty document has loaded (a load still running would end in the editor's
// hands as a failed one), without the history of that document.
Platform::WebView *takeSpareView()
{
    Platform::WebView *view = spareView();
    if (!view || !view->isDocumentLoaded())
        return nullptr;
    spareView() = nullptr;
    view->history()->clear();
    return view;
}

} // namespace

bool TfmMainWrite7::SpareBodyReady()
{
    return spareView() && spareView()->isDocumentLoaded();
}

// ---- creation ----

TfmMainWrite7::TfmMainWrite7(QWidget *owner) : QMainWindow(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ++MailWriteCount;
    ++g_openEditors;
    m_number = MailWriteCount;
    setObjectName(QStringLiteral("fmMainWrite7") + QString::number(m_number));
    setWindowTitle(QStringLiteral("Nachricht bearbeiten"));
    setAcceptDrops(true);
    editors().append(this);
    // The sending library answers this window (copy-data 100); the main window restores it by handle.
    m_handle = Platform::registerWindow(
        this,
        [this](const Platform::Message &m) -> Platform::MessageResult {
            if (m.id == Platform::WM_COPYDATA && m.code() == quintptr(kReplyWriteSend)) {
                if (m_store)
                    ApplySendAction(m_store->HandleSendResult(int(m.wParam), m.bytes()));
                return 1;
            }
            return 0;
        },
        QStringLiteral("TfmMainWrite7"));

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    setCentralWidget(central);

    buildActions();
    buildToolActions();
    buildRibbon();
    outer->addWidget(MenuPager);

    m_split = new QSplitter(Qt::Horizontal, central);
    m_split->setObjectName(QStringLiteral("SplitterContact"));
    buildContactPanel(m_split);
    auto *right = new QWidget(m_split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    buildHeader(right);

    FindBar = new QWidget(right);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    auto *findLayout = new QHBoxLayout(FindBar);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(new QLabel(QStringLiteral("Suchen:"), FindBar));
    FindEdit = new QLineEdit(FindBar);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    findLayout->addWidget(FindEdit);
    auto *closeFind = new QToolButton(FindBar);
    closeFind->setText(QStringLiteral("x"));
    findLayout->addWidget(closeFind);
    FindBar->hide();
    connect(FindEdit, &QLineEdit::returnPressed, this, [this] {
        if (BodyPages->currentWidget() == EWB) {
            finishQuote();
            EWB->findText(FindEdit->text());
        } else {
            PlainEdit->find(FindEdit->text());
        }
    });
    connect(closeFind, &QToolButton::clicked, FindBar, &QWidget::hide);
    rightLayout->addWidget(FindBar);

    BodyPages = new QStackedWidget(right);
    BodyPages->setObjectName(QStringLiteral("BodyPages"));
    EWB = takeSpareView();
    if (!EWB)
        EWB = new Platform::WebView(BodyPages, Platform::WebView::Mode::Edit);
    EWB->setObjectName(QStringLiteral("EWB"));
    EWB->setContextMenuPolicy(Qt::CustomContextMenu);
    // Big documents load from a private file: far quicker in the engine than an inline page.
    EWB->setInlineLimit(64 * 1024);
    // In edit mode nothing navigates: a clicked link stays a link of the text.
    EWB->setLinkHandler([](const QUrl &, bool) { return true; });
    PlainEdit = new QPlainTextEdit(BodyPages);
    PlainEdit->setObjectName(QStringLiteral("PlainEdit"));
    BodyPages->addWidget(EWB);
    BodyPages->addWidget(PlainEdit);
    rightLayout->addWidget(BodyPages, 1);
    LoadingLabel = new QLabel(QStringLiteral("Der Text wird geladen..."), BodyPages);
    LoadingLabel->setObjectName(QStringLiteral("LoadingLabel"));
    LoadingLabel->setAlignment(Qt::AlignCenter);
    LoadingLabel->setAutoFillBackground(true);
    LoadingLabel->setBackgroundRole(QPalette::Base);
    LoadingLabel->hide();
    BodyPages->installEventFilter(this);
    m_split->addWidget(right);
    m_split->setStretchFactor(1, 1);
    outer->addWidget(m_split, 1);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    ModifiedLabel = new QLabel(this);
    ModifiedLabel->setObjectName(QStringLiteral("ModifiedLabel"));
    statusBar()->addWidget(StatusLabel, 1);
    statusBar()->addPermanentWidget(ModifiedLabel);

    connect(EWB, &Platform::WebView::documentLoaded, this, [this](bool ok) {
        m_bodyLoaded = ok;
        m_bodyFailed = !ok;
        LoadingLabel->hide();
        if (ok) {
            if (!std::exchange(m_spareAsked, true))
                QTimer::singleShot(kSpareDelayMs, qApp, &makeSpareView);
            // These know the waiting quote: the mover takes note of it before the cleaning pass, which
            // leaves it to the mover; a pending insert goes to the caret or after the quote's place.
            const QString prepare = m_quoteTemplate.isEmpty()
                ? EditorPrepareScript(ownPrefix())
                : EditorQuoteScript(m_quoteTemplate, ownPrefix(), 0) + EditorPrepareScript(ownPrefix());
            EWB->runScriptRaw(prepare);
            watchBodyInput();
            if (!m_pendingInsert.isEmpty()) {
                const QString pending = m_pendingInsert;
                m_pendingInsert.clear();
                EWB->runScriptRaw(EditorInsertScript(pending, ownPrefix()));
            }
            if (!m_quoteTemplate.isEmpty())
                m_quoteTimer->start();
        }
        emit bodyLoaded(ok);
    });
    m_quoteTimer = new QTimer(this);
    m_quoteTimer->setObjectName(QStringLiteral("QuoteTimer"));
    m_quoteTimer->setSingleShot(true);
    m_quoteTimer->setInterval(kQuoteStepPauseMs);
    connect(m_quoteTimer, &QTimer::timeout, this, &TfmMainWrite7::quoteStep);
    connect(EWB, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QMenu *menu = findChild<QMenu *>(QStringLiteral("AdvPMBody")))
            menu->popup(EWB->mapToGlobal(pos));
    });
    connect(PlainEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (BodyPages->currentWidget() == PlainEdit)
            SetModified(true);
    });

    // The enabled and checked states follow the window while it is the active one. What a person uses
    // right after the change that enables it follows that change at once (a click on the ribbon a moment
    // later must not find it still off): the line-break commands the focus, "Anlage packen" the
    // attachment list, "Namen überprüfen" and "Öffnen"/"Anhang entfernen" their selections (below), the
    // background the send format. The timer stays for the rest.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const auto mine = [this](QWidget *w) { return w && (w == m_watchedProxy.data() || isAncestorOf(w)); };
        if (mine(old) || mine(now))
            UpdateActionStates();
    });
    auto *states = new QTimer(this);
    states->setObjectName(QStringLiteral("ActionStateTimer"));
    states->setInterval(250);
    connect(states, &QTimer::timeout, this, [this] {
        if (isActiveWindow())
            UpdateActionStates();
    });
    states->start();

    TimerLatching = new QTimer(this);
    TimerLatching->setObjectName(QStringLiteral("TimerLatching"));
    // "Latching Minutes" of 0 or less: no automatic draft (a zero interval would store without end).
    if (States.Latching && States.LatchingMinutes > 0)
        TimerLatching->setInterval(States.LatchingMinutes * 60000);
    connect(TimerLatching, &QTimer::timeout, this, [this] { autosave(); });

    if (QAction *receipt = act("cCheckReturnReciept"))
        receipt->setChecked(States.ReceiptRecipient);
    ToggleBcc(States.ShowBCC);
    buildToolBars();
    buildMainMenu();
    SetRibbonExpanded(readSectionBool(QStringLiteral("ToolbarPagerExpanded"), QStringLiteral("fmMainWrite7"), true));
    // A new editor starts in the mode of its format with that mode's action states (no encryption
    // of the body in HTML); the entry operations switch to plain text where the message asks for it.
    SetHtmlMode();
    FillFromAccounts();
    // The first size shows the widest ribbon page whole ("Anhang" at the end of the start page), not
    // behind its scroll bar; the screen may still narrow it (ClampToScreen).
    int ribbon = 0;
    for (int i = 0; i < MenuPager->count(); ++i)
        if (auto *scroll = qobject_cast<QScrollArea *>(MenuPager->widget(i)); scroll && scroll->widget())
            ribbon = qMax(ribbon, scroll->widget()->sizeHint().width());
    resize(qMax(900, ribbon + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8), 680);
    loadBody(QString(), false);
}

TfmMainWrite7::~TfmMainWrite7()
{
    // The children go after this body, some with the focus: their changes reach no state update then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    lvAttach->model()->disconnect(this);
    Platform::unregisterWindow(m_handle);
    if (m_store)
        m_store->onSendEnded = nullptr;
    if (m_sending)
        EditorSendEnded();
    --g_openEditors;
}

int TfmMainWrite7::OpenEditorCount()
{
    return g_openEditors;
}

TfmMainWrite7 *TfmMainWrite7::FindMailWriteWindow(int n)
{
    const QString name = QStringLiteral("fmMainWrite7") + QString::number(n);
    for (const QPointer<TfmMainWrite7> &e : editors())
        if (e && e->objectName() == name)
            return e;
    return nullptr;
}

void TfmMainWrite7::CloseAllEditors()
{
    const QList<QPointer<TfmMainWrite7>> list = editors();
    for (const QPointer<TfmMainWrite7> &e : list) {
        if (!e)
            continue;
        try {
            e->closingAll = true;
            e->close();
        } catch (...) {
            break;
        }
    }
}

QAction *TfmMainWrite7::makeAction(const char *name, const QString &caption, const std::function<void()> &run)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (run)
        connect(a, &QAction::triggered, this, [run] { run(); });
    return a;
}

QAction *TfmMainWrite7::act(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

void TfmMainWrite7::buildActions()
{
    // Message.
    // A completion of To that nobody accepted goes nowhere: the actions take only what was typed.
    makeAction("cMsgSendTread", QStringLiteral("Senden"), [this] {
        edtTo->dropCompletion();
        if (StoreTo(TEditorTarget::Send)) {
            m_sending = true;
            EditorSendStarted();
            showMinimized();
        }
    });
    makeAction("cSaveInAusgang", QStringLiteral("Ausgang"), [this] {
        edtTo->dropCompletion();
        if (StoreTo(TEditorTarget::Outbox))
            close();
    });
    makeAction("cSave", QStringLiteral("Speichern"), [this] {
        edtTo->dropCompletion();
        TimerLatching->stop();
        if (IsModified() || m_sendFormat == 2)
            StoreTo(TEditorTarget::Drafts);
        if (TimerLatching->interval() > 0)
            TimerLatching->start();
    });
    makeAction("cSaveEntWurf", QStringLiteral("Entwurf"), [this] {
        edtTo->dropCompletion();
        if (StoreTo(TEditorTarget::Drafts))
            close();
    });

    // Style.
    const struct { const char *name; const char *caption; const char *command; } commands[] = {
        {"cBold", "Fett", "bold"},
        {"cItalic", "&Kursiv", "italic"},
        {"cUnderline", "&Unterstrichen", "underline"},
        {"cStrikeOut", "&Durchstreichen", "strikethrough"},
        {"cBullets", "&Aufzählungszeichen", "insertUnorderedList"},
        {"cMSHTMLSortedList", "Nummerierte Liste", "insertOrderedList"},
        {"cAlignLeft", "&Links ausrichten", "justifyLeft"},
        {"cAlignCenter", "&Zentriert", "justifyCenter"},
        {"cAlignRight", "&Rechts ausrichten", "justifyRight"},
    };
    for (const auto &c : commands) {
        const QString command = QString::fromLatin1(c.command);
        // Checked while the command's state is on at the caret (UpdateActionStates).
        makeAction(c.name, QString::fromUtf8(c.caption), [this, command] { ExecCommand(command); })->setCheckable(true);
    }
    makeAction("ColorSelect1", QStringLiteral("&Farbe wählen..."), [this] { ChooseTextColor(); });
    makeAction("aCarriageReturn", QStringLiteral("Absatzwechsel ( Eingabetaste )"), [this] { ExecCommand(QStringLiteral("insertParagraph")); });
    makeAction("aCarriageReturnShift", QStringLiteral("Zeilenvorschub ( Shift + Eingabe )"),
               [this] { ExecCommand(QStringLiteral("insertLineBreak")); });

    // Edit.
    makeAction("EditPaste1", QStringLiteral("&Einfügen"), [this] { EditFocused(EditCommand::Paste); });
    makeAction("EditUndo1", QStringLiteral("Rückgängig"), [this] { EditFocused(EditCommand::Undo); });
    makeAction("cCopy", QStringLiteral("&Kopieren"), [this] { EditFocused(EditCommand::Copy); });
    makeAction("EditCut1", QStringLiteral("&Ausschneiden"), [this] { EditFocused(EditCommand::Cut); });
    makeAction("cSelectAll", QStringLiteral("Alles markieren"), [this] { EditFocused(EditCommand::SelectAll); });

    // Search and view.
    makeAction("cSearch", QStringLiteral("Suchen..."), [this] {
        FindBar->show();
        FindEdit->setFocus();
    });
    makeAction("cReplace", QStringLiteral("Ersetzen..."));
    makeAction("cNamenSuch", QStringLiteral("Namen überprüfen"), [this] {
        QLineEdit *field = nullptr;
        int start = -1;
        QString selected;
        for (QLineEdit *f : {edtCC, edtTo->lineEdit(), edtBCC})
            if (f && f->hasSelectedText()) {
                field = f, start = f->selectionStart(), selected = f->selectedText();
                break;
            }
        // The selection the field lost to a click on the ribbon, while its text is still there.
        const NameSelection &last = m_nameSelection;
        if (!field && last.field && last.start >= 0 && last.field->text().mid(last.start, last.text.size()) == last.text)
            field = last.field, start = last.start, selected = last.text;
        if (!field || selected.isEmpty())
            return;
        // The book's name check dialog; its answer replaces the selection, none keeps the text.
        if (AddressBookService *book = GetAddressBookService()) {
            const QString picked = book->checkNames(this, selected);
            if (!picked.isEmpty()) {
                field->setSelection(start, int(selected.size()));
                field->insert(picked);
                SetModified(true);
            }
        }
        m_nameSelection = {};
    });
    QAction *bcc = makeAction("cWithBCC", QStringLiteral("Alle Kopfzeilen (BCC)"));
    bcc->setCheckable(true);
    connect(bcc, &QAction::triggered, this, [this](bool on) {
        // A Bcc line that holds addresses is never hidden: they would go out unseen.
        ToggleBcc(on || !edtBCC->text().trimmed().isEmpty());
        States.ShowBCC = on;
        writeUserBool(QStringLiteral("Show BCC"), on);
    });
    QAction *contacts = makeAction("cContactWindow", QStringLiteral("Kontaktfenster"));
    contacts->setCheckable(true);
    connect(contacts, &QAction::triggered, this, [this](bool on) { ToggleContactPanel(on); });

    // Insert.
    makeAction("cInsertFile", QStringLiteral("Durchsuchen..."), [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Öffnen"), States.PathInsertText,
                                                          QStringLiteral("Textdatei (*.txt);;Alle Dateien (*)"));
        if (file.isEmpty())
            return;
        const QString folder = QFileInfo(file).absolutePath();
        if (folder != States.PathInsertText) {
            States.PathInsertText = folder;
            writeUserString(QStringLiteral("Path Insert Text"), folder);
        }
        QByteArray bytes;
        if (!ReadInsertedTextFile(file, kMaxMessageFile, bytes))
            return;
        // A text that marks its own line breaks with "<BR>" goes in as it is; any other gets one per
        // line. Either way it is markup, cleaned of everything active like every inserted piece.
        // Text in UTF-8 as the desktop writes it; any other is read in the 8-bit code page (Windows-1252).
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            text = Platform::fromAnsi(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        if (!text.contains(QLatin1String("<BR>"), Qt::CaseInsensitive)) {
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            text.replace(QLatin1Char('\n'), QLatin1String("<BR>\r\n"));
        }
        InsertHtml(text);
    });
    makeAction("cInsertHTMLFile", QStringLiteral("HTML Datei"), [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Öffnen"), States.PathInsertText,
                                                          QStringLiteral("HTML-Datei (*.html *.htm)"));
        QByteArray bytes;
        if (file.isEmpty() || !ReadInsertedTextFile(file, kMaxMessageFile, bytes))
            return;
        SetHtmlOnlyMode();
        loadBody(QString::fromUtf8(bytes), true);
        SetModified(true);
    });
    makeAction("cInsertHyperLink", QStringLiteral("Hyperlink"), [this] {
        const QString tag = InsertHyperlinkDialog(this);
        if (!tag.isEmpty())
            InsertHtml(tag);
    });
    makeAction("cInsertImage", QStringLiteral("Bild"), [this] {
        const QString tag = PlacePictureDialog(this, m_folder);
        if (!tag.isEmpty())
            InsertHtml(tag);
    });
    makeAction("cInsertCode", QStringLiteral("HTML Code"), [this] {
        TfmXEDialogHTMLCode d(this);
        if (d.exec() == QDialog::Accepted && !d.RichEdit1->toPlainText().isEmpty())
            InsertHtml(d.RichEdit1->toPlainText());
    });
    makeAction("cTasteDate", QStringLiteral("Datum Uhrzeit"), [this] {
        const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        if (auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
            field->setText(field->text() + now);
            SetModified(true);
        } else {
            InsertText(now);
        }
    });
    makeAction("cAttachMentInsert", QStringLiteral("Anhang"), [this] {
        const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Öffnen"), States.PathInsertText,
                                                                QStringLiteral("Alle Dateien (*);;Textdatei (*.txt)"));
        if (!files.isEmpty())
            States.PathInsertText = QFileInfo(files.first()).absolutePath();
        for (const QString &f : files)
            AddAttachment(f);
        LayoutAttachments();
    });
    makeAction("aOpenAttach", QStringLiteral("Öffnen"), [this] {
        QListWidgetItem *item = lvAttach->currentItem();
        if (!item)
            return;
        const QString path = item->data(Qt::UserRole).toString();
        const QString ext = FileExtension(path).toLower();
        if (ext == QLatin1String(".eml") || path.isEmpty())
            return;
        // A file that runs code is never started from here.
        if (IsDangerousExtension(ext)) {
            NkDlg::Msg(QStringLiteral("Der Dateityp ist nicht registriert.\nDer Anhang kann nicht geöffnet werden."),
                       MsgDlgType::Warning, mbOK);
            return;
        }
        if (ext == QLatin1String(".vcs")) {
            Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, 411, path);
            return;
        }
        // A business card is shown by the address book, read-only.
        if (ext == QLatin1String(".vcf"))
            if (AddressBookService *book = GetAddressBookService(); book && book->openVCard(this, path))
                return;
        // The system's opener says nothing when it finds no program for the type, nor when it fails.
        OpenWithSystemOrOfferSave(path, path, path);
    });
    makeAction("aDeleteAttach", QStringLiteral("Anhang entfernen"), [this] { RemoveSelectedAttachment(true); });
    makeAction("aShowSource", QStringLiteral("Quelltext"), [this] { ShowSource(); });
    makeAction("cInsertSignatur", QStringLiteral("Signatur"), [this] {
        ReadSignatureInfo(false);
        InsertSignature(false);
    });
    makeAction("cInsertSignUnformatted", QStringLiteral("Signatur nur Text"), [this] {
        ReadSignatureInfo(false);
        InsertSignature(true);
    });
    makeAction("aSpellSymbol", QStringLiteral("Prüfen"), [this] { SpellCheck(false); });
    makeAction("aSpellOptions", QStringLiteral("Einstellungen"), [this] {
        if (OptionsIni)
            RunSpellOptionsDialog(this, *OptionsIni);
    });
    auto *blocks = new QMenu(QStringLiteral("Textbaustein"), this);
    blocks->setObjectName(QStringLiteral("AdvPMBauStein"));
    blocks->menuAction()->setObjectName(QStringLiteral("cpmBaustein"));
    // The button itself opens the menu too, not only its arrow.
    connect(blocks->menuAction(), &QAction::triggered, this, [blocks] {
        if (blocks->isEnabled() && !blocks->isEmpty())
            blocks->popup(QCursor::pos() + QPoint(0, 14));
    });

    // Format.
    makeAction("cFormatText", QStringLiteral("Nur Text"), [this] {
        States.SendformatIndex = 0;
        writeUserInt(QStringLiteral("Sendformat Index"), 0);
        SetPlainMode();
        SetModified(true);
        UpdateActionStates();
    });
    makeAction("cFormatTextAndHTML", QStringLiteral("Text und HTML"), [this] {
        States.SendformatIndex = 1;
        writeUserInt(QStringLiteral("Sendformat Index"), 1);
        SetHtmlMode();
        SetModified(true);
        UpdateActionStates();
    });
    makeAction("cFormatHTML", QStringLiteral("nur HTML"), [this] { SetHtmlOnlyMode(); });
    const struct { const char *name; const char *caption; int value; } priorities[] = {
        {"cPriorityNormal", "Normal", 1}, {"cPriorityHigh", "Hoch", 2}, {"cPriorityLow", "Niedrig", 0}};
    for (const auto &p : priorities) {
        QAction *a = makeAction(p.name, QString::fromUtf8(p.caption));
        a->setCheckable(true);
        a->setChecked(p.value == 1);
        connect(a, &QAction::triggered, this, [this, value = p.value] {
            SetPriority(value);
            SetModified(true);
        });
    }
    QAction *receipt = makeAction("cCheckReturnReciept", QStringLiteral("Lesebestätigung anfordern"));
    receipt->setCheckable(true);
    connect(receipt, &QAction::triggered, this, [this] { SetModified(true); });
    QAction *encrypt = makeAction("cEncrypt", QStringLiteral("Verschlüsseln"));
    encrypt->setCheckable(true);
    connect(encrypt, &QAction::triggered, this, [this, encrypt](bool on) {
        SetModified(true);
        if (on) {
            m_syncPassword = AskSyncPassword(this);
            encrypt->setChecked(!m_syncPassword.isEmpty());
        } else {
            m_syncPassword.clear();
        }
        NkDlg::Msg(encrypt->isChecked() ? QStringLiteral("Nachricht wird beim Versand verschlüsselt")
                                        : QStringLiteral("Nachricht wird nicht verschlüsselt"),
                   MsgDlgType::Information, mbOK);
    });
    QAction *zip = makeAction("cZipAttach", QStringLiteral("Anlage packen"));
    zip->setCheckable(true);
    connect(zip, &QAction::triggered, this, [this] { SetModified(true); });
    makeAction("aPreviewNewmail", QStringLiteral("Nachricht"), [] {
        Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, 622, 0);
    });

    // The document's context menu.
    auto *body = new QMenu(this);
    body->setObjectName(QStringLiteral("AdvPMBody"));
    for (const char *n : {"EditUndo1", "EditCut1", "cCopy", "EditPaste1", "cSelectAll"})
        body->addAction(act(n));
    body->addSeparator();
    body->addAction(act("cInsertFile"));
    body->addMenu(blocks);
    for (const char *n : {"cInsertHyperLink", "cInsertSignatur", "cAttachMentInsert"})
        body->addAction(act(n));
    body->addSeparator();
    body->addAction(act("aShowSource"));
    buildSmimeActions();
}

void TfmMainWrite7::buildRibbon()
{
    MenuPager = new QTabWidget(this);
    MenuPager->setObjectName(QStringLiteral("MenuPager"));
    MenuPager->setDocumentMode(true);
    // Its page "Einfügen" inserts (a picture, a file, a signature): it pastes nothing.
    SetTranslationNote(MenuPager, "insert-entry");
    // A page is one or more rows of tool bars; a tool bar keeps its full width (no hidden actions), and a
    // row too wide for the window goes on in a further line (RibbonRows).
    auto page = [this](const QString &caption, const QList<QList<QPair<QString, QList<const char *>>>> &rows) {
        auto *w = new QWidget(MenuPager);
        auto *lines = new RibbonRows(w);
        for (int r = 0; r < int(rows.size()); ++r)
            for (const auto &bar : rows[r]) {
                auto *tb = new QToolBar(bar.first, w);
                tb->setObjectName(QStringLiteral("Bar") + bar.first);
                tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
                tb->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
                for (const char *name : bar.second)
                    if (QAction *a = act(name))
                        tb->addAction(a);
                lines->addToRow(r, tb);
            }
        MenuPager->addTab(w, caption);
        return w;
    };
    // "Stil" in groups (character, list, alignment, line): as one it is wider than a window on a screen
    // 1024 pixels wide, and a narrow window puts the groups that find no room under the others.
    QWidget *start = page(QStringLiteral("Start"),
                          {{{QStringLiteral("Nachricht"), {"cMsgSendTread", "cSaveInAusgang", "cSave", "cSaveEntWurf"}},
                            {QStringLiteral("Bearbeiten"), {"EditPaste1", "EditUndo1", "cCopy", "EditCut1"}},
                            {QStringLiteral("Einfügen"), {"cInsertImage", "cInsertSignatur", "cAttachMentInsert"}}},
                           {{QStringLiteral("Stil"), {"cBold", "cItalic", "cUnderline"}},
                            {QStringLiteral("Stil"), {"cBullets", "cMSHTMLSortedList"}},
                            {QStringLiteral("Stil"), {"cAlignLeft", "cAlignCenter", "cAlignRight"}},
                            {QStringLiteral("Stil"), {"aCarriageReturnShift", "aCarriageReturn"}}},
                           {{QStringLiteral("Texte"), {"cpmBaustein", "aSpellSymbol"}}}});
    // Fonts: size, paragraph and name boxes on the start page.
    auto *fonts = new QToolBar(QStringLiteral("Schriftart"), start);
    fonts->setObjectName(QStringLiteral("BarSchriftart"));
    auto *size = new QComboBox(fonts);
    size->setObjectName(QStringLiteral("FontSize"));
    size->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("18"),
                    QStringLiteral("24"), QStringLiteral("48")});
    size->setCurrentIndex(2);
    // A size may be typed too: only the digits 1 to 7, Backspace and Enter are taken (fontSizeKeyRefused).
    size->setEditable(true);
    size->setInsertPolicy(QComboBox::NoInsert);
    size->installEventFilter(this);
    size->lineEdit()->installEventFilter(this);
    connect(size, &QComboBox::textActivated, this, [this](const QString &t) {
        ExecCommand(QStringLiteral("fontSize"), QString::number(HtmlFontSize(t)));
    });
    auto *block = new QComboBox(fonts);
    block->setObjectName(QStringLiteral("BlockFormatComboBox"));
    block->addItem(QStringLiteral("Normal"), QStringLiteral("p"));
    for (int i = 1; i <= 6; ++i)
        block->addItem(QStringLiteral("Überschrift %1").arg(i), QStringLiteral("h%1").arg(i));
    connect(block, &QComboBox::activated, this, [this, block](int i) {
        ExecCommand(QStringLiteral("formatBlock"), block->itemData(i).toString());
    });
    auto *name = new QFontComboBox(fonts);
    name->setObjectName(QStringLiteral("FontName"));
    connect(name, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        if (m_bodyLoaded)
            ExecCommand(QStringLiteral("fontName"), f.family());
    });
    fonts->addWidget(size);
    fonts->addWidget(block);
    fonts->addAction(act("ColorSelect1"));
    fonts->addWidget(name);
    fonts->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (auto *rows = dynamic_cast<RibbonRows *>(start->layout()))
        rows->insertIntoRow(2, 1, fonts);

    page(QStringLiteral("Suchen"), {{{QStringLiteral("Suchen"), {"cSearch", "cReplace", "cNamenSuch"}}}});
    page(QStringLiteral("Ansicht"), {{{QStringLiteral("Ansicht"), {"cWithBCC", "cContactWindow"}}}});
    page(QStringLiteral("Einfügen"),
         {{{QStringLiteral("Einfügen"), {"cInsertFile", "cInsertImage", "cInsertSignUnformatted", "cTasteDate",
                                         "cInsertHyperLink", "cAttachMentInsert", "cInsertHTMLFile", "cInsertCode",
                                         "cInsertSignatur"}},
           {QStringLiteral("Textbausteine"), {"cpmBaustein"}}}});
    QWidget *format = page(QStringLiteral("Format"), {{{QStringLiteral("Format"), {"cFormatText", "cFormatTextAndHTML", "cFormatHTML"}}}});
    auto *formatRow = dynamic_cast<RibbonRows *>(format->layout());
    auto *charsetButton = new QToolButton(format);
    charsetButton->setObjectName(QStringLiteral("GlowBtnCharSet2"));
    charsetButton->setText(QStringLiteral("Zeichensatz"));
    charsetButton->setPopupMode(QToolButton::InstantPopup);
    auto *charsets = new QMenu(charsetButton);
    charsets->setObjectName(QStringLiteral("PMCharSet"));
    int group = 0;
    for (const TCharsetEntry &c : EditorCharsets()) {
        if (c.group != group) {
            charsets->addSeparator();
            group = c.group;
        }
        QAction *a = charsets->addAction(c.display);
        a->setCheckable(true);
        a->setData(c.mime);
        a->setChecked(c.mime.compare(EditorCharset(), Qt::CaseInsensitive) == 0);
        connect(a, &QAction::triggered, this, [this, mime = c.mime] { SelectCharset(mime); });
    }
    charsetButton->setMenu(charsets);
    formatRow->insertIntoRow(0, 1, charsetButton);
    auto *priorityButton = new QToolButton(format);
    priorityButton->setObjectName(QStringLiteral("GlowBtnPriority2"));
    priorityButton->setText(QStringLiteral("Priorität"));
    priorityButton->setPopupMode(QToolButton::InstantPopup);
    auto *priorities = new QMenu(priorityButton);
    for (const char *n : {"cPriorityNormal", "cPriorityHigh", "cPriorityLow"})
        priorities->addAction(act(n));
    priorityButton->setMenu(priorities);
    formatRow->insertIntoRow(0, 2, priorityButton);
    page(QStringLiteral("Nachricht"), {{{QStringLiteral("Nachricht"), {"cCheckReturnReciept", "cEncrypt", "cZipAttach"}}}});
    buildSmimePage();
    page(QStringLiteral("Extra"), {{{QStringLiteral("Texte"), {"aSpellOptions", "aSpellSymbol", "aShowSource"}}, {QStringLiteral("Neu"), {"aPreviewNewmail"}}}});
    MenuPager->setMaximumHeight(MenuPager->sizeHint().height());
}

void TfmMainWrite7::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("PnlHeader"));
    auto *outer = new QHBoxLayout(header);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *send = new QToolButton(header);
    send->setObjectName(QStringLiteral("BtnSend"));
    send->setDefaultAction(act("cMsgSendTread"));
    send->setMinimumSize(64, 64);
    outer->addWidget(send, 0, Qt::AlignTop);
    auto *grid = new QGridLayout;
    outer->addLayout(grid, 1);

    grid->addWidget(new QLabel(QStringLiteral("Von:"), header), 0, 0);
    EdtFrom = new QComboBox(header);
    EdtFrom->setObjectName(QStringLiteral("EdtFrom"));
    KeepUntranslated(EdtFrom, "itemText"); // the accounts' names and addresses
    // The S/MIME button beside the sender, shown while signing or encrypting.
    auto *fromRow = new QHBoxLayout;
    fromRow->setSpacing(4);
    fromRow->addWidget(EdtFrom, 1);
    BtnSMime = new QToolButton(header);
    BtnSMime->setObjectName(QStringLiteral("BtnSMime"));
    BtnSMime->setPopupMode(QToolButton::InstantPopup);
    BtnSMime->setMenu(findChild<QMenu *>(QStringLiteral("PMSMime")));
    BtnSMime->setFixedWidth(34);
    BtnSMime->hide();
    fromRow->addWidget(BtnSMime);
    grid->addLayout(fromRow, 0, 1);
    connect(EdtFrom, &QComboBox::currentIndexChanged, this, [this] { UpdateSMIMEState(true); });
    connect(EdtFrom, &QComboBox::activated, this, [this] {
        SwapAutomaticSignature();
        SetModified(true);
    });

    auto *to = new QPushButton(QStringLiteral("&An:"), header);
    to->setObjectName(QStringLiteral("BtnAn"));
    grid->addWidget(to, 1, 0);
    // The recipient history and its type-ahead are the combo's own (set up by SetupHistory).
    edtTo = new TNkIniComboBox(header);
    edtTo->setObjectName(QStringLiteral("edtTo"));
    grid->addWidget(edtTo, 1, 1);
    connect(edtTo, &QComboBox::editTextChanged, this, [this] { SetModified(true); });

    auto *cc = new QPushButton(QStringLiteral("&CC:"), header);
    cc->setObjectName(QStringLiteral("BtnKopie"));
    grid->addWidget(cc, 2, 0);
    edtCC = new QLineEdit(header);
    edtCC->setObjectName(QStringLiteral("edtCC"));
    grid->addWidget(edtCC, 2, 1);
    connect(edtCC, &QLineEdit::textEdited, this, [this] { SetModified(true); });

    PnlBCCSend = new QWidget(header);
    PnlBCCSend->setObjectName(QStringLiteral("PnlBCCSend"));
    auto *bccRow = new QHBoxLayout(PnlBCCSend);
    bccRow->setContentsMargins(0, 0, 0, 0);
    auto *bcc = new QPushButton(QStringLiteral("&BCC:"), PnlBCCSend);
    bcc->setObjectName(QStringLiteral("BtnBCC"));
    edtBCC = new QLineEdit(PnlBCCSend);
    edtBCC->setObjectName(QStringLiteral("edtBCC"));
    bccRow->addWidget(bcc);
    bccRow->addWidget(edtBCC, 1);
    grid->addWidget(PnlBCCSend, 3, 0, 1, 2);
    connect(edtBCC, &QLineEdit::textEdited, this, [this] { SetModified(true); });

    auto *subjectLabel = new QLabel(QStringLiteral("&Betreff:"), header);
    grid->addWidget(subjectLabel, 4, 0);
    edtSubject = new QLineEdit(header);
    subjectLabel->setBuddy(edtSubject);
    edtSubject->setObjectName(QStringLiteral("edtSubject"));
    grid->addWidget(edtSubject, 4, 1);
    connect(edtSubject, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    connect(edtSubject, &QLineEdit::editingFinished, this, [this] { UpdateCaption(); });
    for (QLineEdit *field : {edtTo->lineEdit(), edtCC, edtBCC}) {
        if (!field)
            continue;
        connect(field, &QLineEdit::selectionChanged, this, [this, field] {
            if (field->hasSelectedText())
                m_nameSelection = {field, field->selectionStart(), field->selectedText()};
            // "Namen überprüfen" is usable the moment a name is selected, not at the next tick.
            UpdateActionStates();
        });
        connect(field, &QLineEdit::textChanged, this, [this, field] {
            if (m_nameSelection.field == field && !field->hasSelectedText())
                m_nameSelection = {};
        });
    }

    pnlAttachSend = new QWidget(header);
    pnlAttachSend->setObjectName(QStringLiteral("pnlAttachSend"));
    auto *attachRow = new QHBoxLayout(pnlAttachSend);
    attachRow->setContentsMargins(0, 0, 0, 0);
    attachRow->addWidget(new QLabel(QStringLiteral("Anhang:"), pnlAttachSend), 0, Qt::AlignTop);
    lvAttach = new QListWidget(pnlAttachSend);
    lvAttach->setObjectName(QStringLiteral("lvAttach"));
    lvAttach->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvAttach->addAction(act("aOpenAttach"));
    lvAttach->addAction(act("aDeleteAttach"));
    attachRow->addWidget(lvAttach, 1);
    grid->addWidget(pnlAttachSend, 5, 0, 1, 2);
    pnlAttachSend->hide();
    connect(lvAttach, &QListWidget::itemDoubleClicked, this, [this] { act("aOpenAttach")->trigger(); });
    // "Öffnen" and "Entfernen" follow the chosen attachment at once: a double click right after the
    // first click finds them enabled, not at the next tick of the state timer.
    connect(lvAttach, &QListWidget::itemSelectionChanged, this, [this] { UpdateActionStates(); });
    connect(lvAttach->model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateActionStates(); });
    connect(lvAttach->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateActionStates(); });

    // The recipient picker of the address book fills all three lines at once.
    for (QPushButton *button : {to, cc, bcc})
        connect(button, &QPushButton::clicked, this, [this] {
            AddressBookService *book = GetAddressBookService();
            if (!book)
                return;
            QString t = edtTo->currentText(), c = edtCC->text(), b = edtBCC->text();
            if (!book->pickRecipients(this, t, c, b))
                return;
            edtTo->setEditText(t);
            edtCC->setText(c);
            edtBCC->setText(b);
            SetModified(true);
            if (!b.isEmpty() && !PnlBCCSend->isVisible())
                act("cWithBCC")->trigger();
        });

    if (parent->layout())
        parent->layout()->addWidget(header);
}

void TfmMainWrite7::buildContactPanel(QWidget *parent)
{
    PanelLeft = new QWidget(parent);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto *l = new QVBoxLayout(PanelLeft);
    l->setContentsMargins(2, 2, 2, 2);
    // The panel's own close control: closing it is "Kontaktfenster" switched off.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    cbSendContactGroups = new QComboBox(PanelLeft);
    cbSendContactGroups->setObjectName(QStringLiteral("cbSendContactGroups"));
    KeepUntranslated(cbSendContactGroups, "itemText"); // the person's group names; the first entry is ours
    top->addWidget(cbSendContactGroups, 1);
    auto *closePanel = new QToolButton(PanelLeft);
    closePanel->setObjectName(QStringLiteral("BtnCloseContacts"));
    closePanel->setText(QStringLiteral("x"));
    closePanel->setToolTip(QStringLiteral("Kontaktfenster schließen"));
    closePanel->setAutoRaise(true);
    top->addWidget(closePanel);
    connect(closePanel, &QToolButton::clicked, this, [this] { ToggleContactPanel(false); });
    EditBtnSearch = new QLineEdit(PanelLeft);
    EditBtnSearch->setObjectName(QStringLiteral("EditBtnSearch"));
    EditBtnSearch->setPlaceholderText(QStringLiteral("Suchen"));
    QAction *searchButton = EditBtnSearch->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                      QLineEdit::TrailingPosition);
    searchButton->setObjectName(QStringLiteral("EditBtnSearchButton"));
    searchButton->setToolTip(QStringLiteral("Suchen"));
    connect(searchButton, &QAction::triggered, this, [this] { SearchContact(EditBtnSearch->text()); });
    LVSendContacts = NewContactDragList(PanelLeft);
    LVSendContacts->setObjectName(QStringLiteral("LVSendContacts"));
    LVSendContacts->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Adresse")});
    LVSendContacts->setRootIsDecorated(false);
    LVSendContacts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->addLayout(top);
    l->addWidget(EditBtnSearch);
    l->addWidget(LVSendContacts, 1);
    connect(EditBtnSearch, &QLineEdit::returnPressed, this, [this] { SearchContact(EditBtnSearch->text()); });
    connect(LVSendContacts, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelectedContactsTo(edtTo->lineEdit()); });
    connect(cbSendContactGroups, &QComboBox::activated, this, [this] {
        States.ContactGroup = cbSendContactGroups->currentIndex() <= 0 ? QString() : cbSendContactGroups->currentText();
        writeUserString(QStringLiteral("Contact Group"), States.ContactGroup);
        FillContacts();
    });
    // The panel follows the book: a contact added or changed elsewhere meanwhile shows here too.
    connect(AddressBookEvents::instance(), &AddressBookEvents::changed, this, [this] {
        if (PanelLeft->isVisibleTo(this))
            FillContacts();
    });
    const bool shown = readSectionBool(QStringLiteral("Style 2003"), QStringLiteral("Contact Window"), true);
    act("cContactWindow")->setChecked(shown);
    PanelLeft->setVisible(shown);
    PanelLeft->resize(readSectionInt(QStringLiteral("Style 2003"), QStringLiteral("Splitter Width Contact"), 200), 10);
    if (auto *split = qobject_cast<QSplitter *>(parent))
        split->addWidget(PanelLeft);
}

// ---- accounts ----

void TfmMainWrite7::FillFromAccounts()
{
    EdtFrom->clear();
    QStringList addresses;
    for (const TKonto &k : Konten)
        addresses << k.Address;
    std::sort(addresses.begin(), addresses.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    int standard = 0;
    for (const QString &address : addresses) {
        TKonto k;
        const int index = GetKontoByAddress(address, k);
        if (index < 0)
            continue;
        EdtFrom->addItem(k.SignOn.isEmpty() ? k.Address : k.SignOn + QStringLiteral(" <") + k.Address + QLatin1Char('>'),
                         index);
        if (k.Standard)
            standard = EdtFrom->count() - 1;
    }
    if (EdtFrom->count() > 0)
        EdtFrom->setCurrentIndex(standard);
}

int TfmMainWrite7::FindFromEntry(const QString &address)
{
    const QString a = address.trimmed();
    for (int i = 0; i < EdtFrom->count(); ++i) {
        const QString caption = EdtFrom->itemText(i);
        if (StripAngleBrackets(caption).compare(a, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < EdtFrom->count(); ++i)
        if (!a.isEmpty() && EdtFrom->itemText(i).toLower().contains(a.toLower()))
            return i;
    FillFromAccounts();
    return EdtFrom->currentIndex();
}

// ---- start ----

void TfmMainWrite7::InitWindow(bool focusRecipient, bool focusStep)
{
    SetModified(false);
    act("cEncrypt")->setChecked(false);
    m_syncPassword.clear();
    act("cZipAttach")->setChecked(false);
    // "Nur Text" chosen for new messages holds for every way an editor opens; otherwise the format the
    // entry operation chose stays (an answer as its source was shown, a stored message as stored).
    // A body that never finished loading stays where it is rather than being replaced by an empty text.
    if (States.SendformatIndex == 0 && m_sendFormat != 0 && (bodyReady() || waitForBody()))
        SetPlainMode();
    // An enciphered message opened again stays enciphered with the password it was opened with.
    if (!m_keptBodyPassword.isEmpty() && m_sendFormat == 0) {
        m_syncPassword = m_keptBodyPassword;
        act("cEncrypt")->setChecked(true);
    }
    SetModified(false);
    LoadTextBlocks();
    // The signature once the body has loaded (its check for a signature already there reads the body);
    // inserting marks nothing as changed by the user.
    auto signature = [self = QPointer<TfmMainWrite7>(this)] {
        if (!self)
            return;
        const bool was = self->IsModified();
        // The default text colour, when one is set, for what is typed.
        if (States.FontColorNew != -1 && self->BodyPages->currentWidget() == self->EWB && self->bodyReady()) {
            const int c = States.FontColorNew;
            // At the caret only: the quote may still be coming in.
            self->EWB->execCommand(QStringLiteral("foreColor"), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).name().toUpper(),
                                   true);
        }
        self->m_recordSignature = true;
        self->ReadSignatureInfo(true);
        self->m_recordSignature = false;
        self->SetModified(was);
    };
    if (BodyPages->currentWidget() == PlainEdit || bodyReady()) {
        QTimer::singleShot(0, this, signature);
    } else {
        auto *once = new QObject(this);
        connect(this, &TfmMainWrite7::bodyLoaded, once, [once, signature] {
            once->deleteLater();
            QTimer::singleShot(0, once->parent(), signature);
        });
    }
    ApplyFontDefaults();
    FillContacts();
    SetupHistory();
    if (focusStep)
        QTimer::singleShot(0, this, [this, focusRecipient] {
            if (focusRecipient)
                edtTo->setFocus();
            else if (BodyPages->currentWidget() == PlainEdit)
                PlainEdit->setFocus();
            else
                EWB->setFocus();
        });
}

void TfmMainWrite7::ApplyFontDefaults()
{
    if (auto *name = findChild<QFontComboBox *>(QStringLiteral("FontName"))) {
        name->blockSignals(true);
        name->setCurrentFont(QFont(States.FontNameNew));
        name->blockSignals(false);
    }
    if (auto *size = findChild<QComboBox *>(QStringLiteral("FontSize")))
        size->setCurrentIndex(States.FontSizeNew >= 0 && States.FontSizeNew < size->count() ? States.FontSizeNew : 2);
}

void TfmMainWrite7::ReadSignatureInfo(bool insert)
{
    const int index = EdtFrom->currentIndex() >= 0 ? EdtFrom->currentData().toInt() : -1;
    if (index < 0 || index >= int(Konten.size()))
        return;
    const TSignatureInfo info = GetSignatureInfo(Konten[size_t(index)].AccountName);
    m_signatureSeparator = info.separator;
    if (insert && info.insertPosition > 0)
        InsertSignature(false);
}

void TfmMainWrite7::InsertSignature(bool plainOnly)
{
    const int index = EdtFrom->currentIndex() >= 0 ? EdtFrom->currentData().toInt() : -1;
    if (index < 0 || index >= int(Konten.size()))
        return;
    const QString account = Konten[size_t(index)].AccountName;
    TSignature sig = LoadSignature(account);
    if (!sig.found) {
        // The signature file cannot be read: said, nothing inserted.
        NkDlg::TaskDialogParams p;
        p.caption = QStringLiteral("Signatur einfügen");
        p.instruction = QStringLiteral("Die Signaturdatei \n%1 \nist nicht vorhanden").arg(SignatureFile(account));
        p.content = QCoreApplication::applicationName();
        p.type = MsgDlgType::Information;
        p.buttons = mbOK;
        p.owner = this;
        NkDlg::TaskDialog(p);
        return;
    }
    QString plain = sig.plain, html = SignatureBodyHtml(sig.html);
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (m_signatureSeparator) {
        // "-- " with its blank: an HTML space at a line's end would be dropped, a no-break space stays.
        if (!plain.isEmpty())
            plain = QStringLiteral("\n-- \n") + plain;
        if (!html.isEmpty())
            html = QStringLiteral("<p><br></p><p>--&nbsp;</p>") + html;
    }
    const bool asText = plainOnly || m_sendFormat == 0 || html.isEmpty();
    // Already in the text: asked before a second copy goes in.
    auto flat = [](QString t) { return t.replace(QChar(0xA0), u' ').simplified(); };
    const QString body = BodyPages->currentWidget() == PlainEdit ? PlainEdit->toPlainText() : Snapshot().plainText;
    const QString own = flat(sig.plain);
    if (!own.isEmpty() && flat(body).contains(own)
        && NkDlg::Msg(QStringLiteral("Die Signatur schon vorhanden. Wollen Sie die Signatur trotzdem \neinfügen?"),
                      MsgDlgType::Confirmation, mbYesNo)
               != mrYes)
        return;
    if (asText && BodyPages->currentWidget() == PlainEdit) {
        // On a line of its own, as in an empty text.
        QTextCursor c = PlainEdit->textCursor();
        if (!c.block().text().left(c.positionInBlock()).trimmed().isEmpty())
            plain.prepend(u'\n');
        InsertText(plain);
        if (m_recordSignature)
            m_autoSignatureText = plain;
        return;
    }
    QString text;
    if (asText) {
        text = PlainTextToHtml(sig.plain);
        if (m_signatureSeparator && !text.isEmpty())
            text.prepend(QStringLiteral("<BR>\r\n--&nbsp;<BR>\r\n"));
    } else {
        // The signature's own pictures are taken into the editor's folder (only those may go out); a file
        // of the disk that its HTML merely names is dropped.
        text = SignatureHtmlForEditor(html, sig.pictures, [this](const QString &file) { return m_folder.copyFile(file); });
    }
    // The automatic one is found again by its holder (which a stored or sent copy never names).
    InsertHtml(m_recordSignature ? EditorSignatureHolder(text) : text, true);
    if (m_recordSignature) // read after the insert has run: scripts of one page run in order
        m_autoSignatureText = EWB->runScriptAndWait(EditorSignatureHolderScript(QString())).toString();
}

void TfmMainWrite7::SwapAutomaticSignature()
{
    const QString text = std::exchange(m_autoSignatureText, QString());
    if (text.isEmpty())
        return;
    if (BodyPages->currentWidget() == PlainEdit) {
        // Taken out where it stands while it is there once, as inserted; the new one goes in at its place.
        const QString body = PlainEdit->toPlainText();
        if (body.count(text) != 1)
            return;
        QTextCursor c(PlainEdit->document());
        c.setPosition(int(body.indexOf(text)));
        c.setPosition(c.position() + int(text.size()), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        PlainEdit->setTextCursor(c);
    } else if (!bodyReady() || !EWB->runScriptAndWait(EditorSignatureHolderScript(text)).toBool()) {
        return; // changed by the person, or gone: it stays theirs
    }
    m_recordSignature = true;
    ReadSignatureInfo(true);
    m_recordSignature = false;
}

void TfmMainWrite7::LoadTextBlocks()
{
    QMenu *menu = findChild<QMenu *>(QStringLiteral("AdvPMBauStein"));
    if (!menu)
        return;
    menu->clear();
    QStringList names;
    for (const TTextBlock &b : TTextBlocks().Load())
        names << b.name;
    names.sort(Qt::CaseInsensitive);
    const int max = qMax(0, States.MaxMenuItems) + 1;
    for (const QString &name : names.mid(0, max)) {
        QAction *a = menu->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        KeepUntranslated(a); // a text block's name the person gave
        connect(a, &QAction::triggered, this, [this, name] { InsertTextBlock(name); });
    }
    menu->menuAction()->setEnabled(!names.isEmpty());
}

void TfmMainWrite7::InsertTextBlock(const QString &caption)
{
    const QString name = QString(caption).remove(QLatin1Char('&'));
    for (const TTextBlock &b : TTextBlocks().Load())
        if (QString(b.name).remove(QLatin1Char('&')) == name) {
            InsertText(b.text);
            return;
        }
}

bool TfmMainWrite7::SpellCheck(bool sending)
{
    if (!OptionsIni)
        return true;
    TSpellChecker checker;
    if (!checker.Apply(LoadSpellOptions(*OptionsIni)))
        return true; // no dictionary: said once, nothing to check
    const TMailDocument doc = Snapshot();
    if (!doc.valid)
        return true;
    static const QRegularExpression wordPattern(QStringLiteral("[\\p{L}\\p{N}'-]+"));
    QStringList unknown;
    for (auto it = wordPattern.globalMatch(doc.plainText); it.hasNext();) {
        const QString word = it.next().captured(0);
        if (!unknown.contains(word) && !checker.Check(word))
            unknown << word;
    }
    if (unknown.isEmpty()) {
        if (!sending)
            NkDlg::Msg(QStringLiteral("Die Rechtschreibprüfung ist abgeschlossen."), MsgDlgType::Information, mbOK);
        return true;
    }
    QDialog d(this);
    d.setObjectName(QStringLiteral("fmSpellDialog"));
    d.setWindowTitle(QStringLiteral("Rechtschreibprüfung"));
    auto *layout = new QGridLayout(&d);
    auto *words = new QListWidget(&d);
    words->setObjectName(QStringLiteral("lbWords"));
    words->addItems(unknown);
    auto *suggestions = new QListWidget(&d);
    suggestions->setObjectName(QStringLiteral("lbSuggestions"));
    auto *replaceButton = new QPushButton(QStringLiteral("Ersetzen"), &d);
    auto *addButton = new QPushButton(QStringLiteral("Hinzufügen"), &d);
    auto *ignoreButton = new QPushButton(QStringLiteral("Ignorieren"), &d);
    auto *doneButton = new QPushButton(QStringLiteral("Fertig"), &d);
    auto *cancelButton = new QPushButton(QStringLiteral("Abbrechen"), &d);
    layout->addWidget(new QLabel(QStringLiteral("Nicht im Wörterbuch:"), &d), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Vorschläge:"), &d), 0, 1);
    layout->addWidget(words, 1, 0, 5, 1);
    layout->addWidget(suggestions, 1, 1, 5, 1);
    int row = 1;
    for (QPushButton *b : {replaceButton, addButton, ignoreButton, doneButton, cancelButton})
        layout->addWidget(b, row++, 2);
    auto next = [words] {
        delete words->currentItem();
        if (words->count() > 0)
            words->setCurrentRow(0);
    };
    connect(words, &QListWidget::currentTextChanged, &d, [&checker, suggestions](const QString &w) {
        suggestions->clear();
        suggestions->addItems(checker.Suggest(w));
        if (suggestions->count() > 0)
            suggestions->setCurrentRow(0);
    });
    connect(replaceButton, &QPushButton::clicked, &d, [this, words, suggestions, next] {
        if (words->currentItem() && suggestions->currentItem())
            ReplaceWord(words->currentItem()->text(), suggestions->currentItem()->text());
        next();
    });
    connect(addButton, &QPushButton::clicked, &d, [&checker, words, next] {
        if (words->currentItem())
            checker.AddToUserDictionary(words->currentItem()->text());
        next();
    });
    connect(ignoreButton, &QPushButton::clicked, &d, next);
    connect(doneButton, &QPushButton::clicked, &d, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, &d, &QDialog::reject);
    words->setCurrentRow(0);
    const bool ok = d.exec() == QDialog::Accepted;
    if (!ok && sending && States.Automatic)
        NkDlg::Msg(QStringLiteral("Senden der Nachricht abgebrochen. Kein Versand"), MsgDlgType::Information, mbOK);
    return ok;
}

void TfmMainWrite7::ReplaceWord(const QString &word, const QString &replacement)
{
    if (word.isEmpty())
        return;
    SetModified(true);
    if (BodyPages->currentWidget() == PlainEdit) {
        QString text = PlainEdit->toPlainText();
        text.replace(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(word) + QStringLiteral("\\b")), replacement);
        PlainEdit->setPlainText(text);
        return;
    }
    EWB->runScript(QStringLiteral(R"JS((function (word, rep) {
        var esc = word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        var re = new RegExp('(^|[^\\p{L}\\p{N}])' + esc + '(?![\\p{L}\\p{N}])', 'gu');
        var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (var n = walker.nextNode(); n; n = walker.nextNode())
            n.nodeValue = n.nodeValue.replace(re, function (m, pre) { return pre + rep; });
    })(%1, %2);)JS").arg(Platform::WebView::jsString(word), Platform::WebView::jsString(replacement)));
}

void TfmMainWrite7::setVisible(bool visible)
{
    // The first show and paint of a new window hold this thread, which is the engine's too: a body
    // load asked for before the show first gets its page to the page process (at most a moment's
    // wait), so that the page is read there while the window is made and painted here.
    if (visible && m_firstActivation && !isVisible() && EWB->isLoading() && EWB->page()->renderProcessPid() > 0) {
        QPointer<TfmMainWrite7> self(this);
        QEventLoop loop;
        connect(EWB->page(), &QWebEnginePage::urlChanged, &loop, &QEventLoop::quit);
        connect(EWB->page(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
        connect(EWB, &Platform::WebView::documentLoaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(kFirstShowWaitMs, &loop, &QEventLoop::quit);
        Platform::execNested(loop, QEventLoop::ExcludeUserInputEvents);
        if (!self)
            return;
    }
    QMainWindow::setVisible(visible);
}

void TfmMainWrite7::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (TimerLatching->interval() > 0)
        TimerLatching->start();
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    // Measured again now that the pages have their final font and every button: the widest page (the
    // insert page's "Textbaustein" at its end) is shown whole, not behind its scroll bar. A page that was
    // never shown gives too small a width, so each is shown once before the window is painted.
    int ribbon = 0;
    {
        const QSignalBlocker quiet(MenuPager);
        const int was = MenuPager->currentIndex();
        for (int i = 0; i < MenuPager->count(); ++i)
            if (auto *scroll = qobject_cast<QScrollArea *>(MenuPager->widget(i)); scroll && scroll->widget()) {
                MenuPager->setCurrentIndex(i);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                ribbon = qMax(ribbon, scroll->widget()->sizeHint().width() + 2 * scroll->frameWidth());
            }
        MenuPager->setCurrentIndex(was);
    }
    const int frame = MenuPager->width() > 0 && MenuPager->width() < width() ? width() - MenuPager->width() : 8;
    if (width() < ribbon + frame)
        resize(ribbon + frame, height());
    RestoreFormSize();
    QWidget *main = QApplication::activeWindow() && QApplication::activeWindow() != this ? QApplication::activeWindow() : nullptr;
    if (g_firstPosition.x() < 0) {
        const QPoint origin = main ? main->pos() : QPoint(0, 0);
        g_firstPosition = origin + QPoint(48, 48);
        move(g_firstPosition);
    } else if (g_openEditors <= 1) {
        // Alone again: the free place of the first editor.
        move(g_firstPosition);
    } else {
        // The last free serial number below this one gives the cascade's place.
        int slot = -1;
        for (int i = 0; i < MailWriteCount; ++i)
            if (!FindMailWriteWindow(i + 1))
                slot = i;
        const int step = slot >= 0 ? slot : MailWriteCount - 1;
        QPoint p = g_firstPosition + QPoint(step * 24, step * 24);
        if (p.x() < 0)
            p.setX(72);
        if (p.y() < 0)
            p.setY(72);
        move(p);
    }
    ClampToScreen();
}

void TfmMainWrite7::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (!isMinimized())
        TimerLatching->stop();
}

// ---- body ----

QString TfmMainWrite7::ownPrefix()
{
    const QString path = m_folder.path();
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path + QLatin1Char('/')).toString();
}

void TfmMainWrite7::loadBody(const QString &html, bool isPage, const QString &quoteTemplate)
{
    endQuote();
    startQuote(quoteTemplate);
    m_bodyLoaded = false;
    m_bodyFailed = false;
    BodyPages->setCurrentWidget(m_sendFormat == 0 ? static_cast<QWidget *>(PlainEdit) : EWB);
    if (BodyPages->currentWidget() == EWB) {
        LoadingLabel->setGeometry(BodyPages->rect());
        LoadingLabel->raise();
        LoadingLabel->show();
    }
    const QString page = isPage ? html : BuildHTMLPageCharset(html);
    // Pictures of a draft lie in the editor's folder: relative names resolve there.
    const QString folder = m_folder.path();
    EWB->loadHtml(page, folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder + QLatin1Char('/')));
}

void TfmMainWrite7::startQuote(const QString &quoteTemplate)
{
    if (quoteTemplate.isEmpty())
        return;
    m_quoteTemplate = quoteTemplate;
    EWB->setScriptPrefix(EditorQuoteFinishPrefix(quoteTemplate, ownPrefix()));
}

void TfmMainWrite7::quoteStep()
{
    if (m_quoteTemplate.isEmpty() || m_quoteStepping)
        return;
    m_quoteStepping = true;
    const QString name = m_quoteTemplate;
    EWB->runScriptRaw(EditorQuoteScript(name, ownPrefix(), kQuoteStepMs),
                      [self = QPointer<TfmMainWrite7>(this), name](const QVariant &done) {
                          if (!self)
                              return;
                          self->m_quoteStepping = false;
                          if (self->m_quoteTemplate != name)
                              return; // another document by now
                          // No answer (the page's process went): the prefix stays, nothing reads a half.
                          if (!done.isValid())
                              return;
                          if (done.toBool())
                              self->endQuote();
                          else
                              self->m_quoteTimer->start();
                      });
}

void TfmMainWrite7::endQuote()
{
    m_quoteTemplate.clear();
    m_quoteTimer->stop();
    EWB->setScriptPrefix(QString());
}

void TfmMainWrite7::finishQuote()
{
    if (m_quoteTemplate.isEmpty() || !bodyReady())
        return;
    bool ok = false;
    EWB->runScriptAndWait(QStringLiteral("void 0"), 60000, &ok);
    if (ok)
        endQuote();
}

bool TfmMainWrite7::bodyReady() const
{
    return m_bodyLoaded && EWB->isDocumentLoaded();
}

bool TfmMainWrite7::waitForBody(int timeoutMs)
{
    if (bodyReady())
        return true;
    EWB->waitForLoad(timeoutMs);
    // The prepare script was queued by the load signal; a round trip makes sure it ran (the quote's
    // mover may go on).
    EWB->runScriptRawAndWait(QStringLiteral("1"), timeoutMs);
    return bodyReady();
}

void TfmMainWrite7::watchBodyInput()
{
    QObject *proxy = EWB->focusProxy();
    if (!proxy || proxy == m_watchedProxy)
        return;
    proxy->installEventFilter(this);
    m_watchedProxy = proxy;
}

bool TfmMainWrite7::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MenuPager) {
        if (event->type() == QEvent::Resize)
            if (auto *resize = static_cast<QResizeEvent *>(event); resize->size().width() != resize->oldSize().width())
                FitRibbonHeight(resize->size().width());
        return false;
    }
    // A page's groups changed their width (the S/MIME page's account and address): its lines may have too.
    if (event->type() == QEvent::LayoutRequest)
        if (auto *page = qobject_cast<QWidget *>(watched); page && page->parentWidget()
                                                           && qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget())
                                                           && MenuPager->isAncestorOf(page))
            FitRibbonHeight(MenuPager->isVisible() ? MenuPager->width() : QWIDGETSIZE_MAX);
    if (watched == BodyPages) {
        if (event->type() == QEvent::Resize)
            LoadingLabel->setGeometry(BodyPages->rect());
        return false;
    }
    if (event->type() == QEvent::KeyPress && fontSizeKeyRefused(watched, static_cast<QKeyEvent *>(event)))
        return true;
    // A click into CC or BCC counts as a change of the message (the close question asks then).
    if (event->type() == QEvent::MouseButtonPress && (watched == edtCC || watched == edtBCC))
        SetModified(true);
    if (watched != m_watchedProxy && dropOnField(watched, event))
        return true;
    if (watched == m_watchedProxy) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Paste)) {
                PasteFromClipboard();
                return true;
            }
            // The engine's shortcuts that read the document see the whole quote.
            if (!m_quoteTemplate.isEmpty()
                && (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)
                    || key->matches(QKeySequence::Find) || key->matches(QKeySequence::Print))
                && EWB->runPrefixBeforeKey(*key, [self = QPointer<TfmMainWrite7>(this)] {
                       if (self)
                           self->endQuote();
                   }))
                return true;
            if (!key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
                SetModified(true);
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->mimeData()->hasFormat(QLatin1String(kDraggedMailsMime))) {
                // The list offers a move only; nothing leaves the folder for it (the list ignores the answer).
                drag->acceptProposedAction();
                return true;
            }
            if (drag->mimeData()->hasUrls() || !DroppedRecipients(drag->mimeData()).isEmpty()) {
                // A "move" from a file manager is answered as a copy, so the user's file stays.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData()->hasFormat(QLatin1String(kDraggedMailsMime))) {
                drop->acceptProposedAction();
                AttachDraggedMails();
                return true;
            }
            if (const QStringList recipients = DroppedRecipients(drop->mimeData()); !recipients.isEmpty()) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                DropContacts(EWB, recipients);
                return true;
            }
            if (drop->mimeData()->hasUrls()) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                dropFiles(drop->mimeData()->urls());
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmMainWrite7::EditFocused(EditCommand command)
{
    // The control the person works in: a ribbon button or a menu takes no focus from it.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        focus = nullptr;
    QLineEdit *line = qobject_cast<QLineEdit *>(focus);
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        line = combo->lineEdit(); // a drop-down without a text field has nothing to edit
    if (line || qobject_cast<QComboBox *>(focus)) {
        if (!line)
            return;
        switch (command) {
        case EditCommand::Cut: line->cut(); break;
        case EditCommand::Copy: line->copy(); break;
        case EditCommand::Paste: line->paste(); break;
        case EditCommand::Undo: line->undo(); break;
        case EditCommand::SelectAll: line->selectAll(); break;
        }
        return;
    }
    if (auto *list = qobject_cast<QAbstractItemView *>(focus)) {
        if (command == EditCommand::SelectAll)
            list->selectAll();
        return;
    }
    if (focus == PlainEdit || (BodyPages->currentWidget() == PlainEdit && !focus)) {
        switch (command) {
        case EditCommand::Cut: PlainEdit->cut(); break;
        case EditCommand::Copy: PlainEdit->copy(); break;
        case EditCommand::Paste: PasteFromClipboard(); break;
        case EditCommand::Undo: PlainEdit->undo(); break;
        case EditCommand::SelectAll: PlainEdit->selectAll(); break;
        }
        return;
    }
    if (focus && focus != EWB && !EWB->isAncestorOf(focus) && focus != m_watchedProxy.data())
        return; // a button or another control: nothing of the text is meant
    // The engine's own copy and select all see only what is in the page.
    finishQuote();
    switch (command) {
    case EditCommand::Cut: EWB->triggerPageAction(QWebEnginePage::Cut); break;
    case EditCommand::Copy: EWB->triggerPageAction(QWebEnginePage::Copy); break;
    case EditCommand::Paste: PasteFromClipboard(); break;
    case EditCommand::Undo: ExecCommand(QStringLiteral("undo")); break;
    case EditCommand::SelectAll: ExecCommand(QStringLiteral("selectAll")); break;
    }
}

void TfmMainWrite7::ExecCommand(const QString &command, const QString &value)
{
    if (BodyPages->currentWidget() != EWB || !bodyReady())
        return;
    EWB->execCommand(command, value);
    SetModified(true);
}

void TfmMainWrite7::InsertHtml(const QString &html, bool ownLine)
{
    if (html.isEmpty())
        return;
    if (BodyPages->currentWidget() == PlainEdit) {
        PlainEdit->insertPlainText(htmlToText(html));
        SetModified(true);
        return;
    }
    SetModified(true);
    if (!bodyReady()) {
        m_pendingInsert += html;
        return;
    }
    EWB->runScript(EditorInsertScript(html, ownPrefix(), ownLine));
}

void TfmMainWrite7::InsertText(const QString &text)
{
    if (BodyPages->currentWidget() == PlainEdit) {
        PlainEdit->insertPlainText(text);
        SetModified(true);
        return;
    }
    InsertHtml(PlainTextToHtml(text));
}

void TfmMainWrite7::PasteFromClipboard()
{
    QClipboard *clipboard = QApplication::clipboard();
    const QMimeData *data = clipboard->mimeData();
    if (!data)
        return;
    if (BodyPages->currentWidget() == PlainEdit) {
        PlainEdit->paste();
        return;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG")) {
            const QString file = m_folder.writeFile(QStringLiteral("Bild.png"), png);
            if (!file.isEmpty()) {
                clipboard->clear();
                InsertHtml(QStringLiteral("<img border=\"0\" alt=\"\" src=\"") + QUrl::fromLocalFile(file).toString().toHtmlEscaped()
                           + QStringLiteral("\">"));
                return;
            }
        }
    }
    if (data->hasHtml())
        InsertHtml(data->html());
    else if (data->hasText())
        InsertText(data->text());
}

// ---- modes ----

void TfmMainWrite7::SetPlainMode()
{
    if (m_sendFormat != 0 && bodyReady()) {
        // The quote rule of an answer becomes its line of hyphens in the text.
        EWB->runScriptAndWait(QStringLiteral(R"JS((function () {
            var rules = document.querySelectorAll('hr');
            for (var i = 0; i < rules.length; ++i) {
                if (!/color:\s*#42C1FF/i.test(rules[i].getAttribute('style') || '')) continue;
                var line = document.createTextNode('%1');
                rules[i].parentNode.insertBefore(line, rules[i]);
                rules[i].parentNode.replaceChild(document.createElement('br'), rules[i]);
            }
            return true;
        })())JS").arg(QString(62, QLatin1Char('-'))));
        const TMailDocument doc = Snapshot();
        if (!doc.valid) {
            // The text stays where it is rather than being replaced by an empty one.
            NkDlg::Msg(QStringLiteral("Der Text der Nachricht konnte nicht gelesen werden.\nDie Nachricht bleibt im HTML-Format."),
                       MsgDlgType::Error, mbOK);
            return;
        }
        PlainEdit->blockSignals(true);
        PlainEdit->setPlainText(doc.plainText);
        PlainEdit->blockSignals(false);
    }
    m_sendFormat = 0;
    BodyPages->setCurrentWidget(PlainEdit);
    LoadingLabel->hide();
    for (const char *n : {"cInsertImage", "cInsertHTMLFile", "cInsertCode"})
        act(n)->setVisible(false);
    if (auto *bar = findChild<QToolBar *>(QStringLiteral("BarStil")))
        bar->setVisible(false);
    if (auto *bar = findChild<QToolBar *>(QStringLiteral("BarSchriftart")))
        bar->setVisible(false);
    act("cFormatHTML")->setEnabled(false);
    act("cEncrypt")->setEnabled(true);
    act("cFormatTextAndHTML")->setEnabled(true);
    act("cFormatText")->setEnabled(false);
}

void TfmMainWrite7::SetHtmlMode()
{
    const bool fromPlain = m_sendFormat == 0;
    m_sendFormat = 1;
    for (const char *n : {"cInsertImage", "cInsertHTMLFile", "cInsertCode"})
        act(n)->setVisible(true);
    if (auto *bar = findChild<QToolBar *>(QStringLiteral("BarStil")))
        bar->setVisible(true);
    if (auto *bar = findChild<QToolBar *>(QStringLiteral("BarSchriftart")))
        bar->setVisible(true);
    act("cEncrypt")->setEnabled(false);
    act("cFormatText")->setEnabled(true);
    act("cFormatTextAndHTML")->setEnabled(false);
    act("cFormatHTML")->setEnabled(true);
    if (fromPlain)
        loadBody(PlainTextToHtml(PlainEdit->toPlainText()), false);
    BodyPages->setCurrentWidget(EWB);
}

void TfmMainWrite7::SetHtmlOnlyMode()
{
    if (m_sendFormat == 0)
        SetHtmlMode();
    m_sendFormat = 2;
    act("cFormatText")->setEnabled(false);
    act("cFormatTextAndHTML")->setEnabled(false);
    act("cEncrypt")->setEnabled(false);
    SetModified(true);
}

void TfmMainWrite7::SelectCharset(const QString &mime)
{
    SetEditorCharset(mime);
    if (auto *menu = findChild<QMenu *>(QStringLiteral("PMCharSet")))
        for (QAction *a : menu->actions())
            a->setChecked(a->data().toString() == mime);
    SetModified(true);
}

void TfmMainWrite7::SetPriority(int value)
{
    m_priority = value;
    for (const char *n : {"cPriorityNormal", "cPriorityHigh", "cPriorityLow"})
        act(n)->setChecked(false);
    act(value == 1 ? "cPriorityNormal" : value == 2 ? "cPriorityHigh" : "cPriorityLow")->setChecked(true);
}

// ---- modified ----

bool TfmMainWrite7::IsModified() const
{
    return m_modified;
}

void TfmMainWrite7::SetModified(bool on)
{
    if (on == m_modified)
        return;
    m_modified = on;
    ModifiedLabel->setText(on ? QStringLiteral(" geändert") : QString());
}

void TfmMainWrite7::UpdateCaption()
{
    const QString subject = edtSubject->text().trimmed();
    setWindowTitle(subject.isEmpty() ? QStringLiteral("Nachricht bearbeiten") : subject);
    KeepUntranslated(this, "windowTitle", !subject.isEmpty()); // a subject is the writer's, in any language
}

// ---- attachments ----

void TfmMainWrite7::AddAttachment(const QString &file, const QString &contentId)
{
    auto *item = new QListWidgetItem(QFileInfo(file).fileName(), lvAttach);
    item->setData(Qt::UserRole, QFileInfo(file).absoluteFilePath());
    item->setData(Qt::UserRole + 1, contentId);
    static QFileIconProvider icons;
    item->setIcon(icons.icon(QFileInfo(file)));
    SetModified(true);
    LayoutAttachments();
}

void TfmMainWrite7::RemoveSelectedAttachment(bool ask)
{
    QListWidgetItem *item = lvAttach->currentItem();
    if (!item)
        return;
    if (ask && NkDlg::Msg(QStringLiteral("Sollen die markierten Anhänge entfernt werden?"), MsgDlgType::Warning, mbYesNo) != mrYes)
        return;
    delete item;
    LayoutAttachments();
    SetModified(true);
}

void TfmMainWrite7::LayoutAttachments()
{
    const int count = lvAttach->count();
    pnlAttachSend->setVisible(count > 0);
    if (count < 3) {
        lvAttach->setViewMode(QListView::ListMode);
        lvAttach->setFlow(QListView::LeftToRight);
        lvAttach->setFixedHeight(logicalDpiY() * 28 / 96);
    } else {
        lvAttach->setViewMode(QListView::IconMode);
        lvAttach->setFixedHeight(logicalDpiY() * 80 / 96);
    }
}

void TfmMainWrite7::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TfmMainWrite7::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    dropFiles(event->mimeData()->urls());
}

void TfmMainWrite7::dropFiles(const QList<QUrl> &urls)
{
    bool added = false;
    for (const QUrl &url : urls) {
        const QString file = url.toLocalFile();
        // Folders and vanished files are left out; the user's own files are attached where they lie.
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            AddAttachment(file);
            added = true;
        }
    }
    if (added)
        SetModified(true);
}

// ---- header ----

void TfmMainWrite7::ToggleBcc(bool on)
{
    PnlBCCSend->setVisible(on);
    if (QAction *a = act("cWithBCC"))
        a->setChecked(on);
}

void TfmMainWrite7::ToggleContactPanel(bool on)
{
    PanelLeft->setVisible(on);
    act("cContactWindow")->setChecked(on);
    writeSectionBool(QStringLiteral("Style 2003"), QStringLiteral("Contact Window"), on);
    if (on)
        FillContacts();
}

void TfmMainWrite7::FillContacts()
{
    LVSendContacts->clear();
    AddressBookService *book = GetAddressBookService();
    if (!book)
        return;
    const QList<TBookEntry> entries = book->entries();
    const QString group = States.ContactGroup;
    cbSendContactGroups->blockSignals(true);
    cbSendContactGroups->clear();
    cbSendContactGroups->addItem(ShownText(QStringLiteral("Alle Kontakte")));
    QStringList groups;
    for (const TBookEntry &e : entries)
        if (!e.group.isEmpty() && !groups.contains(e.group))
            groups << e.group;
    groups.sort(Qt::CaseInsensitive);
    cbSendContactGroups->addItems(groups);
    cbSendContactGroups->setCurrentIndex(qMax(0, cbSendContactGroups->findText(group)));
    cbSendContactGroups->blockSignals(false);
    // One row per address, captioned with the sort text, so that a contact's second or third address can
    // be picked too; a distribution list is one row with its members.
    for (const TBookEntry &e : entries) {
        if (!group.isEmpty() && e.group != group)
            continue;
        const QStringList rowAddresses = e.isList ? QStringList{e.emails.join(QStringLiteral(", "))} : e.emails;
        for (const QString &address : rowAddresses.isEmpty() ? QStringList{QString()} : rowAddresses) {
            QString caption = e.isList ? e.name : e.sortAs;
            if (caption.trimmed().isEmpty())
                caption = e.name.trimmed().isEmpty() ? address : e.name; // never a blank row
            auto *item = new QTreeWidgetItem(LVSendContacts, {caption, address});
            item->setData(0, ContactPanelIdRole, e.id);
            item->setData(0, ContactPanelAddressesRole, e.isList ? e.emails : QStringList{address});
        }
    }
    ApplyContactSort();
}

void TfmMainWrite7::SearchContact(const QString &text)
{
    const QString wanted = text.trimmed().toUpper();
    if (wanted.isEmpty())
        return;
    LVSendContacts->clearSelection();
    for (int i = 0; i < LVSendContacts->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = LVSendContacts->topLevelItem(i);
        if (item->text(0).toUpper().contains(wanted) || item->text(1).toUpper().contains(wanted)) {
            item->setSelected(true);
            LVSendContacts->scrollToItem(item);
        }
    }
}

void TfmMainWrite7::AddSelectedContactsTo(QLineEdit *field)
{
    if (!field)
        return;
    QString text = field->text();
    for (QTreeWidgetItem *item : LVSendContacts->selectedItems())
        for (const MailAddress &a : ContactPanelRecipients(item))
            text = AddRecipientToText(text, a);
    field->setText(text);
    LVSendContacts->clearSelection();
    SetModified(true);
}

