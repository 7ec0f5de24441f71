/*
 * Runs the opening, warning and saving of mail attachments on real files and widgets, with the
 * opener and the questions replaced by the fixture. It records each file handed to the opener and
 * each question or file dialog, and replies from answer and fileAnswer, so a test sets these
 * before it acts. The virus warning is a real modal dialog instead, whose buttons are clicked by a
 * timer started before the call that opens it. Two tests put the system's opener back to see what
 * the user is told when no program can open the file.
 */
#include "message/render/MessageAttachments.h"
#include "message/render/TfmXEDialogAttachSaveAll.h"
#include "message/render/TfmXEDialogVirus.h"

#include "MessageFixtures.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "platform/DesktopApps.h"
#include "platform/Folders.h"
#include "support/FailingOpener.h"
#include "support/TestTime.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace fixtures;

namespace {

// Acts on the warning dialog once it is shown modally.
void whenWarningOpens(std::function<void(TfmXEDialogVirus *)> act)
{
    // The call that shows the dialog blocks until it closes, so the timer has to be started first
    // and fires inside the dialog's own event loop. It polls without a time limit, so use it only
    // where a warning is expected.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *d = qobject_cast<TfmXEDialogVirus *>(QApplication::activeModalWidget());
        // A dialog can be the active modal one before it is on screen. Until then isVisible() is
        // false for its buttons as well, and a test asking whether the open button is offered
        // would get the wrong answer.
        if (!d || !d->isVisible())
            return;
        // Stopped before act runs, since act may lead to further dialogs whose event loops would
        // fire the timer again. deleteLater is needed because the timer is still emitting its
        // signal.
        timer->stop();
        timer->deleteLater();
        act(d);
    });
    timer->start();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that is missing or unreadable gives empty bytes, so comparing with real content also
    // proves that the file exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the opener and the dialog hook, both global, for the length of one test. A test may
// change answer and fileAnswer between two calls; the lists grow until the test clears them.
struct AttachmentDialogs : testing::Test {
    ScopedDataFolder data;
    QStringList opened;
    QStringList questions;
    int answer = mrYes;
    QString fileAnswer;
    QStringList fileStarts; // the folder each file dialog starts in
    void SetUp() override
    {
        // Returning true reports success, so the code under test goes on as if a program had
        // started.
        SetAttachmentOpener([this](const QString &file) {
            opened << file;
            return true;
        });
        // Both message kinds get the reply in answer. Any other kind is taken for a file dialog,
        // which is accepted with the path in fileAnswer; an empty path there acts as a cancelled
        // dialog.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            DialogAnswer a;
            if (q.kind == DialogQuestion::Kind::Message || q.kind == DialogQuestion::Kind::PlainMessage) {
                questions << q.text;
                a.result = answer;
            } else {
                fileStarts << q.text;
                a.result = mrOk;
                a.text = fileAnswer;
            }
            return a;
        });
        States.IgnoreNotOpenAtttach = false;
    }
    void TearDown() override
    {
        // Both lambdas hold this, which is gone after the test, so they must not stay installed.
        // The option is global too and would otherwise change the next test.
        SetAttachmentOpener({});
        NkDlg::setTestHook(nullptr);
        States.IgnoreNotOpenAtttach = false;
    }
    QString fileWith(const QString &name, const QByteArray &content)
    {
        // The name may contain a subfolder, but opening a file creates no folders, so that one
        // must exist already. The file is closed on return, so its content is complete for whoever
        // opens the path.
        const QString path = Platform::privateTempFolder() + u'/' + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }
};

} // namespace

