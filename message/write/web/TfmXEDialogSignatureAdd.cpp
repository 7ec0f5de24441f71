/*
 * Builds a dialog that edits one account's signature as HTML in a web view, and loads, changes and
 * saves that text. EditSignature fills the options from the stored settings and starts the page
 * load; the documentLoaded handler then prepares the page for editing. Toolbar actions and font
 * boxes go through runCommand or InsertHtml, and Save reads the page back through a script. The
 * picture folder m_folder links these steps: the page's base address, the insert script and the
 * choice of pictures to embed all depend on its path. AccountName must be set before Save runs,
 * because the signature is stored under it.
 */
#include "message/write/web/TfmXEDialogSignatureAdd.h"

#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/Signatures.h"
#include "message/write/EditorDialogs.h"
#include "message/write/EditorScripts.h"
#include "message/write/EditorText.h"
#include "platform/IniFile.h"
#include "platform/web/WebView.h"

#include <QAction>
#include <QApplication>
#include <tuple>
#include <QColor>
#include <QPointer>
#include <QLineEdit>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The limit handed to ReadInsertedTextFile: 4 * 1024 * 1024 = 4194304.
constexpr qint64 kMaxInsertedText = 4 * 1024 * 1024;
// The size box takes only the HTML sizes 1 to 7 besides its list entries.
class SizeKeys : public QObject
{
public:
    using QObject::QObject;
    // Returning true swallows a key, returning false lets it go on to the line edit. Only key
    // presses are judged, so text that arrives in another way is not filtered here and the size
    // handler has to check the range itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const int k = key->key();
        // Qt's digit key codes are consecutive, so one range test covers 1 to 7. Anything pressed
        // with Ctrl passes, which keeps shortcuts such as copy and paste working.
        if (k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter || (k >= Qt::Key_1 && k <= Qt::Key_7)
            || key->modifiers() & Qt::ControlModifier)
            return false;
        QApplication::beep();
        return true;
    }
};

} // namespace

