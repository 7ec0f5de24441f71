/*
 * Keeps a contact's new picture in memory until commit() writes it to disk. stage() and remove()
 * only set the state and image that commit() acts on. It writes the new file first, then deletes
 * the old one if that is the book's own and no other contact's row links to it. The row itself is
 * not changed, so the caller has to store the returned path.
 */
#include "contacts/ContactPicture.h"

#include "contacts/ContactGroups.h"

#include "platform/PrivateFiles.h"
#include "platform/SaveFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

QImage LoadContactPicture(const QString &path, int longestSide)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size is taken before the pixels are decoded, so an oversized picture is refused without
    // loading it.
    if (!size.isValid() || size.width() > MaxContactPictureSide || size.height() > MaxContactPictureSide)
        return {};
    const int larger = qMax(size.width(), size.height());
    if (larger > longestSide) {
        // A picture of 4000 x 3000 with a longestSide of 92 gives 0.023 and so 92 x 69; qMax keeps
        // a very narrow one at least 1 pixel wide.
        const double factor = double(longestSide) / larger;
        reader.setScaledSize(QSize(qMax(1, qRound(size.width() * factor)), qMax(1, qRound(size.height() * factor))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Some formats ignore the scaled size.
    if (qMax(image.width(), image.height()) > longestSide)
        image = image.scaled(longestSide, longestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool TContactPictureStage::stage(const QString &source)
{
    const QImage image = LoadContactPicture(source, ContactPictureSide);
    if (image.isNull())
        return false;
    m_image = image;
    m_state = State::Replaced;
    return true;
}

void TContactPictureStage::remove()
{
    m_image = {};
    m_state = State::Removed;
}

namespace {

bool usedByAnotherRow(TAddrDataBase *db, const QString &link, qint32 contactId)
{
    const bool wasOpen = db->isOpen();
    if (!db->openTable())
        return true; // unsure: keep the file
    const Platform::DataPacketTable &t = db->table();
    const int linkField = t.fieldIndex(QStringLiteral("IMAGELINK")), idField = t.fieldIndex(QStringLiteral("ID"));
    bool used = false;
    // The contact's own row is left out, as it is the one about to lose this link.
    for (int r = 0; r < t.rowCount() && !used; ++r)
        used = t.value(r, idField).toLongLong() != contactId && t.value(r, linkField).toString() == link;
    if (!wasOpen)
        db->closeTable();
    return used;
}

} // namespace

QString TContactPictureStage::commit(TAddrDataBase *db, qint32 contactId, qint32 number, const QString &currentLink,
                                     QString *error)
{
    if (m_state == State::Unchanged || !db)
        return currentLink;
    QString link;
    if (m_state == State::Replaced) {
        link = GetContactImageFile(number, QStringLiteral("92x92"), QStringLiteral(".jpg"));
        // Into the contacts folder: the user's alone.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QString why;
        if (link.isEmpty() || !buffer.open(QIODevice::WriteOnly) || !m_image.save(&buffer, "JPEG", 90)
            || !Platform::saveFileAtomically(link, jpeg, Platform::privateFilePermissions, &why)) {
            if (error)
                *error = why.isEmpty() ? QStringLiteral("Das Bild konnte nicht gespeichert werden.") : why;
            // Returns before reset(), so the picture stays staged and commit() can be called
            // again.
            return currentLink;
        }
    }
    // If both paths are equal, the new picture has just replaced the old one and must not be
    // deleted.
    if (!currentLink.isEmpty() && currentLink != link && IsOwnContactPicture(db, currentLink)
        && !usedByAnotherRow(db, currentLink, contactId))
        QFile::remove(QFileInfo(currentLink).canonicalFilePath());
    reset();
    return link;
}
