// The editor sends and stores only what the person chose, driven as a person drives it (clicks and keys,
// through the X server when the test runs on one): the ribbon's edit commands on the field in use, a
// completion of To nobody accepted, an enciphered message opened again, the signature of a draft opened
// again, messages attached with their HTML text, "Nur Text" for every editor, the quote rule as hyphens,
// the controls' states, the ribbon folded, the contact panel's own close control and search button.
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "support/XTestInput.h"
#include "EditorWindows.h"
#include "message/write/web/TfmMainWrite7.h"

#include "core/AddressBookService.h"
#include "core/MessageCipher.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/EditorStore.h"
#include "message/compose/Signatures.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ModalStacking.h"
#include "platform/web/WebView.h"
#include "store/DueFollowUp.h"
#include "store/StoreTestTree.h"
#include "store/TfmXEDialogMarkRememb.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <set>
#include <memory>

namespace {

// Sees a mouse button's release anywhere in the program.
class ReleaseSeen : public QObject
{
public:
    bool released = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            released = true;
        return false;
    }
};

// Sees the keys pressed anywhere in the program, each once (an event passed on to the parents, or first
// offered to the shortcuts, is the same key at the same time). The presses, not the releases: a key that
// closes a popup has its release go to whichever window the keyboard returns to, if any.
class KeyPressesSeen : public QObject
{
public:
    int count() const { return int(m_seen.size()); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto *k = static_cast<const QKeyEvent *>(event);
            if (!k->isAutoRepeat())
                m_seen.insert({k->key(), k->timestamp()});
        }
        return false;
    }

private:
    std::set<std::pair<int, quint64>> m_seen;
};

// Clicks and keys as a person gives them: through the X server when there is one (focus then goes as
// the window manager and Qt give it), else delivered to the widget as Qt delivers input.
class ChoicesInput
{
public:
    bool real() const { return m_x.ok(); }
    void click(QWidget *w, QPoint at = QPoint(-1, -1))
    {
        const QPoint p = at.x() < 0 ? w->rect().center() : at;
        if (m_x.ok()) {
            // A window manager takes a click first (to raise and focus on it) and hands it on when it gets
            // to it, on a loaded machine after keys sent later: the click has come once the program has seen
            // its release and handled what it set going.
            ReleaseSeen seen;
            qApp->installEventFilter(&seen);
            m_x.click(w->mapToGlobal(p));
            const bool came = waitScaled([&] { return seen.released; }, 10000, QStringLiteral("the click to reach the program"));
            qApp->removeEventFilter(&seen);
            if (came)
                waitEventLoopIdle(5000, QStringLiteral("the click to be handled"));
            return;
        } else {
            // The browser view takes input through its own child.
            QWidget *target = w->focusProxy() ? w->focusProxy() : w;
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFromGlobal(w->mapToGlobal(p)));
        }
        waitEventLoopIdle(5000, QStringLiteral("the click to be handled"));
    }
    // A click on a button of the action, and the text typed as soon as the action has run, without a pause
    // for what the action set going.
    void clickThenType(QWidget *w, QAction *a, const QString &text)
    {
        bool ran = false;
        QObject guard;
        QObject::connect(a, &QAction::triggered, &guard, [&] { ran = true; });
        if (m_x.ok())
            m_x.click(w->mapToGlobal(w->rect().center()));
        else
            QTest::mouseClick(w, Qt::LeftButton);
        if (!waitScaled([&] { return ran; }, 10000, QStringLiteral("the action of the click")))
            return;
        if (QWidget *window = w->window(); !window->isActiveWindow()) {
            window->activateWindow(); // back from a dialog of the action
            if (!QTest::qWaitForWindowActive(window, scaledMs(10000)))
                ADD_FAILURE() << "the window active again";
        }
        if (m_x.ok()) {
            // Qt may call the window active before the window manager has handed the X focus back from
            // the dialog: keys sent then go to no window of the program.
            const unsigned long id = w->window()->winId();
            if (!waitScaled([&] { return m_x.inputFocus() == id; }, 10000, QStringLiteral("the X focus back on the window")))
                return;
            type(text);
            return;
        }
        for (const QChar c : text)
            if (QWidget *f = QApplication::focusWidget())
                QTest::keyClick(f, c.toLatin1());
    }
    // One key with modifiers to the focused widget: {"Control_L", "a"}, {"Tab"}.
    void key(std::initializer_list<const char *> xNames, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        if (m_x.ok())
            xKeys(xNames);
        else if (QWidget *f = QApplication::focusWidget())
            QTest::keyClick(f, key, mods);
        waitEventLoopIdle(5000, QStringLiteral("the keys to be handled"));
    }
    // Text typed into the focused widget (ASCII letters, digits, "@", ".", ",", "-" and blanks).
    void type(const QString &text)
    {
        for (const QChar c : text) {
            if (!m_x.ok()) {
                if (QWidget *f = QApplication::focusWidget())
                    QTest::keyClick(f, c.toLatin1());
                continue;
            }
            const QByteArray name = c == u'@' ? "2" : c == u'.' ? "period" : c == u',' ? "comma" : c == u'-' ? "minus"
                                  : c == u' ' ? "space" : QByteArray(1, c.toLower().toLatin1());
            if (c == u'@' || c.isUpper())
                xKeys({"Shift_L", name.constData()});
            else
                xKeys({name.constData()});
        }
        waitEventLoopIdle(5000, QStringLiteral("the typed keys to be handled"));
    }

private:
    // Keys through the X server, waited for until the program has seen each pressed: the X server hands
    // them on when it gets to them, on a loaded machine after what the test does next.
    void xKeys(std::initializer_list<const char *> names)
    {
        KeyPressesSeen seen;
        qApp->installEventFilter(&seen);
        m_x.keys(names);
        waitScaled([&] { return seen.count() >= int(names.size()); }, 10000,
                   QStringLiteral("the keys %1 to reach the program").arg(QString::fromLatin1(*names.begin())));
        qApp->removeEventFilter(&seen);
    }

    XTestInput m_x;
};

class ChoicesBook : public AddressBookService
{
public:
    QList<TBookEntry> entries() override { return book; }
    QList<TBookEntry> find(const QString &, int) override { return {}; }
    bool pickRecipients(QWidget *, QString &, QString &, QString &) override { return false; }
    bool addContact(const QString &, const QString &) override { return false; }
    QString checkNames(QWidget *, const QString &typed) override
    {
        checked << typed;
        return {};
    }
    bool openVCard(QWidget *, const QString &file) override
    {
        cards << file;
        return true;
    }
    QList<TBookEntry> book;
    QStringList checked, cards;
};

