/*
 * Builds and runs the dialogs for spelling options, the user's own dictionary, text blocks,
 * templates and template placeholders. The run functions fill a dialog from the ini file, show it
 * and write back only after it was accepted; the other dialogs keep a working copy in their
 * widgets, which the caller reads afterwards. In the template editor the document's modified flag
 * decides whether closing asks about saving, so colouring variables must leave that flag as it
 * was. Text files chosen for insertion share one size limit.
 */
#include "message/write/SettingsDialogs.h"
#include "message/write/EditorDialogs.h"

#include "core/OnlineHelp.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/SpellCheck.h"
#include "message/compose/Templates.h"
#include "platform/IniFile.h"
#include "platform/SaveFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

namespace {

// The largest text file the dialogs insert.
constexpr qint64 kMaxInsertedText = 16 * 1024 * 1024;

// OK and Abbrechen are connected to the virtual slots accept and reject, so an override such as
// TfmXEDialogFreeTextAdd::accept runs on OK and can keep the dialog open.
QDialogButtonBox *okCancel(QDialog *d)
{
    auto *box = new QDialogButtonBox(d);
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOk"));
    box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// The parent owns the button. The object name is the stable handle to it, independent of the
// German caption.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// ---- spelling ----

TfmXEDialogHunSpellOptions::TfmXEDialogHunSpellOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogHunSpellOptions"));
    setWindowTitle(QStringLiteral("Rechtschreibprüfung"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    DictionaryDir = new QLineEdit(this);
    DictionaryDir->setObjectName(QStringLiteral("DictionaryDir"));
    CBDictionary = new QComboBox(this);
    CBDictionary->setObjectName(QStringLiteral("CBDictionary"));
    // The rows keep the order of SpellDictionaryList(), because the row number itself is what
    // loading and saving exchange as selectedIndex.
    for (const auto &entry : SpellDictionaryList())
        CBDictionary->addItem(entry.first);
    CustomDictionaryDir = new QLineEdit(this);
    CustomDictionaryDir->setObjectName(QStringLiteral("CustomDictionaryDir"));
    form->addRow(QStringLiteral("Verzeichnis Wörterbücher"), DictionaryDir);
    form->addRow(QStringLiteral("Auswahl Wörterbuch für Rechtschreibprüfung"), CBDictionary);
    form->addRow(QStringLiteral("Verzeichnis eigenes Wörterbuch"), CustomDictionaryDir);
    layout->addLayout(form);
    IgnoreNumbers = new QCheckBox(QStringLiteral("Ignoriere Wörter mit Zahlen"), this);
    IgnoreCaps = new QCheckBox(QStringLiteral("Ignoriere Großbuchstaben"), this);
    CustomDic = new QCheckBox(QStringLiteral("Eigenes Wörterbuch für Rechtschreibprüfung"), this);
    Automatic = new QCheckBox(QStringLiteral("Nachricht vor dem Senden immer prüfen"), this);
    for (QCheckBox *c : {IgnoreNumbers, IgnoreCaps, CustomDic, Automatic})
        layout->addWidget(c);
    auto *edit = button(this, "btnCustomDic", QStringLiteral("eigenes Wörterbuch bearbeiten"));
    layout->addWidget(edit);
    // Works on the folder as it stands in the field at the click, even when it is not saved yet.
    // The word list has its own OK: once confirmed it is written at once, whatever happens to the
    // options dialog afterwards.
    connect(edit, &QPushButton::clicked, this, [this] {
        const QString file = QDir::cleanPath(QDir(CustomDictionaryDir->text()).filePath(QStringLiteral("custom.dic")));
        QFile f(file);
        if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
            NkDlg::Msg(QStringLiteral("Datei %1 nicht vorhanden").arg(file), MsgDlgType::Information, mbOK);
            return;
        }
        // Blank lines are dropped, among them the empty part behind the final line break. An
        // emptied list is written as a single line break and therefore comes back as an empty
        // list.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        f.close();
        TfmXEDialogCustomDir d(lines, this);
        if (d.exec() == QDialog::Accepted)
            Platform::saveFileAtomically(file, (d.lines().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    });
    layout->addWidget(okCancel(this));
}

void TfmXEDialogHunSpellOptions::LoadSpellOptions(Platform::IniFile &ini)
{
    // The leading "::" picks the free function; without it the name would mean this method. The
    // same holds for the save call below.
    const TSpellOptions o = ::LoadSpellOptions(ini);
    DictionaryDir->setText(o.dictDir);
    CustomDictionaryDir->setText(o.custDictDir);
    const int count = int(SpellDictionaryList().size());
    // -1 chooses by the interface language; an index beyond the list shows no selection.
    CBDictionary->setCurrentIndex(o.selectedIndex < 0 ? EffectiveDictionaryIndex(-1) : o.selectedIndex < count ? o.selectedIndex : -1);
    IgnoreCaps->setChecked(o.ignoreAllCaps);
    IgnoreNumbers->setChecked(o.ignoreWordsWithNumbers);
    CustomDic->setChecked(o.customDic);
    // This switch comes from the running program's States and not from the spelling options read
    // above.
    Automatic->setChecked(States.Automatic);
}

void TfmXEDialogHunSpellOptions::SaveSpellOptions(Platform::IniFile &ini)
{
    TSpellOptions o;
    o.dictDir = DictionaryDir->text();
    o.custDictDir = CustomDictionaryDir->text();
    // Without a selection this is -1, the value that LoadSpellOptions takes as "choose by the
    // interface language".
    o.selectedIndex = CBDictionary->currentIndex();
    o.ignoreAllCaps = IgnoreCaps->isChecked();
    o.ignoreWordsWithNumbers = IgnoreNumbers->isChecked();
    o.customDic = CustomDic->isChecked();
    ::SaveSpellOptions(ini, o);
    // Changing States first makes the new setting count at once in the running program; the ini
    // entry is written only when the box really differs from it.
    if (Automatic->isChecked() != States.Automatic) {
        States.Automatic = Automatic->isChecked();
        ini.writeBool(CurrentUser, QStringLiteral("Automatic"), States.Automatic);
    }
    // Comes last, so that the spelling options and the switch go out together.
    ini.updateFile();
}

void TfmXEDialogHunSpellOptions::showEvent(QShowEvent *event)
{
    // Opened from a busy editor (a check, a load): the dialog is worked with the normal pointer. The
    // busy cursor is changed, not popped, so the opener's own restore still ends it.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::ArrowCursor);
    QDialog::showEvent(event);
}

// True only when the user confirmed and the values were handed to the ini file. After a cancel
// SaveSpellOptions does not run, so neither the ini entries nor States take over what was typed.
bool RunSpellOptionsDialog(QWidget *parent, Platform::IniFile &ini)
{
    TfmXEDialogHunSpellOptions d(parent);
    d.LoadSpellOptions(ini);
    if (d.exec() != QDialog::Accepted)
        return false;
    d.SaveSpellOptions(ini);
    return true;
}

TfmXEDialogCustomDir::TfmXEDialogCustomDir(const QStringList &lines, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogCustomDir"));
    setWindowTitle(QStringLiteral("eigenes Wörterbuch bearbeiten "));
    auto *layout = new QHBoxLayout(this);
    ListItems = new QListWidget(this);
    ListItems->setObjectName(QStringLiteral("ListItems"));
    // The list widget holds the working copy of the words. Nothing here touches the file; the
    // caller fetches lines() after OK and writes them.
    ListItems->addItems(lines);
    layout->addWidget(ListItems, 1);
    auto *side = new QVBoxLayout;
    auto *add = button(this, "btnAdd", QStringLiteral("Hinzufügen"));
    auto *edit = button(this, "btnEdit", QStringLiteral("Bearbeiten"));
    auto *del = button(this, "btnDelete", QStringLiteral("Löschen"));
    for (QPushButton *b : {add, edit, del})
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(okCancel(this));
    layout->addLayout(side);
    connect(add, &QPushButton::clicked, this, [this] { addEntry(); });
    connect(edit, &QPushButton::clicked, this, [this] { editEntry(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteEntry(); });
    // Editing and deleting need a current entry. The check follows each change of the current row
    // and is also run once by hand below, because the starting state sends no signal.
    auto enable = [this, edit, del] {
        edit->setEnabled(ListItems->currentItem());
        del->setEnabled(ListItems->currentItem());
    };
    connect(ListItems, &QListWidget::currentRowChanged, this, enable);
    enable();
}

// Reads the words back in the order shown, with added entries at the end.
QStringList TfmXEDialogCustomDir::lines() const
{
    QStringList out;
    for (int i = 0; i < ListItems->count(); ++i)
        out << ListItems->item(i)->text();
    return out;
}

namespace {
void warnEmptyEntry()
{
    NkDlg::TaskDialogParams warn;
    warn.caption = QStringLiteral("Eintrag");
    warn.instruction = QStringLiteral("Fehlerhafte Eingabe");
    warn.type = MsgDlgType::Warning;
    NkDlg::TaskDialog(warn);
}
} // namespace

void TfmXEDialogCustomDir::addEntry()
{
    QString value;
    // False means the query was cancelled. That ends quietly, while a confirmed but blank entry
    // gets the warning.
    if (!InputQueryStyled(QStringLiteral("Eintrag"), QStringLiteral("Geben Sie die Adresse oder Domain ein:"), value))
        return;
    if (value.trimmed().isEmpty()) {
        warnEmptyEntry();
        return;
    }
    ListItems->addItem(value.trimmed());
}

void TfmXEDialogCustomDir::editEntry()
{
    QListWidgetItem *item = ListItems->currentItem();
    if (!item)
        return;
    // The query starts with the present text. Cancelling or confirming a blank leaves the entry
    // unchanged, and a new text keeps its place in the list.
    QString value = item->text();
    if (!InputQueryStyled(QStringLiteral("Eintrag"), QStringLiteral("Geben Sie die Adresse oder Domain ein:"), value))
        return;
    if (value.trimmed().isEmpty()) {
        warnEmptyEntry();
        return;
    }
    item->setText(value.trimmed());
}

void TfmXEDialogCustomDir::deleteEntry()
{
    // Destroying an item also takes it out of its list widget; with no current item this deletes
    // null, which does nothing.
    delete ListItems->currentItem();
}

// ---- text block ----

TfmXEDialogFreeTextAdd::TfmXEDialogFreeTextAdd(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogFreeTextAdd"));
    setWindowTitle(QStringLiteral("Textbaustein bearbeiten"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    eBezeichnung = new QLineEdit(this);
    eBezeichnung->setObjectName(QStringLiteral("eBezeichnung"));
    eBezeichnung->setToolTip(QStringLiteral("Dieser Text wird für die Menübezeichnung verwandt"));
    form->addRow(QStringLiteral("Bezeichnung:"), eBezeichnung);
    layout->addLayout(form);
    reFreeText = new QPlainTextEdit(this);
    reFreeText->setObjectName(QStringLiteral("reFreeText"));
    layout->addWidget(reFreeText, 1);
    auto *insert = button(this, "btnInsertText", QStringLiteral("Text einfügen"));
    layout->addWidget(insert);
    // The file goes in at the text's caret: offered while the text is the active control (the button
    // takes no focus, so a click keeps the text active).
    insert->setFocusPolicy(Qt::NoFocus);
    insert->setEnabled(false);
    // The application object outlives the dialog, so the button is given as context and the
    // connection ends with it. Focus that leaves for another window, or for none, is ignored:
    // while the file dialog is open the button keeps its state.
    connect(qApp, &QApplication::focusChanged, insert, [this, insert](QWidget *, QWidget *now) {
        if (now && now->window() == this)
            insert->setEnabled(now == reFreeText);
    });
    connect(insert, &QPushButton::clicked, this, [this] {
        TMyOpenDialog dialog(this);
        dialog.setNameFilters({QStringLiteral("Textdatei (*.txt)"), QStringLiteral("Alle Dateien (*)")});
        dialog.setDirectory(States.PathInsertText);
        dialog.selectFile(QStringLiteral("*.txt"));
        if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
            return;
        const QString file = dialog.fileName();
        QByteArray bytes;
        if (!ReadInsertedTextFile(file, kMaxInsertedText, bytes))
            return;
        // Read in the system's 8-bit encoding, unlike the template editor, which reads its files
        // as UTF-8. A selection in the text is replaced.
        reFreeText->insertPlainText(QString::fromLocal8Bit(bytes));
        // Reached only after a successful read, so a cancelled or failed choice does not change
        // the remembered folder.
        RememberInsertTextFolder(file);
    });
    // A click on a web address in the text opens it.
    reFreeText->viewport()->installEventFilter(this);
    layout->addWidget(okCancel(this));
    resize(480, 360);
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogFreeTextAdd"));
}

// Finds the web or mail address under a point in the text, or returns an empty string. The point
// is turned into the nearest caret position, and each address in that paragraph is tested against
// its column.
QString TfmXEDialogFreeTextAdd::linkAt(const QPoint &pos) const
{
    const QTextCursor at = reFreeText->cursorForPosition(pos);
    const QString line = at.block().text();
    const int column = at.positionInBlock();
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|mailto:|www\.)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = address.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The end counts as inside: a click on the right half of the last letter puts the caret
        // behind it, at capturedEnd().
        if (column >= m.capturedStart() && column <= m.capturedEnd()) {
            QString link = m.captured();
            while (!link.isEmpty() && QStringLiteral(".,;:!?)]'").contains(link.back()))
                link.chop(1);
            return link.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? QStringLiteral("http://") + link : link;
        }
    }
    return {};
}

bool TfmXEDialogFreeTextAdd::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse events go to the viewport, not to the text widget itself, so that is the object
    // watched. Waiting for the release lets a drag finish first: if it selected text, no link is
    // opened.
    if (watched == reFreeText->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && !reFreeText->textCursor().hasSelection()) {
            const QString link = linkAt(mouse->position().toPoint());
            if (!link.isEmpty())
                OpenWebAddress(link, this);
        }
    }
    // The click is passed on even after a link was opened, so the text widget still does its own
    // mouse handling.
    return QDialog::eventFilter(watched, event);
}

// Stands between OK and closing: on a missing name or text it warns, puts the focus on the field
// concerned and returns without calling the base, which keeps the dialog open. A name of blanks
// counts as missing, whereas the text only has to hold some character.
void TfmXEDialogFreeTextAdd::accept()
{
    if (eBezeichnung->text().trimmed().isEmpty()) {
        NkDlg::Msg(QStringLiteral("Der Textbaustein muss eine Bezeichnung haben."), MsgDlgType::Warning, mbOK);
        eBezeichnung->setFocus();
        return;
    }
    if (reFreeText->toPlainText().isEmpty()) {
        NkDlg::Msg(QStringLiteral("Kein Text im Baustein."), MsgDlgType::Warning, mbOK);
        reFreeText->setFocus();
        return;
    }
    // The name serves as a menu caption, where "&" would mark the next letter as shortcut and not
    // be shown. "Gruß & Dank" is kept as "Gruß  Dank", with both blanks.
    eBezeichnung->setText(eBezeichnung->text().remove(QLatin1Char('&')));
    QDialog::accept();
}

// ---- template editor ----

TfmXEDialogTemplateAdd::TfmXEDialogTemplateAdd(TPatterns &patterns, QWidget *parent) : QDialog(parent), m_patterns(patterns)
{
    // The edit page holds the template with its variables, the second page shows the text with
    // them replaced, and the list on the right supplies variables to insert. Only the edit page's
    // document is ever returned or saved.
    setObjectName(QStringLiteral("fmXEDialogTemplateAdd"));
    setWindowTitle(QStringLiteral("Vorlage bearbeiten"));
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    auto *insertVar = button(this, "btnInsertVariable", QStringLiteral("Variable einfügen"));
    auto *open = button(this, "btnOpen", QStringLiteral("Öffnen..."));
    auto *saveAs = button(this, "btnSaveAs", QStringLiteral("Speichern unter..."));
    auto *wrap = new QCheckBox(QStringLiteral("Zeilenumbruch"), this);
    wrap->setObjectName(QStringLiteral("cbWordWrap"));
    wrap->setChecked(true);
    auto *contents = button(this, "btnContents", QStringLiteral("Inhalt"));
    connect(contents, &QPushButton::clicked, this, [this] { ShowHelpTopic(4050, this); });
    for (QWidget *wdg : std::initializer_list<QWidget *>{insertVar, open, saveAs, wrap, contents})
        tools->addWidget(wdg);
    tools->addStretch(1);
    layout->addLayout(tools);
    auto *middle = new QHBoxLayout;
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl"));
    re = new QTextEdit(pages);
    re->setObjectName(QStringLiteral("re"));
    // Pasted text loses its formatting, so the colours in the document come from this class alone
    // and text() gives what the user sees.
    re->setAcceptRichText(false);
    reView = new QTextEdit(pages);
    reView->setObjectName(QStringLiteral("reView"));
    reView->setReadOnly(true);
    pages->addTab(re, QStringLiteral("Bearbeiten"));
    pages->addTab(reView, QStringLiteral("Ansicht Vorlagen"));
    middle->addWidget(pages, 2);
    lvTemplate = new QTreeWidget(this);
    lvTemplate->setObjectName(QStringLiteral("lvTemplate"));
    lvTemplate->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Name")});
    lvTemplate->setRootIsDecorated(false);
    // The name must stay in the second column, since InsertVariable builds the placeholder from
    // column 1.
    for (const TPattern &p : m_patterns.Items)
        new QTreeWidgetItem(lvTemplate, {p.text, p.name});
    // Both columns as wide as their texts, and the list wide enough for both: a cut name is no use.
    lvTemplate->resizeColumnToContents(0);
    lvTemplate->resizeColumnToContents(1);
    // The sum of both columns, the frame on either side, room for a vertical scroll bar and 4
    // spare pixels.
    lvTemplate->setMinimumWidth(lvTemplate->header()->length() + 2 * lvTemplate->frameWidth()
                                + lvTemplate->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    middle->addWidget(lvTemplate, 1);
    layout->addLayout(middle, 1);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(status);
    auto *close = button(this, "btnClose", QStringLiteral("Schließen"));
    layout->addWidget(close, 0, Qt::AlignRight);

    // Reject leads to done(), where unsaved changes are asked about; the button must not close the
    // window by another way.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(insertVar, &QPushButton::clicked, this, [this] { InsertVariable(); });
    connect(lvTemplate, &QTreeWidget::itemDoubleClicked, this, [this] { InsertVariable(); });
    connect(lvTemplate, &QTreeWidget::itemClicked, this, [this] { pages->setCurrentIndex(0); });
    // "Variable einfügen" needs the edit page and a chosen variable.
    auto insertEnabled = [this, insertVar] { insertVar->setEnabled(pages->currentIndex() == 0 && lvTemplate->currentItem()); };
    insertEnabled();
    connect(lvTemplate, &QTreeWidget::currentItemChanged, this, insertEnabled);
    // The variable list works only with the edit page. Each page change renews the preview, so
    // text typed since the last visit is in it.
    connect(pages, &QTabWidget::currentChanged, this, [this, insertEnabled](int index) {
        lvTemplate->setEnabled(index == 0);
        insertEnabled();
        UpdatePreview();
    });
    connect(wrap, &QCheckBox::toggled, this, [this](bool on) {
        re->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        // Copies the mode from the edit page, so both pages wrap alike.
        reView->setLineWrapMode(re->lineWrapMode());
    });
    connect(re, &QTextEdit::cursorPositionChanged, this, [this] {
        status->setText(statusText());
        // What is typed is plain text: behind a red variable the cursor would take its colour.
        if (!re->textCursor().hasSelection()) {
            // Done only without a selection, because setting the current format would otherwise
            // recolour the selected text and count as a change to it.
            QTextCharFormat plain;
            plain.setForeground(Qt::black);
            re->setCurrentCharFormat(plain);
        }
    });
    connect(open, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Öffnen"), QString(),
                                                          QStringLiteral("Alle Dateien (*);;Textdatei (*.txt)"));
        QByteArray bytes;
        // The file goes in at the caret and replaces just a selection, not the whole template. An
        // empty name means the choice was cancelled.
        if (!file.isEmpty() && ReadInsertedTextFile(file, kMaxInsertedText, bytes))
            re->textCursor().insertText(QString::fromUtf8(bytes));
    });
    connect(saveAs, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Speichern unter..."), QString(),
                                                          QStringLiteral("Alle Dateien (*);;Textdatei (*.txt)"));
        QString error;
        // Writes a copy to the chosen file. The modified flag is not touched, so closing still
        // asks whether the template itself is to be saved.
        if (!file.isEmpty() && !SaveTemplateText(file, text(), &error))
            NkDlg::Msg(error, MsgDlgType::Error, mbOK);
    });
    resize(760, 480);
}

