/*
 * Opens the program's message boxes, input boxes and file dialogs for real and checks their texts,
 * their results and how they stack. A modal call blocks in its own event loop, so a test first
 * arms a polling timer with whenDialogOpens and then makes the call. The armed action finds the
 * widgets by object name, copies out what is to be checked and closes the dialog, which lets the
 * call return. Where no window is wanted, a HookGuard answers the DialogQuestion instead. An
 * action that leaves its dialog open leaves the test stuck in the call.
 */
#include "support/TestTime.h"
#include "core/FileTools.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/uToolsCompStyle.h"
#include "platform/ModalStacking.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeView>
#include <QWindow>
#include <QTest>
#include <QFileDialog>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QStyleOptionFrame>

#include <functional>

namespace {

// Waits for the modal dialog of that name to open, then lets the test act on it.
void whenDialogOpens(const QString &name, std::function<void(QDialog *)> act)
{
    // On the heap and without a parent, because the timer has to outlive this function: it fires
    // later, inside the event loop of the modal call the test makes next.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The name check lets a second wait be armed from inside an open dialog: the timer for
        // "NkDlgTaskDialog" passes over the "MessageDlgWithCheck" that is active at that moment
        // and goes on polling until its own dialog is on top.
        if (!d || d->objectName() != name || !d->isVisible())
            return;
        // Stopped before act runs, since act may open another modal dialog whose event loop would
        // fire this timer again and act twice. The timer is the sender of the signal being
        // handled, so it is left to deleteLater instead of being deleted here.
        timer->stop();
        timer->deleteLater();
        act(d);
    });
    timer->start();
}

// Installs a hook for one scope and clears it on the way out, also when an ASSERT returns early. A
// hook left behind would answer later tests through references to locals that are gone. It sets
// the hook to none and does not bring back an earlier one, so two guards must not be nested.
struct HookGuard {
    explicit HookGuard(DialogTestHook hook) { NkDlg::setTestHook(std::move(hook)); }
    ~HookGuard() { NkDlg::setTestHook(nullptr); }
};

} // namespace

TEST(NkDlg, RealDialogShowsGermanConfirmationAndReturnsYes)
{
    QString title, instruction, content, yes, no;
    bool contentVisible = false;
    // Capturing the locals by reference is fine because Msg below returns only after the dialog
    // has closed, so they are alive whenever the action runs.
    whenDialogOpens(QStringLiteral("NkDlgTaskDialog"), [&](QDialog *d) {
        title = d->windowTitle();
        instruction = d->findChild<QLabel *>(QStringLiteral("lblInstruction"))->text();
        auto *c = d->findChild<QLabel *>(QStringLiteral("lblContent"));
        content = c->text();
        contentVisible = c->isVisible();
        no = d->findChild<QPushButton *>(QStringLiteral("btnNo"))->text();
        auto *button = d->findChild<QPushButton *>(QStringLiteral("btnYes"));
        yes = button->text();
        EXPECT_TRUE(button->isDefault()); // the first button
        EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("btnCancel")), nullptr);
        button->click();
    });
    // The first line break divides the text: what stands before "\r\n" becomes the instruction,
    // the rest the content, and the break itself appears in neither.
    const int result = NkDlg::Msg(QStringLiteral("Wollen Sie löschen?\r\nDie Nachricht geht verloren."),
                                  MsgDlgType::Confirmation, mbYesNo);
    // The results are plain numbers here: 6 is Yes, 7 is No and 2 is Cancel in these tests.
    EXPECT_EQ(result, 6);
    EXPECT_EQ(title, QStringLiteral("Bestätigung"));
    EXPECT_EQ(instruction, QStringLiteral("Wollen Sie löschen?"));
    EXPECT_EQ(content, QStringLiteral("Die Nachricht geht verloren."));
    EXPECT_TRUE(contentVisible);
    EXPECT_EQ(yes, QStringLiteral("&Ja"));
    EXPECT_EQ(no, QStringLiteral("&Nein"));
}

