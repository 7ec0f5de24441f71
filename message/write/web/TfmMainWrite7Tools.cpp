// The editor's tools beyond writing: its size in FormSize9.ini, printing, the source view, the business
// card, the background, translation, help entries, the recipient history and the contact list's
// columns, sorting, view and drag and drop.
#include "message/write/web/TfmMainWrite7.h"
#include "message/write/web/RibbonRows.h"

#include "core/AccountTable.h"
#include "core/AddressBookService.h"
#include "core/OnlineHelp.h"
#include "core/Translation.h"
#include "core/TextHtml.h"
#include "core/TextHtmlEnvironment.h"
#include "platform/MessageNumbers.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/output/PrintPage.h"
#include "message/output/TfmXEDialogGoogleTranslate.h"
#include "message/output/web/PrintJob.h"
#include "message/output/web/TfmXEDialogShowText.h"
#include "message/output/web/TranslatePanel.h"
#include "message/write/DraggedMails.h"
#include "message/write/EditorText.h"
#include "message/write/TfmXEDialogWriteBackGround.h"
#include "platform/FormSize.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "platform/web/WebView.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QCursor>
#include <QLayout>

#include <algorithm>

namespace {

// RestoreFormSize and SaveFormSize both use this section name. If it changes, sizes already stored
// under it are no longer found and windows open at their default size.
const QString kFormSection = QStringLiteral("fmSend");

// The address comes from the environment's hook when one is set. The fixed address is the fallback
// while the hook is empty, so the menu entry has a target either way.
QString toolsProductAddress()
{
    const TextHtmlEnvironment &env = textHtmlEnvironment();
    return env.productWebAddress ? env.productWebAddress() : QStringLiteral("https://www.tolvar.de");
}

// FormSize9.ini of the mail folder; empty while no user's folder is set.
QString toolsFormSizeFile()
{
    if (UserBaseFolder.isEmpty())
        return {};
    // The file name below is joined on without a separator, so the root folder has to end with
    // one. An empty root gives an empty path, which the callers take as "no file".
    const QString root = GetMailRootFolder();
    return root.isEmpty() ? QString() : root + QStringLiteral("FormSize9.ini");
}

// The type of the QVariant decides how a value is stored: a bool goes through writeBool, anything
// else through toInt, so text that is no number would end up as 0. Callers must therefore pass a
// real bool for a switch that toolsReadBool reads back. Without an options store the value is
// dropped silently.
void toolsWrite(const QString &section, const QString &key, const QVariant &value)
{
    if (!OptionsIni)
        return;
    if (value.typeId() == QMetaType::Bool)
        OptionsIni->writeBool(section, key, value.toBool());
    else
        OptionsIni->writeInteger(section, key, value.toInt());
    // The file is updated after each single value, so a setting is not held back until the window
    // closes.
    OptionsIni->updateFile();
}

bool toolsReadBool(const QString &section, const QString &key, bool def)
{
    return OptionsIni ? OptionsIni->readBool(section, key, def) : def;
}

} // namespace

// ---- window size ----

void TfmMainWrite7::RestoreFormSize()
{
    const QString file = toolsFormSizeFile();
    if (file.isEmpty() || !QFile::exists(file))
        return;
    const TFormSize stored = ReadFormSize(file, kFormSection);
    // Just the size is taken over, neither the stored position nor the maximized flag. expandedTo
    // raises each side by itself: a stored 350 x 500 opens as 400 x 500. A stored entry without
    // width or height leaves the window as it is.
    if (stored.valid && stored.geometry.width() > 0 && stored.geometry.height() > 0)
        resize(stored.geometry.size().expandedTo(QSize(400, 300)));
}

// Counterpart of RestoreFormSize. If ClampToScreen shrank the window and the size is still the
// shrunk one, the size from before is written instead. Once the person has resized the window, the
// two differ and the new size is kept.
void TfmMainWrite7::SaveFormSize()
{
    const QString file = toolsFormSizeFile();
    if (file.isEmpty() || !QFileInfo(file).absoluteDir().exists())
        return;
    TFormSize size;
    // For a maximized window normalGeometry is the geometry it returns to, so the full-screen size
    // does not become the stored one. It can be invalid, and then the current geometry stands in.
    size.geometry = normalGeometry().isValid() ? normalGeometry() : geometry();
    // A size the screen forced (a window placed further down or right) is not the user's: keeping it
    // would make every later editor smaller still.
    if (m_clampedSize.isValid() && size.geometry.size() == m_clampedSize && m_sizeBeforeClamp.isValid())
        size.geometry.setSize(m_sizeBeforeClamp);
    size.maximized = isMaximized();
    size.valid = true;
    WriteFormSize(file, kFormSection, size);
}

// The window's top left corner stays and its right and bottom edges are pulled in. Example with an
// area 1920 wide from 0: a window at x = 1500 that is 800 wide would end at 2300, so its width
// becomes 1920 - 1500 = 420. At x = 1700 only 220 would be left, and the lower limit of 300 wins,
// although the window then still reaches past the edge.
void TfmMainWrite7::ClampToScreen()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    QSize size = this->size();
    // Narrowed to what is left right of the window (reducing by the left edge alone could still overflow).
    if (x() + size.width() > area.right() + 1)
        size.setWidth(qMax(300, area.right() + 1 - x()));
    // QRect's bottom() is the last row inside the area, hence the + 1. A reduced height also
    // leaves 60 pixels free below: with the area ending at 1040 and y = 500, a height of 700
    // becomes 1040 - 500 - 60 = 480. A window that fits already does not lose these 60.
    if (y() + size.height() > area.bottom() + 1)
        size.setHeight(qMax(200, area.bottom() + 1 - y() - 60));
    if (size != this->size()) {
        // Both sizes are noted before the resize, because SaveFormSize needs the pair to recognise
        // the forced size and put the earlier one back. A window that fits leaves both fields
        // untouched.
        m_sizeBeforeClamp = this->size();
        m_clampedSize = size;
        resize(size);
    }
}

// ---- tools ----

void TfmMainWrite7::PrintMessage(bool preview)
{
    const TMailDocument doc = Snapshot();
    if (!doc.valid)
        return;
    QString sender;
    // The data of each sender entry is an index into Konten. The range is checked again because
    // the index is just a number in the box; one that fits no account leaves the sender empty and
    // printing goes on.
    const int index = EdtFrom->currentIndex() >= 0 ? EdtFrom->currentData().toInt() : -1;
    if (index >= 0 && index < int(Konten.size()))
        sender = Konten[size_t(index)].Address;
    const QString header = BuildNewMailPrintHeader(doc.subject, sender, doc.to, doc.cc);
    // A mail in plain format, or one whose snapshot has no HTML, is printed from its text, turned
    // into a page of its own. Otherwise the HTML of the document is used as it stands.
    const QString body = m_sendFormat == 0 || doc.html.isEmpty() ? BuildHTMLPageCharset(PlainTextToPrintHtml(doc.plainText))
                                                                  : doc.html;
    // The folder's address below gets a closing slash. Without it the last part of the path would
    // count as a file name, and relative picture names would be looked up one folder too high.
    // With no folder an empty address is passed.
    const QString folder = m_folder.path();
    // The document's pictures are the editor's own files; nothing remote is loaded for printing.
    TfmXEToolsPrintPreview::instance()->ShowPrintPreview(JoinPrintHeader(header, body), QString(), preview, false,
                                                         folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder + QLatin1Char('/')));
}

