/*
 * Judges picture addresses as web bugs and attachments as dangerous, and keeps the white list that
 * goes with the web-bug test. Addresses are judged by their text alone; attachments by their own
 * name and, for ZIP archives, by the names of the entries. The white list is held in memory,
 * loaded by the first call that needs it and written back whole after an addition. The list of
 * dangerous extensions is instead looked up again for each test.
 */
#include "message/render/DisplayGuards.h"

#include "core/FileTools.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/SaveFile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>

#include <zip.h>

#include <memory>

namespace {

// Null means "not read yet", which differs from an empty list: a missing file leaves an empty list
// and is not tried again until the reset.
std::unique_ptr<QStringList> g_whiteList;

QString whiteListFile()
{
    return GetMailFilePath(QStringLiteral("WebBugWhiteList.ini"));
}

QStringList &whiteList()
{
    if (!g_whiteList) {
        g_whiteList = std::make_unique<QStringList>();
        QFile file(whiteListFile());
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = file.readAll().split('\n');
            for (QByteArray line : lines) {
                // Splitting at the line feed leaves the carriage return that AddWebBugWhiteList
                // writes; trimming removes it.
                line = line.trimmed();
                if (!line.isEmpty())
                    g_whiteList->append(Platform::fromAnsi(line));
            }
        }
    }
    return *g_whiteList;
}

// Backslashes count as separators, so "a\..\b" splits into "a", ".." and "b" and is caught, while
// "a..b.txt" passes because its dots are part of a name.
bool leavesFolder(const QString &entryName)
{
    QString name = entryName;
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || (name.size() > 1 && name.at(1) == u':'))
        return true;
    const QStringList parts = name.split(u'/');
    return parts.contains(QStringLiteral(".."));
}

} // namespace

const QStringList &WebBugPictureExtensions()
{
    static const QStringList list = {
        QStringLiteral("GIF"), QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("TIF"),
        QStringLiteral("TIFF"), QStringLiteral("BMP"), QStringLiteral("ICO"), QStringLiteral("CUR"),
        QStringLiteral("PNG"), QStringLiteral("PCX"), QStringLiteral("CGM"), QStringLiteral("WMF"),
        QStringLiteral("DRW"), QStringLiteral("CDR"), QStringLiteral("CMX"), QStringLiteral("WPG"),
        QStringLiteral("PCD"), QStringLiteral("PSP"), QStringLiteral("TGA"), QStringLiteral("PSD"),
        QStringLiteral("ART"), QStringLiteral("EMF"), QStringLiteral("IDG")};
    return list;
}

namespace {

// Only a dot among the last six characters starts an extension; none, or one not on the list, is no picture.
bool endsLikeNoPicture(const QString &address)
{
    // Six characters are enough for a dot and the longest listed extensions: "pic.jpeg" leaves
    // "c.jpeg" and so "jpeg".
    const QString tail = address.right(6);
    const qsizetype dot = tail.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : tail.mid(dot + 1);
    return ext.isEmpty() || !WebBugPictureExtensions().contains(ext, Qt::CaseInsensitive);
}

} // namespace

// "logo.png" passes as a picture. "count.php?x=a.png" is a web bug because its path ends in "php",
// and "logo.png?v=2" is one too because the whole address has no listed ending.
bool IsWebBugAddress(const QString &address, bool switchOn)
{
    if (!switchOn)
        return false;
    // A query or fragment can be made to end in ".png" or to name "cid:": the path decides, and the whole
    // address must end like a picture as well.
    const qsizetype end = address.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    const QString path = end < 0 ? address : address.left(end);
    if (path.contains(QStringLiteral("cid:"), Qt::CaseInsensitive))
        return false;
    return endsLikeNoPicture(path) || endsLikeNoPicture(address);
}

bool IsWebBugImage(const QString &address)
{
    return IsWebBugAddress(address, States.WebBugBlock);
}

bool IsWebBugWhiteListed(const QString &address)
{
    // The same clean-up as in AddWebBugWhiteList, so "<name>" and "name" meet in one form.
    const QString plain = StripAngleBrackets(address).trimmed();
    return !plain.isEmpty() && whiteList().contains(plain, Qt::CaseInsensitive);
}

bool AddWebBugWhiteList(const QString &address)
{
    const QString plain = StripAngleBrackets(address).trimmed();
    if (plain.isEmpty())
        return true;
    QStringList &list = whiteList();
    // An address that is empty or already listed, in whatever case, counts as success and causes
    // no write.
    if (list.contains(plain, Qt::CaseInsensitive))
        return true;
    list.append(plain);
    QByteArray bytes;
    for (const QString &line : std::as_const(list))
        bytes += Platform::toAnsi(line) + "\r\n";
    return Platform::saveFileAtomically(whiteListFile(), bytes);
}

void ResetWebBugWhiteList()
{
    // The next use reads the file again and asks for its path anew, which picks up a changed mail
    // folder. A reference from whiteList() must not be kept across this call.
    g_whiteList.reset();
}

QString WebBugPlaceholderText()
{
    return ResText(QStringLiteral("Hier befindet sich das Z\u00e4hlpixel (WebBug)"));
}

