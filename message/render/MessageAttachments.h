#pragma once
// The attachments of a shown message: which parts count as attachments, their display names, the files
// of a TNEF container, the list view filled from them, the table of picture attachments and the
// attachments the program opens itself. A part's file is written only when it is opened, saved, dragged
// or shown as a picture (TMessageFiles).
#include "message/render/MessageFiles.h"
#include "store/MimeDecoder.h"

#include <QByteArray>
#include <QListWidget>
#include <QString>

#include <memory>
#include <vector>

// The decoder's parts in walk order (a part, then its sub-parts, depth first); a part's index here is its
// file slot, shared by the renderer and the attachment list.
std::vector<const TMimeDecoderPart *> FlattenParts(const TMimeDecoder &decoder);

// True when the part is shown inside the message rather than listed. fileName is the part's file name
// and receives the generated one of an unnamed attachment.
bool IsInlinePart(const TMimeDecoderPart &part, QString &fileName);

struct TAttachmentEntry {
    QString DisplayName;
    QString ContentType; // lower case "type/subtype"
    int Slot = 0;
    const TMimeDecoderPart *Part = nullptr; // null for a file taken from a TNEF container
    QByteArray Data;                        // that file's bytes
    bool ShownInBody = false;               // a "cid:" of the message's HTML shows it already
};

class TMessageAttachments
{
public:
    explicit TMessageAttachments(const QByteArray &rawMessage);
    TMessageAttachments(const TMessageAttachments &) = delete;
    TMessageAttachments &operator=(const TMessageAttachments &) = delete;

    bool isValid() const { return m_decoder.top() != nullptr; }
    const TMimeDecoder &decoder() const { return m_decoder; }
    TMessageFiles &files() { return m_files; }
    const std::vector<TAttachmentEntry> &entries() const { return m_entries; }

    QByteArray data(int index) const;
    // The entry's file, written on first need; empty when it cannot be written.
    QString storedFile(int index);
    // The index of the entry whose file is path, -1 when none.
    int indexOfFile(const QString &path) const;

private:
    TMimeDecoder m_decoder;
    TMessageFiles m_files;
    std::vector<TAttachmentEntry> m_entries;
    std::vector<QString> m_stored;
};

// The picture lines of the last fill ("file=name", one a line); the table once it was built.
extern QString ImageAttachmentList;

// Role of a list item's entry index and of its file path (empty until written).
inline constexpr int AttachmentIndexRole = Qt::UserRole + 1;
inline constexpr int AttachmentFileRole = Qt::UserRole + 2;

// Appends one item per attachment (caption the display name, icon by the name's type). With the option
// "ThumbNails" the picture attachments are written and listed in images ("file=name" lines, cleared
// first). True when at least one attachment was listed.
bool FillAttachmentList(QListWidget *list, TMessageAttachments &attachments, QString &images);

// The HTML table of the picture lines ("file=name") for a panel of the given width; every value is
// escaped.
QString BuildImageTable(const QString &lines, int width);

// Opens ".eml" (shown by the main window), ".vcs" (calendar import) and ".vcf" (the address book's card
// dialog) files in the program; true when handled. Other types are left to OpenAttachmentChecked.
bool OpenAttachmentInProgram(const QString &file);

class TAttachmentListView;
// True at the first listed attachment that is dangerous by its name or, for a ZIP archive, by the names
// it holds (the archive's file is written for that; nothing is extracted).
bool CheckAttachmentsForVirus(TAttachmentListView *list);

// The list view of a shown message's attachments: items hold their entry, dragging one writes its file
// and hands the file over.
class TAttachmentListView : public QListWidget
{
    Q_OBJECT
public:
    explicit TAttachmentListView(QWidget *parent = nullptr);
    // Lists the message's attachments; true when there is at least one.
    bool showAttachments(std::shared_ptr<TMessageAttachments> attachments, QString &images);
    TMessageAttachments *attachments() const { return m_attachments.get(); }
    // The item's file, written when needed.
    QString storedFile(const QListWidgetItem *item) const;

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;

private:
    std::shared_ptr<TMessageAttachments> m_attachments;
};