// Widgets come first, then their defaults, then the style and the remembered size. The signature
// itself is not loaded here; that is the work of ShowSignature, whose load ends in the
// documentLoaded handler connected below.
TfmXEDialogSignatureAdd::TfmXEDialogSignatureAdd(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmXEDialogSignatureAdd"));
    setWindowTitle(QStringLiteral("Signatur bearbeiten"));
    auto *layout = new QVBoxLayout(this);

    // The twelve commands in two rows, each as wide as its commands: none is hidden behind a bar's "»".
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarSignature"));
    auto *insertBar = new QToolBar(this);
    insertBar->setObjectName(QStringLiteral("ToolBarSignatureInsert"));
    for (QToolBar *b : {bar, insertBar}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFloatable(false);
        b->setMovable(false);
    }
    QToolBar *row = bar;
    // Captures row by reference, so setting row to insertBar further down sends the later commands
    // to the second bar. That is sound only because the lambda is called nowhere but in this
    // constructor; the inner slot, which lives on, holds cmd by value.
    auto command = [this, &row](const char *name, const QString &caption, const QString &cmd) {
        QAction *a = row->addAction(caption);
        a->setObjectName(QLatin1String(name));
        // The check mark follows the command's state at the selection.
        a->setCheckable(true);
        // The position in this list matters: updateCommandStates asks for the states in this order
        // and assigns the answers by index.
        m_stateActions.append({a, cmd});
        // A click flips the check mark of a checkable action by itself. Asking for the states
        // after the command sets the mark to what the document really reports, for example when
        // one alignment replaces another.
        connect(a, &QAction::triggered, this, [this, cmd] {
            runCommand(cmd);
            updateCommandStates();
        });
        return a;
    };
    command("cBold", QStringLiteral("Fett"), QStringLiteral("bold"));
    command("cItalic", QStringLiteral("&Kursiv"), QStringLiteral("italic"));
    command("cUnderline", QStringLiteral("&Unterstrichen"), QStringLiteral("underline"));
    command("cAlignLeft", QStringLiteral("&Links ausrichten"), QStringLiteral("justifyLeft"));
    command("cAlignCenter", QStringLiteral("&Zentriert"), QStringLiteral("justifyCenter"));
    command("cAlignRight", QStringLiteral("&Rechts ausrichten"), QStringLiteral("justifyRight"));
    row = insertBar;
    command("cBullets", QStringLiteral("&Aufzählungszeichen"), QStringLiteral("insertUnorderedList"));
    command("cMSHTMLSortedList", QStringLiteral("Nummerierte Liste"), QStringLiteral("insertOrderedList"));
    QAction *color = insertBar->addAction(QStringLiteral("&Farbe wählen..."));
    color->setObjectName(QStringLiteral("ColorSelect1"));
    connect(color, &QAction::triggered, this, [this] {
        // A cancelled colour dialog returns an invalid colour, and the text then keeps its own.
        const QColor c = QColorDialog::getColor(Qt::black, this);
        if (c.isValid())
            runCommand(QStringLiteral("foreColor"), c.name());
    });
    QAction *link = insertBar->addAction(QStringLiteral("Hyperlink"));
    link->setObjectName(QStringLiteral("cInsertHyperLink"));
    connect(link, &QAction::triggered, this, [this] {
        // An empty tag means there is nothing to insert. The focus goes back to the text in either
        // case, so that typing can go on.
        const QString tag = InsertHyperlinkDialog(this);
        if (!tag.isEmpty())
            InsertHtml(tag);
        EWBSignature->setFocus();
    });
    QAction *picture = insertBar->addAction(QStringLiteral("Bild..."));
    picture->setObjectName(QStringLiteral("cInsertImage"));
    connect(picture, &QAction::triggered, this, &TfmXEDialogSignatureAdd::insertPicture);
    QAction *text = insertBar->addAction(QStringLiteral("Text aus Datei..."));
    text->setObjectName(QStringLiteral("cInsertFile"));
    connect(text, &QAction::triggered, this, &TfmXEDialogSignatureAdd::insertTextFile);
    // A new paragraph and a line break, as the keys make them in the text (a row of their own: the
    // dialog keeps its width).
    auto *keyBar = new QToolBar(this);
    keyBar->setObjectName(QStringLiteral("ToolBarSignatureKeys"));
    keyBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    keyBar->setFloatable(false);
    keyBar->setMovable(false);
    for (const auto &[name, caption, shift] : {std::tuple{"cParagraph", "Absatzwechsel ( Eingabetaste )", false},
                                               std::tuple{"cLineBreak", "Zeilenvorschub ( Shift + Eingabe )", true}}) {
        QAction *key = keyBar->addAction(QString::fromUtf8(caption));
        key->setObjectName(QLatin1String(name));
        // The init capture copies shift into the slot. The tuples are temporaries of the loop, so
        // a reference to one would dangle by the time the action is triggered.
        connect(key, &QAction::triggered, this, [this, shift = shift] { sendEnter(shift); });
    }
    layout->addWidget(bar);
    layout->addWidget(insertBar);
    layout->addWidget(keyBar);

    auto *fonts = new QHBoxLayout;
    BlockFormatComboBox = new QComboBox(this);
    BlockFormatComboBox->setObjectName(QStringLiteral("BlockFormatComboBox"));
    // The item data holds the tag that formatBlock gets: entry 0 gives "p", entry 2 gives "h2".
    BlockFormatComboBox->addItem(QStringLiteral("Normal"), QStringLiteral("p"));
    for (int i = 1; i <= 6; ++i)
        BlockFormatComboBox->addItem(QStringLiteral("Überschrift %1").arg(i), QStringLiteral("h%1").arg(i));
    connect(BlockFormatComboBox, &QComboBox::activated, this,
            [this](int i) { runCommand(QStringLiteral("formatBlock"), BlockFormatComboBox->itemData(i).toString()); });
    FontName = new QFontComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    // The signal activated comes only from a choice by the user. Setting the default font at the
    // end of the constructor therefore sends no command to the page.
    connect(FontName, &QFontComboBox::activated, this, [this] {
        const QString family = FontName->currentFont().family();
        runCommand(QStringLiteral("fontName"), family.isEmpty() ? QStringLiteral("Verdana") : family);
    });
    FontSize = new QComboBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setEditable(true);
    FontSize->addItems(QStringLiteral("8\n10\n12\n18\n24\n48").split(u'\n'));
    // The keys of an editable combo box arrive at its line edit, so the filter sits there and not
    // on the box. FontSize is the filter's parent and deletes it.
    FontSize->lineEdit()->installEventFilter(new SizeKeys(FontSize));
    connect(FontSize, &QComboBox::textActivated, this, [this](const QString &t) {
        bool number = false;
        // Typed "3" is used as 3. The entry "12" is outside 1 to 7 and goes through HtmlFontSize,
        // as does "8", the smallest entry of the list. Text that is no number takes the same way.
        const int typed = t.toInt(&number);
        // A typed 1 to 7 is an HTML size already; a list entry is a point size.
        const int index = number && typed >= 1 && typed <= 7 ? typed : HtmlFontSize(t);
        if (index < 1 || index > 7)
            FontSize->setEditText(QStringLiteral("2"));
        runCommand(QStringLiteral("fontSize"), QString::number(qBound(1, index, 7)));
        EWBSignature->setFocus();
    });
    fonts->addWidget(BlockFormatComboBox);
    fonts->addWidget(FontName, 1);
    fonts->addWidget(FontSize);
    layout->addLayout(fonts);

    EWBSignature = new Platform::WebView(this, Platform::WebView::Mode::Edit);
    EWBSignature->setObjectName(QStringLiteral("EWBSignature"));
    EWBSignature->setLinkHandler([](const QUrl &, bool) { return true; });
    // The second row of commands comes out of the text's least height, so the dialog needs no more room.
    EWBSignature->setMinimumSize(560, 200);
    layout->addWidget(EWBSignature, 1);
    // Everything that needs a finished document waits for this signal, because loadHtml returns
    // before the page is there. The prepare script runs first, then the colour, then the check
    // marks.
    connect(EWBSignature, &Platform::WebView::documentLoaded, this, [this](bool ok) {
        if (!ok)
            return;
        EWBSignature->runScript(EditorPrepareScript(ownPrefix()));
        // A new message's colour is the text's colour here too (Windows colour value, blue first).
        if (States.FontColorNew != -1) {
            // The lowest byte is red: 0x0000FF gives QColor(255, 0, 0) and the name "#ff0000",
            // while 0xFF0000 gives "#0000ff".
            const int c = States.FontColorNew;
            const QString colour = QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff).name();
            // An empty signature starts inside a run of that colour, so that it holds wherever the
            // caret is put; in a written one the colour is what is typed next.
            EWBSignature->runScript(QStringLiteral(
                "(function (c) { var b = document.body; if (!b || b.textContent.trim() || b.querySelector('img')) return;"
                " b.innerHTML = '<div><font color=\"' + c + '\"><br></font></div>';"
                " var f = b.querySelector('font'); var r = document.createRange(); r.setStart(f, 0); r.collapse(true);"
                " var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); })(%1)")
                                        .arg(Platform::WebView::jsString(colour)));
            // Has to follow the script above, which puts the caret into the new coloured run; the
            // command then acts at that place.
            runCommand(QStringLiteral("foreColor"), colour);
        }
        updateCommandStates();
    });
    // Moving the caret can change which formats apply, so the check marks are asked for again with
    // each change of the selection.
    connect(EWBSignature, &QWebEngineView::selectionChanged, this, &TfmXEDialogSignatureAdd::updateCommandStates);

    auto *options = new QHBoxLayout;
    rgSignaturInsert = new QGroupBox(QStringLiteral(" Einfügen... "), this);
    rgSignaturInsert->setObjectName(QStringLiteral("rgSignaturInsert"));
    // Radio buttons with the same parent exclude each other, so the group box as parent is enough
    // to keep one of the two checked.
    auto *radios = new QVBoxLayout(rgSignaturInsert);
    rbManual = new QRadioButton(QStringLiteral("manuell"), rgSignaturInsert);
    rbManual->setObjectName(QStringLiteral("rbManual"));
    rbAutomatic = new QRadioButton(QStringLiteral("automatisch vor Bearbeiten"), rgSignaturInsert);
    rbAutomatic->setObjectName(QStringLiteral("rbAutomatic"));
    radios->addWidget(rbManual);
    radios->addWidget(rbAutomatic);
    // Makes insertIndex() return 0 until setInsertIndex is called.
    rbManual->setChecked(true);
    cbSignaturSeparator = new QCheckBox(QStringLiteral("Signatur mit Zeichenfolge \"-- \" beginnen"), this);
    cbSignaturSeparator->setObjectName(QStringLiteral("cbSignaturSeparator"));
    options->addWidget(rgSignaturInsert);
    options->addWidget(cbSignaturSeparator, 1, Qt::AlignTop);
    layout->addLayout(options);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Ok leads to the overridden accept, which saves first. Cancel goes straight to
    // QDialog::reject and writes nothing.
    connect(btnOk, &QPushButton::clicked, this, &TfmXEDialogSignatureAdd::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The defaults of a new message's font.
    FontName->setCurrentFont(QFont(States.FontNameNew));
    // FontSizeNew is an index into the list, not a size: 0 selects "8". A value outside the list
    // falls back to index 2, which is "12".
    FontSize->setCurrentIndex(States.FontSizeNew >= 0 && States.FontSizeNew < FontSize->count() ? States.FontSizeNew : 2);
    StyleForm(this);
    // Taken after StyleForm, so that the width is that of the styled bars. With at least the
    // hinted width a bar has room for all of its commands.
    for (QToolBar *b : {bar, insertBar, keyBar})
        b->setMinimumWidth(b->sizeHint().width());
    resize(720, 480);
    // The size and place of the last time, kept on the screens there are now; stored however it closes.
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogSignatureAdd"), QSize(400, 300));
}

