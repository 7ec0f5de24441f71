#include "platform/LateParts.h"
#include "store/CDBurn.h"
#include "store/CDBurnBackend.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

// libburn puts its C declarations into a C++ namespace that libisofs does not know; keep them global.
#define DOXYGEN
extern "C" {
#include <libburn/libburn.h>
}
#undef DOXYGEN
#include <libisofs/libisofs.h>

#include <cstring>
#include <unistd.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace CdBurn {

namespace {

// libburn and libisofs keep global state: one user at a time.
std::mutex &libraryMutex()
{
    static std::mutex m;
    return m;
}

bool initLibraries()
{
    static bool ok = [] {
        if (!burn_initialize())
            return false;
        if (iso_init() < 0)
            return false;
        burn_msgs_set_severities(const_cast<char *>("NEVER"), const_cast<char *>("NEVER"),
                                 const_cast<char *>("tolvar: "));
        iso_set_msgs_severities(const_cast<char *>("NEVER"), const_cast<char *>("NEVER"),
                                const_cast<char *>("tolvar: "));
        return true;
    }();
    return ok;
}

// A grabbed drive, released when it goes.
class Drive
{
public:
    // 0, or the result code.
    qint64 grab(const QString &address)
    {
        if (address.isEmpty())
            return NoRecorder;
        QByteArray adr = QFile::encodeName(address);
        if (adr.size() >= BURN_DRIVE_ADR_LEN)
            return NoRecorder;
        if (burn_drive_scan_and_grab(&m_info, adr.data(), 1) <= 0 || !m_info) {
            // A pseudo recorder whose image file cannot be made has no medium; a device that exists but
            // cannot be had is in use by another program.
            if (address.startsWith(QStringLiteral("stdio:")))
                return E_MEDIUM_NOTPRESENT;
            return QFileInfo::exists(address) ? E_DEVICE_NOTACCESSIBLE : NoRecorder;
        }
        m_drive = m_info[0].drive;
        return 0;
    }
    ~Drive() { release(); }
    void release()
    {
        if (m_drive)
            burn_drive_release(m_drive, m_eject ? 1 : 0);
        if (m_info)
            burn_drive_info_free(m_info);
        m_drive = nullptr;
        m_info = nullptr;
    }
    burn_drive *get() const { return m_drive; }
    const burn_drive_info &info() const { return m_info[0]; }
    // A real recorder gives its disc out after a burn.
    void ejectOnRelease() { m_eject = m_drive && burn_drive_get_drive_role(m_drive) == 1; }

private:
    bool m_eject = false;
    burn_drive_info *m_info = nullptr;
    burn_drive *m_drive = nullptr;
};

// The head of an image file (a pseudo recorder) written by the program itself, once libburn has let go of
// the file: libburn's random-access write shares the drive's state with its writer thread.
bool writeImageHead(const QString &file, const std::vector<uint8_t> &head)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) // no truncation: the sessions behind the head stay
        return false;
    const auto size = qint64(head.size());
    if (f.write(reinterpret_cast<const char *>(head.data()), size) != size || !f.flush())
        return false;
    return ::fsync(f.handle()) == 0;
}

// The disc as a data source for libisofs, block by block.
int sourceOpen(IsoDataSource *)
{
    return 1;
}
int sourceClose(IsoDataSource *)
{
    return 1;
}
int sourceRead(IsoDataSource *src, uint32_t lba, uint8_t *buffer)
{
    auto *drive = static_cast<burn_drive *>(src->data);
    off_t count = 0;
    const int ret = burn_read_data(drive, off_t(lba) * 2048, reinterpret_cast<char *>(buffer), 2048, &count, 1);
    return ret > 0 && count == 2048 ? 1 : int(ISO_DATA_SOURCE_FAILURE);
}
void sourceFree(IsoDataSource *)
{
}

IsoDataSource *newDriveSource(burn_drive *drive)
{
    auto *src = static_cast<IsoDataSource *>(std::calloc(1, sizeof(IsoDataSource)));
    src->version = 0;
    src->refcount = 1;
    src->open = sourceOpen;
    src->close = sourceClose;
    src->read_block = sourceRead;
    src->free_data = sourceFree;
    src->data = drive;
    return src;
}

