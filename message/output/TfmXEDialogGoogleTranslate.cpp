/*
 * Shows the translation panel, sends its source text to the translation client and appends the
 * answer to the target page. An opener gets the one panel from instance, which rereads the service
 * settings, and passes its text to ShowWithText, which docks the panel and starts translating. The
 * client's two signals end the busy state. Languages and consent are kept in the "Speech" section
 * of the option file, and reading aloud is left to the main window, reached by window messages.
 */
#include "message/output/TfmXEDialogGoogleTranslate.h"

#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "message/output/OutputSettings.h"
#include "message/output/Translator.h"
#include "platform/IniFile.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Speech");
// Both defaults are positions in their own combo box, not in the language table: the target list
// lacks the table's first entry, so 8 there means table[9].
constexpr int kDefaultSource = 14; // German
constexpr int kDefaultDest = 8;    // English

int storedIndex(const QString &key, int def)
{
    return OptionsIni ? OptionsIni->readInteger(kSection, key, def) : def;
}

// Finds the main window by name at each call; when there is none, the command is dropped silently.
void sendToMain(quintptr code, const QString &text = QString())
{
    if (const Platform::WindowHandle main = Platform::findWindow(QStringLiteral("TfmBrisel")))
        Platform::sendMessage(main, Platform::WM_MAINCOMMAND, code, text);
}

} // namespace

// Without an option file the answer is no, so the user is asked before each translation.
bool TranslationConsentGiven()
{
    return OptionsIni && OptionsIni->readBool(kSection, QStringLiteral("TranslatorConsent"), false);
}

void SetTranslationConsent(bool given)
{
    if (OptionsIni) {
        OptionsIni->writeBool(kSection, QStringLiteral("TranslatorConsent"), given);
        OptionsIni->updateFile();
    }
}

TfmXEDialogGoogleTranslate *TfmXEDialogGoogleTranslate::instance()
{
    // The pointer turns null when the panel is destroyed, for instance together with a host it was
    // docked into; the next call then builds a new one.
    static QPointer<TfmXEDialogGoogleTranslate> panel;
    if (!panel)
        panel = new TfmXEDialogGoogleTranslate;
    // Read at each call, so changed service settings take effect on an existing panel.
    panel->ReadService();
    return panel;
}