void TfmMainWrite7::ShowSource()
{
    QString source;
    if (BodyPages->currentWidget() == PlainEdit) {
        source = PlainEdit->toPlainText();
    } else {
        // While the web view is not ready there is no document to ask, so no window opens at all
        // instead of an empty one.
        if (!bodyReady())
            return;
        // outerHTML is the document as the web view holds it now, with the changes made while
        // editing, not the text it was loaded from. The doctype stands outside the root element
        // and is therefore missing in it.
        source = EWB->runScriptAndWait(QStringLiteral("document.documentElement ? document.documentElement.outerHTML : ''"))
                     .toString();
    }
    ShowText(this, QStringLiteral("Source"), source, true, QString());
}

bool TfmMainWrite7::InsertvCard()
{
    const int index = EdtFrom->currentIndex() >= 0 ? EdtFrom->currentData().toInt() : -1;
    QString file;
    // The card is a file path kept per account in the options, under the account's name. Without
    // options or with no valid sender the path stays empty and ends in the message below.
    if (OptionsIni && index >= 0 && index < int(Konten.size()))
        file = OptionsIni->readString(QStringLiteral("vCard"), Konten[size_t(index)].AccountName);
    // isFile also turns away a path whose file was deleted meanwhile or that names a folder, so
    // the person gets the message and no broken attachment is added.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        NkDlg::Msg(QStringLiteral("Keine Visitenkarte vorhanden"), MsgDlgType::Information, mbOK);
        return false;
    }
    AddAttachment(file);
    LayoutAttachments();
    return true;
}

// Works on the HTML page alone. A colour dialog that was cancelled gives an invalid colour, which
// changes nothing and does not mark the mail as modified.
void TfmMainWrite7::SetBackgroundColor(const QColor &color)
{
    if (!color.isValid() || BodyPages->currentWidget() != EWB || !bodyReady())
        return;
    // The colour goes in as an attribute of the body in the form #RRGGBB, so red 255, green 128,
    // blue 0 becomes "#FF8000". jsString turns it into a script literal, quotes included, which is
    // why %1 stands without quotes.
    EWB->runScript(QStringLiteral("if (document.body) document.body.setAttribute('bgcolor', %1);")
                       .arg(Platform::WebView::jsString(color.name(QColor::HexRgb).toUpper())));
    SetModified(true);
}

bool TfmMainWrite7::SetBackgroundPicture(const QString &file)
{
    if (file.isEmpty() || BodyPages->currentWidget() != EWB || !bodyReady())
        return false;
    // The picture is copied into the editor's folder first and the document points to the copy, so
    // moving or deleting the original later does no harm to the mail. If the copy fails, the
    // document stays as it was and the caller gets false.
    const QString placed = m_folder.copyFile(file);
    if (placed.isEmpty())
        return false;
    EWB->runScript(QStringLiteral("if (document.body) document.body.setAttribute('background', %1);")
                       .arg(Platform::WebView::jsString(QUrl::fromLocalFile(placed).toString())));
    SetModified(true);
    return true;
}

void TfmMainWrite7::ShowTranslate()
{
    if (BodyPages->currentWidget() == PlainEdit) {
        // Trimming means that a selection of blanks alone counts as none, and the whole text is
        // offered. The plain text goes to the translation dialog; the HTML page below has a panel
        // of its own that works on the web view.
        const QString selected = PlainEdit->textCursor().selectedText().trimmed();
        TfmXEDialogGoogleTranslate::instance()->ShowWithText(selected.isEmpty() ? PlainEdit->toPlainText() : selected,
                                                             m_split);
        return;
    }
    ShowTranslatePanel(EWB, m_split);
}

// Redo goes to the control the person works in. With no focus in this window it falls to the text
// page that is shown. The order matters: line edits and boxes with a text field are tried first,
// so redoing in the subject does not touch the message text.
void TfmMainWrite7::RedoFocused()
{
    QWidget *focus = QApplication::focusWidget();
    // A focus in another window of the program counts as no focus here, so its fields are not
    // changed from this editor.
    if (focus && focus->window() != this)
        focus = nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        line->redo();
    } else if (auto *combo = qobject_cast<QComboBox *>(focus); combo && combo->lineEdit()) {
        combo->lineEdit()->redo();
    } else if (focus == PlainEdit || (BodyPages->currentWidget() == PlainEdit && !focus)) {
        PlainEdit->redo();
    } else if (!focus || focus == EWB || EWB->isAncestorOf(focus) || focus == m_watchedProxy.data()) {
        ExecCommand(QStringLiteral("redo"));
    }
    // Another control (the sender list, a list, a button): nothing of the text is meant; a text the person
    // took back stays out.
}

// ---- recipient history ----

void TfmMainWrite7::SetupHistory()
{
    // Setting the history file reloads the drop-down; what is typed stays.
    const QString current = edtTo->currentText();
    // Signals are held back while the list is emptied and refilled, so handlers of the recipient
    // field do not take the passing texts for typing. The unblocking at the end belongs to this
    // line; a return in between would leave the field silent.
    edtTo->blockSignals(true);
    // The box always keeps room for at least one entry, while the remembered count may be 0. With
    // the history on and a limit of 0, the box gets 1 and the history 0; with the history off, the
    // same pair is set.
    edtTo->setMaxCount(States.HistoryTo ? qMax(1, States.HistoryMaxCount) : 1);
    edtTo->setNkIniMaxCount(States.HistoryTo ? qMax(0, States.HistoryMaxCount) : 0);
    edtTo->setNkIniAutoFindDelay(qMax(0, States.HistoryDelay));
    edtTo->setNkIniAutoFind(States.HistoryAutoFind);
    edtTo->setNkIniAutoFindCaseSensitive(!States.HistoryIgnoreCase);
    edtTo->setNkIniEnbaled(States.HistoryTo);
    // Set after the limits, the search options and the switch, because this is the step that
    // reloads the list, and it should do so under the new settings.
    edtTo->setNkIniLocation(GetHistoryFile());
    edtTo->setEditText(current);
    edtTo->blockSignals(false);
    // setChecked does not emit triggered, so bringing the check mark in line does not run the
    // handler in buildToolActions that calls SetupHistory.
    if (QAction *a = act("cDoHistoryTo"))
        a->setChecked(States.HistoryTo);
}