// A task dialog described by a text of all eight lines: its details button carries the text's own two
// captions and its footer is the text's; with four lines the usual ones stand.
TEST(NkDlg, TaskDialogFromTextTakesItsDetailsCaptionsAndFooter)
{
    // The lines of the text are, in order: title, two lines not checked here, a number, the
    // details, the caption while the details are open, the caption while they are closed, and the
    // footer. So "Weniger" stands before "Mehr <zeigen>" although the user sees it second.
    QString title, before, after, details, footer;
    bool detailsShown = false;
    whenDialogOpens(QStringLiteral("NkDlgTaskDialog"), [&](QDialog *d) {
        title = d->windowTitle();
        auto *button = d->findChild<QPushButton *>(QStringLiteral("btnDetails"));
        before = button->text();
        // The click opens the details and leaves the dialog open, so the caption can be read
        // before and after. The details label has to be checked for visibility after this click.
        button->click();
        after = button->text();
        auto *expanded = d->findChild<QLabel *>(QStringLiteral("lblExpanded"));
        details = expanded->text();
        detailsShown = expanded->isVisible();
        footer = d->findChild<QLabel *>(QStringLiteral("lblFooter"))->text();
        d->findChild<QPushButton *>(QStringLiteral("btnNo"))->click();
    });
    // The separators are a backslash followed by the letter n, two characters, not real line
    // breaks; the doubled backslash in the literal produces them.
    EXPECT_EQ(NkDlg::TaskDialogFromText(QStringLiteral("Protokoll\\nAktivieren?\\nFür dieses Konto\\n2\\nDie Protokolle liegen im "
                                                       "Mailordner.\\nWeniger\\nMehr <zeigen>\\nHinweis & Hilfe"),
                                        mbYesNo),
              7);
    EXPECT_EQ(title, QStringLiteral("Protokoll"));
    EXPECT_EQ(before, QStringLiteral("Mehr <zeigen>"));
    EXPECT_EQ(after, QStringLiteral("Weniger"));
    EXPECT_EQ(details, QStringLiteral("Die Protokolle liegen im Mailordner."));
    EXPECT_TRUE(detailsShown);
    // The footer is escaped as markup, so "&" reads back as "&amp;", while the button caption
    // above keeps its "<zeigen>" unescaped.
    EXPECT_EQ(footer, QStringLiteral("Hinweis &amp; Hilfe"));

    whenDialogOpens(QStringLiteral("NkDlgTaskDialog"), [&](QDialog *d) {
        EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("btnDetails")), nullptr);
        footer = d->findChild<QLabel *>(QStringLiteral("lblFooter"))->text();
        d->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
    });
    // With four lines there is no details text, so no details button is created at all, and the
    // footer falls back to the program's own.
    EXPECT_EQ(NkDlg::TaskDialogFromText(QStringLiteral("Protokoll\\nAktivieren?\\nFür dieses Konto\\n4"), mbYesNo), 6);
    EXPECT_TRUE(footer.startsWith(QStringLiteral("Tolvar Mailclient"))) << footer.toStdString();
}

// QDialog turns the Escape key into reject(), so calling reject() stands for the key press. With
// Cancel among the buttons it closes the box with 2; without it the box has to stay open until a
// button is clicked.
TEST(NkDlg, EscapeCancelsOnlyWhereThereIsACancelButton)
{
    whenDialogOpens(QStringLiteral("NkDlgTaskDialog"), [](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Warnung"));
        EXPECT_FALSE(d->findChild<QLabel *>(QStringLiteral("lblContent"))->isVisible()); // one line: no content
        d->reject();
    });
    EXPECT_EQ(NkDlg::Msg(QStringLiteral("Eine Zeile"), MsgDlgType::Warning, mbYesNoCancel), 2);

    whenDialogOpens(QStringLiteral("NkDlgTaskDialog"), [](QDialog *d) {
        d->reject(); // ignored: Yes and No only
        EXPECT_TRUE(d->isVisible());
        // Since reject() had no effect, a real button has to end the dialog, and the 7 below
        // proves that the answer came from this click.
        d->findChild<QPushButton *>(QStringLiteral("btnNo"))->click();
    });
    EXPECT_EQ(NkDlg::Msg(QStringLiteral("Frage"), MsgDlgType::Error, mbYesNo), 7);
}

