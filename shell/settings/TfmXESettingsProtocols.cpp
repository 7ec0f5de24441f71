/*
 * Shows four kinds of log in a tabbed dialog and lets the user search, print, save and delete
 * them. Page 0 is the general log and page 3 the filter log, both fetched as text through
 * OpenLogFiles; pages 1 and 2 show a file for the account selected in the list beside the text.
 * Changing the tab runs ShowPage, which refills the account list where there is one, and text
 * reaches the memos through showLogText. The account pages share the global Konten, whose order
 * the list rows mirror, and m_filling silences the list's signals while code, not the user,
 * changes it. Ticking an account switches its logging and stores the account.
 */
#include "shell/settings/TfmXESettingsProtocols.h"

#include "core/FindDialog.h"

#include "core/AccountsFile.h"
#include "core/Protocol.h"
#include "core/RichEditEx.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"
#include "platform/FormSize.h"
#include "platform/SaveFile.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Returns the end of a log file as text, or an empty string when it can't be opened. A file of
// kMaxShownBytes + 100 bytes is read from offset 100, and then the first, probably cut, line is
// dropped.
QString readTail(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = f.size();
    if (size > TfmXESettingsProtocols::kMaxShownBytes)
        f.seek(size - TfmXESettingsProtocols::kMaxShownBytes);
    // The explicit limit also holds when the log grows after its size was taken.
    QByteArray bytes = f.read(TfmXESettingsProtocols::kMaxShownBytes);
    if (size > TfmXESettingsProtocols::kMaxShownBytes) {
        // The seek may land in the middle of a line or of a multi-byte UTF-8 character; dropping
        // everything up to the first line break removes both. Without a line break indexOf gives
        // -1, so mid(0) keeps the whole block.
        const int firstBreak = int(bytes.indexOf('\n'));
        bytes = bytes.mid(firstBreak + 1);
    }
    return QString::fromUtf8(bytes);
}

// Keeps the last kMaxShownBytes characters. Text from readTail already fits, since UTF-8 never
// decodes to more QChars than it has bytes, so the cut matters for the general and filter logs,
// which don't pass through readTail.
QString boundedText(const QString &text)
{
    constexpr qsizetype kMaxChars = TfmXESettingsProtocols::kMaxShownBytes;
    return text.size() > kMaxChars ? text.right(kMaxChars) : text;
}

} // namespace