// "Öffnen" on a type no installed program takes: the system's opener would do nothing without a word, so
// the user is told and offered "Speichern unter..." (Yes saves the bytes, No leaves everything alone).
TEST_F(AttachmentDialogs, NoProgramForTheTypeSaysSoAndOffersToSave)
{
    // An empty folder in place of the desktop's data and configuration folders, so that no program
    // is found for the type whatever is installed on the machine.
    QTemporaryDir xdg;
    const QByteArray none = xdg.path().toUtf8();
    const char *vars[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
    QList<QByteArray> old;
    for (const char *v : vars) {
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing. The restoring loop at the end relies on that difference to unset the one and
        // set the other.
        old << qgetenv(v);
        qputenv(v, none);
    }
    SetAttachmentOpener({}); // the system's opener, asked only when a program is there
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end: 2 bytes, 9 letters and 1 byte make 12.
    const QByteArray bytes("\x00\x01Messdaten\xff", 12);
    const QString stored = fileWith(QStringLiteral("att1.tmp"), bytes);
    const QString expected = QStringLiteral("Der Dateityp ist nicht registriert.\nDer Anhang kann nicht ge\u00f6ffnet werden.\n\n"
                                            "Soll der Anhang mit \"Speichern unter...\" gespeichert werden?");
    QTemporaryDir target;
    // No comes first: both rounds use the same target path, so a file saved by Yes would spoil the
    // check that No writes nothing.
    for (const int reply : {mrNo, mrYes}) {
        questions.clear();
        fileStarts.clear();
        answer = reply;
        fileAnswer = target.filePath(QStringLiteral("messung.xyzq"));
        OpenAttachmentChecked(stored, QFileInfo(stored).path() + QStringLiteral("/messung.xyzq"));
        ASSERT_TRUE(waitScaled([&] { return !questions.isEmpty(); }, 20000, QStringLiteral("the word about the missing program")));
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions.first(), expected) << questions.first().toStdString();
        EXPECT_EQ(fileStarts.size(), reply == mrYes ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(fileAnswer), reply == mrYes);
    }
    EXPECT_EQ(readFile(fileAnswer), bytes);
    for (int i = 0; i < 4; ++i)
        old[i].isNull() ? qunsetenv(vars[i]) : qputenv(vars[i], old[i]);
}

// The desktop lists a program for the PDF type's alias only (an image viewer for "image/pdf"), which
// the system's opener does not use: the opener fails (with no browser to fall back on either), and
// the user gets the question that offers "Speichern unter...", which saves the bytes.
TEST_F(AttachmentDialogs, AFailingSystemOpenerOffersToSave)
{
    FailingPdfOpener desktop;
    ASSERT_TRUE(desktop.ok());
    SetAttachmentOpener({});
    // Again with an explicit length, as a zero byte follows the first 9 characters.
    const QByteArray bytes("%PDF-1.4\n\x00\xff Rechnung\n", 21);
    const QString stored = fileWith(QStringLiteral("att2.tmp"), bytes);
    // Without a listed program the call would take the path of the test above and ask a different
    // question.
    ASSERT_FALSE(Platform::DefaultApplicationFor(QStringLiteral("rechnung.pdf")).isEmpty()) << "the desktop lists no program";
    QTemporaryDir target;
    answer = mrYes;
    fileAnswer = target.filePath(QStringLiteral("rechnung.pdf"));
    OpenAttachmentChecked(stored, QFileInfo(stored).path() + QStringLiteral("/rechnung.pdf"));
    // The failure is known only after the opener has run, so the question can come after the call
    // has returned.
    EXPECT_TRUE(waitScaled([&] { return !questions.isEmpty(); }, 20000, QStringLiteral("the question after the opener failed")));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), QStringLiteral("Das Programm \"Bildbetrachter\" konnte den Anhang nicht \u00f6ffnen.\n\n"
                                                "Soll der Anhang mit \"Speichern unter...\" gespeichert werden?"));
    EXPECT_EQ(readFile(fileAnswer), bytes);
}