QString NewWebBugPlaceholderFile()
{
    const QString folder = GetTempDir();
    if (folder.isEmpty())
        return QString();
    const QString path = UniqueFileName(folder + QStringLiteral("webbug3.jpg"));
    // A crossed-out frame: the picture that was not loaded.
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF4, 0xF4));
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&image);
        p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 3));
        p.drawRect(2, 2, 43, 43);
        p.drawLine(8, 8, 39, 39);
        p.drawLine(39, 8, 8, 39);
    }
    // Without a JPEG writer the picture is stored as PNG data under the same ".jpg" name.
    if (!image.save(path, "JPG") && !image.save(path, "PNG"))
        return QString();
    if (TempFileList)
        TempFileList->append(path);
    return path;
}

const QStringList &BuiltInDangerousExtensions()
{
    // The classic Windows types, then what opening a file can run on Linux desktops.
    static const QStringList list = {
        QStringLiteral("ADE"), QStringLiteral("ADP"), QStringLiteral("ASX"), QStringLiteral("BAS"),
        QStringLiteral("BAT"), QStringLiteral("CAB"), QStringLiteral("CHM"), QStringLiteral("CMD"),
        QStringLiteral("COM"), QStringLiteral("CPL"), QStringLiteral("CRT"), QStringLiteral("EXE"),
        QStringLiteral("HLP"), QStringLiteral("HTA"), QStringLiteral("HTM"), QStringLiteral("HTML"),
        QStringLiteral("INF"), QStringLiteral("INS"), QStringLiteral("ISP"), QStringLiteral("JS"),
        QStringLiteral("JSE"), QStringLiteral("LNK"), QStringLiteral("MDB"), QStringLiteral("MDE"),
        QStringLiteral("MSC"), QStringLiteral("MSI"), QStringLiteral("MSP"), QStringLiteral("MST"),
        QStringLiteral("PCD"), QStringLiteral("PIF"), QStringLiteral("REG"), QStringLiteral("SCR"),
        QStringLiteral("SCT"), QStringLiteral("SHS"), QStringLiteral("URL"), QStringLiteral("VBE"),
        QStringLiteral("VBS"), QStringLiteral("WSC"), QStringLiteral("WSF"), QStringLiteral("WSH"),
        QStringLiteral("DESKTOP"), QStringLiteral("SH"), QStringLiteral("JAR"), QStringLiteral("APPIMAGE")};
    return list;
}

QString FileExtension(const QString &fileName)
{
    // Folders are cut off first, so a dot in them does not count: "a.b/readme" gives an empty
    // result, "a.b/report.pdf.exe" gives ".exe".
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

bool IsDangerousExtension(const QString &ext)
{
    const QString upper = ext.toUpper();
    const QString listFile = GetDataFolder(QStringLiteral("Tolvar"), true) + QStringLiteral("PotVirExt.ini");
    QFile file(listFile);
    // A list file that exists but cannot be opened also leads to the built-in list.
    if (QFileInfo::exists(listFile) && file.open(QIODevice::ReadOnly)) {
        // Read anew for every test: the list may be edited while the program runs.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &raw : lines) {
            QString line = Platform::fromAnsi(raw).trimmed();
            if (line.isEmpty())
                continue;
            // Only the text before "=" is a name: "exe=1" matches ".EXE". A line without "=", such
            // as a section heading, is skipped.
            const qsizetype eq = line.indexOf(u'=');
            const QString name = eq < 0 ? QString() : line.left(eq).trimmed();
            if (!name.isEmpty() && upper == u'.' + name.toUpper())
                return true;
        }
    } else {
        for (const QString &name : BuiltInDangerousExtensions()) {
            if (upper == u'.' + name)
                return true;
        }
    }
    // Reached when no listed name matched. Windows accepts a class ID in braces as an extension,
    // so a brace counts under either list.
    return ext.contains(u'{');
}

bool ListZipEntryNames(const QString &zipFile, QStringList &names)
{
    names.clear();
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // libzip guesses the stored encoding and returns UTF-8, which fromUtf8 expects. The
        // pointer belongs to the archive, so the name is copied before the archive is closed.
        const char *name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name)
            names.append(QString::fromUtf8(name));
    }
    // Closes the archive without writing anything to it.
    zip_discard(archive);
    return true;
}

bool CheckZipForDangerous(const QString &storedFile, const QString &displayFile)
{
    // The display name decides whether to look inside, since the stored file may be named
    // differently; the stored file supplies the bytes.
    if (FileExtension(displayFile).toLower() != QStringLiteral(".zip"))
        return false;
    QStringList names;
    if (!ListZipEntryNames(storedFile, names))
        return false;
    for (const QString &name : std::as_const(names)) {
        if (leavesFolder(name) || IsDangerousExtension(FileExtension(name)))
            return true;
    }
    return false;
}

bool IsDangerousAttachment(const QString &storedFile, const QString &displayFile)
{
    // The archive is opened only when the attachment's own extension is not already dangerous.
    return IsDangerousExtension(FileExtension(displayFile)) || CheckZipForDangerous(storedFile, displayFile);
}
