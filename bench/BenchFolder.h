#pragma once
// Synthetic folders for the benchmarks: a folder file of realistic messages (plain text,
// multipart/alternative, inline images, attachments; full header blocks) made once and kept in the
// benchmark data folder, and the globals that make the store find it there.
#include <QByteArray>
#include <QString>

class TOrdnerData;

namespace Bench {

inline constexpr int kBigFolderMessages = 100000;

// The data folder ($TOLVAR_BENCH_DATA, else the build's bench-data), made the user's mail folder.
QString SetUpMailFolder();
// One message of the mix; the same number gives the same bytes.
QByteArray SyntheticMessage(int number);
// Writes a folder file of count messages at path (replacing it); the file size.
qint64 WriteSyntheticFolder(const QString &path, int count);
// The node data of the big folder "Bench100k", its folder file made when missing.
TOrdnerData *BigFolder();
// Resident and peak resident memory of this process in MB.
double ResidentMB();
double PeakResidentMB();

} // namespace Bench
