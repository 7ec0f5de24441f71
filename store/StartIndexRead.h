#pragma once
// The start folder's index, read and made on a thread while the main window is made and shown; the
// folder's index takes it when the list first fills, or reads the file itself as before.
//
// It is only ever a head start: the index that takes it opens the file itself, and takes the entries
// only when that file is the one read (same device, inode, size, change and modification times, the
// file not written in the seconds before the read, so that a later write changes its times). Anything
// else (another file, a damaged one, a locked folder) goes the index's usual way.
#include "store/MailIndex.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>

namespace StartIndexRead {

// Starts the read of the folder the start will select: the user's last folder (their "LastNode" in
// Options9.ini) when they keep it, else the inbox the tree file names. mailRoot empty: the probable one
// (ProbableMailRoot with these defaults), for a read started before the user is known. Nothing for a
// locked (enciphered) folder, nor while a read is under way.
void start(const QString &mailRoot, const QString &user, const QString &folder);

// The read has ended: made, given up or taken.
bool ended();

struct Taken
{
    std::unique_ptr<QFile> mapped; // holds the mapping behind the parse's image
    std::shared_ptr<TIndexImageParse> parse; // finished
};
// For the index of indexPath whose file is open as fd: the entries made from that same file, or nothing.
// Made still, it makes what is left itself beside the read's threads. A read of another file stays.
std::optional<Taken> take(const QString &indexPath, int fd);

// Frees a read not taken (on a thread of its own).
void drop();

} // namespace StartIndexRead