// Run both by "Liste löschen" and by switching the history off. The file goes first, then the
// entries in the box, so the closing SetupHistory has nothing old to load again.
void TfmMainWrite7::DeleteHistoryList()
{
    const QString file = GetHistoryFile();
    if (!file.isEmpty() && QFile::exists(file))
        QFile::remove(file);
    // The typed recipients stay; only the remembered ones go.
    const QString current = edtTo->currentText();
    edtTo->blockSignals(true);
    // clear() on an editable box also empties its text field, which is why the typed text is
    // fetched before and put back after.
    edtTo->clear();
    edtTo->setEditText(current);
    edtTo->blockSignals(false);
    SetupHistory();
}

// ---- contact list ----

void TfmMainWrite7::ResizeContactColumns()
{
    if (act("aViewStyle") && act("aViewStyle")->isChecked()) {
        // The icon view shows the names alone.
        LVSendContacts->setColumnWidth(0, qMax(40, LVSendContacts->viewport()->width()));
        return;
    }
    // No null check here: buildToolActions must have created both actions before this is called in
    // the report view.
    const bool name = act("aContactName")->isChecked();
    const bool address = act("aContactAddr")->isChecked();
    LVSendContacts->setColumnHidden(0, !name);
    LVSendContacts->setColumnHidden(1, !address);
    const int width = LVSendContacts->viewport()->width();
    if (name && address) {
        // The viewport is measured, so a vertical scroll bar is already taken off. A width of 300
        // gives 150 for each column. Below 80 both stop at 40 and the list scrolls sideways.
        LVSendContacts->setColumnWidth(0, qMax(40, width / 2));
        LVSendContacts->setColumnWidth(1, qMax(40, width / 2));
    } else if (name) {
        LVSendContacts->setColumnWidth(0, qMax(40, width));
    } else {
        // Reached when the name is off. The handlers in buildToolActions keep at least one of the
        // two columns on, so the address is visible here.
        LVSendContacts->setColumnWidth(1, qMax(40, width));
    }
}

// Handler of a click on a column header. A column outside 0 and 1 is ignored, so neither the
// options nor the order change.
void TfmMainWrite7::SortContacts(int column)
{
    if (column < 0 || column > 1)
        return;
    // The direction turns with each click, also when the click is on the other column: a list
    // ascending by name becomes descending by address. It has to be turned before
    // ApplyContactSort, which reads the order from States.
    States.SortAddrDirectionConnect = !States.SortAddrDirectionConnect;
    States.SortAddrColumnContact = column;
    toolsWrite(CurrentUser, QStringLiteral("Sort Addr Direction Connect"), States.SortAddrDirectionConnect);
    toolsWrite(CurrentUser, QStringLiteral("Sort Addr Column Contact"), column);
    ApplyContactSort();
}

void TfmMainWrite7::ApplyContactSort()
{
    // The stored column may come from an options file with any number in it; it is pulled into 0
    // to 1, so 5 sorts by address and -1 by name.
    const int column = qBound(0, States.SortAddrColumnContact, 1);
    // The direction flag on (the default) sorts ascending.
    const bool descending = !States.SortAddrDirectionConnect;
    QList<QTreeWidgetItem *> items;
    // Taking an item out hands its ownership to this method until addTopLevelItems gives it back.
    // A return in between would lose the items. Selected rows lose their selection on the way.
    while (LVSendContacts->topLevelItemCount() > 0)
        items << LVSendContacts->takeTopLevelItem(0);
    // Both texts are lowered first, so upper and lower case do not separate equal names.
    // Descending flips the comparison instead of reversing the result; together with the stable
    // sort, rows with the same text keep their order in both directions.
    std::stable_sort(items.begin(), items.end(), [column, descending](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        const int c = QString::localeAwareCompare(a->text(column).toLower(), b->text(column).toLower());
        return descending ? c > 0 : c < 0;
    });
    LVSendContacts->addTopLevelItems(items);
    LVSendContacts->header()->setSortIndicatorShown(true);
    LVSendContacts->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TfmMainWrite7::SetContactViewStyle(bool icons)
{
    // The icon view: names beside their pictures, no header; the report view: the chosen columns.
    if (QAction *a = act("aViewStyle"))
        a->setChecked(icons);
    // Without the header there is nothing to click, so the order cannot be changed in the icon
    // view; it stays as last sorted.
    LVSendContacts->setHeaderHidden(icons);
    LVSendContacts->setIconSize(icons ? QSize(32, 32) : QSize(16, 16));
    if (icons) {
        LVSendContacts->setColumnHidden(0, false);
        LVSendContacts->setColumnHidden(1, true);
    } else {
        // ResizeContactColumns decides by the check mark of "aViewStyle", so the mark has to be
        // set before, as above. Otherwise it would still lay out the icon view and leave the
        // address column hidden.
        ResizeContactColumns();
    }
}

// Adds recipients to an address field, or to the message text when the target is no field. The
// target may be the recipient box itself or a line edit; dropOnField passes the box in place of
// its inner line edit.
void TfmMainWrite7::DropContacts(QWidget *target, const QStringList &recipients)
{
    if (recipients.isEmpty())
        return;
    // Pairs with restoreOverrideCursor at the end. Override cursors are stacked, so a return added
    // in between would leave the wait cursor on the whole program.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QLineEdit *field = qobject_cast<QLineEdit *>(target);
    if (!field && target == edtTo)
        field = edtTo->lineEdit();
    if (field) {
        // The text is built up in one string and set once at the end, so each further recipient is
        // added to a text that already holds those before it, and the field changes a single time.
        QString text = field == edtTo->lineEdit() ? edtTo->currentText() : field->text();
        for (const QString &r : recipients) {
            // One entry may parse into several addresses, and one that parses into none adds
            // nothing.
            const MailAddressList parsed = ParseAddressList(r);
            for (const MailAddress &a : parsed)
                text = AddRecipientToText(text, a);
        }
        if (field == edtTo->lineEdit())
            edtTo->setEditText(text);
        else
            field->setText(text);
        field->setFocus();
    } else {
        // With no field as target the recipients go into the message as readable text, separated
        // by commas.
        InsertText(recipients.join(QStringLiteral(", ")));
        EWB->setFocus();
    }
    LVSendContacts->clearSelection();
    SetModified(true);
    QApplication::restoreOverrideCursor();
}

// Returns how many mails were attached. A mail without raw data or one whose file cannot be
// written is passed over and the rest goes on, so the number can be lower than the number dragged.
int TfmMainWrite7::AttachDraggedMails()
{
    int added = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The Bcc field is removed before the mail is written, because the attachment goes to new
    // readers who should not learn the hidden recipients of the dragged mail.
    for (const TDraggedMail &mail : DraggedMails()) {
        if (mail.raw.isEmpty())
            continue;
        // Written into the editor's own folder, which goes with the window; listed for the program's end too.
        const QString file = m_folder.writeFile(DraggedMailFileName(mail.caption), WithoutBccField(mail.raw));
        if (file.isEmpty())
            continue;
        if (TempFileList)
            TempFileList->append(file);
        AddAttachment(file);
        ++added;
    }
    QApplication::restoreOverrideCursor();
    // Laying out once after the loop is enough for all new attachments. If none was added, the
    // mail does not become modified.
    if (added) {
        LayoutAttachments();
        SetModified(true);
    }
    return added;
}

namespace {

// Own format name by which DroppedRecipients tells a drag from the contact list from ordinary
// text. Both sides use this constant; a drag that carries plain text alone is left to the field's
// own handling.
const QString kContactsMime = QStringLiteral("application/x-tolvar-recipients");

// The contact list hands its selected entries over as recipient texts, one a line.
class TContactDragList : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    // These two names must match what mimeData fills in. The plain text form lets other programs
    // take the recipients as text.
    QStringList mimeTypes() const override { return {kContactsMime, QStringLiteral("text/plain")}; }
    // One row can give several lines (a list's members) or none (a contact deleted meanwhile). The
    // receiver owns the returned object. It is created even when no line came together;
    // DroppedRecipients then yields an empty list and the fields do not accept the drag.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        // In the list's order: the model hands the items over sorted by their place in memory.
        QList<QTreeWidgetItem *> ordered = items;
        std::sort(ordered.begin(), ordered.end(), [this](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            return indexOfTopLevelItem(a) < indexOfTopLevelItem(b);
        });
        QStringList lines;
        for (const QTreeWidgetItem *item : std::as_const(ordered))
            for (const MailAddress &a : ContactPanelRecipients(item))
                lines << FormatRecipient(a);
        auto *mime = new QMimeData;
        // One recipient per line, because a recipient's text may contain commas of its own, for
        // example in a quoted name. The comma-separated form below is for reading;
        // DroppedRecipients uses the line form.
        mime->setData(kContactsMime, lines.join(QLatin1Char('\n')).toUtf8());
        mime->setText(lines.join(QStringLiteral(", ")));
        return mime;
    }
};

} // namespace