// Reads the session starting at block start into image; false when the disc cannot be read.
bool importSession(burn_drive *drive, IsoImage *image, int start)
{
    IsoReadOpts *ropts = nullptr;
    if (iso_read_opts_new(&ropts, 0) < 0)
        return false;
    iso_read_opts_set_start_block(ropts, uint32_t(start));
    IsoDataSource *src = newDriveSource(drive);
    IsoReadImageFeatures *features = nullptr;
    const int ret = iso_image_import(image, src, ropts, &features);
    iso_data_source_unref(src);
    iso_read_opts_free(ropts);
    if (features)
        iso_read_image_features_destroy(features);
    return ret >= 0;
}

// What the medium holds and where a new session goes. Overwritable media (DVD+RW, BD-RE, image files)
// have no sessions of their own: a new image is written after the old one and the volume descriptors
// at the start are rewritten to point to it, as other burning programs do.
struct Medium
{
    qint64 error = 0;
    bool overwritable = false;
    bool hasImage = false;
    int msc1 = 0; // start of the last session
    int nwa = 0;  // where the next one goes
};

Medium probeMedium(burn_drive *drive, burn_write_opts *wopts)
{
    Medium m;
    const burn_disc_status status = burn_disc_get_status(drive);
    if (status == BURN_DISC_EMPTY) {
        m.error = E_MEDIUM_NOTPRESENT;
        return m;
    }
    burn_multi_caps *caps = nullptr;
    m.overwritable = burn_drive_get_drive_role(drive) != 1;
    if (burn_disc_get_multi_caps(drive, BURN_WRITE_NONE, &caps, 0) > 0 && caps)
        m.overwritable = m.overwritable || (caps->start_adr && !caps->multi_session);
    burn_disc_free_multi_caps(&caps);
    if (m.overwritable) {
        char block[2048];
        off_t count = 0;
        if (burn_read_data(drive, 16 * 2048, block, 2048, &count, 1) > 0
            && count == 2048 && std::memcmp(block, "\x01" "CD001", 6) == 0) {
            const quint32 size = quint32(quint8(block[80])) | quint32(quint8(block[81])) << 8
                                 | quint32(quint8(block[82])) << 16 | quint32(quint8(block[83])) << 24;
            m.hasImage = true;
            m.msc1 = 0;
            m.nwa = int((size + 31) / 32 * 32);
        }
        return m;
    }
    if (status == BURN_DISC_BLANK)
        return m;
    if (status != BURN_DISC_APPENDABLE && status != BURN_DISC_FULL) {
        m.error = E_MEDIUM_INVALIDTYPE;
        return m;
    }
    m.hasImage = burn_disc_get_msc1(drive, &m.msc1) > 0;
    if (status == BURN_DISC_FULL) {
        m.error = E_DISCFULL; // readable, but closed
        return m;
    }
    int lba = 0;
    if (!m.hasImage || burn_disc_track_lba_nwa(drive, wopts, 0, &lba, &m.nwa) != 1)
        m.error = E_DISCINFO;
    return m;
}

struct ImageDeleter
{
    void operator()(IsoImage *image) const { iso_image_unref(image); }
};
using ImagePtr = std::unique_ptr<IsoImage, ImageDeleter>;

void say(const Options &options, const QString &line)
{
    if (options.report)
        options.report(line);
}