// A message that comes while a question is open, named after the window the question blocks: the window
// system stacks it on the question (it would lie below it, unseen, and leave the question dead); the
// program closing the question meanwhile leaves the message open.
TEST(NkDlg, AMessageOverAnOpenQuestionIsStackedOnItAndOutlivesIt)
{
    // The main window must be on screen first: it is the window named as the message's owner, and
    // the stacking is read from native window handles.
    QWidget main;
    main.resize(400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    bool stacked = false, outlived = false;
    int message = -1;
    // The calls nest: this action runs in the question's event loop and opens the message, and the
    // inner action runs in the message's loop. The outer call can return only after the inner one
    // has, so message is set before the checks at the end.
    whenDialogOpens(QStringLiteral("MessageDlgWithCheck"), [&](QDialog *question) {
        whenDialogOpens(QStringLiteral("NkDlgTaskDialog"), [&, question](QDialog *box) {
            // windowHandle() is null for a widget that has no native window yet, hence the test
            // before it is used. The transient parent must be the question, although main is what
            // the message was given.
            stacked = box->windowHandle() && box->windowHandle()->transientParent() == question->windowHandle();
            // Closes the question from beneath the message. Its result mrNo is what
            // MessageDlgWithCheck returns later, once the message has been answered and the stack
            // unwinds.
            question->done(mrNo);
            // Answered once what the close sets off has run.
            QTimer::singleShot(0, [&, guarded = QPointer<QDialog>(box)] {
                // The QPointer turns null if closing the question destroyed the box, so a box that
                // is gone and one that is merely hidden both count as not outlived, without
                // touching a dead object.
                outlived = guarded && guarded->isVisible();
                if (outlived)
                    guarded->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            });
        });
        // The message is given main, the window the question blocks, as its owner and not the
        // question; this is the case in which the stacking has to be corrected.
        message = NkDlg::Msg(QStringLiteral("Objekt nicht vorhanden"), MsgDlgType::Warning, mbOK, 0, &main);
    });
    bool dontShow = false;
    EXPECT_EQ(MessageDlgWithCheck(QStringLiteral("Bestätigung"), QStringLiteral("Wollen Sie das Programm beenden?"),
                                  MsgDlgType::Confirmation, dontShow, 0, mrYes, mbYesNo),
              mrNo);
    EXPECT_TRUE(stacked) << "the message is not stacked on the open question";
    EXPECT_TRUE(outlived) << "closing the question took the message along";
    EXPECT_EQ(message, mrOk);
}

// The same for a window of the program's own shown modally over the open question, named after the window
// the question blocks.
TEST(ModalStacking, AnyModalWindowShownOverAnOpenQuestionIsStackedOnIt)
{
    QWidget main;
    main.resize(400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Platform::keepModalWindowsOnTop(); // as the program's start installs it
    bool stacked = false, shown = false;
    whenDialogOpens(QStringLiteral("MessageDlgWithCheck"), [&](QDialog *question) {
        // The form's parent is main, so without the stacking rule its transient parent would be
        // main's window and not the question's.
        QDialog form(&main);
        form.setObjectName(QStringLiteral("OwnForm"));
        whenDialogOpens(QStringLiteral("OwnForm"), [&, question](QDialog *d) {
            shown = true;
            stacked = d->windowHandle() && d->windowHandle()->transientParent() == question->windowHandle();
            d->accept();
        });
        // Blocks until the inner action accepts the form; only then is the question closed, so it
        // is still open while the stacking is checked.
        form.exec();
        question->done(mrNo);
    });
    bool dontShow = false;
    EXPECT_EQ(MessageDlgWithCheck(QStringLiteral("Bestätigung"), QStringLiteral("Wollen Sie das Programm beenden?"),
                                  MsgDlgType::Confirmation, dontShow, 0, mrYes, mbYesNo),
              mrNo);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(stacked) << "the window is not stacked on the open question";
}

TEST(NkDlg, ButtonSetsAndTitles)
{
    EXPECT_EQ(NkDlg::taskButtonResults(mbYesNoCancel), (QList<int>{6, 7, 2}));
    // Five buttons go in and three results come out, so a button in the set does not necessarily
    // get a result of its own.
    EXPECT_EQ(NkDlg::taskButtonResults(mbOK | mbAbort | mbRetry | mbIgnore | mbHelp), (QList<int>{1, 4, 8}));
    EXPECT_EQ(NkDlg::titleOf(MsgDlgType::Warning), QStringLiteral("Warnung"));
    EXPECT_EQ(NkDlg::titleOf(MsgDlgType::Error), QStringLiteral("Fehler"));
    EXPECT_EQ(NkDlg::titleOf(MsgDlgType::Information), QStringLiteral("Information"));
    EXPECT_EQ(NkDlg::titleOf(MsgDlgType::Confirmation), QStringLiteral("Bestätigung"));
    EXPECT_EQ(NkDlg::titleOf(MsgDlgType::Custom), QString());
}

TEST(NkDlg, TestHookAnswersWithoutAHuman)
{
    DialogQuestion seen;
    // The hook receives the question already taken apart into title, instruction, content and
    // buttons, so the splitting is tested without a window. The question is copied because it is
    // read after the call.
    HookGuard hook([&](const DialogQuestion &q) {
        seen = q;
        return DialogAnswer{mrYes, false, QString()};
    });
    // Only the first line break splits the text, and a bare "\n" does as well as "\r\n": "Erste"
    // becomes the instruction, and the content keeps the break between "Zweite" and "Dritte".
    EXPECT_EQ(NkDlg::Msg(QStringLiteral("Erste\nZweite\nDritte"), MsgDlgType::Confirmation, mbYesNo), 6);
    EXPECT_EQ(seen.title, QStringLiteral("Bestätigung"));
    EXPECT_EQ(seen.instruction, QStringLiteral("Erste"));
    EXPECT_EQ(seen.content, QStringLiteral("Zweite\nDritte"));
    EXPECT_EQ(seen.buttons, mbYesNo);
}

TEST(NkDlg, ServiceHookAdapterShowsTheRealBox)
{
    ScopedHeadlessServices headless;
    // The adapter is given a pointer to the headless services as its inner hook, so they are
    // declared first and destroyed last.
    NkDlgServiceHook adapter(&*headless);
    SetServiceHook(&adapter);
    QString title;
    whenDialogOpens(QStringLiteral("NkDlgTaskDialog"), [&](QDialog *d) {
        title = d->windowTitle();
        d->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
    });
    EXPECT_EQ(Services().messageBox(QStringLiteral("Ordner komprimieren?"), MsgKind::Confirmation, mbYesNo), 6);
    EXPECT_EQ(title, QStringLiteral("Bestätigung"));
    EXPECT_TRUE(headless->callsOf(QStringLiteral("msg")).isEmpty()); // the box, not the stand-in
    Services().mainStatusText(106, QStringLiteral("Status"), false);
    EXPECT_EQ(headless->callsOf(QStringLiteral("status")).size(), 1); // the rest goes on to the inner hook
    // Unhooked before the adapter goes out of scope, or the global hook would point to a dead
    // object.
    SetServiceHook(nullptr);
}

TEST(NkDlg, ServiceHookAdapterForwardsEveryOtherEntry)
{
    ScopedHeadlessServices headless;
    NkDlgServiceHook adapter(&*headless);
    SetServiceHook(&adapter);
    headless->setStatusAnswer(7);
    EXPECT_EQ(Services().mainStatusText(106, QStringLiteral("Status"), true), 7);
    // One queue serves all three password questions, handed out in the order added. Three
    // different words therefore show that each call took exactly one answer and passed it back
    // unchanged.
    headless->addPasswordAnswer(QStringLiteral("eins"));
    headless->addPasswordAnswer(QStringLiteral("zwei"));
    headless->addPasswordAnswer(QStringLiteral("drei"));
    EXPECT_EQ(Services().askPassword(), QStringLiteral("eins"));
    EXPECT_EQ(Services().askAccountPassword(QStringLiteral("Konto")), std::optional<QString>(QStringLiteral("zwei")));
    EXPECT_EQ(Services().askNewPassword(), std::optional<QString>(QStringLiteral("drei")));
    headless->addUserChoice(true);
    EXPECT_TRUE(Services().chooseUser());
    Services().mainCommand(129, 42, true);
    ServiceHook::AccountTest test;
    test.receiveHost = QStringLiteral("pop.example.org");
    Services().testAccount(test);
    // With the headless services behind the adapter this is merely recorded, and the test goes on
    // to check the list of calls.
    Services().fatalStop(QStringLiteral("Ende"));
    SetServiceHook(nullptr);

    QStringList seen;
    for (const HeadlessServices::Call &call : headless->calls())
        seen.append(call.what);
    // The entries must appear in the order of the calls above, each once; a call forwarded twice
    // or to the wrong entry would change the list.
    EXPECT_EQ(seen, (QStringList{"status", "askPassword", "askAccountPassword", "askNewPassword", "chooseUser",
                                 "main", "testAccount", "fatal"}));
    const auto main = headless->callsOf(QStringLiteral("main"));
    // Stops the test here if the count is wrong, because main[0] on an empty list would be out of
    // range.
    ASSERT_EQ(main.size(), 1);
    EXPECT_EQ(main[0].code, 129);
    EXPECT_EQ(main[0].param, 42);
    ASSERT_EQ(headless->accountTests().size(), 1);
    EXPECT_EQ(headless->accountTests()[0].receiveHost, QStringLiteral("pop.example.org"));
}

TEST(MessageDlgWithCheck, TickedBoxIsRememberedAndSkipsTheDialog)
{
    bool dontShow = false;
    bool checkText = false;
    whenDialogOpens(QStringLiteral("MessageDlgWithCheck"), [&](QDialog *d) {
        auto *box = d->findChild<QCheckBox *>(QStringLiteral("cbDontShow"));
        checkText = box && box->text() == QStringLiteral("Diesen Dialog nicht mehr anzeigen") && !box->isChecked();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Bestätigung"));
        EXPECT_TRUE(d->findChild<QPushButton *>(QStringLiteral("btnYes"))->isDefault());
        // The tick comes back through the dontShow reference once the dialog is closed, and the
        // same variable is passed to the second call.
        box->setChecked(true);
        d->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
    });
    EXPECT_EQ(MessageDlgWithCheck(QStringLiteral("Bestätigung"), QStringLiteral("Wollen Sie das Programm beenden?"),
                                  MsgDlgType::Confirmation, dontShow, 0, mrYes, mbYesNo),
              6);
    EXPECT_TRUE(checkText);
    EXPECT_TRUE(dontShow);

    int asked = 0;
    // Answers mrNo on purpose: if the second call asked anybody, the result would be 7 and asked
    // would be 1.
    HookGuard hook([&](const DialogQuestion &) {
        ++asked;
        return DialogAnswer{mrNo, false, QString()};
    });
    // dontShow is true by now, so the call returns the mrYes it was passed, which is 6, before it
    // consults the hook.
    EXPECT_EQ(MessageDlgWithCheck(QStringLiteral("Bestätigung"), QStringLiteral("x"), MsgDlgType::Confirmation, dontShow,
                                  0, mrYes, mbYesNoCancel),
              6);
    EXPECT_EQ(asked, 0);
}

// Covers both forms: the one taking a reference reports OK as a bool and writes the new text into
// value, the other returns the text itself.
TEST(InputQueryStyled, OkTakesTheTextCancelKeepsTheValue)
{
    whenDialogOpens(QStringLiteral("InputQueryStyled"), [](QDialog *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("edtValue"));
        EXPECT_EQ(edit->text(), QStringLiteral("alt"));
        EXPECT_EQ(edit->maxLength(), 255);
        edit->setText(QStringLiteral("neu.de"));
        d->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    QString value = QStringLiteral("alt");
    EXPECT_TRUE(InputQueryStyled(QStringLiteral("Eintrag"), QStringLiteral("Geben Sie die Adresse oder Domain ein:"), value));
    EXPECT_EQ(value, QStringLiteral("neu.de"));

    whenDialogOpens(QStringLiteral("InputQueryStyled"), [](QDialog *d) {
        d->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    // Cancel in this form gives an empty string, not the "x" it was started with.
    EXPECT_EQ(InputQueryStyled(QStringLiteral("Eintrag"), QStringLiteral("?"), QStringLiteral("x")), QString());
}

TEST(FileDialogs, GermanTexts)
{
    TMySaveDialog save;
    EXPECT_EQ(save.labelText(QFileDialog::Accept), QStringLiteral("Speichern"));
    EXPECT_EQ(save.labelText(QFileDialog::LookIn), QStringLiteral("Spe&ichern in:"));
    EXPECT_EQ(save.labelText(QFileDialog::FileName), QStringLiteral("Datei&name:"));
    EXPECT_EQ(save.labelText(QFileDialog::FileType), QStringLiteral("Datei&typ:"));
    EXPECT_EQ(save.labelText(QFileDialog::Reject), QStringLiteral("Abbrechen"));
    EXPECT_EQ(save.windowTitle(), QStringLiteral("Speichern"));
    TMyOpenDialog open;
    EXPECT_EQ(open.labelText(QFileDialog::Accept), QStringLiteral("Öffnen"));
    EXPECT_EQ(open.windowTitle(), QStringLiteral("Öffnen"));
    // A label whose text marks a key with "&" needs a buddy, or the "&" is printed ("Su&chen in:").
    for (QFileDialog *dialog : {static_cast<QFileDialog *>(&save), static_cast<QFileDialog *>(&open)}) {
        // Counts the labels with a marked key, so that the loop cannot pass by finding none. The
        // three are those for the folder, the file name and the file type.
        int marked = 0;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().contains(QLatin1Char('&')))
                continue;
            ++marked;
            EXPECT_NE(label->buddy(), nullptr) << qPrintable(label->text());
        }
        EXPECT_EQ(marked, 3);
    }

    QTemporaryDir dir;
    QString chosen = QStringLiteral("/start");
    // The start folder arrives as the question's text, and the path in the answer is what
    // SelectFolderDialog writes back into chosen.
    HookGuard hook([&](const DialogQuestion &q) {
        EXPECT_EQ(q.kind, DialogQuestion::Kind::Folder);
        EXPECT_EQ(q.text, QStringLiteral("/start"));
        return DialogAnswer{mrOk, false, dir.path()};
    });
    EXPECT_TRUE(SelectFolderDialog(chosen, true));
    EXPECT_EQ(chosen, dir.path());
}

TEST(Styling, FontSizeIndexAndColumns)
{
    EXPECT_EQ(FontSizeToIndex(QStringLiteral("8")), 1);
    EXPECT_EQ(FontSizeToIndex(QStringLiteral("10")), 2);
    EXPECT_EQ(FontSizeToIndex(QStringLiteral("14")), 3);
    // Text that is not a number gives 3, the same index as "14".
    EXPECT_EQ(FontSizeToIndex(QStringLiteral("abc")), 3);
    EXPECT_EQ(FontSizeToIndex(QStringLiteral("48")), 7);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Columns7.ini"));
    QTreeWidget a;
    a.setColumnCount(3);
    a.header()->resizeSection(0, 120);
    a.header()->resizeSection(1, 55);
    // The last argument picks the direction: true writes the widths of a to the ini file, false
    // reads them into b. Both calls need the same name, "lvMails". The last column is left
    // unchecked because a tree view stretches it by default.
    BindListViewColumns(&a, ini, QStringLiteral("lvMails"), true);
    QTreeWidget b;
    b.setColumnCount(3);
    BindListViewColumns(&b, ini, QStringLiteral("lvMails"), false);
    EXPECT_EQ(b.header()->sectionSize(0), 120);
    EXPECT_EQ(b.header()->sectionSize(1), 55);

    QWidget form;
    form.setProperty("tag", 0);
    auto *memo = new QTextEdit(&form);
    memo->setProperty("tag", 1);
    StyleForm(&form);
    // family() returns the requested name, not the font found for it, so this holds on a machine
    // without Courier New too.
    EXPECT_EQ(memo->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(memo->font().pointSize(), 9);
}

namespace {

// A one-shot web server on loopback that answers every request with the given status and body.
class TinyHttp : public QTcpServer
{
public:
    // The server lives in the test's own thread, so it can answer only while SaveImageFromUrl
    // keeps the event loop running as it waits.
    TinyHttp(int status, QByteArray body) : m_status(status), m_body(std::move(body))
    {
        // No port is given, so the system picks a free one and url() asks for it through
        // serverPort(). Tests running side by side do not collide.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                // The length is taken from the body, so "PNGBYTES" is announced as 8 bytes and the
                // client knows when the picture is complete.
                s->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Length: "
                         + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                // Closes only after the bytes still waiting have been written, so the answer is
                // not cut off.
                s->disconnectFromHost();
            });
        });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }

private:
    int m_status;
    QByteArray m_body;
};

} // namespace

