// Subjects and senders in real-world header shapes (encoded words, 8-bit bytes, broken words) through
// every path of the mail page that shows, searches, names a file after or stores them, each checked
// against Python's email package reading the same bytes; what lands on disk is read back by Python.
#include "ActionsFixture.h"
#include "support/TestShots.h"
#include "support/HeaderShapes.h"

#include "calendar/NotesStore.h"
#include "calendar/notes/TfmMainNotes8.h"
#include "shell/actions/History.h"
#include "shell/pages/NotesPage.h"
#include "store/MailIndex.h"
#include "store/TfmXEDialogExportMail.h"
#include "store/TfmXEDialogProperty.h"
#include "store/TfmXEDialogSearchAdvanced.h"

#include <QComboBox>
#include <QFileDialog>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace actions_test;
using namespace header_shapes;

namespace {

// What a file name keeps of a text: the characters no file system takes are dropped.
QString withoutBadFileChars(QString text)
{
    // Compiled once and reused. The text arrives by value, so the caller's string stays whole:
    // "Re: a/b?" gives "Re ab".
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|]"));
    return text.remove(bad);
}

// Puts one message per header shape into a fresh folder. An index i means the same message
// everywhere: its shape, Python's reading in python[i] and its place in the store in positions[i].
class HeaderTextsWindow : public ActionsWindow
{
protected:
    void SetUp() override
    {
        ActionsWindow::SetUp();
        // A failed ASSERT in the base class leaves only that function, so the failure has to be
        // asked for here before its window is used.
        if (HasFatalFailure())
            return;
        python = pythonReads();
        // The tests index python by shape number, which is valid only with equal sizes.
        ASSERT_EQ(python.size(), shapes().size());
        folder = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Kopfzeilen"));
        ASSERT_TRUE(folder);
        // Ids count from 0 in shape order; the search test relies on this when it expects message
        // i to be "shape" plus i.
        int id = 0;
        for (const Shape &s : shapes())
            positions << AddMailToOrdner(OrdnerDataOf(folder), message(s, id++), QStringLiteral("K"), 0, nullptr, 1);
        ASSERT_TRUE(select(folder));
        ASSERT_EQ(MailList->count(), shapes().size());
    }
    // Goes from store position to row, so it does not depend on how the list is sorted. The folder
    // must be the selected one.
    void show(int i) { list()->SelectMailItem(MailList->model().rowOfPosition(positions[i])); }
    std::string what(int i) const { return shapes()[i].what; }

    QVector<Read> python;
    TTreeNode *folder = nullptr;
    QList<qint32> positions;
};

} // namespace

TEST_F(HeaderTextsWindow, SearchWithThisSubjectAndSenderFindsTheMessage)
{
    for (int i = 0; i < shapes().size(); ++i) {
        // A search can leave another list showing, and the positions apply only to this folder.
        ASSERT_TRUE(select(folder));
        show(i);
        action("cSearchAdvancedSubject")->trigger();
        auto *search = w->findChild<TfmXEDialogSearchAdvanced *>();
        ASSERT_TRUE(search);
        // The action fills the field from the selected message, so this checks the decoded subject
        // before the search uses it.
        EXPECT_EQ(search->cbSubject->currentText(), python[i].subject) << what(i);
        ASSERT_TRUE(search->search().ResultNode) << what(i) << ": nothing found";
        bool found = false;
        MailIndexOf(search->search().ResultNode->data())->forEachEntry([&](const TMIdx &e) {
            // Other messages may match as well; the test only demands that this one is among the
            // hits.
            found |= e.text(TMIdx::MsgId) == "<shape" + QByteArray::number(i) + "@example.org>";
        });
        EXPECT_TRUE(found) << what(i);
        // Emptied so that the following sender search is not narrowed by the subject; the sender
        // is cleared below for the same reason.
        search->cbSubject->setCurrentText(QString());

        ASSERT_TRUE(select(folder));
        show(i);
        action("cSearchAdvancedAddress")->trigger();
        EXPECT_EQ(search->cbFrom->currentText(), python[i].fromAddress) << what(i);
        ASSERT_TRUE(search->search().ResultNode) << what(i) << ": nothing found by the sender";
        search->cbFrom->setCurrentText(QString());
    }
}

TEST_F(HeaderTextsWindow, PropertiesShowSubjectAndSender)
{
    for (int i = 0; i < shapes().size(); ++i) {
        show(i);
        QString subject, from;
        bool picture = false;
        // Registered before the action is triggered, because the handler has to look at the dialog
        // while it is open. The labels are copied out, and the checks run after it has closed.
        onNextModal([&](QWidget *modal) {
            if (auto *p = qobject_cast<TfmXEDialogProperty *>(modal)) {
                subject = p->LSubject->text();
                from = p->LFrom->text();
                // The page's picture (the message picture of the tool bar), as the program ships it.
                picture = !p->imgMail->pixmap().isNull() && p->imgMail->pixmap().width() == 32;
                if (i == 0)
                    p->grab().save(TestShots::path(QStringLiteral("tolvar_properties.png")));
            }
            // Closes whatever dialog appeared, even an unexpected one, so the test cannot hang;
            // the texts then stay empty and the checks fail.
            modal->close();
        });
        action("cProperty")->trigger();
        EXPECT_TRUE(picture) << what(i);
        EXPECT_EQ(subject, python[i].subject) << what(i);
        EXPECT_TRUE(from.contains(python[i].fromName)) << what(i) << ": " << from.toStdString();
        EXPECT_TRUE(from.contains(python[i].fromAddress)) << what(i) << ": " << from.toStdString();
    }
}

