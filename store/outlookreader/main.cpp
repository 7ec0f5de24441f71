// tolvar-outlook-reader FILE: reads an Outlook data file for the program's import, one process per
// file. The program talks to it over fd 0 in the frames of store/OutlookWire.h and bounds its time
// and memory; a damaged file that crashes the reading library ends this process only.
#include "store/OutlookWire.h"
#include "store/outlookreader/PstFile.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_channel = -1;

// Moves the whole buffer through the channel with read or write, across interrupted calls.
template <typename Buffer, typename Io>
bool transferAll(Buffer data, size_t size, Io io)
{
    while (size > 0) {
        const ssize_t n = io(g_channel, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(const char *data, size_t size)
{
    return transferAll(data, size, ::write);
}

bool readAll(char *data, size_t size)
{
    return transferAll(data, size, ::read);
}

bool send(quint8 kind, const QByteArray &payload = {})
{
    const QByteArray header = Outlook::Wire::frameHeader(kind, quint32(payload.size()));
    return writeAll(header.constData(), size_t(header.size())) && writeAll(payload.constData(), size_t(payload.size()));
}

} // namespace

int main(int argc, char **argv)
{
    using namespace Outlook;
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvar-outlook-reader FILE (started by Tolvar's import)\n");
        return 2;
    }
    // The frames have fd 0 to themselves: what the library prints goes where stderr goes.
    g_channel = ::dup(0);
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (g_channel < 0 || devnull < 0)
        return 2;
    ::dup2(devnull, 0);
    ::dup2(2, 1);

    PstFile file;
    QString error;
    if (!file.open(QFile::decodeName(argv[1]), &error)) {
        send(Wire::Failed, error.toUtf8().left(Wire::kMaxTextFrame));
        return 0;
    }
    for (const FolderInfo &f : file.folders()) {
        QByteArray payload;
        const QByteArray name = f.name.toUtf8().left(Wire::kMaxTextFrame / 4);
        const QByteArray path = f.path.toUtf8().left(Wire::kMaxTextFrame / 2);
        Wire::append<quint64>(payload, f.id);
        Wire::append<qint32>(payload, f.count);
        Wire::append<qint32>(payload, f.depth);
        Wire::append<qint64>(payload, f.bytes);
        Wire::append<quint32>(payload, quint32(name.size()));
        payload += name + path;
        if (!send(Wire::Folder, payload))
            return 1;
    }
    if (!send(Wire::Listed))
        return 1;
    for (;;) {
        char command[13];
        if (!readAll(command, sizeof command))
            return 0; // the program is done with the file
        const quint32 length = qFromLittleEndian<quint32>(command + 1);
        if (quint8(command[0]) != Wire::ReadFolder || length != 8)
            return 2;
        bool written = true;
        file.forEachMail(
            qFromLittleEndian<quint64>(command + 5),
            [&](const MailItem &mail) {
                if (quint64(mail.message.size()) + 1 > Wire::kMaxMessageFrame) {
                    written = send(Wire::Unreadable);
                    return written;
                }
                QByteArray payload;
                payload.reserve(mail.message.size() + 1);
                payload += char(mail.read ? 1 : 0);
                payload += mail.message;
                written = send(Wire::Mail, payload);
                return written;
            },
            [&] { written = written && send(Wire::Unreadable); });
        if (!written || !send(Wire::FolderEnd))
            return 1;
    }
}