TEST(SaveImageFromUrl, SavesWhatWasFetchedAndReportsFailure)
{
    QTemporaryDir dir;
    QList<DialogQuestion> asked;
    QString answerPath = dir.filePath(QStringLiteral("saved.png"));
    // Records each question and answers a save dialog with answerPath. The path is captured by
    // reference, so assigning a new one before a call redirects the next save.
    HookGuard hook([&](const DialogQuestion &q) {
        asked << q;
        if (q.kind == DialogQuestion::Kind::SaveFile)
            return DialogAnswer{mrOk, false, answerPath};
        return DialogAnswer{mrOk, false, QString()};
    });

    TinyHttp ok(200, "PNGBYTES");
    EXPECT_TRUE(SaveImageFromUrl(ok.url(QStringLiteral("/bilder/logo.png")), dir.path()));
    QFile saved(answerPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "PNGBYTES");
    saved.close();

    asked.clear();
    TinyHttp missing(404, "Not Found");
    answerPath = dir.filePath(QStringLiteral("404.png"));
    EXPECT_FALSE(SaveImageFromUrl(missing.url(QStringLiteral("/nix.png")), dir.path()));
    EXPECT_FALSE(QFile::exists(answerPath)); // an error page is never saved as the picture
    // A single question, the error message: the user is not asked for a target when the picture
    // could not be fetched.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Kann Bild nicht finden"));

    asked.clear();
    EXPECT_FALSE(SaveImageFromUrl(QStringLiteral("ftp://host/x.png"), QString()));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Kann Bild nicht finden"));

    // A local file outside the private temp folder (where the program's own pictures lie) is refused.
    const QString outside = dir.filePath(QStringLiteral("outside.jpg"));
    // A valid picture is really there, so the refusal below is due to where it lies and not to a
    // missing or broken file.
    QImage(4, 4, QImage::Format_RGB32).save(outside, "JPEG");
    asked.clear();
    EXPECT_FALSE(SaveImageFromUrl(QUrl::fromLocalFile(outside).toString(), QString()));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Kann Bild nicht finden"));

    // A picture of the temp folder, and a target that cannot be written.
    const QString local = Platform::privateTempFolder() + QStringLiteral("/local.jpg");
    QImage(4, 4, QImage::Format_RGB32).save(local, "JPEG");
    // The picture lies in the program's temp folder, which dir does not clean up, so the guard
    // removes it, also when an ASSERT leaves the test early.
    const auto removeLocal = qScopeGuard([local] { QFile::remove(local); });
    asked.clear();
    // The parent folders do not exist, so opening the target fails whatever rights the test runs
    // with.
    answerPath = dir.filePath(QStringLiteral("no/such/folder/x.jpg"));
    EXPECT_FALSE(SaveImageFromUrl(QUrl::fromLocalFile(local).toString(), QString()));
    // First the question for the target, then the error naming that target. The successful copy
    // afterwards shows that the source was not the cause.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].text, QStringLiteral("Kann Datei %1 nicht speichern").arg(answerPath));
    answerPath = dir.filePath(QStringLiteral("copy.jpg"));
    EXPECT_TRUE(SaveImageFromUrl(QUrl::fromLocalFile(local).toString(), QString()));
    EXPECT_TRUE(QFile::exists(answerPath));
}