// Loads a template as the unchanged starting state. Colouring needs the new text in place, and the
// flag is cleared last, so none of the steps before it can make the text look edited.
void TfmXEDialogTemplateAdd::setText(const QString &text)
{
    re->setPlainText(text);
    MarkAll();
    UpdatePreview();
    re->document()->setModified(false);
}

// Plain text only: the red of the variables is a display aid and is not part of the template.
QString TfmXEDialogTemplateAdd::text() const
{
    return re->toPlainText();
}

void TfmXEDialogTemplateAdd::setModified(bool modified)
{
    re->document()->setModified(modified);
}

bool TfmXEDialogTemplateAdd::isModified() const
{
    return re->document()->isModified();
}

// Recolours the whole document: everything black first, which clears red from text that is no
// variable any more, then each occurrence of a known key red.
void TfmXEDialogTemplateAdd::MarkAll()
{
    // Format changes count as edits of the document, so the flag is noted here and put back at the
    // end. Without that, colouring alone would bring up the question about saving.
    const bool modified = re->document()->isModified();
    QTextCursor all(re->document());
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    all.mergeCharFormat(plain);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    // Offsets in this string can be used as cursor positions, because a paragraph break takes one
    // place in both.
    const QString t = re->toPlainText();
    for (const TPattern &p : m_patterns.Items) {
        // The search goes on behind the hit: with the key "%Name%" in "Hallo %Name%!" places 6 to
        // 12 turn red and the next search starts at 12. An empty key is found at every place
        // without moving on, so the loop condition ends it at once.
        for (qsizetype at = t.indexOf(p.key); at >= 0 && !p.key.isEmpty(); at = t.indexOf(p.key, at + p.key.size())) {
            QTextCursor c(re->document());
            c.setPosition(int(at));
            c.setPosition(int(at + p.key.size()), QTextCursor::KeepAnchor);
            c.mergeCharFormat(red);
        }
    }
    re->document()->setModified(modified);
}