MailAddressList ContactPanelRecipients(const QTreeWidgetItem *row)
{
    // The book as it is now, not as the panel was filled: a contact deleted meanwhile (the panel hears of
    // it a moment later) adds nobody, a list adds its members of now, a contact its name of now.
    AddressBookService *book = GetAddressBookService();
    const QString id = row->data(0, ContactPanelIdRole).toString();
    // A row without an id cannot be matched to the book and adds nobody, just as when there is no
    // address book.
    if (!book || id.isEmpty())
        return {};
    const QList<TBookEntry> entries = book->entries();
    const auto entry = std::find_if(entries.cbegin(), entries.cend(), [&id](const TBookEntry &e) { return e.id == id; });
    if (entry == entries.cend())
        return {};
    // A list is written out into its members here, so the mail names the persons and not the list.
    if (entry->isList)
        return ParseAddressList(entry->emails.join(QStringLiteral(", ")));
    // The address is the first one the row carries; the name is taken from the book entry.
    // value(0) on an empty list gives an empty text, so a contact without address ends in the
    // return below.
    const QString address = row->data(0, ContactPanelAddressesRole).toStringList().value(0).trimmed();
    if (address.isEmpty())
        return {};
    QString name = entry->name;
    // An entry whose name is just its address, in whatever case, gets no name. Otherwise the
    // recipient would be written with the same address twice, once as name.
    if (name.compare(address, Qt::CaseInsensitive) == 0)
        name.clear();
    return {{name, address}};
}

// The derived class stays private to this file; callers get it as a plain QTreeWidget whose drags
// carry the recipients. The parent owns the new list.
QTreeWidget *NewContactDragList(QWidget *parent)
{
    return new TContactDragList(parent);
}

QStringList DroppedRecipients(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(kContactsMime))
        return {};
    // Skipping empty parts matters for an empty payload: a plain split would give a list with one
    // empty text, and callers that test isEmpty() would take it for a recipient.
    return QString::fromUtf8(mime->data(kContactsMime)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TfmMainWrite7::watchFieldDrops()
{
    // The recipient box is watched at its inner line edit, because drag events go to the widget
    // under the pointer, and that is the line edit. The four widgets are the same ones dropOnField
    // accepts, so a field added here has to be added there too.
    for (QWidget *w : {static_cast<QWidget *>(edtTo->lineEdit()), static_cast<QWidget *>(edtCC),
                       static_cast<QWidget *>(edtBCC), static_cast<QWidget *>(edtSubject)})
        if (w)
            w->installEventFilter(this);
}

// Returns true when the event is dealt with and must not reach the field. Everything that is not a
// drag from the contact list gets false, so dropping ordinary text into a field works as usual.
bool TfmMainWrite7::dropOnField(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != edtTo->lineEdit() && widget != edtCC && widget != edtBCC && widget != edtSubject))
        return false;
    // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so after the check of the
    // type this cast holds for all three events.
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList recipients = DroppedRecipients(drop->mimeData());
    if (recipients.isEmpty())
        return false;
    // Copying is set explicitly, so the contacts stay in the list whatever action was proposed.
    // Entering and moving must be accepted as well: Qt delivers no drop to a widget that refused
    // the drag before.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Enter and move just signal that the field takes the drag; the recipients are added once, at
    // the drop.
    if (event->type() == QEvent::Drop)
        DropContacts(widget == edtTo->lineEdit() ? static_cast<QWidget *>(edtTo) : widget, recipients);
    // Without stopping the event here, the line edit would also insert the plain text form that
    // the same drag carries.
    return true;
}

// ---- actions and their places ----