// Builds the pages first, then connects the tab signal, shows page 0 and restores the stored
// geometry. The object name set here is also the key under which hideEvent stores size and place,
// so both must stay in step.
TfmXESettingsProtocols::TfmXESettingsProtocols(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmXESettingsProtocols"));
    setWindowTitle(QStringLiteral("Protokolle"));
    resize(900, 600);
    auto *column = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("<b>Protokolle</b><br>diverse Protokolle ansehen, speichern, drucken oder löschen"), this);
    column->addWidget(caption);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(bar);
    // The edit commands act on the text of the page shown (read-only: copying and marking are what remain).
    const auto editAction = [this](const char *name, const QString &caption, auto act) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        // The memo is looked up when the action fires, not when it is made, so one set of actions
        // serves all four pages.
        connect(a, &QAction::triggered, this, [this, act] { act(shownMemo()); });
        m_editActions << a;
        return a;
    };
    // The order of these six calls is a contract: updateEditActions pairs its flags with them by
    // position, and the toolbar and the context menu pick them by index.
    editAction("aUndo", QStringLiteral("Rückgängig"), [](QTextEdit *t) { t->undo(); });
    editAction("aCut", QStringLiteral("Ausschneiden"), [](QTextEdit *t) { t->cut(); });
    editAction("aCopy", QStringLiteral("Kopieren"), [](QTextEdit *t) { t->copy(); });
    editAction("aPaste", QStringLiteral("Einfügen"), [](QTextEdit *t) { t->paste(); });
    editAction("aDelete", QStringLiteral("Löschen"), [](QTextEdit *t) { t->textCursor().removeSelectedText(); });
    editAction("aSelectAll", QStringLiteral("Alles markieren"), [](QTextEdit *t) { t->selectAll(); });
    // The toolbar takes undo, cut, copy and paste; delete and select all are offered in the
    // context menu.
    for (QAction *a : m_editActions.mid(0, 4))
        bar->addAction(a);
    QAction *find = bar->addAction(QStringLiteral("Suchen..."), this, &TfmXESettingsProtocols::Find);
    find->setObjectName(QStringLiteral("aFind"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction *print = bar->addAction(QStringLiteral("Drucken"), this, &TfmXESettingsProtocols::Print);
    print->setObjectName(QStringLiteral("aPrint"));
    QAction *save = bar->addAction(QStringLiteral("Speichern unter..."), this, &TfmXESettingsProtocols::SaveAs);
    save->setObjectName(QStringLiteral("aSaveAs"));
    QAction *remove = bar->addAction(QStringLiteral("Protokoll löschen"), this, &TfmXESettingsProtocols::DeleteLog);
    remove->setObjectName(QStringLiteral("aDeleteLog"));
    m_pageActions = {find, print, save, remove};

    AdvOP = new QTabWidget(this);
    AdvOP->setObjectName(QStringLiteral("AdvOP"));
    column->addWidget(AdvOP, 1);
    const char *captions[] = {"Allgemein Protokoll", "Empfangsprotokoll", "Sendeprotokoll", "Protokoll Filterregeln"};
    for (int page = 0; page < 4; ++page) {
        AOPMemo[page] = new QTextEdit(this);
        AOPMemo[page]->setObjectName(QStringLiteral("AOPMemo%1").arg(page));
        AOPMemo[page]->setReadOnly(true);
        AOPMemo[page]->setAcceptRichText(false);
        AOPMemo[page]->setLineWrapMode(QTextEdit::NoWrap);
        AOPMemo[page]->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(AOPMemo[page], &QTextEdit::customContextMenuRequested, this, [this, page](const QPoint &at) {
            // The clipboard and the document can change without a selection change, so the states
            // are refreshed before the menu opens.
            updateEditActions();
            // The menu lives for this call only; its actions belong to the dialog and outlast it.
            QMenu popup(this);
            popup.setObjectName(QStringLiteral("PMText"));
            popup.addActions(m_editActions.mid(0, 4));
            popup.addAction(m_editActions.at(4));
            popup.addSeparator();
            popup.addAction(m_editActions.at(5));
            popup.addSeparator();
            popup.addActions(m_pageActions);
            popup.exec(AOPMemo[page]->viewport()->mapToGlobal(at));
        });
        connect(AOPMemo[page], &QTextEdit::selectionChanged, this, &TfmXESettingsProtocols::updateEditActions);
        QWidget *content = AOPMemo[page];
        // The two account pages get a splitter with the account list on the left; the tab then
        // holds the splitter instead of the bare memo.
        if (page == 1 || page == 2) {
            auto *split = new QSplitter(Qt::Horizontal, this);
            auto *list = new QTreeWidget(split);
            list->setObjectName(page == 1 ? QStringLiteral("lvAccountsReceive") : QStringLiteral("lvAccountsSend"));
            list->setHeaderLabels({QStringLiteral("Konto")});
            list->setColumnWidth(0, 160);
            list->setRootIsDecorated(false);
            split->addWidget(list);
            split->addWidget(AOPMemo[page]);
            split->setSizes({200, 700});
            (page == 1 ? lvAccountsReceive : lvAccountsSend) = list;
            connect(list, &QTreeWidget::currentItemChanged, this, [this, page] { ShowAccountLog(page); });
            connect(list, &QTreeWidget::itemChanged, this, [this, page](QTreeWidgetItem *item, int) { accountChecked(item, page); });
            content = split;
        }
        AdvOP->addTab(content, QString::fromUtf8(captions[page]));
    }
    // Connected only after all tabs exist: adding the first tab already makes it current, and
    // ShowPage would then run on a half-built dialog. That is why page 0 is shown by an explicit
    // call below.
    connect(AdvOP, &QTabWidget::currentChanged, this, &TfmXESettingsProtocols::ShowPage);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    TranslateForm(this);
    ShowPage(0);
    updateEditActions();
    // Size and place as the user left them (FormSize9.ini), within the screens there are now.
    if (const QString root = GetMailRootFolder(); !root.isEmpty()) {
        const TFormSize stored = ReadFormSize(root + QStringLiteral("FormSize9.ini"), objectName());
        if (stored.valid) {
            QList<QRect> screens;
            if (QGuiApplication::primaryScreen())
                screens << QGuiApplication::primaryScreen()->availableGeometry();
            for (QScreen *s : QGuiApplication::screens())
                screens << s->availableGeometry();
            setGeometry(BoundedGeometry(stored.geometry, screens, QSize(400, 300)));
            if (stored.maximized)
                setWindowState(windowState() | Qt::WindowMaximized);
        }
    }
}

// Stores size and place each time the dialog is hidden, which includes closing it. Nothing is
// stored without a mail root folder.
void TfmXESettingsProtocols::hideEvent(QHideEvent *event)
{
    if (const QString root = GetMailRootFolder(); !root.isEmpty()) {
        TFormSize size;
        // For a maximized window the normal geometry is kept, so that un-maximizing after the next
        // start gives back the earlier size.
        size.geometry = normalGeometry().isValid() ? normalGeometry() : geometry();
        size.maximized = isMaximized();
        WriteFormSize(root + QStringLiteral("FormSize9.ini"), objectName(), size);
    }
    QDialog::hideEvent(event);
}

// Enables the edit commands for the page shown. With a read-only memo only copy and select all can
// be enabled: given text but no selection, the row is off, off, off, off, off, on.
void TfmXESettingsProtocols::updateEditActions()
{
    const QTextEdit *t = shownMemo();
    const bool selection = t->textCursor().hasSelection();
    const bool writable = !t->isReadOnly();
    // One flag for each entry of m_editActions, in the same order; a new action needs its flag
    // here, or the loop reads past the array.
    const bool enabled[] = {writable && t->document()->isUndoAvailable(), writable && selection, selection,
                            writable && t->canPaste(), writable && selection, !t->document()->isEmpty()};
    for (int i = 0; i < m_editActions.size(); ++i)
        m_editActions.at(i)->setEnabled(enabled[i]);
}

// Builds a separate document of bold caption and plain log text, so the memo itself stays
// untouched. What is printed is the text shown, which for a large log is its tail.
void TfmXESettingsProtocols::Print()
{
    const int page = qBound(0, AdvOP->currentIndex(), 3);
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat title;
    title.setFontWeight(QFont::Bold);
    cursor.insertText(AdvOP->tabText(page) + QLatin1Char('\n'), title);
    // The empty format is passed on purpose; otherwise the log text would continue in the
    // caption's bold.
    cursor.insertText(AOPMemo[page]->toPlainText(), QTextCharFormat());
    QPrinter printer;
    printer.setDocName(AdvOP->tabText(page));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    if (dialog.exec() == QDialog::Accepted)
        document.print(&printer);
}

QString TfmXESettingsProtocols::NotActivatedText()
{
    return QStringLiteral("--- Das Protokoll für dieses Konto ist nicht aktiviert ---\n\nDas Protokoll wird mit dem Haken "
                          "am Kontonamen zukünftig aktiviert\n");
}

QString TfmXESettingsProtocols::AccountLogFile(const QString &accountName, int page)
{
    const QString root = GetMailRootFolder();
    if (root.isEmpty() || accountName.isEmpty())
        return QString();
    const QString file = QDir(root).filePath((page == 2 ? QStringLiteral("SMTP.") : QString()) + AccountFileBase(accountName) + QStringLiteral(".log"));
    // Being inside the root isn't enough; the file must lie directly in it. A base of "a/b" would
    // give the folder root/a, which differs from the root, and so an empty result.
    return Platform::isInsideFolder(file, root) && QFileInfo(file).path() == QDir(root).path() ? file : QString();
}

// Replaces the page's text, bounded in length, and moves the cursor to the end so that the newest
// lines are in view.
void TfmXESettingsProtocols::showLogText(int page, const QString &text)
{
    QTextEdit *memo = AOPMemo[page];
    memo->setPlainText(boundedText(text));
    memo->document()->setModified(false);
    memo->moveCursor(QTextCursor::End);
}

// An empty path or a missing file gives an empty page, so the result of AccountLogFile can be
// passed in unchecked.
void TfmXESettingsProtocols::showLogFile(int page, const QString &file)
{
    showLogText(page, QFileInfo(file).isFile() ? readTail(file) : QString());
}

// Reloads the page from its source each time its tab is chosen, so returning to a tab also
// refreshes it.
void TfmXESettingsProtocols::ShowPage(int page)
{
    if (page == 0 || page == 3) {
        showLogText(page, OpenLogFiles(page == 0 ? LogGeneral : LogFilter));
    } else if (page == 1 || page == 2) {
        FillAccountList(page == 1 ? lvAccountsReceive : lvAccountsSend);
        // Needed explicitly, because FillAccountList selects its item while the list's signals are
        // being ignored.
        ShowAccountLog(page);
    }
    updateEditActions();
}

// Rebuilds the list with one row per account in the order of Konten. accountIndex relies on that
// order, so the list must not be sorted or filtered.
void TfmXESettingsProtocols::FillAccountList(QTreeWidget *list)
{
    // Clearing, ticking and selecting all emit signals; without this flag setting a tick would
    // reach accountChecked as if the user had clicked.
    m_filling = true;
    list->clear();
    QTreeWidgetItem *select = nullptr;
    for (const TKonto &k : Konten) {
        auto *item = new QTreeWidgetItem(list, {k.AccountName});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, k.DoProtocol ? Qt::Checked : Qt::Unchecked);
        // The first account marked Standard wins; without one the first row is selected, and with
        // no accounts nothing is.
        if (k.Standard && !select)
            select = item;
    }
    if (!select)
        select = list->topLevelItem(0);
    if (select)
        list->setCurrentItem(select);
    m_filling = false;
}