int TfmXEDialogSignatureAdd::insertIndex() const
{
    // 0 stands for manual, 1 for automatic. Save stores this number, and setInsertIndex takes it
    // back.
    return rbAutomatic->isChecked() ? 1 : 0;
}

// Any index above 0 counts as automatic, and 0 or less as manual. A stored 2 would therefore be
// read back by insertIndex() as 1.
void TfmXEDialogSignatureAdd::setInsertIndex(int index)
{
    (index > 0 ? rbAutomatic : rbManual)->setChecked(true);
}

QString TfmXEDialogSignatureAdd::ownPrefix()
{
    const QString path = m_folder.path();
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path + QLatin1Char('/')).toString();
}

// Only starts the load; the page is ready when documentLoaded arrives. The return value tells
// whether a stored signature was found, not whether the page could be shown.
bool TfmXEDialogSignatureAdd::ShowSignature(const QString &accountName)
{
    const TSignature sig = LoadSignature(accountName);
    // The signature's own pictures come into the dialog's folder (the ones it may embed again); a file
    // of the disk that its HTML merely names is dropped.
    const QString html = sig.html.isEmpty()
                             ? sig.plainPage
                             : SignatureHtmlForEditor(sig.html, sig.pictures, [this](const QString &file) { return m_folder.copyFile(file); });
    // Read after the pictures have been copied. The base address ends in a slash, because relative
    // names in the page would otherwise be resolved against the parent folder.
    const QString folder = m_folder.path();
    EWBSignature->loadHtml(html.isEmpty() ? BuildHTMLPageCharset(QString()) : html,
                           folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder + QLatin1Char('/')));
    return sig.found;
}