TfmXEDialogGoogleTranslate::TfmXEDialogGoogleTranslate()
    : QWidget(nullptr), m_client(new TTranslatorClient(this))
{
    setObjectName(QStringLiteral("TfmXEDialogGoogleTranslate"));
    setWindowTitle(QStringLiteral("Übersetzen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    auto *title = new QLabel(QStringLiteral("<b>Übersetzen</b>"), this);
    layout->insertWidget(0, title);

    auto *langs = new QHBoxLayout;
    CBSource = new QComboBox(this);
    CBSource->setObjectName(QStringLiteral("CBSource"));
    CBDest = new QComboBox(this);
    CBDest->setObjectName(QStringLiteral("CBDest"));
    const auto &table = TranslatorLanguages();
    // The source list mirrors the table index by index, while the target list skips entry 0. The
    // same language therefore sits one lower there: source 9 and target 8 both mean table[9].
    for (int i = 0; i < table.size(); ++i) {
        CBSource->addItem(QString::fromLatin1(table[i].name));
        if (i > 0)
            CBDest->addItem(QString::fromLatin1(table[i].name));
    }
    // Stored indexes are clamped, since the file may hold any number: -1 selects the first entry,
    // and a number past the end selects the last.
    CBSource->setCurrentIndex(qBound(0, storedIndex(QStringLiteral("MSoftLngSource"), kDefaultSource), CBSource->count() - 1));
    CBDest->setCurrentIndex(qBound(0, storedIndex(QStringLiteral("MSoftLngDest"), kDefaultDest), CBDest->count() - 1));
    langs->addWidget(CBSource);
    langs->addWidget(new QLabel(QStringLiteral("→"), this));
    langs->addWidget(CBDest);
    layout->addLayout(langs);

    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    BtnStart = button("BtnStart", QStringLiteral("Start"));
    BtnSpeak = button("BtnSpeak", QStringLiteral("Sprechen"));
    BtnStop = button("BtnStop", QStringLiteral("Stop"));
    BtnCancel = button("BtnCancel", QStringLiteral("Abbrechen"));
    BtnCancel->setEnabled(false);
    layout->addLayout(buttons);

    LInfo = new QLabel(this);
    LInfo->setObjectName(QStringLiteral("LInfo"));
    LInfo->setWordWrap(true);
    LInfo->hide();
    layout->addWidget(LInfo);

    AdvOP = new QTabWidget(this);
    AdvOP->setObjectName(QStringLiteral("AdvOP"));
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Pasted text loses its formatting, so both pages hold plain text.
    RichEdit1->setAcceptRichText(false);
    RichEdit2 = new QTextEdit(this);
    RichEdit2->setObjectName(QStringLiteral("RichEdit2"));
    RichEdit2->setAcceptRichText(false);
    AdvOP->addTab(RichEdit1, QStringLiteral("Sprachquelle"));
    AdvOP->addTab(RichEdit2, QStringLiteral("Sprachziel"));
    layout->addWidget(AdvOP, 1);

    // The actions look up the active page when triggered, so one set of buttons serves both edits.
    auto tool = [this](const char *name, const QString &caption, auto slot) {
        QAction *a = ToolBar->addAction(caption, this, slot);
        a->setObjectName(QString::fromLatin1(name));
    };
    tool("aCopy", QStringLiteral("Kopieren"), [this] { activeEdit()->copy(); });
    tool("aPaste", QStringLiteral("Einfügen"), [this] { activeEdit()->paste(); });
    tool("aCut", QStringLiteral("Ausschneiden"), [this] { activeEdit()->cut(); });
    tool("aDelete", QStringLiteral("Löschen"), [this] { activeEdit()->clear(); });
    tool("aClose", QStringLiteral("Schließen"), [this] { hide(); });

    connect(BtnStart, &QPushButton::clicked, this, &TfmXEDialogGoogleTranslate::Translate);
    connect(BtnSpeak, &QPushButton::clicked, this, [this] { sendToMain(665, TextToSpeak()); });
    connect(BtnStop, &QPushButton::clicked, this, [] { sendToMain(666); });
    connect(BtnCancel, &QPushButton::clicked, m_client, &TTranslatorClient::abort);
    // Append keeps earlier translations on the page; the new one follows as a further paragraph.
    // The busy state ends first, so listeners of translationEnded find the panel ready again.
    connect(m_client, &TTranslatorClient::translated, this, [this](const QString &text) {
        setBusy(false);
        RichEdit2->append(text);
        AdvOP->setCurrentWidget(RichEdit2);
        emit translationEnded(true);
    });
    connect(m_client, &TTranslatorClient::failed, this, [this](const QString &reason) {
        setBusy(false);
        LInfo->setText(reason);
        LInfo->show();
        emit translationEnded(false);
    });
    // The panel can be without a parent that would delete it, so it removes itself at the end of
    // the run, after storing the languages while the combo boxes still exist.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        StoreLanguages();
        deleteLater();
    });
    resize(360, 480);
}

TfmXEDialogGoogleTranslate::~TfmXEDialogGoogleTranslate() = default;

void TfmXEDialogGoogleTranslate::ReadService()
{
    m_client->setService(QUrl(OutputInstallationSetting(QStringLiteral("TranslatorEndpoint"))),
                         OutputInstallationSetting(QStringLiteral("TranslatorKey")));
    // An empty reason means the service is usable. It is kept because setBusy and Translate test
    // it later.
    m_disabledReason = m_client->unusableReason();
    // This can run during a translation, when "Start" has to stay disabled.
    BtnStart->setEnabled(m_disabledReason.isEmpty() && !m_client->busy());
    CBSource->setEnabled(m_disabledReason.isEmpty());
    CBDest->setEnabled(m_disabledReason.isEmpty());
    LInfo->setText(m_disabledReason);
    LInfo->setVisible(!m_disabledReason.isEmpty());
}