// Turns a list row into an index into Konten, or -1 for no item or for a row beyond the accounts
// there are now. Callers must test for -1 before indexing.
int TfmXESettingsProtocols::accountIndex(QTreeWidgetItem *item) const
{
    if (!item)
        return -1;
    const int index = item->treeWidget()->indexOfTopLevelItem(item);
    return index >= 0 && size_t(index) < Konten.size() ? index : -1;
}

void TfmXESettingsProtocols::ShowAccountLog(int page)
{
    if (m_filling)
        return;
    QTreeWidget *list = page == 1 ? lvAccountsReceive : lvAccountsSend;
    const int index = accountIndex(list->currentItem());
    if (index < 0)
        return;
    const TKonto &k = Konten[size_t(index)];
    showLogFile(page, AccountLogFile(k.AccountName, page));
    // The note appears only when there is nothing to show: an account with logging off but an
    // earlier log still shows that log.
    if (!k.DoProtocol && AOPMemo[page]->document()->isEmpty())
        showLogText(page, NotActivatedText());
}

// Handles a tick set or removed by the user: asks first, then changes the account, the page's text
// and, when switching off, this page's log file, and finally stores the account.
void TfmXESettingsProtocols::accountChecked(QTreeWidgetItem *item, int page)
{
    if (m_filling)
        return;
    const int index = accountIndex(item);
    if (index < 0)
        return;
    TKonto &k = Konten[size_t(index)];
    const bool on = item->checkState(0) == Qt::Checked;
    // itemChanged reports any change to the item, not just its tick; when the tick agrees with the
    // account there is nothing to ask.
    if (on == k.DoProtocol)
        return;
    // Caption, instruction, content and icon of the box, in one text.
    const QString question = on ? QStringLiteral("Empfangs- und Versandprotokoll\nSoll das Protokoll aktiviert werden?\nFür das "
                                                 "markierte Konto wird zukünftig der Empfang und Versand protokolliert\n4")
                                : QStringLiteral("Empfangs- und Versandprotokoll\nSoll das Protokoll deaktiviert werden?\nFür "
                                                 "das markierte Konto wird zukünftig der Empfang und Versand nicht protokolliert\n4\n");
    if (NkDlg::TaskDialogFromText(question, mbYesNo, this) != mrYes) {
        // Putting the tick back emits itemChanged again; the flag keeps that from re-entering this
        // method.
        m_filling = true;
        item->setCheckState(0, on ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
        return;
    }
    k.DoProtocol = on;
    if (on) {
        showLogText(page, QString());
    } else {
        const QString file = AccountLogFile(k.AccountName, page);
        if (!file.isEmpty())
            QFile::remove(file);
        showLogText(page, NotActivatedText());
    }
    SaveAccountXML(k);
}

// On pages 0 and 3 the text is emptied only if ClearLog reports success. On the account pages the
// log of the selected account is removed; without a file the page stays as it is, including the
// note that logging is off.
void TfmXESettingsProtocols::DeleteLog()
{
    const int page = AdvOP->currentIndex();
    if (page == 0 || page == 3) {
        // Under the logs' own lock: a line written meanwhile neither survives nor is lost half-way.
        if (ClearLog(page == 0 ? LogGeneral : LogFilter))
            showLogText(page, QString());
        return;
    }
    QTreeWidget *list = page == 1 ? lvAccountsReceive : lvAccountsSend;
    const int index = accountIndex(list->currentItem());
    if (index < 0)
        return;
    const QString file = AccountLogFile(Konten[size_t(index)].AccountName, page);
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        QFile::remove(file);
        showLogText(page, QString());
    }
}