void TfmXEDialogTemplateAdd::UpdatePreview()
{
    // Works on a copy of the text; the placeholders on the edit page stay as they are.
    reView->setPlainText(m_patterns.ReplaceAll(re->toPlainText()));
}

// Serves both the button and a double click in the list, so it checks page and selection itself
// and does not rely on the button being disabled.
void TfmXEDialogTemplateAdd::InsertVariable()
{
    QTreeWidgetItem *item = lvTemplate->currentItem();
    if (pages->currentIndex() != 0 || !item)
        return;
    QTextCursor c = re->textCursor();
    QTextCharFormat red;
    red.setForeground(Qt::red);
    // The name is put between percent signs, "Name" becoming "%Name%", and a selection in the text
    // is replaced by it.
    c.insertText(QLatin1Char('%') + item->text(1) + QLatin1Char('%'), red);
    // The red format must end with the placeholder. It is reset on the cursor and again on the
    // editor once the cursor is set, so what is typed next is not red.
    c.setCharFormat(QTextCharFormat());
    re->setTextCursor(c);
    re->setCurrentCharFormat(QTextCharFormat());
    // The list or the button may hold the focus now; typing should go on behind the placeholder.
    re->setFocus();
}

// Line and column count from 1, and the last number is the length of the whole text; an empty
// template shows "Z 1   S 1   -0". A line here is a paragraph, so wrapping on screen does not
// change the count.
QString TfmXEDialogTemplateAdd::statusText() const
{
    const QTextCursor c = re->textCursor();
    return QString::asprintf("Z %-3d S %-3d -%d", c.blockNumber() + 1, c.positionInBlock() + 1, int(re->toPlainText().size()));
}