void TfmMainWrite7::buildToolActions()
{
    QAction *redo = makeAction("cRedo", QStringLiteral("Wiederherstellen"), [this] { RedoFocused(); });
    SetTranslationNote(redo, "redo-entry"); // undoes an undo; the store windows' "Wiederherstellen" restores
    redo->setShortcut(QKeySequence::Redo);
    redo->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window itself makes its shortcut work wherever the focus is inside
    // the window, even when no tool bar or menu shows the action.
    addAction(redo);
    makeAction("aPrint", QStringLiteral("Drucken"), [this] { PrintMessage(false); });
    makeAction("aPrintPreview", QStringLiteral("Vorschau"), [this] { PrintMessage(true); });
    makeAction("cInsertvCard", QStringLiteral("Visitenkarte (vCard)"), [this] { InsertvCard(); });
    makeAction("cBackGroundColor", QStringLiteral("Farbe"), [this] {
        const QColor color = QColorDialog::getColor(Qt::white, this, QStringLiteral("Farbe"));
        if (color.isValid())
            SetBackgroundColor(color);
    });
    makeAction("cInsertImageBackGround", QStringLiteral("als Bild..."), [this] {
        const QString picture = ChooseBackgroundPicture(this);
        if (!picture.isEmpty())
            SetBackgroundPicture(picture);
    });
    makeAction("cTranslate", QStringLiteral("Übersetzen"), [this] { ShowTranslate(); });
    // The main window is looked up at each use, not once when the editor is built, so the editor
    // holds no handle that could have become invalid.
    auto toMain = [](unsigned id, quintptr code, qintptr value) {
        Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), id, code, value);
    };
    makeAction("cHelp", QStringLiteral("Hilfe Online"), [this] { ShowHelpTopic(0, this); });
    makeAction("aPreviewHelpFAQ", QStringLiteral("FAQ"), [toMain] { toMain(Platform::WM_MAINCOMMAND, 650, 653); });
    makeAction("cInfo", QStringLiteral("Info über..."), [toMain] { toMain(Platform::WM_MAINCOMMAND, 139, 0); });
    makeAction("cBriselImWeb", QStringLiteral("Tolvar im Web"), [this] { OpenWebAddress(toolsProductAddress(), this); });
    makeAction("aPreviewNewCalendar", QStringLiteral("Kalendereintrag"), [toMain] { toMain(Platform::WM_SHOWPAGE, 150, 0); });
    makeAction("aPreviewNewContact", QStringLiteral("Kontakt"), [this] {
        AddressBookService *book = GetAddressBookService();
        if (!book)
            return;
        // The recipients of this mail are offered to the address book.
        QStringList lines;
        // Blank fields are left out, so the joined text has no empty parts between its commas:
        // with To and Bcc filled and Cc blank, two texts are joined by one comma.
        for (const QString &line : {edtTo->currentText(), edtCC->text(), edtBCC->text()})
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        if (book->addAddresses(this, lines.join(QStringLiteral(", "))))
            FillContacts();
    });

    // Recipient history.
    QAction *history = makeAction("cDoHistoryTo", QStringLiteral("Aktivieren"));
    history->setCheckable(true);
    history->setChecked(States.HistoryTo);
    // The state is set before the branch, because both SetupHistory and DeleteHistoryList (through
    // SetupHistory) read States.HistoryTo. Switching off does more than pause: it deletes the
    // remembered recipients. Switching on again starts with an empty list.
    connect(history, &QAction::triggered, this, [this](bool on) {
        States.HistoryTo = on;
        toolsWrite(CurrentUser, QStringLiteral("History To"), on);
        if (on)
            SetupHistory();
        else
            DeleteHistoryList();
    });
    makeAction("cDeleteHistoryList", QStringLiteral("Liste löschen"), [this] { DeleteHistoryList(); });

    // Contact list columns and view.
    QAction *name = makeAction("aContactName", QStringLiteral("Name"));
    QAction *address = makeAction("aContactAddr", QStringLiteral("Adresse"));
    name->setCheckable(true);
    address->setCheckable(true);
    name->setChecked(toolsReadBool(QStringLiteral("Style 2003"), QStringLiteral("Contact Window Name"), true));
    address->setChecked(toolsReadBool(QStringLiteral("Style 2003"), QStringLiteral("Contact Window Address"), true));
    // Options that say "off" for both columns would give an empty list, so the name is put on. The
    // correction is not written back here; it is saved when the person next switches a column.
    if (!name->isChecked() && !address->isChecked())
        name->setChecked(true);
    // Switching one column off switches the other on: the list never shows nothing.
    connect(name, &QAction::triggered, this, [this, name, address](bool on) {
        // The other action is switched by setChecked, which does not emit triggered, so its own
        // handler does not run. That is why its new state is saved here by hand, and why
        // ResizeContactColumns comes last, when both marks are final.
        if (!on && !address->isChecked()) {
            address->setChecked(true);
            toolsWrite(QStringLiteral("Style 2003"), QStringLiteral("Contact Window Address"), true);
        }
        toolsWrite(QStringLiteral("Style 2003"), QStringLiteral("Contact Window Name"), name->isChecked());
        ResizeContactColumns();
    });
    // Mirror image of the name handler; a change to one of the two is needed in the other as well.
    connect(address, &QAction::triggered, this, [this, name, address](bool on) {
        if (!on && !name->isChecked()) {
            name->setChecked(true);
            toolsWrite(QStringLiteral("Style 2003"), QStringLiteral("Contact Window Name"), true);
        }
        toolsWrite(QStringLiteral("Style 2003"), QStringLiteral("Contact Window Address"), address->isChecked());
        ResizeContactColumns();
    });
    QAction *view = makeAction("aViewStyle", QStringLiteral("Ansicht ändern"));
    view->setCheckable(true);
    connect(view, &QAction::triggered, this, [this](bool icons) {
        // Section and key are read again in buildToolBars to open the next editor in the same
        // view, so both places have to agree.
        toolsWrite(QStringLiteral("Style"), QStringLiteral("ViewStyleContactWrite"), icons);
        SetContactViewStyle(icons);
    });
}

namespace {

// The tool bars and menu buttons of a ribbon page in the order they stand, row by row.
void toolsCollectBars(QLayout *layout, QList<QWidget *> &bars)
{
    // Runs through nested layouts in their item order, so rows come out from top to bottom as they
    // were added. Widgets of other kinds, such as a box standing directly in a row, are passed
    // over.
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (qobject_cast<QToolBar *>(item->widget()) || qobject_cast<QToolButton *>(item->widget()))
            bars << item->widget();
        else if (item->layout())
            toolsCollectBars(item->layout(), bars);
    }
}

// A button with a menu comes into the main menu as that menu, under the button's caption.
void toolsAddButtonMenu(QMenu *target, QToolButton *button)
{
    // A button without a menu adds nothing. The main menu gets the very same menu object, not a
    // copy, so what is connected to its aboutToShow, such as enabling the background entries,
    // works from both places.
    if (!button || !button->menu())
        return;
    button->menu()->setTitle(button->text());
    target->addMenu(button->menu());
}

} // namespace