TEST_F(AttachmentDialogs, HarmlessFilesOpenDangerousOnesWarn)
{
    const QString pdf = fileWith(QStringLiteral("brief.pdf"), "pdf");
    OpenAttachmentChecked(pdf, pdf);
    EXPECT_EQ(opened, QStringList{pdf});
    EXPECT_TRUE(questions.isEmpty());

    // Dangerous, opening not allowed: the warning without "Öffnen"; closing opens nothing.
    opened.clear();
    // The mixed case checks that the extension is recognised however it is written.
    const QString exe = fileWith(QStringLiteral("setup.Exe"), "MZ");
    QString warning;
    // Starts as true so that the check below fails if the dialog never set it.
    bool openShown = true;
    whenWarningOpens([&](TfmXEDialogVirus *d) {
        warning = d->Label2->text();
        openShown = d->BtnOpen->isVisible();
        d->BtnClose->click();
    });
    OpenAttachmentChecked(exe, exe);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Dies ist eine ausf\u00fchrbare Datei, die potentiell Viren enthalten kann!\r\n\r\n")))
        << warning.toStdString();
    EXPECT_FALSE(openShown);
    EXPECT_TRUE(opened.isEmpty());

    // A ZIP holding a name that climbs out of its folder warns too.
    QTemporaryDir dir;
    // zipfile stores the name as given, so the archive really holds an entry that points two
    // folders up.
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                "    z.writestr('../../x', b'x')\n"),
                                 zip}),
              0);
    bool warned = false;
    whenWarningOpens([&](TfmXEDialogVirus *d) {
        warned = true;
        d->BtnClose->click();
    });
    OpenAttachmentChecked(zip, zip);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(opened.isEmpty());
    // Looking into the archive must not unpack it: the path the entry would lead to has to stay
    // empty.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).absoluteFilePath(QStringLiteral("../../x"))));

    // Allowed by the option: the question is asked, for a harmless file as well.
    States.IgnoreNotOpenAtttach = true;
    // With the option set, the warning offers the open button. Clicking it leads to one more
    // question, which the hook answers with the default mrYes, and only then is the file opened.
    whenWarningOpens([&](TfmXEDialogVirus *d) {
        openShown = d->BtnOpen->isVisible();
        warning = d->Label2->text();
        d->BtnOpen->click();
    });
    OpenAttachmentChecked(exe, exe);
    EXPECT_TRUE(openShown);
    EXPECT_TRUE(warning.endsWith(QStringLiteral("Wollen Sie diese Datei wirklich \u00f6ffnen?")));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Sind Sie sicher?")});
    EXPECT_EQ(opened, QStringList{exe});
    // No timer is started for the PDF, since a harmless file gets the question without the
    // warning. The refusal raises the questions to 2 while opened still holds just the exe.
    answer = mrNo;
    OpenAttachmentChecked(pdf, pdf);
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(AttachmentDialogs, ListWithADangerousArchiveIsFlagged)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                "    z.writestr('docs/start.desktop', b'[Desktop Entry]')\n"),
                                 zip}),
              0);
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Neither the name paket.zip nor the PDF is a reason for alarm, so the flag has to come from
    // the .desktop entry inside the archive.
    const QByteArray raw = multipart(
        "mixed", {part("Content-Type: text/plain\r\n", "Hallo\r\n"),
                  base64Part("Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n", "pdf"),
                  base64Part("Content-Type: application/zip\r\nContent-Disposition: attachment; filename=\"paket.zip\"\r\n", f.readAll())});
    TAttachmentListView list;
    QString images;
    ASSERT_TRUE(list.showAttachments(std::make_shared<TMessageAttachments>(raw), images));
    EXPECT_TRUE(CheckAttachmentsForVirus(&list));
}