// Writes the text of the page shown as UTF-8, not a copy of the log file: of a log larger than
// kMaxShownBytes only the displayed tail is saved.
void TfmXESettingsProtocols::SaveAs()
{
    const int page = AdvOP->currentIndex();
    TMySaveDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Speichern unter..."));
    dialog.setNameFilter(QStringLiteral("Textdatei (*.txt)"));
    // A name typed without an extension is saved as a text file.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOverwritePrompt(true);
    dialog.setDirectory(States.PathInsertText);
    dialog.selectFile(QStringLiteral("Tolvar-RAW"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString file = dialog.fileName();
    if (file.isEmpty())
        return;
    QString error;
    if (!Platform::saveFileAtomically(file, AOPMemo[page]->toPlainText().toUtf8(), {}, &error))
        NkDlg::Msg(QStringLiteral("Die Datei konnte nicht gespeichert werden.\n") + error, MsgDlgType::Error, mbOK);
}

// Creates the search dialog on first use and afterwards just brings it back to the front. It is a
// child of this dialog, which therefore deletes it.
void TfmXESettingsProtocols::Find()
{
    if (!FindDialog1) {
        FindDialog1 = new TFindDialog(this);
        // Connected once, at creation. The page is read at each search, so after a tab change the
        // open search dialog works on the new page.
        connect(FindDialog1, &TFindDialog::findNext, this,
                [this] { RichEditFindNext(*FindDialog1, AOPMemo[AdvOP->currentIndex()]); });
    }
    FindDialog1->show();
    FindDialog1->raise();
    FindDialog1->activateWindow();
}