void TfmMainWrite7::buildMainMenu()
{
    PMMainMenu = new QMenu(this);
    PMMainMenu->setObjectName(QStringLiteral("PMMainMenu"));
    // Each page of the ribbon once more, with the same actions: their check marks and enabled states
    // are the ribbon's. The font boxes stay on the ribbon.
    for (int i = 0; i < MenuPager->count(); ++i) {
        // A page may stand in the ribbon directly or inside the scroll area that buildToolBars
        // puts around it; the bars are found in the inner page in both cases.
        QWidget *page = MenuPager->widget(i);
        if (auto *scroll = qobject_cast<QScrollArea *>(page))
            page = scroll->widget();
        QList<QWidget *> bars;
        toolsCollectBars(page ? page->layout() : nullptr, bars);
        QMenu *sub = PMMainMenu->addMenu(MenuPager->tabText(i));
        sub->setObjectName(QStringLiteral("PMMain") + MenuPager->tabText(i));
        SetTranslationNote(sub, "insert-entry"); // as the page's tab: "Einfügen" inserts
        for (QWidget *w : bars) {
            // The separator is placed before a group, and just when entries stand before it. A
            // group that adds nothing to the menu thus does not lead to two separators in a row.
            if (!sub->isEmpty() && !sub->actions().constLast()->isSeparator())
                sub->addSeparator();
            auto *bar = qobject_cast<QToolBar *>(w);
            if (!bar) {
                toolsAddButtonMenu(sub, qobject_cast<QToolButton *>(w));
                continue;
            }
            for (QAction *a : bar->actions()) {
                // For a plain action the bar makes a tool button whose default action is that
                // action. For an embedded widget this returns the widget: a button of one's own
                // has a different default action or none and comes in with its menu, while boxes
                // and the bar's separators match neither case and are left out.
                QWidget *shown = bar->widgetForAction(a);
                auto *button = qobject_cast<QToolButton *>(shown);
                if (a->menu() || (button && button->defaultAction() == a))
                    sub->addAction(a); // an action of the bar (a menu action shows its menu)
                else if (button)
                    toolsAddButtonMenu(sub, button);
            }
        }
        // The last group may have added nothing after its separator was set, which would leave a
        // line at the end of the menu.
        if (!sub->isEmpty() && sub->actions().constLast()->isSeparator())
            sub->removeAction(sub->actions().constLast());
    }
    PMMainMenu->addSeparator();
    PMMainMenu->addAction(act("cMsgSendTread"));

    // The tab row's right corner: "Menü", the "?" of "Hilfe Online" and the toggle that folds the ribbon
    // to its tab row (a click on a tab unfolds it again); the state is kept for every editor.
    MainMenuButton = AddPagerCorner(MenuPager, PMMainMenu, act("cHelp"));
    auto *toggle = new QToolButton(MainMenuButton->parentWidget());
    // SetRibbonExpanded finds the button again by this name among the children of the ribbon, so
    // the name must stay the same in both places.
    toggle->setObjectName(QStringLiteral("PagerToggle"));
    toggle->setAutoRaise(true);
    if (auto *row = qobject_cast<QHBoxLayout *>(MainMenuButton->parentWidget()->layout()))
        row->addWidget(toggle);
    // Folded or unfolded, by the toggle or by a click on a tab: the next editor opens as this one was left.
    const auto keep = [this](bool expanded) {
        SetRibbonExpanded(expanded);
        if (OptionsIni) {
            // Written from m_ribbonExpanded, which SetRibbonExpanded has just set, so the call has
            // to come first.
            OptionsIni->writeBool(QStringLiteral("ToolbarPagerExpanded"), QStringLiteral("fmMainWrite7"), m_ribbonExpanded);
            OptionsIni->updateFile();
        }
    };
    connect(toggle, &QToolButton::clicked, this, [this, keep] { keep(!m_ribbonExpanded); });
    // tabBarClicked also comes for the tab that is already current, where currentChanged would
    // stay silent. So a click on the current tab unfolds the ribbon too. While it is unfolded, a
    // click merely changes the page and nothing is saved.
    connect(MenuPager, &QTabWidget::tabBarClicked, this, [this, keep] {
        if (!m_ribbonExpanded)
            keep(true);
    });
}