TEST_F(AttachmentDialogs, SaveInsteadOfOpening)
{
    QTemporaryDir target;
    const QString exe = fileWith(QStringLiteral("tool.exe"), "MZ tool");
    fileAnswer = target.filePath(QStringLiteral("tool.exe"));
    // Set to another folder first, so that the last check proves that saving remembered the folder
    // chosen.
    States.PathSaveAttach = QDir::homePath();
    whenWarningOpens([&](TfmXEDialogVirus *d) { d->BtnSave->click(); });
    OpenAttachmentChecked(exe, exe);
    EXPECT_EQ(readFile(fileAnswer), QByteArray("MZ tool"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(States.PathSaveAttach, QDir::cleanPath(target.path()));
}

TEST_F(AttachmentDialogs, SaveDialogStartsInTheLastFolderElseHome)
{
    QTemporaryDir target;
    const QString exe = fileWith(QStringLiteral("tool.exe"), "MZ tool");
    fileAnswer = QString(); // cancelled
    // Nothing remembered and a folder that does not exist both fall back to the home folder; only
    // an existing one is used as it is.
    for (const QString &last : {QString(), target.filePath(QStringLiteral("fehlt")), target.path()}) {
        States.PathSaveAttach = last;
        whenWarningOpens([&](TfmXEDialogVirus *d) { d->BtnSave->click(); });
        OpenAttachmentChecked(exe, exe);
    }
    EXPECT_EQ(fileStarts, (QStringList{QDir::homePath(), QDir::homePath(), QDir(target.path()).absolutePath()}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AttachmentDialogs, SaveAllNeverOverwritesAndDragsHandFiles)
{
    // Two parts share a name, and the last one's encoded name decodes to a path leading two
    // folders up. The text part is the message itself, so the list shows 3 entries.
    const QByteArray raw = multipart(
        "mixed", {part("Content-Type: text/plain\r\n", "Hallo\r\n"),
                  base64Part("Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n", "erstes"),
                  base64Part("Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n", "zweites"),
                  base64Part("Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"..%2F..%2Fx\"\r\n", "x")});
    TAttachmentListView list;
    QString images;
    ASSERT_TRUE(list.showAttachments(std::make_shared<TMessageAttachments>(raw), images));
    ASSERT_EQ(list.count(), 3);

    QTemporaryDir target;
    // Takes the name a.pdf before anything is saved. The first attachment therefore becomes
    // a(1).pdf, and the second a(2).pdf because the number 1 is used up by then.
    QFile existing(target.filePath(QStringLiteral("a.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("schon da");
    existing.close();

    TfmXEDialogAttachSaveAll dialog;
    dialog.setAttachmentList(&list);
    ASSERT_EQ(dialog.ListBox1->count(), 3);
    EXPECT_EQ(dialog.ListBox1->selectedItems().size(), 3);
    // With several entries selected the dialog asks for a folder, so the answer is a path without
    // a file name.
    fileAnswer = target.path();
    dialog.BtnOK->click();
    EXPECT_EQ(readFile(target.filePath(QStringLiteral("a.pdf"))), QByteArray("schon da"));
    EXPECT_EQ(readFile(target.filePath(QStringLiteral("a(1).pdf"))), QByteArray("erstes"));
    EXPECT_EQ(readFile(target.filePath(QStringLiteral("a(2).pdf"))), QByteArray("zweites"));
    EXPECT_EQ(readFile(target.filePath(QStringLiteral("x"))), QByteArray("x"));
    // The existing file and the three saved ones, with x reduced to its last path component.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(States.PathSaveAttach, QDir::cleanPath(target.path()));

    // One entry selected: the save dialog names the file.
    TfmXEDialogAttachSaveAll single;
    single.setAttachmentList(&list);
    single.ListBox1->clearSelection();
    // Entry 1 is the second a.pdf, told apart from the first only by its content.
    single.ListBox1->item(1)->setSelected(true);
    fileAnswer = target.filePath(QStringLiteral("zweites.pdf"));
    single.BtnOK->click();
    EXPECT_EQ(readFile(fileAnswer), QByteArray("zweites"));

    // The counterpart to the archive test: PDFs and a file without an extension raise no flag.
    EXPECT_FALSE(CheckAttachmentsForVirus(&list));

    // Dragging hands over the item's own file.
    std::unique_ptr<QMimeData> mime(list.model()->mimeData({list.model()->index(2, 0)}));
    // mimeData() leaves the object to the caller, hence the unique_ptr. Row 2 is the part with the
    // path in its name, and its file must still lie inside the private folder.
    ASSERT_TRUE(mime && mime->hasUrls());
    const QString dragged = mime->urls().constFirst().toLocalFile();
    EXPECT_EQ(QFileInfo(dragged).fileName(), QStringLiteral("x"));
    EXPECT_EQ(readFile(dragged), QByteArray("x"));
    EXPECT_TRUE(Platform::isInsideFolder(dragged, Platform::privateTempFolder()));
}

// The preview hands the caption as the display name: the file opened is the written part (or its copy
// under that name beside it), never a file of that name in the working folder, and nothing is written
// there.
TEST_F(AttachmentDialogs, CaptionNeverNamesAFileInTheWorkingFolder)
{
    QTemporaryDir work;
    // The working folder belongs to the whole process. It is put back before the checks on opened,
    // because a failed ASSERT leaves the test at once.
    const QString savedCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    QFile own(work.filePath(QStringLiteral("Rechnung.pdf")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("the user's own file");
    own.close();

    // fileWith creates no folders, so the subfolder has to be there first.
    QDir(Platform::privateTempFolder()).mkpath(QStringLiteral("part7"));
    // The stored name equals the caption, so this very file is opened. The one below is stored as
    // x1.bin and is therefore copied to Angebot.pdf in the same folder.
    const QString stored = fileWith(QStringLiteral("part7/Rechnung.pdf"), "%PDF-1.4 attachment");
    OpenAttachmentChecked(stored, QStringLiteral("Rechnung.pdf"));
    const QString other = fileWith(QStringLiteral("part7/x1.bin"), "%PDF-1.4 second");
    OpenAttachmentChecked(other, QStringLiteral("Angebot.pdf"));
    QDir::setCurrent(savedCwd);

    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QFileInfo(stored).absoluteFilePath());
    EXPECT_EQ(opened[1], QFileInfo(other).absolutePath() + QStringLiteral("/Angebot.pdf"));
    QFile copy(opened[1]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 second"));
    // The user's file is still the only one, so neither the copy nor anything else landed here.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("Rechnung.pdf")});
}
