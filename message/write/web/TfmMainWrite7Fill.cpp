// The mail editor: filling from messages and links, the snapshot, storing and sending, the close question.
#include "message/write/web/TfmMainWrite7.h"

#include "core/AccountTable.h"
#include "core/AddressBookService.h"
#include "core/FolderTree.h"
#include "core/MessageCipher.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/EditorStore.h"
#include "message/compose/Templates.h"
#include "message/render/DisplayGuards.h"
#include "platform/MessageNumbers.h"
#include "store/MailFolder.h"
#include "transport/SharpHandOver.h"
#include "message/write/EditorDialogs.h"
#include "message/write/EditorScripts.h"
#include "message/write/EditorText.h"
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
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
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
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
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

#include <exception>
#include <utility>

namespace {

// Upper bound for a file that is read whole into memory. LoadMessageFile and SetBodyFromFile
// compare the size before they read; a file of exactly 67108864 bytes still passes.
constexpr qint64 kMaxFillMessageFile = 64 * 1024 * 1024;

QString fillHtmlToText(const QString &html)
{
    // Parsing the markup drops the tags, decodes the entities and turns each <br> into a line
    // break; applyFill uses this when a plain fill still carries its body as HTML.
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

// In a text the quote rule of an answer is a line of 62 hyphens.
QString WithQuoteRuleAsText(QString html)
{
    // Matches the rule only in exactly this spelling, apart from upper and lower case. The
    // replacement ends in <br> because the result is still HTML and goes through fillHtmlToText
    // next; a bare newline would collapse there into a space.
    static const QRegularExpression rule(QStringLiteral("<hr style=\"color: #42C1FF\">"), QRegularExpression::CaseInsensitiveOption);
    return html.replace(rule, QString(62, QLatin1Char('-')) + QStringLiteral("<br>"));
}

// The name the folder tree shows for a special folder (a renamed or translated one too), without the
// count of new messages the tree appends.
QString specialFolderName(TTreeNode *node, const QString &fallback)
{
    if (!node)
        return fallback;
    // Takes the count only from the very end of the text: "Entwurf (3)" becomes "Entwurf ", and
    // trimming removes the blank that is left.
    static const QRegularExpression count(QStringLiteral("\\(\\d+\\)$"));
    const QString shown = node->text().remove(count).trimmed();
    if (!shown.isEmpty())
        return shown;
    // Reached when nothing but a count was shown. The folder's own record may be missing or hold
    // no name, and then the caller's fallback is used.
    const TOrdnerData *data = OrdnerDataOf(node);
    return data && !data->sOrgText.isEmpty() ? data->sOrgText : fallback;
}

} // namespace

// ---- entry operations ----

void TfmMainWrite7::applyFill(const TEditorFill &fill)
{
    // A fill without a sender leaves the chosen account alone. The recipient fields, by contrast,
    // are overwritten even with empty texts, so nothing of an earlier fill remains in them.
    if (!fill.fromAddress.isEmpty())
        EdtFrom->setCurrentIndex(FindFromEntry(fill.fromAddress));
    edtTo->setEditText(fill.to);
    edtCC->setText(fill.cc);
    edtBCC->setText(fill.bcc);
    // Opens the BCC line so that these recipients are not present unseen. It is not closed again
    // when a fill has none.
    if (!fill.bcc.isEmpty())
        ToggleBcc(true);
    edtSubject->setText(fill.subject);
    UpdateCaption();
    // Taken over even when empty, so that a message filled in later does not thread with the one
    // the editor held before.
    m_inReplyTo = fill.inReplyTo;
    m_references = fill.references;
    // This only sets the check mark. A caller that needs it cleared does so itself, as
    // LoadMessageForEdit does before this call and SendReadReceipt after it.
    if (fill.receipt)
        act("cCheckReturnReciept")->setChecked(true);
    // The content ID travels with the attachment: Snapshot later treats an attachment that has one
    // as an inline part of the HTML body, and one without as an ordinary attachment.
    for (const TFillAttachment &a : fill.attachments)
        AddAttachment(a.path, a.contentId);
    if (fill.plain) {
        m_sendFormat = 1;
        SetPlainMode();
        // A stored text comes back as stored: a "<" in it ("Von: Bob <bob@example.org>") is no markup.
        PlainEdit->setPlainText(fill.bodyIsText ? fill.body : fillHtmlToText(WithQuoteRuleAsText(fill.body)));
    } else {
        // m_sendFormat is 0 for plain text, 2 for HTML only and otherwise both. An editor still in
        // plain mode has to change over before an HTML body is loaded.
        if (m_sendFormat == 0)
            SetHtmlMode();
        if (fill.htmlOnly)
            SetHtmlOnlyMode();
        // The body is handed over as a fragment, not as a whole page, and need not have finished
        // loading when this returns. Code that reads it straight afterwards has to call
        // waitForBody first.
        loadBody(fill.body, false, fill.quoteTemplate);
    }
}

// Sets the recipient and, when the configured format index is 0, plain mode. It loads no body and
// does not set the modified mark itself.
void TfmMainWrite7::NewMailTo(const QString &recipient)
{
    edtTo->setEditText(CleanHeaderLine(recipient));
    if (States.SendformatIndex == 0)
        SetPlainMode();
}

bool TfmMainWrite7::LoadReply(const QByteArray &raw, bool htmlPage, const QString &templateText, const QString &accountName)
{
    // An account name that yields no address falls back to the standard account. The choice is
    // made before the options are filled because o.ownAddress is read back from the sender box.
    const QString own = KontoAddress(accountName).isEmpty() ? StandardKontoAddress(true) : KontoAddress(accountName);
    if (!own.isEmpty())
        EdtFrom->setCurrentIndex(FindFromEntry(own));
    TReplyOptions o;
    o.mode = SourceRef.mode;
    o.htmlPage = htmlPage;
    o.availReplyTo = States.AvailReplyTo;
    o.ownAddress = StripAngleBrackets(EdtFrom->currentText());
    // A template text given by the caller wins. The general answer template is filled from the
    // source message only when none was given and the setting asks for it.
    o.firstLine = templateText;
    if (o.firstLine.isEmpty() && States.TemplateAnswer)
        o.firstLine = FillAnswerTemplate(raw);
    // The parts of the source are handed the editor's own folder. When the fill fails, the fields
    // stay as they were, except that the sender may already have changed.
    const TEditorFill fill = FillReply(raw, o, m_folder);
    if (!fill.ok)
        return false;
    applyFill(fill);
    return true;
}

bool TfmMainWrite7::LoadMessageForEdit(const QByteArray &raw, bool stored, THeadersData *entry, TTreeNode *node)
{
    // The source is recorded before the message is read. A position of -1 stands for no stored
    // record, and sourceOrigin then returns an empty origin, so there is nothing to mark or
    // replace.
    SourceRef.stored = stored;
    SourceRef.recordPosition = entry ? entry->Position : -1;
    SourceRef.setFolder(node);
    TEditorFill fill = FillForEdit(raw, m_folder);
    if (!fill.ok)
        return false;
    if (fill.plain && fill.body.contains(QLatin1String(kCipherFrameStart))) {
        // An enciphered text is opened deciphered, asked for as the preview asks; it stays enciphered
        // with that password (stored again or sent it never goes out as its cipher block, nor in clear).
        const QString password = Services().askPassword();
        // An empty password ends the opening before applyFill runs, so no cipher block ever
        // appears in the text field.
        if (password.isEmpty())
            return false;
        const QString plain = DecryptMarkedMessage(fill.body, password);
        if (!LooksLikeDecipheredText(plain)) {
            NkDlg::Msg(QStringLiteral("Mit diesem Passwort ergibt die verschlüsselte Nachricht keinen lesbaren Text; das Passwort ist "
                                      "vermutlich falsch.\nDie Nachricht wird nicht geöffnet und bleibt unverändert gespeichert."),
                       MsgDlgType::Error, mbOK);
            return false;
        }
        fill.body = plain;
        m_keptBodyPassword = password;
        // The cipher carries no check value: a wrong password may still give text that looks like text.
        m_unprovenOriginal = stored;
    }
    // Set in both directions here, since applyFill can only switch the mark on.
    act("cCheckReturnReciept")->setChecked(fill.receipt);
    SetPriority(fill.priority);
    applyFill(fill);
    // A message that was not stored gives up its ID. For a stored one, store() passes the ID on
    // when the new version replaces the old.
    if (stored)
        m_messageId = fill.messageId;
    return true;
}

bool TfmMainWrite7::SendReadReceipt(const QString &accountName, const QByteArray &raw, bool later)
{
    const QString own = KontoAddress(accountName).isEmpty() ? StandardKontoAddress(true) : KontoAddress(accountName);
    if (!own.isEmpty())
        EdtFrom->setCurrentIndex(FindFromEntry(own));
    // A trial with an empty text, only to learn whether a receipt can be made from this message,
    // before the text is generated and the window filled.
    const TEditorFill probe = FillReadReceipt(raw, QString());
    if (!probe.ok)
        return false;
    // The item's data holds the index in the account table, which need not equal its place in the
    // box. An index outside the table leads to an empty account instead of a read past its end.
    const int index = EdtFrom->currentIndex() >= 0 ? EdtFrom->currentData().toInt() : -1;
    const TKonto account = index >= 0 && index < int(Konten.size()) ? Konten[size_t(index)] : TKonto{};
    // Only the header goes into the text generator. The two added bytes keep the line end of the
    // last field: in "A: b\r\n\r\nText" the blank line is found at 4, and left(6) gives "A:
    // b\r\n".
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    QString receipt = GenerateReceiptText(headerEnd < 0 ? raw : raw.left(headerEnd + 2), account);
    // The text marks a line break with the two characters backslash and n, not with a real
    // newline; the body is loaded as HTML and needs <br>.
    receipt.replace(QStringLiteral("\\n"), QStringLiteral("<br>"));
    TEditorFill fill = FillReadReceipt(raw, QString());
    fill.body = receipt;
    applyFill(fill);
    // A receipt must not ask for a receipt in turn.
    act("cCheckReturnReciept")->setChecked(false);
    // Snapshot refuses a body that is still loading. If the wait runs out, the result is not
    // looked at here, but StoreTo then reports the failure and returns false.
    waitForBody();
    if (later) {
        if (!StoreTo(TEditorTarget::Outbox, false))
            return false;
        // With the modified mark gone, close() passes FormCloseQuery without a question.
        SetModified(false);
        close();
        return true;
    }
    if (!StoreTo(TEditorTarget::Send, false))
        return false;
    // The send has only been started here. The window stays minimized until ApplySendAction either
    // closes it or shows it again; m_sending makes sure that EditorSendStarted gets its matching
    // EditorSendEnded there.
    m_sending = true;
    EditorSendStarted();
    showMinimized();
    return true;
}

void TfmMainWrite7::FillNewMail(const QString &to, const QString &subject, const QStringList &files, const QString &body)
{
    edtTo->setEditText(CleanHeaderLine(to));
    edtSubject->setText(CleanHeaderLine(subject));
    UpdateCaption();
    // A path that is not an existing file is passed over without a message.
    for (const QString &f : files)
        if (QFileInfo(f).isFile())
            AddAttachment(f);
    loadBody(PlainTextToHtml(body), false);
    SetModified(true);
}

// Paths may carry blanks at either end, so the trimmed form is both tested and attached. Blank
// entries and paths that are not files are skipped silently.
void TfmMainWrite7::AddAttachments(const QStringList &files)
{
    for (const QString &f : files)
        if (!f.trimmed().isEmpty() && QFileInfo(f.trimmed()).isFile())
            AddAttachment(f.trimmed());
}

void TfmMainWrite7::LoadMailtoUrl(const QString &url)
{
    // A link that cannot be parsed leaves the window untouched. A valid one overwrites all address
    // fields and the subject, with empty texts where it names nothing.
    const TMailtoFields f = ParseMailtoLink(url);
    if (!f.valid)
        return;
    edtTo->setEditText(f.to);
    edtCC->setText(f.cc);
    edtBCC->setText(f.bcc);
    if (!f.bcc.isEmpty())
        ToggleBcc(true);
    edtSubject->setText(f.subject);
    UpdateCaption();
    if (!f.body.isEmpty()) {
        // The body of a link is text, never markup.
        if (m_sendFormat == 0)
            PlainEdit->setPlainText(f.body);
        else
            loadBody(PlainTextToHtml(f.body), false);
        SetModified(true);
    }
}

void TfmMainWrite7::AttachFile(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return;
    // A hand-over file is taken into the editor's folder and removed; a file of the user stays his.
    if (Platform::isInsideFolder(file, HandOverFolder())) {
        // The copy has to be made before the hand-over file is deleted, and the attachment then
        // points to the copy. AddAttachment must not be given the old path, which is gone by the
        // time the message is assembled.
        const QString copy = m_folder.copyFile(file);
        DeleteHandOverFile(file);
        if (!copy.isEmpty())
            AddAttachment(copy);
    } else {
        AddAttachment(file);
    }
}

bool TfmMainWrite7::LoadMessageFile(const QString &path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window takes on another message, so the reference to its former source goes first. The
    // attachment list is emptied for the same reason: applyFill adds to it and removes nothing.
    SourceRef = TEditorSourceRef();
    SetEditorCharset(QStringLiteral("utf-8"));
    lvAttach->clear();
    bool ok = false;
    QFile file(path);
    // The size is checked before opening and reading, so an oversized file never gets into memory.
    // Every failure falls through to the common end, where the wait cursor is taken back.
    if (QFileInfo(path).isFile() && file.size() <= kMaxFillMessageFile && file.open(QIODevice::ReadOnly)) {
        const TEditorFill fill = FillFromMessageFile(file.readAll(), m_folder);
        // Closed by hand because the file is to be deleted below while this QFile object still
        // exists.
        file.close();
        if (fill.ok) {
            applyFill(fill);
            ok = true;
        }
    }
    DeleteHandOverFile(path);
    QApplication::restoreOverrideCursor();
    SetModified(true);
    return ok;
}

void TfmMainWrite7::SetBodyHtml(const QString &html)
{
    // The presence of "<html" decides between a whole page and a fragment that is placed into the
    // editor's own document.
    loadBody(html, html.contains(QStringLiteral("<html"), Qt::CaseInsensitive));
}

void TfmMainWrite7::SetBodyFromFile(const QString &path)
{
    QFile file(path);
    // An empty file, one above the limit or one that cannot be opened leaves subject and body as
    // they are.
    if (!QFileInfo(path).isFile() || file.size() == 0 || file.size() > kMaxFillMessageFile || !file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Unified line ends let the first line be split off without a trailing "\r". From
    // "Hallo\r\nEins\r\nZwei" the subject becomes "Hallo" and the body "Eins\nZwei".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edtSubject->setText(CleanHeaderLine(text.section(QLatin1Char('\n'), 0, 0)));
    UpdateCaption();
    loadBody(PlainTextToHtml(text.section(QLatin1Char('\n'), 1)), false);
    // Only a file in the private temporary folder is entered in the list of temporary files; a
    // file from anywhere else belongs to the user.
    if (Platform::isInsideFolder(path, Platform::privateTempFolder()) && TempFileList)
        TempFileList->append(path);
}

void TfmMainWrite7::AttachMailsAsFiles(const QList<QByteArray> &messages)
{
    for (const QByteArray &raw : messages) {
        if (raw.isEmpty())
            continue;
        // One's own sent copy keeps its Bcc field; the attached copy goes without it.
        const QString file = m_folder.writeFile(QStringLiteral("Attach.eml"), WithoutBccField(raw));
        if (file.isEmpty())
            continue;
        AddAttachment(file);
        if (TempFileList)
            TempFileList->append(file);
        // Its HTML text beside it, under the same name, for readers that show no attached message.
        const QString html = MessageHtmlText(raw);
        if (html.isEmpty())
            continue;
        // Named after the file that was really written, not after the name asked for, so the pair
        // stays together whatever name writeFile returned.
        const QString page = m_folder.writeFile(QFileInfo(file).completeBaseName() + QStringLiteral(".html"), html.toUtf8());
        if (page.isEmpty())
            continue;
        AddAttachment(page);
        if (TempFileList)
            TempFileList->append(page);
    }
    LayoutAttachments();
}

// ---- snapshot, store, close ----

TMailDocument TfmMainWrite7::Snapshot(int timeoutMs)
{
    // valid turns true only at the very end, so every early return hands out a document that
    // StoreTo refuses to store.
    TMailDocument doc;
    doc.valid = false;
    doc.charset = EditorCharset();
    doc.format = m_sendFormat == 0 ? TMailDocument::Format::Plain
               : m_sendFormat == 2 ? TMailDocument::Format::Html
                                   : TMailDocument::Format::Both;
    if (m_sendFormat == 0) {
        doc.plainText = PlainEdit->toPlainText();
    } else {
        // Only a finished load is read: a page still loading would give an empty message.
        if (!bodyReady())
            return doc;
        // The call waits for the page's answer. Both signs are needed: ok says that the script ran
        // through, "ready" comes from the page itself. Without either, an empty text could be
        // stored over a good one.
        bool ok = false;
        const QVariantMap map = EWB->runScriptAndWait(EditorSnapshotScript(ownPrefix()), timeoutMs, &ok).toMap();
        if (!ok || !map.value(QStringLiteral("ready")).toBool())
            return doc;
        doc.html = map.value(QStringLiteral("html")).toString();
        doc.plainText = map.value(QStringLiteral("text")).toString();
        const QString background = map.value(QStringLiteral("background")).toString();
        if (!background.isEmpty()) {
            // A file URL becomes a local path. For any other address toLocalFile returns an empty
            // string, and the address is kept as it stands.
            const QString file = QUrl(background).toLocalFile();
            doc.background = file.isEmpty() ? background : file;
        }
        static const QRegularExpression pictures(QStringLiteral("(?:src|background)=\"(file:[^\"]+)\""),
                                                 QRegularExpression::CaseInsensitiveOption);
        // The page's HTML writes "&" in an attribute as "&amp;", so a picture "a&b.png" would not
        // be found without decoding. Only files in the editor's own folder count as placed, each
        // listed once even when the body shows it several times.
        for (auto it = pictures.globalMatch(doc.html); it.hasNext();) {
            const QString file = QUrl(it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))).toLocalFile();
            if (!file.isEmpty() && m_folder.contains(file) && !doc.placedPictures.contains(file))
                doc.placedPictures << file;
        }
    }
    doc.from = EdtFrom->currentText();
    doc.accountIndex = EdtFrom->currentIndex() >= 0 ? EdtFrom->currentData().toInt() : -1;
    // The header fields are cleaned here once more, whichever way they were filled, so no line
    // break from a field can begin a header line of its own.
    doc.to = CleanHeaderLine(edtTo->acceptedText());
    doc.cc = CleanHeaderLine(edtCC->text());
    doc.bcc = CleanHeaderLine(edtBCC->text());
    doc.subject = CleanHeaderLine(edtSubject->text());
    doc.inReplyTo = m_inReplyTo;
    doc.references = m_references;
    // Turns the editor's scale into that of the X-Priority header, which runs the other way: high
    // 2 becomes 1, normal 1 becomes 3, low 0 becomes 5.
    doc.priority = m_priority == 2 ? 1 : m_priority == 0 ? 5 : 3;
    doc.requestReceipt = act("cCheckReturnReciept")->isChecked();
    doc.packAttachments = act("cZipAttach")->isChecked();
    for (int i = 0; i < lvAttach->count(); ++i) {
        const QListWidgetItem *item = lvAttach->item(i);
        TMailAttachment a;
        a.file = item->data(Qt::UserRole).toString();
        a.displayName = item->text();
        a.contentId = item->data(Qt::UserRole + 1).toString();
        a.inlinePart = !a.contentId.isEmpty();
        doc.attachments << a;
    }
    doc.sign = act("cCertSign")->isChecked();
    doc.encrypt = act("cCertEncrypt")->isChecked();
    // Both conditions together guarantee that a document with encryptBody set never carries an
    // empty password.
    doc.encryptBody = act("cEncrypt")->isChecked() && !m_syncPassword.isEmpty();
    doc.bodyPassword = doc.encryptBody ? m_syncPassword : QString();
    doc.valid = true;
    return doc;
}