// Before the document is loaded the command is dropped, not queued. Callers that must not lose
// their text use InsertHtml, which waits.
void TfmXEDialogSignatureAdd::runCommand(const QString &command, const QString &value)
{
    if (!EWBSignature->isDocumentLoaded())
        return;
    EWBSignature->execCommand(command, value);
}

void TfmXEDialogSignatureAdd::updateCommandStates()
{
    if (!EWBSignature->isDocumentLoaded())
        return;
    // Builds one script for all commands, in the form
    // [document.queryCommandState('bold'),document.queryCommandState('italic'),...], so that a
    // single call brings back the states as a list.
    QStringList commands;
    for (const auto &[action, command] : std::as_const(m_stateActions))
        commands << QStringLiteral("document.queryCommandState('%1')").arg(command);
    // The answer comes through a callback that may run after the dialog is gone. The QPointer is
    // null by then, where a plain this would dangle.
    QPointer<TfmXEDialogSignatureAdd> self(this);
    EWBSignature->runScript(QStringLiteral("[%1]").arg(commands.join(u',')), [self](const QVariant &value) {
        if (!self)
            return;
        const QVariantList states = value.toList();
        // Both sizes bound the loop: a failed script yields no list, and the marks then stay as
        // they are. setChecked does not emit triggered, so setting a mark does not run its command
        // again.
        for (qsizetype i = 0; i < self->m_stateActions.size() && i < states.size(); ++i)
            self->m_stateActions[i].first->setChecked(states[i].toBool());
    });
}

// Sends real key events instead of inserting markup, so the page makes the same paragraph or line
// break as for a typed key.
void TfmXEDialogSignatureAdd::sendEnter(bool shift)
{
    // A web engine view hands its keyboard input to a child widget, its focus proxy. Events sent
    // to the view itself would not reach the text, so the view is only the fallback.
    QWidget *target = EWBSignature->focusProxy() ? EWBSignature->focusProxy() : EWBSignature;
    EWBSignature->setFocus();
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, modifiers, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, modifiers, QStringLiteral("\r"));
    // sendEvent delivers at once and returns afterwards, which is why the events may live on the
    // stack. The release must follow the press, so that the key does not count as held down.
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Waits for the page and then for the script, so the text is in place when the call returns. Empty
// markup, or a page that does not load, leaves everything unchanged.
void TfmXEDialogSignatureAdd::InsertHtml(const QString &html)
{
    if (html.isEmpty() || !EWBSignature->waitForLoad())
        return;
    EWBSignature->runScriptAndWait(EditorInsertScript(html, ownPrefix()));
}