QList<Recorder> listRecorders()
{
    QList<Recorder> list;
    std::lock_guard lock(libraryMutex());
    if (!initLibraries())
        return list;
    burn_drive_info *info = nullptr;
    unsigned int count = 0;
    // The scan runs in a thread of its own: it answers 0 until it has finished.
    int scanned = 0;
    for (int i = 0; i < 6000 && (scanned = burn_drive_scan(&info, &count)) == 0; ++i)
        QThread::msleep(10);
    if (scanned <= 0)
        return list;
    for (unsigned int i = 0; i < count; ++i) {
        char adr[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_get_adr(&info[i], adr) <= 0)
            continue;
        const QString address = QFile::decodeName(adr);
        list.append({address, QStringLiteral("%1 %2 %3 %4")
                                  .arg(address, QString::fromLatin1(info[i].vendor).trimmed(),
                                       QString::fromLatin1(info[i].product).trimmed(),
                                       QString::fromLatin1(info[i].revision).trimmed())});
    }
    burn_drive_info_free(info);
    return list;
}

qint64 checkRecorder(const QString &address)
{
    std::lock_guard lock(libraryMutex());
    if (!initLibraries())
        return E_NOTOPENED;
    Drive drive;
    const qint64 grabbed = drive.grab(address);
    // A recorder busy with another program is there; the burn itself reports when it stays busy.
    return grabbed == E_DEVICE_NOTACCESSIBLE ? 0 : grabbed;
}

qint64 queryRecorder(const QString &address, RecorderProperties &properties)
{
    properties = RecorderProperties();
    std::lock_guard lock(libraryMutex());
    if (!initLibraries())
        return E_NOTOPENED;
    Drive drive;
    const qint64 grabbed = drive.grab(address);
    if (grabbed == E_DEVICE_NOTACCESSIBLE) { // held by another program
        properties.state = RecorderProperties::Open;
        return 0;
    }
    if (grabbed != 0)
        return grabbed;
    const burn_drive_info &info = drive.info();
    if (info.write_cdrw)
        properties.type = RecorderProperties::CDRW;
    else if (info.write_cdr)
        properties.type = RecorderProperties::CDR;
    properties.state = burn_drive_get_status(drive.get(), nullptr) == BURN_DRIVE_IDLE ? RecorderProperties::Idle
                                                                                       : RecorderProperties::Burning;
    int profile = 0;
    char name[80] = {};
    const burn_disc_status status = burn_disc_get_status(drive.get());
    if (status != BURN_DISC_EMPTY && status != BURN_DISC_UNREADY && burn_disc_get_profile(drive.get(), &profile, name) == 1) {
        if (burn_drive_get_drive_role(drive.get()) != 1 || profile >= 0x10)
            properties.medium = 6; // DVD, BD or an image file
        else if (profile >= 0x08 && profile <= 0x0a)
            properties.medium = 2; // CD-ROM, CD-R, CD-RW: data
        else
            properties.medium = 5;
    }
    const int speed = burn_drive_get_write_speed(drive.get());
    if (speed > 0)
        properties.writeSpeed = speed;
    return 0;
}

bool copyFromDisc(const QString &address, const QStringList &names, const QString &destDir)
{
    std::lock_guard lock(libraryMutex());
    if (!initLibraries())
        return false;
    Drive drive;
    if (drive.grab(address) != 0)
        return false;
    burn_write_opts *wopts = burn_write_opts_new(drive.get());
    const Medium medium = probeMedium(drive.get(), wopts);
    burn_write_opts_free(wopts);
    if (!medium.hasImage)
        return medium.error == 0 || medium.error == E_DISCFULL;
    IsoImage *raw = nullptr;
    if (iso_image_new("TOLVAR", &raw) < 0)
        return false;
    ImagePtr image(raw);
    if (!importSession(drive.get(), image.get(), medium.msc1))
        return false;
    bool ok = true;
    for (const QString &name : names) {
        IsoNode *node = nullptr;
        const QByteArray path = "/" + name.toUtf8();
        if (iso_tree_path_to_node(image.get(), path.constData(), &node) != 1 || iso_node_get_type(node) != LIBISO_FILE)
            continue;
        IsoStream *stream = iso_file_get_stream(reinterpret_cast<IsoFile *>(node));
        QFile out(QDir(destDir).filePath(name));
        if (!stream || iso_stream_open(stream) < 0 || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ok = false;
            continue;
        }
        char buffer[64 * 1024];
        int n = 0;
        while ((n = iso_stream_read(stream, buffer, sizeof buffer)) > 0) {
            if (out.write(buffer, n) != n) {
                ok = false;
                break;
            }
        }
        if (n < 0)
            ok = false;
        iso_stream_close(stream);
        out.setPermissions(out.permissions() | QFileDevice::WriteOwner); // discs hand out read-only files
    }
    return ok;
}