// The one place where closing is decided, since accept and reject both end here. The result tells
// the caller what to do: Accepted means take over the text, Rejected means drop it.
void TfmXEDialogTemplateAdd::done(int result)
{
    // While the question is open its message loop can deliver another request to close; m_asking
    // lets that one through and keeps a second question from opening on top of the first.
    if (m_asking || result == QDialog::Accepted || !isModified()) {
        QDialog::done(result);
        return;
    }
    m_asking = true;
    const int answer = NkDlg::Msg(QStringLiteral("Wollen Sie die Änderungen speichern?"), MsgDlgType::Confirmation, mbYesNoCancel);
    m_asking = false;
    // Yes turns a reject into Accepted, so the caller stores the text just as after a direct
    // accept. This method writes no file.
    if (answer == mrYes)
        QDialog::done(QDialog::Accepted);
    else if (answer == mrNo)
        QDialog::done(QDialog::Rejected);
    // Cancel: the editor stays open with its text.
}

bool SaveTemplateText(const QString &path, const QString &text, QString *error)
{
    // Never erase first: the old template stays whole until the new one is on the disk.
    return Platform::saveFileAtomically(path, text.toUtf8(), {}, error);
}

// ---- placeholders ----

TfmXEDialogTemplateKeys::TfmXEDialogTemplateKeys(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogTemplateKeys"));
    setWindowTitle(QStringLiteral("Bezeichner und Einträge für Vorlagen bearbeiten"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    VLECustom = new QTableWidget(0, 2, tabs);
    VLECustom->setObjectName(QStringLiteral("VLECustom"));
    VLECustom->setHorizontalHeaderLabels({QStringLiteral("Bezeichner"), QStringLiteral("Eintrag")});
    VLECustom->horizontalHeader()->setStretchLastSection(true);
    VLEConst = new QTableWidget(0, 2, tabs);
    VLEConst->setObjectName(QStringLiteral("VLEConst"));
    VLEConst->setHorizontalHeaderLabels({QStringLiteral("Bezeichner"), QStringLiteral("Anzeige")});
    VLEConst->horizontalHeader()->setStretchLastSection(true);
    // The constant placeholders are for looking at only: the table cannot be edited, and
    // RunTemplateKeysDialog does not write it back.
    VLEConst->setEnabled(false);
    auto *custom = new QWidget(tabs);
    auto *cl = new QVBoxLayout(custom);
    // Copy, Cut, Paste and Undo work on the cell being edited, else on the current cell's text.
    auto *edits = new QHBoxLayout;
    // While a cell is being edited the table holds a line edit with the focus. If the focus is on
    // the table itself or outside it, the cast or the test gives null and the buttons act on the
    // cell as a whole.
    const auto cellEditor = [this]() -> QLineEdit * {
        QWidget *focus = QApplication::focusWidget();
        return focus && VLECustom->isAncestorOf(focus) ? qobject_cast<QLineEdit *>(focus) : nullptr;
    };
    // Writes a cell and remembers its former text, which makes one step of undo. Rows added with
    // the button have no items yet, so a missing one is created first and its former text is
    // empty.
    const auto setCell = [this](QTableWidgetItem *item, int row, int column, const QString &text) {
        if (!item) {
            item = new QTableWidgetItem;
            VLECustom->setItem(row, column, item);
        }
        m_undo = {row, column, item->text()};
        item->setText(text);
    };
    // kind selects the action in the click handler below, for an open cell editor as well as for a
    // whole cell: 0 copies, 1 cuts, 2 pastes and 3 undoes.
    struct Edit { const char *name; const char *caption; int kind; };
    for (const Edit &e : {Edit{"btnCopy", "Kopieren", 0}, Edit{"btnCut", "Ausschneiden", 1}, Edit{"btnPaste", "Einfügen", 2},
                          Edit{"btnUndo", "Rückgängig", 3}}) {
        auto *b = button(custom, e.name, QString::fromUtf8(e.caption));
        b->setFocusPolicy(Qt::NoFocus); // the cell editor keeps the focus
        edits->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, kind = e.kind, cellEditor, setCell] {
            // An open editor has its own selection and undo history, so the action goes there and
            // the table's own undo record stays untouched.
            if (QLineEdit *editor = cellEditor()) {
                switch (kind) {
                case 0: editor->copy(); break;
                case 1: editor->cut(); break;
                case 2: editor->paste(); break;
                default: editor->undo(); break;
                }
                return;
            }
            const int row = VLECustom->currentRow(), column = VLECustom->currentColumn();
            if (kind == 3) {
                if (m_undo.row >= 0 && m_undo.row < VLECustom->rowCount()) {
                    QTableWidgetItem *item = VLECustom->item(m_undo.row, m_undo.column);
                    // A copy is needed because setCell overwrites m_undo with the text being
                    // replaced. After "alt" was cut, the record holds "alt"; setCell writes it
                    // back and notes the empty text, and the record is then reset.
                    const auto before = m_undo;
                    setCell(item, before.row, before.column, before.text);
                    m_undo = {};
                }
                return;
            }
            // Without a current cell both values are -1 and there is nothing to act on.
            if (row < 0 || column < 0)
                return;
            QTableWidgetItem *item = VLECustom->item(row, column);
            // Cutting is copying followed by clearing, so kind 1 passes both tests, and the
            // clipboard must be filled before the text is gone. A cell without an item leaves the
            // clipboard as it was.
            if (kind <= 1 && item)
                QApplication::clipboard()->setText(item->text());
            if (kind == 1 && item)
                setCell(item, row, column, QString());
            if (kind == 2)
                setCell(item, row, column, QApplication::clipboard()->text());
        });
    }
    edits->addStretch(1);
    cl->addLayout(edits);
    cl->addWidget(VLECustom);
    auto *row = new QHBoxLayout;
    auto *add = button(custom, "btnAddRow", QStringLiteral("Hinzufügen"));
    auto *del = button(custom, "btnDeleteRow", QStringLiteral("Löschen"));
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch(1);
    cl->addLayout(row);
    connect(add, &QPushButton::clicked, this, [this] { VLECustom->insertRow(VLECustom->rowCount()); });
    connect(del, &QPushButton::clicked, this, [this] {
        // The current row is -1 when no cell is current.
        if (VLECustom->currentRow() >= 0)
            VLECustom->removeRow(VLECustom->currentRow());
    });
    tabs->addTab(custom, QStringLiteral("Eigene Bezeichner"));
    tabs->addTab(VLEConst, QStringLiteral("Konstante Bezeichner"));
    layout->addWidget(tabs, 1);
    layout->addWidget(okCancel(this));
    resize(520, 400);
}