TEST(Styling, PortFieldShowsAllDigits)
{
    // A port field keeps all five digits in view whatever size the styler gives the form's font.
    for (const int points : {8, 10, 14}) {
        QWidget form;
        auto *layout = new QHBoxLayout(&form);
        auto *port = new TDigitsEdit(5, &form);
        layout->addWidget(port);
        QFont font = form.font();
        font.setPointSize(points);
        // The font is changed after the field was built and reaches it through the form, so its
        // width has to follow the font and cannot be fixed once in the constructor.
        form.setFont(font);
        port->setText(QStringLiteral("21567"));
        form.resize(40, 30); // the layout must not squeeze it
        form.show();
        QStyleOptionFrame option;
        option.initFrom(port);
        // initFrom() fills in the rectangle and the state but not the frame width, which the style
        // needs to work out the area left for the text.
        option.lineWidth = port->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, port);
        const QRect text = port->style()->subElementRect(QStyle::SE_LineEditContents, &option, port);
        EXPECT_GE(text.width() - 4, QFontMetrics(port->font()).horizontalAdvance(QStringLiteral("21567"))) << points;
    }
}

// The file dialog's list shows sizes and dates in German whatever the process locale ("bytes", "KiB"
// and "Dec" are English words of the C locale).
TEST(FileDialogs, SizesAndDatesInGerman)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("brief.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1536, 'x'));
    f.close();
    const QDateTime stamp(QDate(2026, 12, 3), QTime(14, 5));
    // Opened a second time because setFileTime needs an open file, and after the close above
    // because writing the data would set the time to now again.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    TMyOpenDialog dialog;
    dialog.setDirectory(dir.path());
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    // "treeView" is the name Qt gives the list inside its own, non-native dialog, so finding it
    // also shows that this dialog is in use.
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    QString size, date;
    // The file system model fills its rows in the background, so the list is polled. Column 0 is
    // the name, 1 the size and 3 the date.
    const bool listed = QTest::qWaitFor(
        [&] {
            QAbstractItemModel *m = view->model();
            for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
                const QModelIndex name = m->index(r, 0, view->rootIndex());
                if (name.data().toString() == QLatin1String("brief.txt")) {
                    size = m->index(r, 1, view->rootIndex()).data().toString();
                    date = m->index(r, 3, view->rootIndex()).data().toString();
                    return true;
                }
            }
            return false;
        },
        scaledMs(10000));
    ASSERT_TRUE(listed) << "the file listed";
    EXPECT_EQ(size, QStringLiteral("1,5 kB"));
    // Day before month with leading zeros: 3 December is "03.12.", which month-first order would
    // show the other way round.
    EXPECT_EQ(date, QStringLiteral("03.12.2026 14:05"));
    dialog.reject();
}