class EditorChoices : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        resetEditorSettings();
        CurrentUser = QStringLiteral("Tester");
        options = std::make_unique<Platform::IniFile>(mailRoot.root + QStringLiteral("Options9.ini"));
        OptionsIni = options.get();
        savedTemps = TempFileList;
        TempFileList = &temps;
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << (q.text.isEmpty() ? q.instruction : q.text);
            return DialogAnswer{answer, false, {}};
        });
    }
    void TearDown() override
    {
        NkDlg::setTestHook({});
        SetEditorStoreHandler({});
        SetAddressBookService(nullptr);
        closeEditorWindows();
        for (const QString &t : temps)
            QFile::remove(t);
        TempFileList = savedTemps;
        OptionsIni = nullptr;
        Konten.clear();
        StoreTestTree::TearDown();
    }
    TfmMainWrite7 *show(TfmMainWrite7 *e, bool focusRecipient = false)
    {
        e->InitWindow(focusRecipient, false);
        e->show();
        e->raise();
        e->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(e));
        EXPECT_TRUE(QTest::qWaitForWindowActive(e, scaledMs(10000)));
        if (e->SendFormat() != 0) {
            EXPECT_TRUE(e->waitForBody(scaledMs(30000)));
        }
        return e;
    }
    TfmMainWrite7 *openEditor(const QString &to = QString())
    {
        auto *e = new TfmMainWrite7;
        e->NewMailTo(to);
        return show(e, true);
    }
    QString bodyText(TfmMainWrite7 *e)
    {
        if (e->SendFormat() == 0)
            return e->PlainEdit->toPlainText();
        return scriptResult(e->EWB, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }
    // The button of a ribbon action on its bar (the bar's page shown first).
    QWidget *ribbonButton(TfmMainWrite7 *e, const char *bar, const char *action)
    {
        QAction *a = e->findChild<QAction *>(QString::fromLatin1(action));
        for (QToolBar *tb : e->findChildren<QToolBar *>(QString::fromUtf8(bar))) {
            QWidget *button = a ? tb->widgetForAction(a) : nullptr;
            if (!button)
                continue;
            for (int i = 0; i < e->MenuPager->count(); ++i)
                if (e->MenuPager->widget(i)->isAncestorOf(tb))
                    e->MenuPager->setCurrentIndex(i);
            EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the ribbon's page to be laid out")));
            return button;
        }
        ADD_FAILURE() << "no button of " << action << " on " << bar;
        return e->MenuPager; // a harmless place to click
    }
    QAction *action(TfmMainWrite7 *e, const char *name) { return e->findChild<QAction *>(QString::fromLatin1(name)); }
    // The last live message of a folder file, as stored.
    QByteArray lastStored(TTreeNode *node)
    {
        QByteArray text;
        for (const MailRecord &r : records(node))
            if (r.deleted == 0)
                text = r.text;
        return text;
    }
    // "X-Priority|Importance" of a message as Python's email package reads them ("-" for a missing one).
    static QString priorityHeaders(const QByteArray &message)
    {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, email, email.policy\n"
                                                       "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
                                                       "v = lambda k: '-' if m[k] is None else str(m[k])\n"
                                                       "print(v('X-Priority') + '|' + v('Importance'))")});
        py.write(message);
        py.closeWriteChannel();
        if (!py.waitForFinished(scaledMs(20000)))
            return QStringLiteral("python did not finish");
        return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    }
    void writeHistory(const QStringList &entries)
    {
        TNkIniComboBox box;
        for (const QString &entry : entries)
            box.addItem(entry);
        ASSERT_TRUE(box.SaveHistory(GetHistoryFile()));
    }

    ChoicesInput person;
    std::unique_ptr<Platform::IniFile> options;
    QStringList temps;
    QStringList *savedTemps = nullptr;
    QStringList questions;
    int answer = mrYes;
};

} // namespace

// A text copied from "Betreff" with the ribbon's "Kopieren" and put into "CC" with its "Einfügen" lands
// in CC; "Rückgängig" takes it out of CC again; the body keeps its text all along.
TEST_F(EditorChoices, RibbonEditCommandsActOnTheFieldInUse)
{
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    person.click(e->EWB);
    person.type(QStringLiteral("Hallo Text"));
    ASSERT_TRUE(waitScaled([&] { return bodyText(e).contains(QStringLiteral("Hallo Text")); }, 10000, QStringLiteral("the typed body")));
    person.click(e->edtSubject);
    person.type(QStringLiteral("Betreff Zeile"));
    ASSERT_EQ(e->edtSubject->text(), QStringLiteral("Betreff Zeile"));
    person.key({"Control_L", "a"}, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(e->edtSubject->selectedText(), QStringLiteral("Betreff Zeile"));
    QWidget *copy = ribbonButton(e, "BarBearbeiten", "cCopy");
    ASSERT_TRUE(copy);
    person.click(copy);

    ASSERT_TRUE(waitScaled([] { return QApplication::clipboard()->text() == QStringLiteral("Betreff Zeile"); }, 5000,
                           QStringLiteral("the subject on the clipboard")));
    person.click(e->edtCC);
    person.click(ribbonButton(e, "BarBearbeiten", "EditPaste1"));
    EXPECT_EQ(e->edtCC->text(), QStringLiteral("Betreff Zeile"));
    person.click(ribbonButton(e, "BarBearbeiten", "EditUndo1"));
    EXPECT_EQ(e->edtCC->text(), QString());
    // A command the undo sent to the page went before the script that reads the body: the page runs its
    // scripts in the order they were sent.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the undo to be handled")));
    EXPECT_EQ(bodyText(e).trimmed(), QStringLiteral("Hallo Text"));
}

// History: a whole earlier To line. Typing its first address completes the line behind the caret; a
// click into "Betreff" keeps only what was typed, and so do "Speichern" and closing; Tab, Enter and End
// accept the completion.
TEST_F(EditorChoices, ACompletionNobodyAcceptedReachesNobody)
{
    const QString line = QStringLiteral("carol@beispiel.test, dave@beispiel.test, erin@beispiel.test");
    const QString typed = QStringLiteral("carol@beispiel.test");
    States.HistoryTo = true;
    States.HistoryDelay = 0;
    writeHistory({line});
    QStringList storedTo;
    SetEditorStoreHandler([&](TEditorStoreRequest &r) {
        storedTo << r.document.to;
        return TEditorStoreResult::Done;
    });
    TfmMainWrite7 *e = openEditor();
    auto completeTo = [&] {
        e->edtTo->setEditText(QString());
        person.click(e->edtTo);
        person.type(typed);
        EXPECT_EQ(e->edtTo->currentText().toStdString(), line.toStdString()); // offered behind the caret, selected
        EXPECT_EQ(e->edtTo->lineEdit()->selectedText().toStdString(), line.mid(typed.size()).toStdString());
    };
    completeTo();
    person.click(e->edtSubject);
    EXPECT_EQ(e->edtTo->currentText().toStdString(), typed.toStdString());

    completeTo();
    person.click(ribbonButton(e, "BarNachricht", "cSave"));
    ASSERT_EQ(storedTo.size(), 1) << questions.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedTo.last(), typed);
    EXPECT_EQ(e->edtTo->currentText().toStdString(), typed.toStdString());

    // Accepted by a key: the whole line is the person's.
    const struct { std::initializer_list<const char *> x; Qt::Key key; } accepts[] = {
        {{"Tab"}, Qt::Key_Tab}, {{"Return"}, Qt::Key_Return}, {{"End"}, Qt::Key_End}};
    for (const auto &a : accepts) {
        SCOPED_TRACE(int(a.key));
        completeTo();
        person.key(a.x, a.key);
        person.click(e->edtSubject);
        EXPECT_EQ(e->edtTo->currentText().toStdString(), line.toStdString());
    }

    // Closing with a completion pending: the history learns only what was typed.
    completeTo();
    QPointer<TfmMainWrite7> gone(e);
    answer = mrNo;
    e->close();
    ASSERT_TRUE(waitScaled([&] { return gone.isNull(); }, 10000, QStringLiteral("the editor to close")));
    TfmMainWrite7 *next = openEditor();
    ASSERT_GE(next->edtTo->count(), 1);
    EXPECT_EQ(next->edtTo->itemText(0), typed);
}