void TfmXEDialogGoogleTranslate::ShowWithText(const QString &text, QWidget *host)
{
    RichEdit1->clear();
    RichEdit1->setPlainText(text);
    // Docked at the right edge of a host laid out in a row; any other host gets it as a tool window.
    auto *row = host ? qobject_cast<QBoxLayout *>(host->layout()) : nullptr;
    auto *splitter = qobject_cast<QSplitter *>(host);
    // The splitter is tested before the row layout. The parent tests keep a panel that is already
    // docked in this host from being added again.
    if (splitter && splitter->orientation() == Qt::Horizontal) {
        if (parentWidget() != host)
            splitter->addWidget(this);
        // Lifts the limit of 420 that an earlier docking in a row may have left, so the splitter
        // can size the panel freely.
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else if (row && (row->direction() == QBoxLayout::LeftToRight)) {
        if (parentWidget() != host) {
            setParent(host);
            row->addWidget(this, 0);
        }
        setMaximumWidth(420);
    } else if (host && parentWidget() != host->window()) {
        setParent(host->window(), Qt::Tool);
    }
    // Needed after docking too, because setParent hides a widget.
    show();
    Translate();
}

// Only a yes is stored; after a no, the next attempt asks again.
bool TfmXEDialogGoogleTranslate::askConsent()
{
    if (TranslationConsentGiven())
        return true;
    const int answer = NkDlg::Msg(QStringLiteral("Text an den Übersetzungsdienst senden?\n"
                                                 "Zum Übersetzen wird der Text an einen Dienst im Internet "
                                                 "übertragen. Diese Zustimmung wird gespeichert."),
                                  MsgKind::Confirmation, mbYes | mbNo, 0, this);
    if (answer != mrYes)
        return false;
    SetTranslationConsent(true);
    return true;
}

void TfmXEDialogGoogleTranslate::Translate()
{
    if (!m_disabledReason.isEmpty() || m_client->busy())
        return;
    const QString text = RichEdit1->toPlainText();
    // The question comes last, so nobody is asked for consent when there is nothing to send.
    if (text.trimmed().isEmpty() || !askConsent())
        return;
    LInfo->hide();
    const auto &table = TranslatorLanguages();
    const int source = CBSource->currentIndex();
    // Source entry 0, or no selection, yields an empty language code; the other entries yield
    // their code from the table.
    const QString from = (source >= 1 && source < table.size()) ? QString::fromLatin1(table[source].code) : QString();
    // The +1 makes up for the entry missing in the target list. With a table of 10 entries the
    // index is held within 0 to 8, giving table[1] to table[9], so entry 0 is never a target.
    const QString to = QString::fromLatin1(table[qBound(0, CBDest->currentIndex(), table.size() - 2) + 1].code);
    // Set before the call, so that even an answer signalled from inside translate finds the busy
    // state to end.
    setBusy(true);
    m_client->translate(text, from, to);
}

// Override cursors form a stack, so each call with true needs exactly one with false; otherwise
// the busy cursor stays or another one is removed.
void TfmXEDialogGoogleTranslate::setBusy(bool busy)
{
    BtnStart->setEnabled(!busy && m_disabledReason.isEmpty());
    BtnCancel->setEnabled(busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

QTextEdit *TfmXEDialogGoogleTranslate::activeEdit() const
{
    return AdvOP->currentWidget() == RichEdit2 ? RichEdit2 : RichEdit1;
}

QString TfmXEDialogGoogleTranslate::TextToSpeak() const
{
    const QTextEdit *edit = activeEdit();
    QString selected = edit->textCursor().selectedText();
    // A selection spanning paragraphs comes from Qt with U+2029 between them; these become line
    // ends, as in the plain text of the whole edit.
    return selected.isEmpty() ? edit->toPlainText() : selected.replace(QChar::ParagraphSeparator, u'\n');
}

void TfmXEDialogGoogleTranslate::StoreLanguages()
{
    if (!OptionsIni)
        return;
    // A missing key reads as the default, so an untouched default is not written to the file.
    if (storedIndex(QStringLiteral("MSoftLngSource"), kDefaultSource) != CBSource->currentIndex())
        OptionsIni->writeInteger(kSection, QStringLiteral("MSoftLngSource"), CBSource->currentIndex());
    if (storedIndex(QStringLiteral("MSoftLngDest"), kDefaultDest) != CBDest->currentIndex())
        OptionsIni->writeInteger(kSection, QStringLiteral("MSoftLngDest"), CBDest->currentIndex());
    OptionsIni->updateFile();
}

// Hiding is how "Schließen" ends the panel's use, so the languages are stored here and not only at
// the end of the run.
void TfmXEDialogGoogleTranslate::hideEvent(QHideEvent *event)
{
    StoreLanguages();
    QWidget::hideEvent(event);
}