// Qt's static helpers make their own dialogs: those list German sizes too once the program asked for it.
TEST(FileDialogs, StaticHelpersListInGermanToo)
{
    LocalizeEveryFileDialog();
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("karte.vcf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1572864 bytes are exactly 1.5 when divided twice by 1024. Divided twice by 1000 they would
    // be 1.57 and round to 1,6, so the text expected below also fixes the unit.
    f.write(QByteArray(3 * 1024 * 1024 / 2, 'x'));
    f.close();
    QString size;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Matched by type and not by object name as in whenDialogOpens, since the static helper
        // creates the dialog itself.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QAbstractItemModel *m = view ? view->model() : nullptr;
        for (int r = 0; m && r < m->rowCount(view->rootIndex()); ++r)
            if (m->index(r, 0, view->rootIndex()).data().toString() == QLatin1String("karte.vcf")) {
                size = m->index(r, 1, view->rootIndex()).data().toString();
                seen = true;
                poll.stop();
                dialog->reject();
            }
    });
    poll.start();
    // Closes the dialog if the file never shows up, so the test fails at the ASSERT below instead
    // of hanging. With poll as context the shot dies with the test and cannot close a later test's
    // dialog.
    QTimer::singleShot(scaledMs(10000), &poll, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    // The native dialog of the platform would be neither a QFileDialog on screen nor have a
    // "treeView" to read.
    QFileDialog::getOpenFileName(nullptr, QString(), dir.path(), QString(), nullptr, QFileDialog::DontUseNativeDialog);
    ASSERT_TRUE(seen) << "the file listed in the dialog";
    EXPECT_EQ(size, QStringLiteral("1,5 MB"));
}