// A message stored with "Verschlüsseln" and opened again from the outbox shows its text once the
// password is given, and stays enciphered; a wrong password or none opens nothing.
TEST_F(EditorChoices, EncipheredMessageOpensDecipheredAndStaysEnciphered)
{
    const QString text = QStringLiteral("Geheimer Plan für Dienstag\nZweite Zeile");
    QByteArray cipher = Platform::toAnsi(QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    EncryptText(cipher, QStringLiteral("geheim"));
    const QByteArray raw = "From: ich@example.org\r\nTo: bob@example.org\r\nSubject: Plan\r\n"
                           "Content-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                           + QByteArray(kCipherFrameStart) + "\r\n\r\n" + cipher + "\r\n\r\n" + kCipherFrameEnd + "\r\n";
    const struct {
        QString password;
        bool opens;
        QString said;
    } cases[] = {{QStringLiteral("falsch"), false,
                  QStringLiteral("Mit diesem Passwort ergibt die verschlüsselte Nachricht keinen lesbaren Text; das Passwort ist "
                                 "vermutlich falsch.\nDie Nachricht wird nicht geöffnet und bleibt unverändert gespeichert.")},
                 {QString(), false, QString()},
                 {QStringLiteral("geheim"), true, QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        questions.clear();
        ScopedHeadlessServices services;
        services->addPasswordAnswer(c.password);
        QPointer<TfmMainWrite7> e = new TfmMainWrite7;
        const bool opened = e->LoadMessageForEdit(raw, true, nullptr, NodeOutbox);
        EXPECT_EQ(services->callsOf(QStringLiteral("askPassword")).size(), 1);
        ASSERT_EQ(opened, c.opens);
        EXPECT_EQ(questions.join(QString()).toStdString(), c.said.toStdString());
        if (!opened) {
            delete e;
            continue;
        }
        show(e);
        EXPECT_EQ(e->SendFormat(), 0);
        EXPECT_EQ(e->PlainEdit->toPlainText(), text);
        EXPECT_TRUE(action(e, "cEncrypt")->isChecked());
        // Stored again ("Entwurf"): on the disk the cipher frame, and nowhere the text in clear.
        const int drafts = int(records(NodeDrafts).size());
        action(e, "cSaveEntWurf")->trigger();
        ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));
        ASSERT_EQ(int(records(NodeDrafts).size()), drafts + 1) << questions.join(QLatin1Char('|')).toStdString();
        const QByteArray stored = lastStored(NodeDrafts);
        EXPECT_TRUE(stored.contains(kCipherFrameStart)) << stored.constData();
        EXPECT_TRUE(stored.contains(kCipherFrameEnd));
        for (const char *clear : {"Geheimer Plan", "Dienstag", "Zweite Zeile"})
            EXPECT_FALSE(stored.contains(clear)) << clear;
        EXPECT_EQ(DecryptMarkedMessage(QString::fromLatin1(stored), QStringLiteral("geheim")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(),
                  text);
    }
}

// "Als Anhang versenden": each message as "Attach.eml" and its HTML text beside it under the same name
// with ".html", both temporary files of the program.
TEST_F(EditorChoices, MessagesAttachedWithTheirHtmlText)
{
    const QByteArray withHtml = "From: a@example.org\r\nTo: b@example.org\r\nSubject: Bild\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n--b1\r\n"
                                "Content-Type: text/plain; charset=utf-8\r\n\r\nGr=C3=BC=C3=9Fe\r\n--b1\r\n"
                                "Content-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                                "<html><body><b>Gr=FC=DFe</b></body></html>\r\n--b1--\r\n";
    const QByteArray plainOnly = "From: a@example.org\r\nTo: b@example.org\r\nSubject: Text\r\n\r\nNur Text\r\n";
    auto *e = new TfmMainWrite7;
    e->AttachMailsAsFiles({withHtml, plainOnly});
    show(e);
    ASSERT_EQ(e->lvAttach->count(), 3);
    EXPECT_EQ(e->lvAttach->item(0)->text(), QStringLiteral("Attach.eml"));
    EXPECT_EQ(e->lvAttach->item(1)->text(), QStringLiteral("Attach.html"));
    EXPECT_EQ(e->lvAttach->item(2)->text(), QStringLiteral("Attach(1).eml"));
    const QString html = e->lvAttach->item(1)->data(Qt::UserRole).toString();
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Python's email reads the same HTML text out of the message.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys,email,email.policy;m=email.message_from_bytes(sys.stdin.buffer.read(),"
                                                   "policy=email.policy.default);sys.stdout.buffer.write(m.get_body(('html',)).get_content().encode('utf-8'))")});
    py.write(withHtml);
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(scaledMs(20000)));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), QString::fromUtf8(py.readAllStandardOutput()).trimmed());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(temps.contains(e->lvAttach->item(i)->data(Qt::UserRole).toString())) << i;
}

