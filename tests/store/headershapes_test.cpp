// Subjects and senders of real-world header shapes as the folder index gives them to every path that
// shows, searches or names a file after them: read as Python's email package reads the same bytes,
// whether the entry came from the append or from a rebuild of the index.
#include "StoreFixture.h"
#include "support/HeaderShapes.h"

#include "core/SystemTools.h"
#include "core/TextHtml.h"
#include "store/AdvancedSearch.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MessageParts.h"

using namespace header_shapes;

namespace {

class HeaderShapesIndex : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        FolderTree = &tree;
        SearchRootNode = nullptr;
        folder = addFolder(nullptr, "Kopfzeilen", "Kopfzeilen");
    }
    void TearDown() override
    {
        for (TTreeNode *node = tree.getFirstNode(); node; node = node->getNext())
            FreeFolderIndex(node->data());
        SearchRootNode = nullptr;
        FolderTree = nullptr;
        StoreFixture::TearDown();
    }

    void checkEntries(const QVector<qint32> &positions, const QVector<Read> &python, const char *when)
    {
        TMailIndex *index = MailIndexOf(folder->data());
        ASSERT_TRUE(index);
        for (int i = 0; i < shapes().size(); ++i) {
            const TMIdx *e = index->FindEntryByPosition(positions[i]);
            ASSERT_TRUE(e) << shapes()[i].what;
            EXPECT_EQ(e->headerText(TMIdx::Subject), python[i].subject) << when << ": " << shapes()[i].what;
            const MailAddressList from = ParseAddressList(e->textString(TMIdx::From));
            ASSERT_EQ(from.size(), 1) << when << ": " << shapes()[i].what;
            EXPECT_EQ(from[0].name, python[i].fromName) << when << ": " << shapes()[i].what;
            EXPECT_EQ(from[0].address, python[i].fromAddress) << when << ": " << shapes()[i].what;
            EXPECT_TRUE(e->headerText(TMIdx::From).contains(python[i].fromName)) << when << ": " << shapes()[i].what;
            // The search compares what a person reads: the subject and the sender's name find the message.
            for (QString TSearchCriteria::*field : {&TSearchCriteria::Subject, &TSearchCriteria::From}) {
                TSearchCriteria c;
                c.*field = field == &TSearchCriteria::Subject ? python[i].subject : python[i].fromName;
                EXPECT_TRUE(SearchEntryMatches(c, *e, nullptr)) << when << ": " << shapes()[i].what;
            }
        }
    }

    TTreeNode *folder = nullptr;
};

} // namespace

TEST_F(HeaderShapesIndex, SubjectsAndSendersReadAsPythonReadsThem)
{
    const QVector<Read> python = pythonReads();
    ASSERT_EQ(python.size(), shapes().size());
    QVector<qint32> positions;
    int id = 0;
    for (const Shape &s : shapes()) {
        positions << AddMailToOrdnerSized(folder->data(), message(s, id++), "konto", -1, 0);
        ASSERT_GE(positions.back(), 0) << s.what;
    }
    checkEntries(positions, python, "appended");
    RebuildFolderIndex(folder->data());
    checkEntries(positions, python, "rebuilt");
}

// A name of hundreds of kilobytes (a part's type token, a subject) is cut to what a file system takes,
// at whole characters, the extension kept.
TEST(LongNames, AreCutToTheByteLimitWithTheirExtension)
{
    const QString stem = QString(400000, QChar(0x00e4)) + QStringLiteral("\U0001F642");
    const QString cut = SafeAttachmentFileName(stem + QStringLiteral(".pdf"));
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".pdf")));
    EXPECT_LE(cut.toUtf8().size(), 200);
    EXPECT_GE(cut.toUtf8().size(), 199); // two-byte characters: at most one byte left over
    EXPECT_EQ(cut.chopped(4), QString(cut.size() - 4, QChar(0x00e4)));

    // A character of four bytes is never split.
    const QString emoji = Utf8Prefix(QString(10, QChar(u'a')) + QStringLiteral("\U0001F642\U0001F642"), 15);
    EXPECT_EQ(emoji, QString(10, QChar(u'a')) + QStringLiteral("\U0001F642"));
    EXPECT_EQ(Utf8Prefix(QStringLiteral("ab\U0001F642"), 5), QStringLiteral("ab"));

    // A part whose type token is 200 kB: its attachment name comes out cut, the part kept.
    const QByteArray token(200 * 1024, 'x');
    const QByteArray mail = "Subject: Typ\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                            "--b\r\nContent-Type: text/plain\r\n\r\nText\r\n"
                            "--b\r\nContent-Type: application/" + token + "\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                            "aGFsbG8=\r\n--b--\r\n";
    TIdMessage msg;
    ASSERT_TRUE(ExtractMimeParts(msg, mail, false));
    ASSERT_EQ(msg.attachmentPartCount(), 1);
    for (const auto &part : msg.MessageParts) {
        if (!part->isAttachment())
            continue;
        const QString name = static_cast<const TIdAttachment &>(*part).FileName;
        EXPECT_LE(name.toUtf8().size(), 200);
        EXPECT_TRUE(name.startsWith(QStringLiteral("NoName.")) || name.startsWith(QStringLiteral("noname."))) << name.left(40).toStdString();
    }
}