qint64 burnFolder(const QString &folder, const QString &address, const Options &options)
{
    say(options, QStringLiteral("Dateien werden vorbereitet"));
    if (!QFileInfo(folder).isDir())
        return E_FILESYSTEM;
    // A name Joliet would cut or change is refused rather than written under another name.
    if (!NameJolietWouldChange(folder).isEmpty())
        return E_BADJOLIETNAME;

    std::lock_guard lock(libraryMutex());
    if (!initLibraries())
        return E_NOTOPENED;
    say(options, QStringLiteral("Checke aktiven Brenner"));
    Drive drive;
    const qint64 grabbed = drive.grab(address);
    if (grabbed == NoRecorder) {
        say(options, QStringLiteral("Keinen Recorder gefunden"));
        return NoRecorder;
    }
    if (grabbed != 0)
        return grabbed;

    IsoImage *raw = nullptr;
    if (iso_image_new("TOLVAR", &raw) < 0)
        return E_GENERIC;
    ImagePtr image(raw);
    burn_write_opts *wopts = burn_write_opts_new(drive.get());
    std::unique_ptr<burn_write_opts, void (*)(burn_write_opts *)> wguard(wopts, burn_write_opts_free);
    burn_write_opts_set_perform_opc(wopts, 0);
    burn_write_opts_set_underrun_proof(wopts, 1);
    burn_write_opts_set_simulate(wopts, 0);
    burn_write_opts_set_multi(wopts, options.multiSession ? 1 : 0);

    Medium medium = probeMedium(drive.get(), wopts);
    if (medium.error != 0)
        return medium.error;
    if (medium.overwritable) {
        burn_write_opts_set_multi(wopts, 0);
        if (!options.multiSession) { // the new content replaces the old
            medium.hasImage = false;
            medium.nwa = 0;
        }
        burn_write_opts_set_start_byte(wopts, off_t(medium.nwa) * 2048);
    }
    // The new session carries the old tree on, so the disc shows every file.
    if (medium.hasImage && !importSession(drive.get(), image.get(), medium.msc1))
        return E_DISCINFO;

    say(options, QStringLiteral("Dateien werden eingelesen"));
    IsoDir *root = iso_image_get_root(image.get());
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    qint64 taken = 0;
    for (const QFileInfo &info : entries) {
        if (options.dataProgress)
            options.dataProgress(taken++, entries.size());
        const QByteArray name = info.fileName().toUtf8();
        IsoNode *old = nullptr;
        if (iso_dir_get_node(root, name.constData(), &old) == 1 && old) { // the new version replaces it
            const int removed = iso_node_get_type(old) == LIBISO_DIR ? iso_node_remove_tree(old, nullptr)
                                                                     : iso_node_remove(old);
            if (removed < 0)
                return E_FILESYSTEM;
        }
        const QByteArray path = QFile::encodeName(info.absoluteFilePath());
        IsoNode *added = nullptr;
        const int ret = info.isDir() ? iso_tree_add_new_dir(root, name.constData(), reinterpret_cast<IsoDir **>(&added))
                                     : iso_tree_add_new_node(image.get(), root, name.constData(), path.constData(), &added);
        if (ret < 0)
            return E_FILESYSTEM;
        if (info.isDir() && iso_tree_add_dir_rec(image.get(), reinterpret_cast<IsoDir *>(added), path.constData()) < 0)
            return E_FILESYSTEM;
    }
    if (options.dataProgress)
        options.dataProgress(entries.size(), entries.size());

    IsoWriteOpts *iopts = nullptr;
    if (iso_write_opts_new(&iopts, 1) < 0)
        return E_GENERIC;
    std::unique_ptr<IsoWriteOpts, void (*)(IsoWriteOpts *)> iguard(iopts, iso_write_opts_free);
    iso_write_opts_set_rockridge(iopts, 1);
    iso_write_opts_set_joliet(iopts, 1);
    iso_write_opts_set_appendable(iopts, medium.hasImage ? 1 : 0);
    iso_write_opts_set_ms_block(iopts, uint32_t(medium.nwa));
    // On overwritable media the start of the medium is rewritten after the session to point to it.
    std::vector<uint8_t> head;
    if (medium.overwritable && medium.nwa > 0) {
        head.resize(64 * 1024);
        iso_write_opts_set_overwrite_buf(iopts, head.data());
    }
    burn_source *data = nullptr;
    if (iso_image_create_burn_source(image.get(), iopts, &data) < 0)
        return E_FILESYSTEM;

    burn_disc *disc = burn_disc_create();
    burn_session *session = burn_session_create();
    burn_track *track = burn_track_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    burn_track_set_source(track, data);
    burn_session_add_track(session, track, BURN_POS_END);
    auto cleanup = [&] {
        burn_track_free(track);
        burn_session_free(session);
        burn_disc_free(disc);
        burn_source_free(data);
    };

    const off_t needed = data->get_size(data);
    const off_t room = burn_disc_available_space(drive.get(), wopts);
    if (room > 0 && needed > room) {
        cleanup();
        return E_DISCFULL;
    }
    char reasons[BURN_REASONS_LEN] = {};
    if (burn_write_opts_auto_write_type(wopts, disc, reasons, 0) == BURN_WRITE_NONE) {
        cleanup();
        return E_CANNOT_WRITE_TO_MEDIA;
    }

    // The burn starts at once (no count-down as with the old recorder interface).
    say(options, QStringLiteral("Vorgang kann einige Minuten dauern"));
    say(options, QStringLiteral("Bitte warten..."));
    say(options, QStringLiteral("Vorgang beginnt in %1 Sekunden").arg(0));
    burn_disc_write(wopts, disc);
    bool cancelled = false;
    bool closing = false;
    burn_progress p{};
    while (burn_drive_get_status(drive.get(), nullptr) == BURN_DRIVE_SPAWNING)
        QThread::msleep(20);
    for (burn_drive_status status; (status = burn_drive_get_status(drive.get(), &p)) != BURN_DRIVE_IDLE;) {
        if (options.progress)
            options.progress(p.sector, p.sectors);
        if (!closing && (status == BURN_DRIVE_CLOSING_TRACK || status == BURN_DRIVE_CLOSING_SESSION
                         || status == BURN_DRIVE_WRITING_LEADOUT)) {
            closing = true;
            say(options, QStringLiteral("CD wird abgeschlossen"));
        }
        if (!cancelled && options.cancel && options.cancel->load()) {
            burn_drive_cancel(drive.get());
            cancelled = true;
        }
        QThread::msleep(50);
    }
    bool wroteWell = burn_drive_wrote_well(drive.get()) > 0;
    cleanup();
    // The new volume descriptors at the start make the new session the one a reader finds.
    if (wroteWell && !cancelled && !head.empty()) {
        if (burn_drive_get_drive_role(drive.get()) == 1) {
            wroteWell = burn_random_access_write(drive.get(), 0, reinterpret_cast<char *>(head.data()),
                                                 off_t(head.size()), 1) > 0;
        } else {
            drive.release();
            const QString prefix = QStringLiteral("stdio:");
            wroteWell = writeImageHead(address.startsWith(prefix) ? address.mid(prefix.size()) : address, head);
        }
    }
    if (cancelled)
        return E_USERABORT;
    if (!wroteWell)
        return E_FILEACCESS;
    say(options, QStringLiteral("Brennen beendet"));
    drive.ejectOnRelease();
    return 0;
}

} // namespace

const Backend g_backend{listRecorders, checkRecorder, queryRecorder, burnFolder, copyFromDisc};
const LateParts::Registration g_registration(kBackendName, const_cast<Backend *>(&g_backend));

} // namespace CdBurn