// "Nur Text" chosen for new messages holds for every way an editor opens; switching the format marks
// the message changed, so closing asks.
TEST_F(EditorChoices, PlainTextFormatForEveryEditorAndAFormatChangeIsAChange)
{
    States.SendformatIndex = 0;
    const QByteArray message = "From: a@example.org\r\nTo: b@example.org\r\nSubject: S\r\n\r\nText\r\n";
    const struct {
        const char *name;
        std::function<void(TfmMainWrite7 *)> fill;
        QString body;
    } cases[] = {
        {"mailto", [](TfmMainWrite7 *e) { e->LoadMailtoUrl(QStringLiteral("mailto:bob@example.org?subject=Hallo&body=Zeile%20eins")); },
         QStringLiteral("Zeile eins")},
        {"attach as files", [&](TfmMainWrite7 *e) { e->AttachMailsAsFiles({message}); }, QString()},
        {"support mail", [](TfmMainWrite7 *e) { e->FillNewMail(QStringLiteral("s@example.org"), QStringLiteral("Hilfe"), {}, QStringLiteral("Bitte")); },
         QStringLiteral("Bitte")},
        {"template", [](TfmMainWrite7 *e) { e->SetBodyHtml(QStringLiteral("<p>Vorlage <b>fett</b></p>")); }, QStringLiteral("Vorlage fett")},
        {"answer shown as HTML", [&](TfmMainWrite7 *e) {
             e->SourceRef.mode = 1;
             e->LoadReply(message, true, QString(), QStringLiteral("Privat"));
         }, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *e = new TfmMainWrite7;
        c.fill(e);
        show(e);
        EXPECT_EQ(e->SendFormat(), 0);
        EXPECT_EQ(e->BodyPages->currentWidget(), e->PlainEdit);
        const bool isAnswer = QByteArray(c.name).startsWith("answer");
        if (isAnswer) {
            EXPECT_TRUE(e->PlainEdit->toPlainText().contains(QStringLiteral("Text"))); // the quoted text
        } else {
            EXPECT_EQ(e->PlainEdit->toPlainText().trimmed(), c.body);
        }
    }
    closeEditorWindows();

    QPointer<TfmMainWrite7> e = openEditor(QStringLiteral("bob@example.org"));
    ASSERT_FALSE(e->IsModified());
    person.click(ribbonButton(e, "BarFormat", "cFormatTextAndHTML"));
    EXPECT_EQ(e->SendFormat(), 1);
    EXPECT_TRUE(e->IsModified());
    answer = mrNo;
    e->close();
    EXPECT_EQ(questions.size(), 1);
    ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));
}

// The ribbon folds to its tab row with its toggle and unfolds with a click on a tab; every editor opens
// as the last one was left (Options9.ini, section "ToolbarPagerExpanded", key "fmMainWrite7").
TEST_F(EditorChoices, RibbonFoldsAndKeepsItsState)
{
    QPointer<TfmMainWrite7> e = openEditor();
    auto *toggle = e->MenuPager->findChild<QToolButton *>(QStringLiteral("PagerToggle"));
    ASSERT_TRUE(toggle);
    const int whole = e->MenuPager->height();
    person.click(toggle);
    EXPECT_FALSE(e->RibbonExpanded());
    ASSERT_TRUE(waitScaled([&] { return e->MenuPager->height() < whole / 2; }, 5000, QStringLiteral("the ribbon folded")));
    EXPECT_FALSE(Platform::IniFile(mailRoot.root + QStringLiteral("Options9.ini"))
                     .readBool(QStringLiteral("ToolbarPagerExpanded"), QStringLiteral("fmMainWrite7"), true));
    e->close();
    ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));

    TfmMainWrite7 *next = openEditor();
    EXPECT_FALSE(next->RibbonExpanded());
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR"); !keep.isEmpty())
        next->grab().save(keep + QStringLiteral("/editor-ribbon-folded.png"));
    QTabBar *tabs = next->MenuPager->tabBar();
    person.click(tabs, tabs->tabRect(1).center());
    EXPECT_TRUE(next->RibbonExpanded());
    EXPECT_TRUE(waitScaled([&] { return next->MenuPager->height() >= whole - 2; }, 5000, QStringLiteral("the ribbon unfolded")));
    // Unfolded by the tab: so the file says, and so the next editor opens, also after a new start (the
    // options read again from the file).
    QFile file(mailRoot.root + QStringLiteral("Options9.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("[ToolbarPagerExpanded]\r\nfmMainWrite7=1\r\n"));
    QPointer<TfmMainWrite7> unfolded(next);
    next->close();
    ASSERT_TRUE(waitScaled([&] { return unfolded.isNull(); }, 10000, QStringLiteral("the editor to close")));
    OptionsIni = nullptr;
    options = std::make_unique<Platform::IniFile>(mailRoot.root + QStringLiteral("Options9.ini"));
    OptionsIni = options.get();
    TfmMainWrite7 *third = openEditor();
    EXPECT_TRUE(third->RibbonExpanded());
    EXPECT_GE(third->MenuPager->height(), whole - 2);
}

// In "Nur Text" the quote rule of an answer is its line of 62 hyphens, in an answer shown as text and in
// an HTML answer switched to "Nur Text".
TEST_F(EditorChoices, QuoteRuleBecomesHyphensInText)
{
    const QByteArray source = "From: Bob <bob@example.org>\r\nTo: ich@example.org\r\nSubject: Frage\r\n"
                              "Date: Tue, 1 Dec 2026 10:00:00 +0100\r\n\r\nWie geht es?\r\n";
    const QString hyphens = QStringLiteral("--------------------------------------------------------------");
    ASSERT_EQ(hyphens.size(), 62);
    for (const bool htmlPage : {false, true}) {
        SCOPED_TRACE(htmlPage);
        auto *e = new TfmMainWrite7;
        e->SourceRef.mode = 1;
        ASSERT_TRUE(e->LoadReply(source, htmlPage, QString(), QStringLiteral("Privat")));
        show(e);
        if (htmlPage)
            person.click(ribbonButton(e, "BarFormat", "cFormatText"));
        ASSERT_EQ(e->SendFormat(), 0);
        const QStringList lines = e->PlainEdit->toPlainText().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(hyphens)) << e->PlainEdit->toPlainText().toStdString();
        EXPECT_TRUE(e->PlainEdit->toPlainText().contains(QStringLiteral("Wie geht es?")));
        States.SendformatIndex = 1;
    }
}

