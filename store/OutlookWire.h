#pragma once
// The frames between Outlook::Reader and its reader process (tolvar-outlook-reader, beside the program).
// Every frame is a kind byte, a payload length (4 bytes, little endian) and the payload; the program
// refuses a frame longer than its kind allows, so the process cannot make it hold more than one
// message. Numbers are little endian, texts UTF-8.
//
// Program to process: ReadFolder + folder id (8 bytes). End of input ends the process.
// Process to program, after its start: one Folder frame per mail folder, then Listed, or Failed with a
// German text. After ReadFolder: Mail or Unreadable per item, then FolderEnd.
#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace Outlook::Wire {

enum Kind : quint8 {
    Folder = 'F',     // id (8), count (4), depth (4), bytes (8), name length (4), name, path
    Listed = 'L',     // empty
    Failed = 'E',     // the German text
    Mail = 'M',       // read (1: 0 or 1), the message with CR LF lines
    Unreadable = 'U', // empty: an item that could not be read
    FolderEnd = 'D',  // empty
    ReadFolder = 'R', // id (8)
};

constexpr quint32 kMaxTextFrame = 64 * 1024;
constexpr quint32 kMaxMessageFrame = 512u * 1024 * 1024;

inline quint32 maxPayload(quint8 kind)
{
    switch (kind) {
    case Mail: return kMaxMessageFrame;
    case Folder:
    case Failed: return kMaxTextFrame;
    case ReadFolder: return 8;
    default: return 0;
    }
}

inline QByteArray frameHeader(quint8 kind, quint32 length)
{
    char header[5];
    header[0] = char(kind);
    qToLittleEndian<quint32>(length, header + 1);
    return QByteArray(header, 5);
}

template <typename T>
void append(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace Outlook::Wire