// Brings the arrow, the hint, the pages and the height in line with the state. It does not save
// it; the handlers in buildMainMenu do.
void TfmMainWrite7::SetRibbonExpanded(bool expanded)
{
    m_ribbonExpanded = expanded;
    if (auto *toggle = MenuPager->findChild<QToolButton *>(QStringLiteral("PagerToggle"))) {
        toggle->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
        toggle->setToolTip(expanded ? QStringLiteral("Menüband minimieren") : QStringLiteral("Menüband anzeigen"));
    }
    // QTabWidget keeps its pages in a stacked widget that is its direct child. Hiding that one
    // leaves the tab row in place; searching direct children alone avoids hitting a stack inside a
    // page.
    if (auto *stack = MenuPager->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
        stack->setVisible(expanded);
    // Comes after m_ribbonExpanded is set, because the height depends on it.
    ApplyRibbonHeight();
}

void TfmMainWrite7::ApplyRibbonHeight()
{
    // Equal minimum and maximum fix the height, so the layout cannot stretch the ribbon. Folded,
    // the tab row's height plus 2 remains: tabs 28 high give 30.
    const int high = m_ribbonExpanded ? m_ribbonHeight : MenuPager->tabBar()->sizeHint().height() + 2;
    MenuPager->setMinimumHeight(high);
    MenuPager->setMaximumHeight(high);
}

void TfmMainWrite7::FitRibbonHeight(int width)
{
    // As high as the page with the most lines at the ribbon's width, so that a change of page leaves the
    // text where it is; room for a scroll bar only where a page is wider than that.
    int pageHeight = 0;
    for (int i = 0; i < MenuPager->count(); ++i) {
        auto *scroll = qobject_cast<QScrollArea *>(MenuPager->widget(i));
        QWidget *page = scroll ? scroll->widget() : nullptr;
        // Pages not yet wrapped in a scroll area are skipped, so buildToolBars measures after its
        // wrapping loop.
        if (!page || !page->layout())
            continue;
        const int narrowest = page->minimumSizeHint().width();
        // A page is not laid out narrower than its widest group. At a width of 800 and a page that
        // needs 950, the lines are counted for 950, and the height of the horizontal scroll bar is
        // added because the page will scroll.
        const int high = page->layout()->totalHeightForWidth(qMax(width, narrowest));
        pageHeight = qMax(pageHeight, high + (narrowest > width ? scroll->horizontalScrollBar()->sizeHint().height() : 0));
    }
    const int ribbon = pageHeight + MenuPager->tabBar()->sizeHint().height() + 4;
    // An unchanged height ends here, so resizing that does not alter the number of lines causes no
    // new layout.
    if (ribbon == m_ribbonHeight)
        return;
    // Remembered even while the ribbon is folded: ApplyRibbonHeight then keeps the low height, and
    // unfolding uses the value noted here.
    m_ribbonHeight = ribbon;
    ApplyRibbonHeight();
}

void TfmMainWrite7::buildToolBars()
{
    // The tool bars of the ribbon pages that hold these tools.
    auto bar = [this](const QString &pageCaption, const QString &caption, const QList<const char *> &names, int row) {
        // The page is found by the text of its tab, so the captions passed below must be the same
        // as those the tabs were given. If no page fits, or it has no RibbonRows layout, no bar is
        // made and the caller gets null.
        for (int i = 0; i < MenuPager->count(); ++i) {
            if (MenuPager->tabText(i) != pageCaption)
                continue;
            QWidget *page = MenuPager->widget(i);
            if (auto *scroll = qobject_cast<QScrollArea *>(page))
                page = scroll->widget();
            auto *rows = dynamic_cast<RibbonRows *>(page->layout());
            if (!rows)
                return static_cast<QToolBar *>(nullptr);
            auto *tb = new QToolBar(caption, page);
            tb->setObjectName(QStringLiteral("Bar") + caption);
            tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
            tb->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            // Names without an action are left out, so a bar may come out shorter, but the actions
            // it needs must have been created by buildToolActions before.
            for (const char *n : names)
                if (QAction *a = act(n))
                    tb->addAction(a);
            rows->addToRow(row, tb);
            return tb;
        }
        return static_cast<QToolBar *>(nullptr);
    };
    bar(QStringLiteral("Start"), QStringLiteral("Drucken"), {"aPrintPreview", "aPrint"}, 2);
    // insertAction puts the second action in front of the first, so redo stands directly before
    // copy.
    if (auto *edit = findChild<QToolBar *>(QStringLiteral("BarBearbeiten")))
        edit->insertAction(act("cCopy"), act("cRedo"));
    if (auto *insert = findChild<QToolBar *>(QStringLiteral("BarEinfügen")); insert && act("cInsertvCard"))
        insert->insertAction(act("cInsertHyperLink"), act("cInsertvCard"));
    bar(QStringLiteral("Ansicht"), QStringLiteral("Empfängerliste"), {"cDoHistoryTo", "cDeleteHistoryList"}, 0);
    bar(QStringLiteral("Ansicht"), QStringLiteral("Kontakte"), {"aContactName", "aContactAddr", "aViewStyle"}, 0);
    // The bar is made with an empty list of actions because it holds a menu button alone.
    if (QToolBar *background = bar(QStringLiteral("Format"), QStringLiteral("Hintergrund"), {}, 0)) {
        auto *button = new QToolButton(background);
        button->setObjectName(QStringLiteral("AdvGlowBtnBackGround"));
        button->setText(QStringLiteral("Hintergrund"));
        button->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("PMBackGround"));
        menu->addAction(act("cBackGroundColor"));
        menu->addAction(act("cInsertImageBackGround"));
        // A background only for messages that go out with HTML.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // Asked anew each time the menu opens, since the format of the mail can change while
            // it is written. Both the option and this mail's own format must allow HTML.
            const bool html = States.SendformatIndex == 1 && m_sendFormat != 0;
            act("cBackGroundColor")->setEnabled(html);
            act("cInsertImageBackGround")->setEnabled(html);
        });
        button->setMenu(menu);
        background->addWidget(button);
    }
    bar(QStringLiteral("Extra"), QStringLiteral("Übersetzung"), {"cTranslate"}, 0);
    bar(QStringLiteral("Extra"), QStringLiteral("Hilfe"), {"aPreviewHelpFAQ", "cHelp", "cInfo", "cBriselImWeb"}, 1);
    if (auto *neu = findChild<QToolBar *>(QStringLiteral("BarNeu"))) {
        neu->addAction(act("aPreviewNewContact"));
        neu->addAction(act("aPreviewNewCalendar"));
    }
    // Each page wraps its rows in a narrow window (RibbonRows), and scrolls sideways only where a single
    // group is wider than the window, instead of widening the window beyond the screen.
    for (int i = 0; i < MenuPager->count(); ++i) {
        QWidget *page = MenuPager->widget(i);
        // A page that is already a scroll area is left alone, so the page is not wrapped twice.
        if (qobject_cast<QScrollArea *>(page))
            continue;
        const QString caption = MenuPager->tabText(i);
        // removeTab takes the page out without deleting it; setWidget below then hands it to the
        // scroll area. Inserting at the same index keeps the order of the tabs and the count, so
        // the loop can go on with the next index.
        MenuPager->removeTab(i);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(page->objectName().isEmpty() ? QStringLiteral("Page") + caption : page->objectName());
        scroll->setFrameShape(QFrame::NoFrame);
        // A click on a ribbon button leaves the focus in the field the person works in.
        scroll->setFocusPolicy(Qt::NoFocus);
        // The ribbon's height is fitted to the highest page, so vertical scrolling is not needed;
        // a bar appearing would take width from the rows.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setWidget(page);
        page->installEventFilter(this);
        MenuPager->insertTab(i, scroll, caption);
    }
    // Taking out and putting back the tabs shifts the current one, so the first page is chosen
    // again at the end.
    MenuPager->setCurrentIndex(0);
    MenuPager->installEventFilter(this);
    // The largest possible width means that no row has to wrap, which gives the lowest height as a
    // start. Later calls with a real width raise it where lines break.
    FitRibbonHeight(QWIDGETSIZE_MAX);

    // The contact list's menu.
    auto *contacts = new QMenu(this);
    contacts->setObjectName(QStringLiteral("AdvPMContact"));
    for (const char *n : {"aContactName", "aContactAddr", "aViewStyle"})
        contacts->addAction(act(n));
    LVSendContacts->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in the coordinates of the viewport, not of the whole list, so it has to
    // be mapped from there; mapping from the list would be off by the header's height.
    connect(LVSendContacts, &QWidget::customContextMenuRequested, this,
            [this, contacts](const QPoint &pos) { contacts->popup(LVSendContacts->viewport()->mapToGlobal(pos)); });
    // The header reports sectionClicked just for clickable sections; without this line
    // SortContacts would not be reached.
    LVSendContacts->header()->setSectionsClickable(true);
    connect(LVSendContacts->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortContacts(column); });
    LVSendContacts->setDragEnabled(true);
    LVSendContacts->setDragDropMode(QAbstractItemView::DragOnly);
    // The icon view is the default when nothing is stored. The call also sets the check mark, so
    // action and list start in agreement.
    SetContactViewStyle(toolsReadBool(QStringLiteral("Style"), QStringLiteral("ViewStyleContactWrite"), true));
    watchFieldDrops();
    // The panel's width is kept; a panel pulled almost shut opens again a little.
    connect(m_split, &QSplitter::splitterMoved, this, [this] {
        // While the panel is hidden, a moved splitter says nothing about its width, so the stored
        // one is kept.
        if (!PanelLeft->isVisible())
            return;
        // Example: sizes of 3 and 797 make a total of 800 and become 30 and 770. setSizes does not
        // emit splitterMoved, so this handler is not entered again, and the width saved below is
        // the corrected one.
        if (PanelLeft->width() < 5) {
            QList<int> sizes = m_split->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            m_split->setSizes({30, qMax(0, total - 30)});
        }
        toolsWrite(QStringLiteral("Style 2003"), QStringLiteral("Splitter Width Contact"), PanelLeft->width());
        ResizeContactColumns();
    });

    // The document's menu: redo after undo, and the print entries with the source view.
    if (QMenu *body = findChild<QMenu *>(QStringLiteral("AdvPMBody"))) {
        const QList<QAction *> actions = body->actions();
        if (actions.size() > 1)
            body->insertAction(actions.at(1), act("cRedo"));
    }
}