// The controls follow the window: the line-break commands only in the body, "Anlage packen" only with
// attachments, "Öffnen" and "Anhang entfernen" only with one selected, "Namen überprüfen" only with a
// selected recipient text; "Fett" shows the state at the caret; the font-size box takes only 1 to 7.
TEST_F(EditorChoices, ControlsFollowTheWindow)
{
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org, eve@example.org"));
    // The states that follow the window on their timer: its next round has run.
    auto *states = e->findChild<QTimer *>(QStringLiteral("ActionStateTimer"));
    ASSERT_TRUE(states);
    auto settle = [states] {
        bool ticked = false;
        QObject guard;
        QObject::connect(states, &QTimer::timeout, &guard, [&ticked] { ticked = true; });
        ASSERT_TRUE(waitScaled([&] { return ticked; }, 5000, QStringLiteral("the action states' next round")));
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the round to be handled")));
    };
    ASSERT_FALSE(e->IsModified());
    person.click(e->edtSubject);
    settle();
    EXPECT_FALSE(e->IsModified());
    person.click(e->edtCC); // a click into CC marks the message changed
    EXPECT_TRUE(e->IsModified());
    person.click(e->edtSubject);
    EXPECT_FALSE(action(e, "aCarriageReturn")->isEnabled());
    EXPECT_FALSE(action(e, "aCarriageReturnShift")->isEnabled());
    EXPECT_FALSE(action(e, "cZipAttach")->isEnabled());
    EXPECT_FALSE(action(e, "aOpenAttach")->isEnabled());
    EXPECT_FALSE(action(e, "aDeleteAttach")->isEnabled());
    EXPECT_FALSE(action(e, "cNamenSuch")->isEnabled());
    EXPECT_TRUE(e->findChild<QToolButton *>(QStringLiteral("AdvGlowBtnBackGround"))->isEnabled());
    // Both line-break commands stand on the style bar.
    EXPECT_TRUE(ribbonButton(e, "BarStil", "aCarriageReturn"));
    EXPECT_TRUE(ribbonButton(e, "BarStil", "aCarriageReturnShift"));

    const QString file = mailRoot.root + QStringLiteral("anhang.txt");
    QFile a(file);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("x");
    a.close();
    e->AddAttachment(file);
    settle();
    EXPECT_TRUE(action(e, "cZipAttach")->isEnabled());
    EXPECT_FALSE(action(e, "aOpenAttach")->isEnabled());
    ASSERT_TRUE(e->lvAttach->isVisible());
    e->lvAttach->setCurrentRow(0); // the attachment picked
    settle();
    EXPECT_TRUE(action(e, "aOpenAttach")->isEnabled());
    EXPECT_TRUE(action(e, "aDeleteAttach")->isEnabled());

    person.click(e->edtTo);
    person.key({"Home"}, Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        person.key({"Shift_L", "Right"}, Qt::Key_Right, Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(action(e, "cNamenSuch")->isEnabled());

    // Bold text typed, then the caret in it: "Fett" is checked; in plain text again it is not.
    person.click(e->EWB);
    person.click(ribbonButton(e, "BarStil", "cBold"));
    person.click(e->EWB);
    person.type(QStringLiteral("dick"));
    ASSERT_TRUE(waitScaled([&] { return scriptResult(e->EWB, QStringLiteral("document.querySelectorAll('b,strong').length")).toInt() > 0; },
                           5000, QStringLiteral("bold text")));
    EXPECT_TRUE(waitScaled([&] { return action(e, "cBold")->isChecked(); }, 5000, QStringLiteral("Fett checked at the caret")));
    EXPECT_TRUE(action(e, "aCarriageReturn")->isEnabled());
    scriptResult(e->EWB, QStringLiteral("(function(){var r=document.createRange();r.setStart(document.body,0);r.collapse(true);"
                                        "var s=getSelection();s.removeAllRanges();s.addRange(r);"
                                        "document.body.insertBefore(document.createTextNode('mager '),document.body.firstChild);return 1;})()"));
    EXPECT_TRUE(waitScaled([&] { return !action(e, "cBold")->isChecked(); }, 5000, QStringLiteral("Fett unchecked outside bold text")));

    // "Hintergrund" only while new messages go out as text and HTML.
    person.click(ribbonButton(e, "BarFormat", "cFormatText"));
    settle();
    EXPECT_FALSE(e->findChild<QToolButton *>(QStringLiteral("AdvGlowBtnBackGround"))->isEnabled());
    person.click(ribbonButton(e, "BarFormat", "cFormatTextAndHTML"));
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    settle();
    EXPECT_TRUE(e->findChild<QToolButton *>(QStringLiteral("AdvGlowBtnBackGround"))->isEnabled());

    // The size box: a typed 9 is dropped, a typed 5 stays.
    auto *size = e->findChild<QComboBox *>(QStringLiteral("FontSize"));
    ASSERT_TRUE(size && size->isEditable());
    ribbonButton(e, "BarSchriftart", "ColorSelect1");
    person.click(size->lineEdit(), QPoint(size->lineEdit()->width() - 3, size->lineEdit()->height() / 2));
    for (int i = 0; i < 3; ++i)
        person.key({"BackSpace"}, Qt::Key_Backspace);
    ASSERT_EQ(size->currentText(), QString());
    person.type(QStringLiteral("95"));
    EXPECT_EQ(size->currentText(), QStringLiteral("5"));
}

// What a person types straight after "Fett" or a colour on the ribbon, without a pause, has that format:
// the command reaches the page by a script, the keys by their own way, and the keys must not overtake it.
TEST_F(EditorChoices, TextTypedRightAfterAFormatHasIt)
{
    struct Case {
        const char *bar;
        const char *action;
        QString word;
        QString formatted; // a script: does an element of that format hold the whole word?
    };
    const QList<Case> cases = {
        {"BarStil", "cBold", QStringLiteral("dick"),
         QStringLiteral("Array.prototype.some.call(document.body.querySelectorAll('b,strong'),"
                        "function(b){return b.textContent.indexOf('dick')>=0;})")},
        {"BarSchriftart", "ColorSelect1", QStringLiteral("bunt"),
         QStringLiteral("Array.prototype.some.call(document.body.querySelectorAll('*'),"
                        "function(x){return x.textContent.indexOf('bunt')>=0 && getComputedStyle(x).color==='rgb(18, 52, 86)';})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
        person.click(e->EWB);
        person.type(QStringLiteral("vorher "));
        ASSERT_TRUE(waitScaled([&] { return bodyText(e).contains(QStringLiteral("vorher")); }, 10000, QStringLiteral("the first text")));
        QWidget *button = ribbonButton(e, c.bar, c.action);
        if (c.word == QStringLiteral("bunt"))
            whenModal<QColorDialog>([](QColorDialog *d) {
                d->setCurrentColor(QColor(0x12, 0x34, 0x56));
                d->accept();
            });
        person.clickThenType(button, action(e, c.action), c.word);
        EXPECT_EQ(QApplication::focusWidget(), e->EWB->focusProxy()); // the button left the caret in the body
        ASSERT_TRUE(waitScaled([&] { return bodyText(e).contains(c.word); }, 10000, QStringLiteral("the typed text")));
        EXPECT_TRUE(scriptResult(e->EWB, c.formatted).toBool())
            << scriptResult(e->EWB, QStringLiteral("document.body.innerHTML")).toString().toStdString();
        e->SetModified(false);
        closeEditorWindows();
    }
}

// "&Farbe wählen..." on the font bar colours the text at the caret; the link under the pointer shows
// its address in the status bar.
TEST_F(EditorChoices, TextColourAndLinkAddress)
{
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    QWidget *colour = ribbonButton(e, "BarSchriftart", "ColorSelect1");
    ASSERT_TRUE(colour);
    EXPECT_EQ(action(e, "ColorSelect1")->text(), QStringLiteral("&Farbe wählen..."));
    person.click(e->EWB);
    whenModal<QColorDialog>([](QColorDialog *d) {
        d->setCurrentColor(QColor(0x12, 0x34, 0x56));
        d->accept();
    });
    person.click(colour);
    e->activateWindow(); // back from the colour dialog
    ASSERT_TRUE(QTest::qWaitForWindowActive(e, scaledMs(10000)));
    person.click(e->EWB);
    person.type(QStringLiteral("bunt"));
    ASSERT_TRUE(waitScaled([&] { return bodyText(e).contains(QStringLiteral("bunt")); }, 5000, QStringLiteral("the typed text")));
    const QString shown = scriptResult(e->EWB, QStringLiteral("(function(){var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);"
                                                              "for(var n=w.nextNode();n;n=w.nextNode()) if(n.data.indexOf('bunt')>=0)"
                                                              " return getComputedStyle(n.parentElement).color; return '';})()"))
                              .toString();
    EXPECT_EQ(shown, QStringLiteral("rgb(18, 52, 86)"));

    e->InsertHtml(QStringLiteral("<p><a href=\"https://beispiel.test/seite\" id=\"l\" style=\"font-size:40px\">Verweis</a></p>"));
    ASSERT_TRUE(waitScaled([&] { return scriptResult(e->EWB, QStringLiteral("!!document.getElementById('l')")).toBool(); }, 5000,
                           QStringLiteral("the link")));
    const QVariantList box = scriptResult(e->EWB, QStringLiteral("(function(){var b=document.getElementById('l').getBoundingClientRect();"
                                                                 "return [b.left,b.top,b.width,b.height];})()"))
                                 .toList();
    ASSERT_EQ(box.size(), 4);
    const QRect r(int(box[0].toDouble()), int(box[1].toDouble()), int(box[2].toDouble()), int(box[3].toDouble()));
    ASSERT_TRUE(r.isValid());
    // The page hears of the pointer only from a real one.
    if (!person.real())
        GTEST_SKIP() << "the link under the pointer needs the X server's pointer";
    person.click(e->EWB, r.center());
    EXPECT_TRUE(waitScaled([&] { return e->StatusLabel->text() == QStringLiteral("https://beispiel.test/seite"); }, 5000,
                           QStringLiteral("the link's address in the status bar")))
        << e->StatusLabel->text().toStdString();
}

// The contact panel closes with its own control ("Kontaktfenster" unchecked, "Contact Window" written);
// its search box has a button that searches as Enter does.
TEST_F(EditorChoices, ContactPanelClosesItselfAndSearchesByItsButton)
{
    ChoicesBook book;
    book.book = {{QStringLiteral("1"), QStringLiteral("Ann Meier"), {QStringLiteral("ann@x.de")}, QString(), false, QString()},
                 {QStringLiteral("2"), QStringLiteral("Jo Berg"), {QStringLiteral("jo@x.de")}, QString(), false, QString()}};
    SetAddressBookService(&book);
    QPointer<TfmMainWrite7> e = openEditor();
    ASSERT_TRUE(e->PanelLeft->isVisible());
    ASSERT_EQ(e->LVSendContacts->topLevelItemCount(), 2);
    person.click(e->EditBtnSearch);
    person.type(QStringLiteral("mei"));
    auto *button = e->EditBtnSearch->findChild<QToolButton *>();
    ASSERT_TRUE(button);
    person.click(button);
    ASSERT_EQ(e->LVSendContacts->selectedItems().size(), 1);
    EXPECT_EQ(e->LVSendContacts->selectedItems().first()->text(0), QStringLiteral("Ann Meier"));

    auto *close = e->PanelLeft->findChild<QToolButton *>(QStringLiteral("BtnCloseContacts"));
    ASSERT_TRUE(close);
    person.click(close);
    EXPECT_FALSE(e->PanelLeft->isVisible());
    EXPECT_FALSE(action(e, "cContactWindow")->isChecked());
    EXPECT_FALSE(Platform::IniFile(mailRoot.root + QStringLiteral("Options9.ini"))
                     .readBool(QStringLiteral("Style 2003"), QStringLiteral("Contact Window"), true));
}

// "Alle Kopfzeilen (BCC)" hides the Bcc line only while it is empty: addresses in a hidden line would go
// out unseen. The option follows the click all the same.
TEST_F(EditorChoices, ABccLineWithAddressesStaysInSight)
{
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    ASSERT_FALSE(e->PnlBCCSend->isVisible());
    person.click(ribbonButton(e, "BarAnsicht", "cWithBCC"));
    ASSERT_TRUE(e->PnlBCCSend->isVisible());
    person.click(e->edtBCC);
    person.type(QStringLiteral("eve@example.org"));
    ASSERT_EQ(e->edtBCC->text(), QStringLiteral("eve@example.org"));

    person.click(ribbonButton(e, "BarAnsicht", "cWithBCC"));
    EXPECT_TRUE(e->PnlBCCSend->isVisible());
    EXPECT_TRUE(action(e, "cWithBCC")->isChecked());
    EXPECT_FALSE(States.ShowBCC);
    if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR"); !keep.isEmpty())
        e->grab().save(keep + QStringLiteral("/editor-bcc-kept.png"));

    e->edtBCC->clear();
    person.click(ribbonButton(e, "BarAnsicht", "cWithBCC"));
    EXPECT_FALSE(e->PnlBCCSend->isVisible());
    EXPECT_FALSE(action(e, "cWithBCC")->isChecked());
}

// A stored message opened again keeps the priority it was stored with ("X-Priority" 2 or 4 as the
// builder writes it, or "Importance" alone); the menu shows it and the message is stored with it again.
TEST_F(EditorChoices, StoredPriorityComesBackWithTheMessage)
{
    const struct { const char *headers; int priority; const char *checked; const char *stored; } cases[] = {
        {"Priority: urgent\r\nX-Priority: 2\r\nImportance: high\r\n", 2, "cPriorityHigh", "2|high"},
        {"Priority: non-urgent\r\nX-Priority: 4\r\nImportance: low\r\n", 0, "cPriorityLow", "4|low"},
        {"Importance: High\r\n", 2, "cPriorityHigh", "2|high"},
        {"", 1, "cPriorityNormal", "-|-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.headers);
        const QByteArray raw = QByteArray("From: ich@example.org\r\nTo: bob@example.org\r\nSubject: Termin\r\n") + c.headers
                               + "Content-Type: text/plain; charset=utf-8\r\n\r\nText\r\n";
        QPointer<TfmMainWrite7> e = new TfmMainWrite7;
        ASSERT_TRUE(e->LoadMessageForEdit(raw, true, nullptr, NodeDrafts));
        show(e);
        EXPECT_EQ(e->Priority(), c.priority);
        for (const char *name : {"cPriorityNormal", "cPriorityHigh", "cPriorityLow"})
            EXPECT_EQ(action(e, name)->isChecked(), QLatin1String(name) == QLatin1String(c.checked)) << name;
        const int drafts = int(records(NodeDrafts).size());
        action(e, "cSaveEntWurf")->trigger();
        ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));
        ASSERT_EQ(int(records(NodeDrafts).size()), drafts + 1) << questions.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(priorityHeaders(lastStored(NodeDrafts)), QLatin1String(c.stored));
    }
}

// "Wiederherstellen" acts on the control in use, as the other edit commands do: with the sender list in
// use, a text the person took back out of the body stays out.
TEST_F(EditorChoices, RedoWithAnotherControlInUseLeavesTheBodyAlone)
{
    States.SendformatIndex = 0;
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    ASSERT_EQ(e->SendFormat(), 0);
    person.click(e->PlainEdit);
    person.type(QStringLiteral("Doch nicht"));
    ASSERT_EQ(e->PlainEdit->toPlainText(), QStringLiteral("Doch nicht"));
    person.click(ribbonButton(e, "BarBearbeiten", "EditUndo1"));
    ASSERT_EQ(e->PlainEdit->toPlainText(), QString());

    person.click(e->EdtFrom);
    person.key({"Escape"}, Qt::Key_Escape); // the sender list's drop-down closed again
    ASSERT_EQ(QApplication::focusWidget(), e->EdtFrom);
    // The window's redo key (offscreen the platform's, given to the window so that its shortcuts see it).
    if (person.real())
        person.key({"Control_L", "Shift_L", "z"}, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    else
        QTest::keySequence(e->windowHandle(), QKeySequence(QKeySequence::Redo));
    // A later key, Tab out of the sender list: once the focus has left it, the redo before it was handled.
    person.key({"Tab"}, Qt::Key_Tab);
    ASSERT_TRUE(waitScaled([&] { return QApplication::focusWidget() != e->EdtFrom; }, 5000, QStringLiteral("the Tab after the redo")));
    EXPECT_EQ(e->PlainEdit->toPlainText(), QString());

    person.click(e->PlainEdit);
    person.key({"Control_L", "Shift_L", "z"}, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitScaled([&] { return e->PlainEdit->toPlainText() == QStringLiteral("Doch nicht"); }, 5000,
                           QStringLiteral("the redo in the body")));
}

// Another sender chosen: the signature the editor put in automatically, untouched, gives way to the new
// account's automatic one, or to none, also after typing elsewhere. It never goes out under the other account.
TEST_F(EditorChoices, AnotherSenderTakesItsOwnAutomaticSignature)
{
    TKonto work = Konten.front(), none = Konten.front();
    work.AccountName = QStringLiteral("Arbeit"), work.Address = QStringLiteral("arbeit@example.org"), work.Standard = false;
    none.AccountName = QStringLiteral("Ohne"), none.Address = QStringLiteral("ohne@example.org"), none.Standard = false;
    Konten.push_back(work);
    Konten.push_back(none);
    ASSERT_TRUE(SaveSignature(QStringLiteral("Privat"), QStringLiteral("<p>Gruss Privat</p>"), QStringLiteral("Gruss Privat"), 1, false, {}));
    ASSERT_TRUE(SaveSignature(QStringLiteral("Arbeit"), QStringLiteral("<p>Firma Muster GmbH</p>"), QStringLiteral("Firma Muster GmbH"), 1,
                              false, {}));
    ASSERT_TRUE(SaveSignature(QStringLiteral("Ohne"), QStringLiteral("<p>Nur von Hand</p>"), QStringLiteral("Nur von Hand"), 0, false, {}));
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format);
        States.SendformatIndex = format;
        TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
        ASSERT_TRUE(waitScaled([&] { return bodyText(e).contains(QStringLiteral("Gruss Privat")); }, 15000,
                               QStringLiteral("the automatic signature")));
        // Found again after typing.
        person.click(format == 0 ? static_cast<QWidget *>(e->PlainEdit) : e->EWB);
        person.key({"Control_L", "Home"}, Qt::Key_Home, Qt::ControlModifier);
        person.type(QStringLiteral("Hallo"));
        ASSERT_TRUE(waitScaled([&] { return bodyText(e).startsWith(QStringLiteral("Hallo")); }, 10000, QStringLiteral("the typed text")));
        person.click(e->EdtFrom);
        person.key({"Escape"}, Qt::Key_Escape);
        ASSERT_EQ(QApplication::focusWidget(), e->EdtFrom);
        person.key({"Up"}, Qt::Key_Up); // the list is sorted by address: "arbeit@…" before "ich@…"
        ASSERT_EQ(e->EdtFrom->currentText(), QStringLiteral("arbeit@example.org"));
        EXPECT_TRUE(waitScaled([&] { return bodyText(e).contains(QStringLiteral("Firma Muster GmbH")); }, 10000,
                               QStringLiteral("the new account's signature")));
        EXPECT_FALSE(bodyText(e).contains(QStringLiteral("Gruss Privat")));
        EXPECT_TRUE(bodyText(e).startsWith(QStringLiteral("Hallo")));
        // What is stored or sent never names the editor's mark.
        const TMailDocument withWork = e->Snapshot();
        EXPECT_TRUE((withWork.html + withWork.plainText).contains(QStringLiteral("Firma Muster GmbH")));
        EXPECT_FALSE(withWork.html.contains(QStringLiteral("tlvAutoSignature")));
        if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR"); !keep.isEmpty())
            e->grab().save(keep + QStringLiteral("/editor-signature-of-the-new-sender-%1.png").arg(format));

        person.key({"Down"}, Qt::Key_Down);
        ASSERT_EQ(e->EdtFrom->currentText(), QStringLiteral("ich@example.org"));
        EXPECT_TRUE(waitScaled([&] { return bodyText(e).contains(QStringLiteral("Gruss Privat")); }, 10000,
                               QStringLiteral("the first account's signature again")));
        if (format == 1) {
            // One empty line above the signature, as at the start: none added by the changes.
            const QString inner = scriptResult(e->EWB, QStringLiteral("document.body.innerHTML")).toString();
            EXPECT_EQ(inner.count(QStringLiteral("<p><br></p>")), 1) << inner.toStdString();
        }
        person.key({"Down"}, Qt::Key_Down);
        ASSERT_EQ(e->EdtFrom->currentText(), QStringLiteral("ohne@example.org"));
        const TMailDocument doc = e->Snapshot();
        ASSERT_TRUE(doc.valid);
        EXPECT_FALSE(doc.plainText.contains(QStringLiteral("Firma Muster GmbH"))) << doc.plainText.toStdString();
        EXPECT_FALSE(doc.plainText.contains(QStringLiteral("Gruss Privat")));
        EXPECT_FALSE(doc.plainText.contains(QStringLiteral("Nur von Hand")));
        e->SetModified(false);
        e->close();
    }
}

// The person writes the body when a message's follow-up falls due: the reminder comes up in front, and
// every key typed on goes into the text, none to the reminder.
TEST_F(EditorChoices, AReminderThatComesWhileThePersonWritesLeavesTheKeysInTheText)
{
    if (!person.real() || !qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs X input (XTEST) and a window manager that gives new windows the keyboard";
    Platform::keepModalWindowsOnTop(); // as the program's start installs it
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    // A page that starts cold takes the keyboard a moment after it shows: clicked until it has it.
    ASSERT_TRUE(waitScaled([&] {
        person.click(e->EWB);
        return scriptResult(e->EWB, QStringLiteral("document.hasFocus()")).toBool();
    }, 20000, QStringLiteral("the body taking the keyboard")));
    person.type(QStringLiteral("Hallo "));
    ASSERT_TRUE(waitScaled([&] { return bodyText(e).contains(QStringLiteral("Hallo")); }, 10000, QStringLiteral("the first words")));
    addDueFollowUp("<schreiben@example.org>", "Rückruf");
    ASSERT_EQ(CheckDueReminders(nullptr), 1);
    QPointer<QWidget> reminder;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<TfmXEDialogMarkRememb *>(top) && top->isVisible())
            reminder = top;
    const auto closeReminder = qScopeGuard([&] { delete reminder.data(); });
    ASSERT_TRUE(reminder && QTest::qWaitForWindowExposed(reminder)) << "no reminder came";
    person.type(QStringLiteral("Welt"));
    EXPECT_TRUE(waitScaled([&] { return bodyText(e).contains(QStringLiteral("Hallo Welt")); }, 5000))
        << "the body holds \"" << bodyText(e).toStdString() << "\": keys went to the reminder";
    EXPECT_EQ(QApplication::activeWindow(), e) << "the reminder took the keyboard";
}

// Each command is used the moment the change that enables it happened, as a quick person uses it on a
// busy machine: the window's periodic state update does not run in between (its timer is stopped). The
// state update runs before each row, with the timer, to put the command off first.
TEST_F(EditorChoices, CommandsWorkRightAfterTheChangeThatEnablesThem)
{
    ChoicesBook book;
    SetAddressBookService(&book);
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    auto *timer = e->findChild<QTimer *>(QStringLiteral("ActionStateTimer"));
    ASSERT_TRUE(timer);
    auto *background = e->findChild<QToolButton *>(QStringLiteral("AdvGlowBtnBackGround"));
    auto *backgroundMenu = e->findChild<QMenu *>(QStringLiteral("PMBackGround"));
    ASSERT_TRUE(background && backgroundMenu);
    const QString file = mailRoot.root + QStringLiteral("Karte.vcf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Beispiel\r\nEMAIL:bob@example.org\r\nEND:VCARD\r\n");
    f.close();
    const auto html = [e] { return scriptResult(e->EWB, QStringLiteral("document.body.innerHTML")).toString(); };
    QString before; // the text before a row's command
    const auto menuShown = std::make_shared<bool>(false);

    const struct Row {
        const char *name;
        std::function<bool()> enabled;                 // the command's state as the window shows it
        std::function<void()> putOff;                  // a change after which the command is off
        std::function<QWidget *()> control;            // where the person clicks for the command
        std::function<void()> enable;                  // the change that enables it
        std::function<void(QWidget *)> use;            // the person's use, at once
        std::function<bool()> done;                    // what the command did
    } rows[] = {
        {"Anlage packen after a file was dropped", [&] { return action(e, "cZipAttach")->isEnabled(); }, [] {},
         [&] { return ribbonButton(e, "BarNachricht", "cZipAttach"); },
         [&] {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(file)});
             QWidget *target = e->EWB->focusProxy();
             QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
             QApplication::sendEvent(target, &enter);
             QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
             QApplication::sendEvent(target, &drop);
         },
         [&](QWidget *button) { person.click(button); }, [&] { return action(e, "cZipAttach")->isChecked(); }},
        {"Öffnen by a double click on an attachment", [&] { return action(e, "aOpenAttach")->isEnabled(); },
         [&] { e->lvAttach->clearSelection(); }, [&] { return e->lvAttach->viewport(); }, [] {},
         [&](QWidget *list) {
             const QPoint at = e->lvAttach->visualItemRect(e->lvAttach->item(0)).center();
             QTest::mouseClick(list, Qt::LeftButton, {}, at);
             QTest::mouseDClick(list, Qt::LeftButton, {}, at);
         },
         [&] { return book.cards == QStringList{file}; }}, // a business card is shown by the address book
        {"Absatzwechsel after a click into the text", [&] { return action(e, "aCarriageReturn")->isEnabled(); },
         [&] { person.click(e->edtSubject); }, [&] { return ribbonButton(e, "BarStil", "aCarriageReturn"); },
         [&] { person.click(e->EWB); },
         [&](QWidget *button) { person.click(button); }, [&] { return html() != before; }},
        {"Zeilenvorschub after a click into the text", [&] { return action(e, "aCarriageReturnShift")->isEnabled(); },
         [&] { person.click(e->edtSubject); }, [&] { return ribbonButton(e, "BarStil", "aCarriageReturnShift"); },
         [&] { person.click(e->EWB); },
         [&](QWidget *button) { person.click(button); }, [&] { return html() != before; }},
        {"Namen überprüfen after a recipient text was selected", [&] { return action(e, "cNamenSuch")->isEnabled(); },
         [&] { person.click(e->edtSubject); }, [&] { return ribbonButton(e, "BarSuchen", "cNamenSuch"); },
         [&] {
             person.click(e->edtTo);
             person.key({"Home"}, Qt::Key_Home);
             for (int i = 0; i < 3; ++i)
                 person.key({"Shift_L", "Right"}, Qt::Key_Right, Qt::ShiftModifier);
         },
         [&](QWidget *button) { person.click(button); }, [&] { return book.checked == QStringList{QStringLiteral("bob")}; }},
        {"Hintergrund after Text und HTML", [&] { return background->isEnabled(); },
         [&] { person.click(ribbonButton(e, "BarFormat", "cFormatText")); },
         [&]() -> QWidget * {
             ribbonButton(e, "BarFormat", "cFormatTextAndHTML"); // the page of both shown
             return background;
         },
         [&] { person.click(ribbonButton(e, "BarFormat", "cFormatTextAndHTML")); },
         [&](QWidget *button) {
             // The menu the button opens is closed again once it shows.
             auto *watch = new QTimer(backgroundMenu);
             watch->setInterval(20);
             QObject::connect(watch, &QTimer::timeout, [menu = backgroundMenu, menuShown, watch] {
                 if (menu->isVisible()) {
                     *menuShown = true;
                     menu->close();
                     watch->deleteLater();
                 }
             });
             watch->start();
             person.click(button);
         },
         [&] { return *menuShown; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        timer->start();
        row.putOff();
        ASSERT_TRUE(waitScaled([&] { return !row.enabled(); }, 5000, QStringLiteral("the command off first")));
        QWidget *control = row.control();
        timer->stop();
        before = e->SendFormat() != 0 && e->bodyReady() ? html() : QString();
        ASSERT_FALSE(row.done()) << "done before it was used";
        row.enable();
        row.use(control);
        EXPECT_TRUE(waitScaled(row.done, 5000, QStringLiteral("the command's effect")));
    }
    timer->start();
}