// The dialog gets m_folder along with the parent, since a picture has to lie in that folder for
// Save to count it among those to embed.
void TfmXEDialogSignatureAdd::insertPicture()
{
    const QString tag = PlacePictureDialog(this, m_folder);
    if (!tag.isEmpty())
        InsertHtml(tag);
    EWBSignature->setFocus();
}

void TfmXEDialogSignatureAdd::insertTextFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Öffnen"),
                                                      States.PathInsertText.isEmpty() ? QString() : States.PathInsertText + QStringLiteral("/*.txt"),
                                                      QStringLiteral("Textdatei (*.txt);;Alle Dateien (*)"));
    if (file.isEmpty())
        return;
    QByteArray bytes;
    if (!ReadInsertedTextFile(file, kMaxInsertedText, bytes))
        return;
    // The file is read in the system's local 8-bit encoding and turned into HTML first, so its
    // characters arrive as text and not as markup.
    InsertHtml(PlainTextToHtml(QString::fromLocal8Bit(bytes)));
    // Reached only after the file has been read, so a cancelled or failed choice leaves the
    // remembered folder as it was.
    RememberInsertTextFolder(file);
}

// Takes the text from the page through a script, collects the pictures it uses and hands both to
// SaveSignature. Each failure returns false, and accept() then keeps the dialog open.
bool TfmXEDialogSignatureAdd::Save()
{
    if (!EWBSignature->waitForLoad())
        return false;
    bool ok = false;
    const QVariantMap map = EWBSignature->runScriptAndWait(EditorSnapshotScript(ownPrefix()), 5000, &ok).toMap();
    // Both tests are needed: ok tells whether the script gave an answer, "ready" whether the page
    // had its content to give. Storing without them could replace a good signature with an empty
    // one.
    if (!ok || !map.value(QStringLiteral("ready")).toBool()) {
        NkDlg::Msg(QStringLiteral("Der Text der Signatur konnte nicht gelesen werden.\nDie Signatur wurde nicht gespeichert."),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    const QString html = map.value(QStringLiteral("html")).toString();
    QStringList placed;
    static const QRegularExpression pictures(QStringLiteral("src=\"(file:[^\"]+)\""), QRegularExpression::CaseInsensitiveOption);
    for (auto it = pictures.globalMatch(html); it.hasNext();) {
        const QString file = QUrl(it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))).toLocalFile();
        if (!file.isEmpty() && m_folder.contains(file) && !placed.contains(file))
            placed << file;
    }
    if (!SaveSignature(AccountName, html, map.value(QStringLiteral("text")).toString(), insertIndex(),
                       cbSignaturSeparator->isChecked(), placed)) {
        NkDlg::Msg(QStringLiteral("Die Signatur konnte nicht gespeichert werden."), MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}

// The dialog closes only after a successful Save. Otherwise it stays open with the text as it was,
// so that the user can try again.
void TfmXEDialogSignatureAdd::accept()
{
    if (Save())
        QDialog::accept();
}

// The account name and both options are set before exec(), since Save reads them from the dialog.
// The page may still be loading when the dialog opens; its event loop lets the load finish.
bool EditSignature(const QString &accountName, QWidget *parent)
{
    TfmXEDialogSignatureAdd dialog(parent);
    dialog.AccountName = accountName;
    const TSignatureInfo info = GetSignatureInfo(accountName);
    dialog.setInsertIndex(info.insertPosition);
    dialog.cbSignaturSeparator->setChecked(info.separator);
    dialog.ShowSignature(accountName);
    return dialog.exec() == QDialog::Accepted;
}

// With a null browser the call only answers whether the account has a signature. Unlike the
// dialog's method of the same name it copies no pictures and gives the page no base address.
bool ShowSignature(const QString &accountName, Platform::WebView *browser)
{
    const TSignature sig = LoadSignature(accountName);
    if (!browser)
        return sig.found;
    browser->loadHtml(!sig.html.isEmpty() ? sig.html : !sig.plainPage.isEmpty() ? sig.plainPage : BuildHTMLPageCharset(QString()));
    return sig.found;
}