// ---- states at the caret and of the window's controls ----

bool TfmMainWrite7::fontSizeKeyRefused(QObject *watched, QKeyEvent *key)
{
    // The box passes its keys to its text field past every filter: both are watched.
    auto *size = qobject_cast<QComboBox *>(watched);
    // When the key arrives at the box's text field, the box is its parent. Other line edits have a
    // parent that is no box, or a box with another name, and are let through by the next check.
    if (!size)
        if (auto *field = qobject_cast<QLineEdit *>(watched))
            size = qobject_cast<QComboBox *>(field->parentWidget());
    if (!size || size->objectName() != QLatin1String("FontSize"))
        return false;
    // The size is applied on Enter and the key is consumed, so it does not reach the box as well.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        ExecCommand(QStringLiteral("fontSize"), QString::number(HtmlFontSize(size->currentText())));
        return true;
    }
    const QString text = key->text();
    // Let through are the digits 1 to 7, the range of HTML font sizes, and the keys to delete
    // backwards and to leave the box. "3" passes; "8", a letter or an arrow key, whose text is
    // empty, is refused with a beep.
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab
        || (text.size() == 1 && text.at(0) >= u'1' && text.at(0) <= u'7'))
        return false;
    QApplication::beep();
    return true;
}

void TfmMainWrite7::ChooseTextColor()
{
    const int option = States.FontColorNew;
    // The option holds red in the lowest byte, then green, then blue: 255 is pure red and 65280
    // pure green. -1 stands for no colour of its own and opens the dialog at black. The comparison
    // below packs the chosen colour the same way, and since that sum is never negative, -1 matches
    // no choice.
    const QColor start = option == -1 ? QColor(Qt::black) : QColor(option & 0xFF, (option >> 8) & 0xFF, (option >> 16) & 0xFF);
    const QColor color = QColorDialog::getColor(start, this, QStringLiteral("Farbe wählen"));
    if (!color.isValid())
        return;
    // The option's colour is the text's own already.
    if (color.red() + (color.green() << 8) + (color.blue() << 16) == option)
        return;
    ExecCommand(QStringLiteral("foreColor"), color.name(QColor::HexRgb).toUpper());
    // The dialog took the focus; given back to the text, the next typed letter goes on there.
    EWB->setFocus();
}

// Brings the buttons in line with focus, selection and caret. Simple states are read directly; the
// two that need the web view are asked by script and arrive later, each with its own flag so that
// no second question goes out while one is open. The actions used without a null check must exist
// before the first call.
void TfmMainWrite7::UpdateActionStates()
{
    QWidget *focus = QApplication::focusWidget();
    // Clicks on ribbon buttons leave the focus in the text, so this stays true while the ribbon is
    // used. The inner widget of the web view that really holds the focus counts as the text too.
    const bool inBody = BodyPages->currentWidget() == EWB && focus
                        && (focus == EWB || EWB->isAncestorOf(focus) || focus == m_watchedProxy.data());
    act("aCarriageReturn")->setEnabled(inBody);
    act("aCarriageReturnShift")->setEnabled(inBody);
    // A current item need not be selected, for example after the selection was cleared; opening
    // and deleting need a selected one.
    const bool attachment = lvAttach->currentItem() && lvAttach->currentItem()->isSelected();
    act("aOpenAttach")->setEnabled(attachment);
    act("aDeleteAttach")->setEnabled(attachment);
    act("cZipAttach")->setEnabled(lvAttach->count() > 0);
    bool names = false;
    for (QLineEdit *f : {edtCC, edtTo->lineEdit(), edtBCC})
        names = names || (f && f->hasSelectedText());
    // The selection a click on the ribbon's tab took away still counts (see "Namen überprüfen").
    names = names || (m_nameSelection.field && !m_nameSelection.text.isEmpty());
    act("cNamenSuch")->setEnabled(names);
    // A background only while new messages go out as text and HTML.
    if (auto *background = findChild<QToolButton *>(QStringLiteral("AdvGlowBtnBackGround")))
        background->setEnabled(States.SendformatIndex == 1);
    if (BodyPages->currentWidget() == EWB && bodyReady() && !m_hoverQuery && EWB->underMouse()) {
        // The address of the link under the pointer in the status bar, its tag as the hint.
        m_hoverQuery = true;
        // The script gives a pair, the address first and the tag second, or two empty texts where
        // nothing is hovered, which clears the status bar. The QPointer is needed because the
        // answer can come after the window was closed.
        EWB->runScriptRaw(QStringLiteral(R"JS(window.tlvHover || ['', ''])JS"), [self = QPointer<TfmMainWrite7>(this)](const QVariant &v) {
            if (!self)
                return;
            self->m_hoverQuery = false;
            const QVariantList hover = v.toList();
            self->StatusLabel->setText(hover.value(0).toString());
            self->StatusLabel->setToolTip(hover.value(1).toString());
        });
    }
    // Outside the text the style buttons keep their last state. The flag limits this to one open
    // question, so frequent calls do not pile up scripts.
    if (!inBody || !bodyReady() || m_stateQuery)
        return;
    // The style commands show their state at the caret (a quote still coming in does not matter to it).
    m_stateQuery = true;
    // Each command is asked in a try of its own, so one that the engine refuses counts as off and
    // the others still report their state.
    EWB->runScriptRaw(QStringLiteral(R"JS((function () {
        var names = ['bold', 'italic', 'underline', 'strikethrough', 'insertUnorderedList', 'insertOrderedList',
                     'justifyLeft', 'justifyCenter', 'justifyRight'], out = {};
        for (var i = 0; i < names.length; ++i) {
            try { out[names[i]] = document.queryCommandState(names[i]); } catch (e) { out[names[i]] = false; }
        }
        return out;
    })())JS"),
                   [self = QPointer<TfmMainWrite7>(this)](const QVariant &result) {
                       if (!self)
                           return;
                       self->m_stateQuery = false;
                       const QVariantMap states = result.toMap();
                       // The second name of each pair must be spelt as in the script's list. A
                       // command missing in the answer reads as false, and the button is shown as
                       // off.
                       const struct { const char *action, *command; } map[] = {
                           {"cBold", "bold"}, {"cItalic", "italic"}, {"cUnderline", "underline"},
                           {"cStrikeOut", "strikethrough"}, {"cBullets", "insertUnorderedList"},
                           {"cMSHTMLSortedList", "insertOrderedList"}, {"cAlignLeft", "justifyLeft"},
                           {"cAlignCenter", "justifyCenter"}, {"cAlignRight", "justifyRight"}};
                       for (const auto &m : map)
                           if (QAction *a = self->act(m.action))
                               a->setChecked(states.value(QString::fromLatin1(m.command)).toBool());
                   });
}