namespace {

// Replaces the table's rows with one for each "name=value" line. Only the first "=" separates, so
// "a=b=c" becomes "a" and "b=c"; a line without one is taken as a name with an empty entry.
void fillTable(QTableWidget *table, const QStringList &values)
{
    table->setRowCount(0);
    for (const QString &line : values) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(eq < 0 ? line : line.left(eq)));
        table->setItem(row, 1, new QTableWidgetItem(eq < 0 ? QString() : line.mid(eq + 1)));
    }
}

} // namespace

// Edits the CUSTOM section of the given ini file, with DEFAULT shown beside it. A caller may pass
// its own exec, which gets the filled dialog and answers whether to save; an empty one runs the
// dialog modally. False can mean a cancel as well as an update of the file that did not succeed.
bool RunTemplateKeysDialog(QWidget *parent, const QString &iniFile, const std::function<bool(TfmXEDialogTemplateKeys &)> &exec)
{
    Platform::IniFile ini(iniFile);
    TfmXEDialogTemplateKeys d(parent);
    fillTable(d.VLEConst, ini.readSectionValues(QStringLiteral("DEFAULT")));
    fillTable(d.VLECustom, ini.readSectionValues(QStringLiteral("CUSTOM")));
    const bool ok = exec ? exec(d) : d.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    // The section is emptied and written anew from the table; otherwise keys that were deleted or
    // renamed in the dialog would stay in the file.
    ini.eraseSection(QStringLiteral("CUSTOM"));
    QStringList seen;
    for (int r = 0; r < d.VLECustom->rowCount(); ++r) {
        // Cells never filled in have no item and are read as empty. The key is trimmed, while the
        // value keeps its blanks.
        const QString key = d.VLECustom->item(r, 0) ? d.VLECustom->item(r, 0)->text().trimmed() : QString();
        const QString value = d.VLECustom->item(r, 1) ? d.VLECustom->item(r, 1)->text() : QString();
        // Keys are unique: the first row of a key wins.
        if (key.isEmpty() || seen.contains(key, Qt::CaseInsensitive))
            continue;
        // Case does not count in the comparison: of the rows "Firma", "firma" and an empty key
        // only "Firma" is written.
        seen << key;
        ini.writeString(QStringLiteral("CUSTOM"), key, value);
    }
    return ini.updateFile();
}
