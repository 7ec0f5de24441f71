#pragma once
// The recorder functions on libburn and libisofs (store/media/), reached through LateParts: the
// program loads those libraries only when a disc is burnt or read.
#include "store/CDBurn.h"

namespace CdBurn {

inline constexpr const char *kBackendName = "CdBurnBackend";

struct Backend
{
    QList<Recorder> (*listRecorders)();
    qint64 (*checkRecorder)(const QString &address);
    qint64 (*queryRecorder)(const QString &address, RecorderProperties &properties);
    qint64 (*burnFolder)(const QString &folder, const QString &address, const Options &options);
    bool (*copyFromDisc)(const QString &address, const QStringList &names, const QString &destDir);
};

} // namespace CdBurn
