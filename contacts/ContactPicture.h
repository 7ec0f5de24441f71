#pragma once
// A contact's picture in the editor: a chosen picture is decoded (bounded in size), scaled to 92
// pixels and held in memory; only the editor's OK writes it into the book's folder, and only then is a
// removed picture deleted. Only the book's own picture files are ever deleted.
#include "contacts/AddrDataBase.h"

#include <QImage>

// Pictures larger than this (either side, before scaling) are refused.
constexpr int MaxContactPictureSide = 12000;
constexpr int ContactPictureSide = 92;

// Reads a picture, scaled on decode so its longer side is at most longestSide; a null image when the
// file cannot be read or is too large.
QImage LoadContactPicture(const QString &path, int longestSide);

class TContactPictureStage
{
public:
    enum class State { Unchanged, Replaced, Removed };

    // Takes a new picture: false (and nothing changed) when it cannot be read or scaled.
    bool stage(const QString &source);
    void remove();
    void reset() { m_state = State::Unchanged, m_image = {}; }
    State state() const { return m_state; }
    const QImage &image() const { return m_image; }

    // The editor's OK: writes a replaced picture as the book's picture of the contact number and deletes
    // the old one when no other row uses it; a removed picture is deleted the same way. Returns the
    // picture path the contact keeps (currentLink unchanged when nothing was staged). On a failed write
    // the old path is kept and error says why.
    QString commit(TAddrDataBase *db, qint32 contactId, qint32 number, const QString &currentLink,
                   QString *error = nullptr);

private:
    State m_state = State::Unchanged;
    QImage m_image;
};