TEST_F(HeaderTextsWindow, ExportedFilesAreNamedAfterTheSubjects)
{
    QTemporaryDir out;
    // All messages go through a single run of the wizard.
    list()->view()->selectAll();
    onNextModal([&](QWidget *modal) {
        if (auto *wizard = qobject_cast<TfmXEDialogExportMail *>(modal)) {
            wizard->formatButtons[0]->setChecked(true);
            wizard->eFolderName->setText(out.path());
            // Jumps straight to the page with this index instead of stepping through the ones
            // before.
            wizard->showPage(2);
            wizard->btnFinish->click();
        }
        modal->close();
    });
    action("cExportMail")->trigger();
    QStringList expected;
    for (const Read &r : python)
        expected << withoutBadFileChars(r.subject) + QStringLiteral(".txt");
    expected.sort();
    // Python lists the folder, so the names come from the disk and not from the program. Comparing
    // whole lists also catches a missing or surplus file.
    const QString names = ShellTestEnv::python(
        QStringLiteral("import os, sys\nprint('\\n'.join(sorted(os.listdir(sys.argv[1]))))"), out.path());
    EXPECT_EQ(names.split(u'\n'), expected);
}

TEST_F(HeaderTextsWindow, SaveAsProposesTheSubjectAndWritesItIntoTheHtmlPage)
{
    QTemporaryDir out;
    for (int i = 0; i < shapes().size(); ++i) {
        show(i);
        QString proposed;
        // Set anew in each pass, since it captures that pass's own variables by reference.
        answerFor = [&](const DialogQuestion &q) {
            if (q.kind == DialogQuestion::Kind::SaveFile)
                if (auto *d = w->findChild<QFileDialog *>(); d && !d->selectedFiles().isEmpty())
                    proposed = QFileInfo(d->selectedFiles().constFirst()).fileName();
            // The answer ignores the proposed name and saves as m0.html, m1.html and so on; the
            // proposal is only recorded for the check.
            return DialogAnswer{mrOk, false, out.filePath(QStringLiteral("m%1.html").arg(i))};
        };
        action("aSaveMail")->trigger();
        // The dialog adds the chosen format's extension (the first, "*.eml") to the proposed name.
        EXPECT_EQ(proposed, withoutBadFileChars(python[i].subject).simplified() + QStringLiteral(".eml")) << what(i);
        // The page's six header lines as a browser reads them.
        const QString parsed = ShellTestEnv::python(QStringLiteral(R"(
import sys, json, html.parser
class P(html.parser.HTMLParser):
    def __init__(s):
        super().__init__(); s.out = {}; s.label = None; s.inb = False
    def handle_starttag(s, t, a):
        s.inb = t == 'b'
    def handle_endtag(s, t):
        s.inb = False
    def handle_data(s, d):
        if s.inb: s.label = d.strip()
        elif s.label and s.label not in s.out: s.out[s.label] = d
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())
print(json.dumps(p.out))
)"),
                                                    out.filePath(QStringLiteral("m%1.html").arg(i)));
        // The parser takes bold text as a label and the first text after it as the value, with
        // character entities already resolved. A subject that was escaped wrongly would therefore
        // differ here.
        const QJsonObject lines = QJsonDocument::fromJson(parsed.toUtf8()).object();
        EXPECT_EQ(lines.value(QStringLiteral("Betreff:")).toString(), python[i].subject) << what(i);
        EXPECT_TRUE(lines.value(QStringLiteral("Von:")).toString().contains(python[i].fromName)) << what(i);
    }
}

TEST_F(HeaderTextsWindow, NotesAndHistoryCarryTheSubject)
{
    // The notes page has to exist before the loop turns messages into notes.
    InstallNotesPage(w.get());
    w->show();
    QStringList subjects;
    for (int i = 0; i < shapes().size(); ++i) {
        ASSERT_TRUE(select(folder));
        show(i);
        action("aMessage2Note")->trigger();
        // Kept in the order of the visits, which the history check at the end needs.
        subjects << python[i].subject;
    }
    ASSERT_TRUE(fmMainNotes8);
    const QString titles = ShellTestEnv::python(QStringLiteral("import sys, json, xml.etree.ElementTree as E\n"
                                                               "print(json.dumps([i.get('Title') for i in E.parse(sys.argv[1]).getroot().findall('item')]))"),
                                                GetNotesIndexFile());
    QStringList stored;
    for (const QJsonValue &v : QJsonDocument::fromJson(titles.toUtf8()).array())
        stored << v.toString();
    stored.sort();
    // The order of the notes in the index file does not matter here, so both sides are sorted,
    // this one as a copy.
    QStringList sorted = subjects;
    sorted.sort();
    EXPECT_EQ(stored, sorted);

    // The local variable hides the fixture's method of the same name, hence the explicit this.
    QMenu *menu = this->menu("PMWizardBackForward");
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << a->text();
    // Keeps the start index below from going negative.
    ASSERT_GE(entries.size(), subjects.size());
    // Entries from before the loop may come first, so only the tail counts: with 5 entries and 3
    // subjects the comparison starts at index 2. Here the order must match the visits.
    EXPECT_EQ(entries.mid(entries.size() - subjects.size()), subjects);
}