bool TfmMainWrite7::StoreTo(TEditorTarget target, bool askSubject)
{
    TEditorStoreRequest request;
    request.document = Snapshot();
    // A pointer to the editor's own member, not a copy, so it is valid only as long as this window
    // lives.
    request.source = &SourceRef;
    request.target = target;
    request.window = this;
    request.askSubject = askSubject;
    if (!request.document.valid) {
        NkDlg::Msg(QStringLiteral("Der Text der Nachricht konnte nicht gelesen werden.\nDie Nachricht wurde nicht gespeichert."),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    // A registered handler takes the whole request; without one the window runs its own checks and
    // uses its TEditorStore.
    if (!HasEditorStoreHandler())
        return storeThroughAssembly(target, request.document, askSubject);
    // Preset to Failed so that an exception from the handler ends in the same message as an
    // ordinary failure and does not travel on into the event loop.
    TEditorStoreResult result = TEditorStoreResult::Failed;
    try {
        result = StoreEditorDocument(request);
    } catch (const std::exception &e) {
        request.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        request.error.clear();
    }
    if (result == TEditorStoreResult::Failed) {
        NkDlg::Msg(request.error.isEmpty() ? QStringLiteral("Die Nachricht konnte nicht gespeichert werden.") : request.error,
                   MsgDlgType::Error, mbOK);
        return false;
    }
    // Refused is passed on without a message here; only Failed shows one.
    if (result == TEditorStoreResult::Refused)
        return false;
    // For a send, true means no more than that it was started. The text stays marked as modified
    // until ApplySendAction learns that it went out.
    if (target != TEditorTarget::Send)
        SetModified(false);
    return true;
}

TMailOrigin TfmMainWrite7::sourceOrigin(bool replaced) const
{
    // A folder gone since the editor opened has nothing left to mark or replace.
    TTreeNode *folder = SourceRef.folder();
    if (!OrdnerDataOf(folder) || SourceRef.recordPosition < 0)
        return TMailOrigin();
    const quint8 mode = SourceRef.mode == 4 ? 0 : quint8(SourceRef.mode); // template answers are not marked
    // A message that is to be replaced gets mode 0, since it is the draft itself and not a message
    // being answered. An answer in mode 1 keeps 1, so its source can be marked.
    return MakeMailOrigin(OrdnerDataOf(folder), SourceRef.recordPosition, replaced ? 0 : mode);
}

TEditorStore &TfmMainWrite7::store()
{
    // Made at first use, when the entry operation has already set the source. Origin and message
    // ID are fixed at that moment; a later change of SourceRef does not reach the store unless
    // SetOrigin is called again.
    if (!m_store) {
        m_store = std::make_unique<TEditorStore>(m_handle, Platform::findWindow(QStringLiteral("TfmBrisel")));
        const bool replaced = SourceRef.stored && !m_unprovenOriginal;
        m_store->SetOrigin(sourceOrigin(replaced), replaced);
        if (replaced && !m_messageId.isEmpty())
            m_store->SetMessageId(m_messageId);
        // The end of a send may be reported when the window is already gone. The guarded pointer
        // is null then, where a plain this would dangle.
        m_store->onSendEnded = [self = QPointer<TfmMainWrite7>(this)](TSendReplyAction action) {
            if (self)
                self->ApplySendAction(action);
        };
    }
    return *m_store;
}

void TfmMainWrite7::settleEncipheredOriginal()
{
    // The flag is cleared before the question, so it is put at most once, also when the automatic
    // store was the one to answer it with no.
    if (!std::exchange(m_unprovenOriginal, false))
        return;
    // Asked once, before the first store or send would delete the stored cipher; the automatic store
    // asks nothing and keeps it.
    const bool replace =
        !m_autosaving
        && NkDlg::Msg(QStringLiteral("Soll diese Fassung die verschlüsselt gespeicherte Nachricht ersetzen?\nOb das Passwort stimmt, mit "
                                     "dem die Nachricht geöffnet wurde, lässt sich nicht prüfen; mit einem falschen Passwort ist der "
                                     "Text unlesbar. Bei \"Nein\" bleibt die verschlüsselte Nachricht unverändert erhalten, und diese "
                                     "Fassung wird zusätzlich gespeichert oder gesendet."),
                      MsgDlgType::Confirmation, mbYesNo)
               == mrYes;
    if (!replace) {
        // From here on the message counts as new, so a store made after this point leaves the
        // enciphered copy alone.
        SourceRef.stored = false;
        return;
    }
    if (m_store) {
        // Made before (a refused store) while the copy was kept out of its reach.
        m_store->SetOrigin(sourceOrigin(true), true);
        if (!m_messageId.isEmpty())
            m_store->SetMessageId(m_messageId);
    }
}

bool TfmMainWrite7::storeThroughAssembly(TEditorTarget target, const TMailDocument &doc, bool askSubject)
{
    // The order matters: every check that can still stop the operation comes before
    // settleEncipheredOriginal, which uses up its one question, and that comes before the store is
    // touched.
    if (!CheckAttachmentsExist())
        return false;
    if (target == TEditorTarget::Send) {
        if (!CheckAttachmentsReadable())
            return false;
        if (askSubject && States.Automatic && !SpellCheck(true))
            return false;
        if (!CheckRecipients(askSubject, false) || !CheckOnline())
            return false;
        settleEncipheredOriginal();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Returns once the send is under way or refused; the outcome arrives later through
        // onSendEnded.
        const TEditorStore::SendStart started = store().StartSend(doc);
        QApplication::restoreOverrideCursor();
        if (started == TEditorStore::SendStart::MissingCertificate) {
            // The user may send again without encryption.
            act("cCertEncrypt")->setChecked(false);
            updateSmimeIcon();
        }
        return started == TEditorStore::SendStart::Started;
    }
    // This may create the store while the enciphered original is still unsettled, which is why
    // settleEncipheredOriginal can meet an existing one and has to set its origin again.
    if (target == TEditorTarget::Outbox && (doc.sign || doc.encrypt)) {
        // Refused with its message before any other question.
        store().SaveToFolder(doc, TStoreTarget::Outbox);
        return false;
    }
    if (target == TEditorTarget::Outbox) {
        if (!CheckRecipients(askSubject, true))
            return false;
        if (askSubject && m_sendFormat != 2 && States.Automatic && !SpellCheck(false))
            return false;
    }
    // Drafts come here without the recipient and spelling checks, since an unfinished message may
    // lack both.
    if (!CheckAttachmentsReadable())
        return false;
    settleEncipheredOriginal();
    // Errors were shown by the assembly itself.
    const TStoreOutcome outcome = store().SaveToFolder(doc, target == TEditorTarget::Outbox ? TStoreTarget::Outbox : TStoreTarget::Drafts);
    if (!outcome.ok)
        return false;
    // The message now lives in the folder just written to, which FormCloseQuery reads to name the
    // right one. Mode 0 ends its role as an answer.
    SourceRef.stored = true;
    SourceRef.setFolder(target == TEditorTarget::Outbox ? NodeOutbox : NodeDrafts);
    SourceRef.mode = 0;
    SetModified(false);
    return true;
}

void TfmMainWrite7::ApplySendAction(TSendReplyAction action)
{
    if (action == TSendReplyAction::None)
        return;
    if (m_sending) {
        m_sending = false;
        EditorSendEnded();
    }
    if (action == TSendReplyAction::Close) {
        // Must come before close(), or FormCloseQuery would ask whether to store a message that
        // has already been sent.
        SetModified(false);
        // The close question is open: its answer closes the window (a close now would be refused).
        if (m_askingToClose) {
            m_sentWhileAsking = true;
            return;
        }
        close();
    } else {
        // Any other action brings the window back, usable and in front, with its text intact so
        // that the user can try again.
        showNormal();
        setEnabled(true);
        raise();
        activateWindow();
    }
}

bool TfmMainWrite7::CheckAttachmentsExist()
{
    for (int i = 0; i < lvAttach->count(); ++i) {
        const QString path = lvAttach->item(i)->data(Qt::UserRole).toString();
        if (!QFileInfo(path).isFile()) {
            NkDlg::Msg(QStringLiteral("Der Anhang %1 ist nicht vorhanden.\nDie Nachricht kann nicht versendet werden.").arg(path),
                       MsgDlgType::Warning, mbOK);
            return false;
        }
    }
    return true;
}

bool TfmMainWrite7::CheckAttachmentsReadable()
{
    bool ok = true;
    for (int i = 0; i < lvAttach->count(); ++i) {
        QFile f(lvAttach->item(i)->data(Qt::UserRole).toString());
        // Opening the file is the test itself; the QFile closes it at the end of each round. The
        // loop goes on after a failure, so the user hears of every unreadable attachment at once.
        if (!f.open(QIODevice::ReadOnly)) {
            NkDlg::Msg(QStringLiteral("Warnung\r\n%1").arg(f.errorString()), MsgDlgType::Warning, mbOK);
            ok = false;
        }
    }
    return ok;
}

bool TfmMainWrite7::CheckRecipients(bool askSubject, bool forOutbox)
{
    if (edtTo->acceptedText().trimmed().isEmpty() && edtCC->text().trimmed().isEmpty() && edtBCC->text().trimmed().isEmpty()) {
        NkDlg::Msg(QStringLiteral("Empfänger fehlt."), MsgDlgType::Information, mbOK);
        edtTo->setFocus();
        return false;
    }
    // This is only a guess about To, and answering no lets the message go on. The check of all
    // three fields below cannot be overruled.
    if (HasBadAddress(edtTo->acceptedText())
        && NkDlg::Msg(QStringLiteral("Mailadressformat ist vermutlich falsch.\nGültige Adressen sind zum Beispiel: "
                                     "Max Muster <max.muster@example.de>\nKommata dienen als Trennzeichen zwischen mehreren "
                                     "E-Mail-Adressen\nund dürfen deshalb nicht Bestandteil des Names sein.\nWollen Sie den "
                                     "Eintrag korrigieren?"),
                      MsgDlgType::Warning, mbYesNo) == mrYes) {
        showNormal();
        edtTo->setFocus();
        return false;
    }
    // In none of the three fields an address goes out without its domain (the server would take it as one
    // of its own domain and deliver to whoever has that name there), nor is an entry that cannot be read
    // left out without a word.
    const std::pair<QWidget *, QString> fields[] = {{edtTo, edtTo->acceptedText()}, {edtCC, edtCC->text()}, {edtBCC, edtBCC->text()}};
    for (const auto &[field, text] : fields) {
        const QString entry = FirstUnsendableEntry(text);
        if (entry.isEmpty())
            continue;
        // The "@" selects the wording: "max" lacks its domain, while "max@" has the sign but still
        // cannot be read as an address.
        NkDlg::Msg(entry.contains(QLatin1Char('@'))
                       ? QStringLiteral("Im Eintrag \"%1\" ist eine Adresse, die nicht gelesen werden kann; sie würde "
                                        "niemanden erreichen.\nGültige Adressen sind zum Beispiel: Max Muster "
                                        "<max.muster@example.de>\nBitte korrigieren Sie den Eintrag.")
                             .arg(entry)
                       : QStringLiteral("Der Adresse \"%1\" fehlt der Teil nach dem \"@\" (zum Beispiel: max.muster@example.de).\n"
                                        "Der Mailserver würde sie um seinen eigenen Namen ergänzen und die Nachricht womöglich "
                                        "einem Fremden zustellen.\nBitte korrigieren Sie den Eintrag.")
                             .arg(entry),
                   MsgDlgType::Warning, mbOK);
        showNormal();
        // The BCC line may be folded away, and a hidden field cannot take the focus.
        if (field == edtBCC)
            ToggleBcc(true);
        field->setFocus();
        return false;
    }
    if (askSubject && States.Subject && edtSubject->text().trimmed().isEmpty()
        && NkDlg::Msg(QStringLiteral("Kein Betreff eingetragen. Trotzdem ")
                          + (forOutbox ? QStringLiteral("in den Postausgang schieben?") : QStringLiteral("senden?")),
                      MsgDlgType::Confirmation, mbYesNo) == mrNo) {
        edtSubject->setFocus();
        return false;
    }
    return true;
}

bool TfmMainWrite7::CheckOnline()
{
    const Platform::WindowHandle main = Platform::findWindow(QStringLiteral("TfmBrisel"));
    // Without a main window to ask, or with any answer other than 0, the send goes ahead.
    if (!main || Platform::sendMessage(main, Platform::WM_MAINCOMMAND, 425, 0) != 0)
        return true;
    if (NkDlg::Msg(QStringLiteral("Die Nachricht kann nicht übertragen werden.\nMöglicherweise steht Ihr Internetexplorer auf "
                                  "\"Offline\".\n\nSoll die Nachricht im Postausgang gespeichert werden?"),
                   MsgDlgType::Confirmation, mbYesNo) == mrYes) {
        // Stores through the whole outbox path with its own checks. On success the modified mark
        // is gone and close() asks nothing; otherwise the window stays. Either way false is
        // returned below, because the send itself must not continue.
        if (StoreTo(TEditorTarget::Outbox))
            close();
    }
    return false;
}

void TfmMainWrite7::autosave()
{
    if (m_store && m_store->SendRunning())
        return;
    if (!IsModified())
        return;
    // Tells settleEncipheredOriginal not to open its question from a timer; the enciphered copy is
    // then kept and the draft is stored beside it.
    m_autosaving = true;
    StoreTo(TEditorTarget::Drafts);
    m_autosaving = false;
}

bool TfmMainWrite7::FormCloseQuery()
{
    if (!IsModified())
        return true;
    // A subject typed just now, its field not yet left, names the message in the question.
    UpdateCaption();
    // The question concerns this window, so it is brought into view first.
    if (isMinimized() || !isVisible())
        showNormal();
    raise();
    activateWindow();
    // The first test is needed because both sides can be null: an editor without a source folder
    // would otherwise count as an outbox message whenever the outbox node is missing.
    const bool outbox = SourceRef.folder() && SourceRef.folder() == NodeOutbox;
    const QString text = QStringLiteral("Die Nachricht \"%1\" ist geändert worden.\n\nNachricht in den Ordner %2 speichern?")
                             .arg(windowTitle(), outbox ? specialFolderName(NodeOutbox, QStringLiteral("Postausgang"))
                                                      : specialFolderName(NodeDrafts, QStringLiteral("Entwurf")));
    // The message box runs its own event loop, so a send can end while it is open. These two flags
    // let ApplySendAction leave a note instead of closing the window underneath the question.
    m_askingToClose = true;
    m_sentWhileAsking = false;
    const int answer = NkDlg::Msg(text, MsgDlgType::Confirmation, closingAll ? mbYesNo : mbYesNoCancel);
    m_askingToClose = false;
    // Looked at before the answer, since a yes given to the outdated question would store the sent
    // message again.
    if (std::exchange(m_sentWhileAsking, false)) {
        // The send ended while the question was open: the message went out and was filed; a copy stored
        // now would be a second message that a later "Senden" sends again.
        NkDlg::Msg(QStringLiteral("Die Nachricht ist inzwischen gesendet und abgelegt worden."), MsgDlgType::Information, mbOK);
        return true;
    }
    if (answer == mrYes)
        // A store that fails keeps the window and its text.
        return StoreTo(outbox ? TEditorTarget::Outbox : TEditorTarget::Drafts, false);
    if (answer == mrNo)
        return true;
    // Cancel (or the box closed): the window stays, still modified.
    return false;
}

void TfmMainWrite7::closeEvent(QCloseEvent *event)
{
    // Closing keeps only what was typed into To.
    edtTo->dropCompletion();
    // An exception must not leave a Qt event handler. Should the close question throw, the window
    // stays open and the text is kept.
    bool mayClose = false;
    try {
        mayClose = FormCloseQuery();
    } catch (...) {
        mayClose = false;
    }
    if (!mayClose) {
        // A refused close ends this window's part in closing everything; the next close question
        // offers Cancel again.
        closingAll = false;
        event->ignore();
        return;
    }
    // Stopped only once the close is certain, so a refused close leaves the timer running.
    TimerLatching->stop();
    SaveFormSize();
    // The To line goes into the history only when every address in it is well-formed.
    const QString to = edtTo->currentText().trimmed();
    if (States.HistoryTo && !to.isEmpty()) {
        const MailAddressList list = ParseAddressList(to);
        // An empty list counts as not good, and a single malformed address keeps the whole line
        // out of the history.
        bool good = !list.isEmpty();
        for (const MailAddress &a : list)
            good = good && !IsInvalidMailAddress(a.address);
        if (good) {
            // The signals are held back so that setting the text and storing it in the history
            // does not set off the field's change handlers in a closing window.
            edtTo->blockSignals(true);
            edtTo->setEditText(to);
            edtTo->AddTextToHistory();
            edtTo->blockSignals(false);
        }
    }
    event->accept();
}
