/*
 * Supplies largely independent helpers for text and file names, screen scaling, waiting, key
 * strokes, system version, pictures and folder choice. The format settings are built once during
 * static initialisation, before main runs. Several helpers first check for an application object
 * and fall back to a fixed value or do nothing without one, so they also work in a plain console
 * run. The system queries partly give fixed answers, and the version tests build on one of them.
 */
#include "core/SystemTools.h"

#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <stdexcept>

namespace {

// Called from the initialiser of UserFormatSettings, so it must not need an application object,
// and a later change of the system locale is not picked up.
FormatSettings makeUserFormatSettings()
{
    FormatSettings s;
    s.locale = QLocale::system();
    // A system without a locale of its own (C, POSIX) gets the German formats of the German interface,
    // not English month names.
    if (s.locale.language() == QLocale::C) {
        s.locale = QLocale(QLocale::German, QLocale::Germany);
        s.shortDateFormat = QStringLiteral("dd.MM.yyyy");
        s.longDateFormat = s.locale.dateFormat(QLocale::LongFormat);
        s.shortTimeFormat = QStringLiteral("HH:mm");
        s.longTimeFormat = s.shortTimeFormat;
        s.decimalSeparator = u',';
        s.thousandSeparator = u'.';
        return s;
    }
    s.shortDateFormat = s.locale.dateFormat(QLocale::ShortFormat);
    s.longDateFormat = s.locale.dateFormat(QLocale::LongFormat);
    s.shortTimeFormat = s.locale.timeFormat(QLocale::ShortFormat);
    s.longTimeFormat = s.shortTimeFormat; // no seconds in times formatted with it
    // The locale returns strings, but the settings hold one character: the first one counts, and
    // an empty string falls back to the German sign.
    s.decimalSeparator = s.locale.decimalPoint().isEmpty() ? QChar(u',') : s.locale.decimalPoint().front();
    s.thousandSeparator = s.locale.groupSeparator().isEmpty() ? QChar(u'.') : s.locale.groupSeparator().front();
    return s;
}

QString programFile()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Without an application object Qt cannot name the program file, so the Linux link to the
    // running executable is resolved instead.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

int screenDpi()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return qRound(screen->logicalDotsPerInch());
    // 96 is the value at which ScaleByDPI leaves sizes unchanged, so a run without a screen scales
    // nothing.
    return 96;
}

} // namespace

// An ELF file carries no version resource: the program's version comes from the build.
QString ProgramVersion = QStringLiteral(TOLVAR_VERSION_TEXT);
FormatSettings UserFormatSettings = makeUserFormatSettings();

// Takes out the first occurrence only, matching case: "abcabc" without "bc" gives "aabc".
QString DeleteFirst(const QString &text, const QString &part)
{
    const qsizetype at = part.isEmpty() ? -1 : text.indexOf(part);
    if (at < 0)
        return text;
    QString out = text;
    out.remove(at, part.size());
    return out;
}

QAction *FindActionByName(const QString &name, QObject *owner)
{
    // An empty name is refused because findChild could then return some unrelated action.
    if (!owner || name.isEmpty())
        return nullptr;
    return owner->findChild<QAction *>(name);
}

bool InRangeInt(int low, int high, int value)
{
    return low <= value && value <= high;
}

int ScaleByDPI(int pixels, int dotsPerInch)
{
    if (dotsPerInch == 96 || dotsPerInch <= 0)
        return pixels;
    // Halves round to the even number under the default rounding mode, and one pixel is added: 10
    // pixels at 120 DPI are 12.5, rounded to 12, result 13. Zero pixels also become 1 at any DPI
    // that is scaled.
    return int(std::nearbyint(double(pixels) * dotsPerInch / 96.0)) + 1;
}

int ScaleByDPI(int pixels)
{
    return ScaleByDPI(pixels, screenDpi());
}

int ToolsDummy()
{
    return 0;
}

std::unique_ptr<QBuffer> StreamFromAnsiString(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    // The data must be set before opening, since QBuffer ignores setData on an open device. The
    // buffer holds its own QByteArray and may outlive the argument.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

int PosNoCase(const QString &part, const QString &text)
{
    return PosExNoCase(part, text, 1);
}

// Positions count from 1, and 0 means not found. Searching "B" in "abcb" from 3 looks from index
// 2, finds index 3 and returns 4. An empty text has no valid start and gives 0.
int PosExNoCase(const QString &part, const QString &text, int start)
{
    if (part.isEmpty() || start < 1 || start > text.size())
        return 0;
    const QString p = part.toLower();
    const QString t = text.toLower();
    return int(t.indexOf(p, start - 1)) + 1;
}

QString InsertThousandSeparator(const QString &digits, QChar separator)
{
    QString out = digits;
    // Working from the right keeps the positions still to come valid: "1234567" becomes "1234.567"
    // at 4, then "1.234.567" at 1. The input must be bare digits, as a sign would be counted like
    // one.
    for (qsizetype pos = out.size() - 3; pos > 0; pos -= 3)
        out.insert(pos, separator);
    return out;
}

QString RemoveChar(QChar ch, const QString &text)
{
    QString out = text;
    out.remove(ch);
    return out;
}

// Forbidden characters are dropped, not replaced: "a:b?.txt" becomes "ab.txt". A name made up of
// nothing else comes back empty.
QString MakeValidFileName(const QString &fileName)
{
    static const QString bad = QStringLiteral("\\/:*?\"<>|\r\n\t");
    QString out;
    out.reserve(fileName.size());
    for (const QChar c : fileName)
        if (!bad.contains(c))
            out += c;
    return out;
}

QString WithoutControlChars(const QString &name)
{
    QString out;
    out.reserve(name.size());
    bool gap = false;
    for (const QChar c : name) {
        // A run of such characters becomes one space, and only between kept text: "\r\nA\t\nB\n"
        // gives "A B". The two code points are the Unicode line and paragraph separators, which
        // are not in the control category and need their own test.
        if (c.category() == QChar::Other_Control || c.unicode() == 0x2028 || c.unicode() == 0x2029) {
            gap = !out.isEmpty();
            continue;
        }
        if (gap)
            out += u' ';
        gap = false;
        out += c;
    }
    return out;
}

QString Utf8Prefix(const QString &text, qsizetype maxBytes)
{
    // One pass over the text: a name from a mail can be hundreds of kilobytes long.
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        qsizetype units = 1;
        qsizetype width = 1;
        // A surrogate pair is one character of four UTF-8 bytes and is taken or left as a whole,
        // so the cut cannot split it.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            units = 2;
            width = 4;
        } else if (c >= 0x800) {
            width = 3; // also a lone surrogate, which UTF-8 writes as a replacement character
        } else if (c >= 0x80) {
            width = 2;
        }
        // With a limit of 5, "aä€" counts 1, then 3, then 6 bytes, so "aä" is returned.
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += units;
    }
    return text.left(i);
}

QString CutFileNameToBytes(const QString &name, qsizetype maxBytes)
{
    // A UTF-16 unit needs at most three UTF-8 bytes, so short names pass without being converted.
    if (name.size() * 3 <= maxBytes || name.toUtf8().size() <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // The last dot starts an extension only when it is not the first character and the extension
    // has at most 16 characters with its dot. For 300 letters plus ".pdf" and a limit of 255, the
    // stem is cut to 251 bytes and the extension survives.
    QString ext = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    qsizetype extBytes = ext.toUtf8().size();
    // An extension that would use up the whole limit is given up, which leaves the bytes to the
    // start of the name.
    if (extBytes >= maxBytes) {
        ext.clear();
        extBytes = 0;
    }
    return Utf8Prefix(name.left(name.size() - ext.size()), maxBytes - extBytes) + ext;
}

QString RepeatString(const QString &text, int n)
{
    if (n < 0)
        return QString();
    // n counts the extra copies: "ab" with 2 gives "ababab", and 0 gives the text once. Widening
    // before adding 1 avoids an overflow at the largest int.
    return text.repeated(qsizetype(n) + 1);
}

QString ReplaceCharAll(const QString &text, QChar oldChar, QChar newChar)
{
    QString out = text;
    out.replace(oldChar, newChar);
    return out;
}

bool IsNthStep(qint64 counter, qint64 n)
{
    // The test of n comes first to prevent a division by zero. A counter of 0 counts as a step.
    return n > 0 && counter % n == 0;
}

void ProcessMessagesEvery(qint64 counter, qint64 n)
{
    // Event handlers run inside this call, so the caller's loop must cope with state they change.
    if (IsNthStep(counter, n) && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void WaitWithMessages(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // A thread without an event dispatcher has no events to serve and simply sleeps; a negative
    // time counts as 0.
    if (!QCoreApplication::instance() || !QThread::currentThread()->eventDispatcher()) {
        QThread::msleep(ulong(qMax(0, milliseconds) + 1));
        return;
    }
    // An event loop that sleeps until a message or the timer arrives: other events are served as
    // they come, without spinning the processor.
    while (clock.elapsed() <= milliseconds) {
        QEventLoop loop;
        // The extra millisecond takes the clock past the limit when the timer fires, which ends
        // the outer loop. If the nested loop ends early, the next round waits for the rest. The
        // timer is tied to the loop object and cannot fire after it is gone.
        QTimer::singleShot(int(milliseconds - clock.elapsed()) + 1, &loop, &QEventLoop::quit);
        Platform::execNested(loop);
    }
}

QWidget *FindFormByHandle(WId handle)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    // Only widgets that already have a window are compared, and internalWinId reads the handle
    // without creating a native one, as winId would.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->testAttribute(Qt::WA_WState_Created) && w->internalWinId() == handle)
            return w;
    return nullptr;
}

QString FontPixelHeightText(const QFont &font, int extraPixels)
{
    // pointSizeF is not positive for a font sized in pixels, so its points are worked out from the
    // pixels. At 96 DPI, 12 points are 16 pixels; with 2 extra the text is "18".
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / screenDpi();
    return QString::number(extraPixels + qRound(points * screenDpi() / 72.0));
}

namespace {

// Windows virtual-key codes of the keys the program sends, as Qt keys.
Qt::Key qtKeyOf(int vk)
{
    // For capital letters and digits the virtual-key code, the ASCII code and the Qt key value are
    // the same, so the number passes straight through.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return Qt::Key(vk);
    if (vk >= 0x70 && vk <= 0x87) // F1 to F24
        return Qt::Key(Qt::Key_F1 + (vk - 0x70));
    switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
    }
}

} // namespace

// Sends a press and a release straight to the focused widget, both handled before this returns. In
// shiftState, 1 is Shift, 2 is Alt and 4 is Ctrl, and they can be added: 5 is Ctrl with Shift.
// Without a focused widget or for a key qtKeyOf does not know, nothing is sent.
void SendKeyStroke(int virtualKey, int shiftState, bool extended)
{
    Q_UNUSED(extended);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QWidget *target = QApplication::focusWidget();
    const Qt::Key key = qtKeyOf(virtualKey);
    if (!target || key == Qt::Key_unknown)
        return;
    Qt::KeyboardModifiers mods;
    if (shiftState & 4)
        mods |= Qt::ControlModifier;
    if (shiftState & 1)
        mods |= Qt::ShiftModifier;
    if (shiftState & 2)
        mods |= Qt::AltModifier;
    QString text;
    // Text fields insert the event's text, not its key, so letters and digits need one: 'A' gives
    // "a", with Shift "A". With Ctrl or Alt it stays empty, so that the stroke acts as a command.
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && key >= Qt::Key_0 && key <= Qt::Key_Z)
        text = (mods & Qt::ShiftModifier) ? QString(QChar(key)) : QString(QChar(key)).toLower();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

QString GetBrowserURL(const QString &ddeService)
{
    Q_UNUSED(ddeService);
    return QString();
}

SystemVersion ReportedSystemVersion()
{
    // The defaults of SystemVersion are the answer; IsVistaOrLater, IsWin7OrLater and
    // GetWindowsVersionCode rest on them, so changing those defaults shifts all three.
    return SystemVersion{};
}

bool IsVistaOrLater()
{
    return ReportedSystemVersion().major > 5;
}

bool IsWin7OrLater()
{
    const SystemVersion v = ReportedSystemVersion();
    return v.major >= 6 && v.minor >= 1;
}

bool IsWindows10()
{
    Platform::Registry reg(Platform::RegistryRoot::LocalMachine);
    if (!reg.openKeyReadOnly(QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion")))
        return false;
    QString value = reg.readString(QStringLiteral("CurrentVersion"));
    // For "6.3" the build number decides, when present: 10240 gives true, 9600 false. Other values
    // are read as a whole number, and one with a dot, such as "6.1", fails to parse and counts as
    // 0.
    if (value == QLatin1String("6.3") && reg.valueExists(QStringLiteral("CurrentBuildNumber")))
        value = reg.readString(QStringLiteral("CurrentBuildNumber"));
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return (ok ? n : 0) > 10239;
}

int WindowsVersionCode(const SystemVersion &v, bool isWindows10)
{
    // The family has to be checked first because version 4.0 exists in both: it is code 1 here and
    // code 4 below.
    if (v.family == SystemVersion::Win9x) {
        if (v.major == 4 && v.minor == 0)
            return 1;
        if (v.major == 4 && v.minor == 10)
            return 2;
        if (v.major == 4 && v.minor == 90)
            return 3;
        return 0;
    }
    if ((v.major == 3 && v.minor == 51) || (v.major == 4 && v.minor == 0))
        return 4;
    if (v.major == 5 && v.minor == 0)
        return 5;
    if (v.major == 5 && (v.minor == 1 || v.minor == 2))
        return 6;
    if (v.major == 6 && v.minor == 0)
        return 7;
    if (v.major == 6 && v.minor == 1)
        return 8;
    // Codes 9 and 10 share version 6.2, so only the flag tells them apart.
    if (v.major == 6 && v.minor == 2)
        return isWindows10 ? 10 : 9;
    return 0;
}

int GetWindowsVersionCode()
{
    return WindowsVersionCode(ReportedSystemVersion(), IsWindows10());
}

bool IsUserAdmin()
{
    return true;
}

bool IsRunningFromRemovableDrive()
{
    return false;
}

QString GetExeBaseName()
{
    return QFileInfo(programFile()).completeBaseName();
}

bool GetFileVersion(const QString &file, FileVersion *version)
{
    Q_UNUSED(file);
    // The output is reset although the call fails, so a caller that ignores the result reads
    // default values, not leftovers.
    if (version)
        *version = FileVersion{};
    return false;
}

QString GetFileVersionText(const QString &file)
{
    FileVersion v;
    if (!GetFileVersion(file, &v))
        return QString();
    return QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
}

qint64 GetFileSizeInt(const QString &path)
{
    QFile f(path);
    // -1 marks a file that cannot be opened for reading, as distinct from 0 for an empty one.
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return -1;
    return f.size();
}

QImage LoadJPEGResource(const QString &resourceName)
{
    QImage image(QStringLiteral(":/JPEG/") + resourceName, "JPEG");
    // A missing or unreadable picture throws, so callers never receive a null image.
    if (image.isNull())
        throw std::runtime_error("Resource not found: " + resourceName.toStdString());
    return image;
}

void ResizeJPEGFile(const QString &source, const QString &target, int longestSide)
{
    QImage image;
    if (!image.load(source, "JPEG"))
        throw std::runtime_error("Cannot read JPEG picture: " + source.toStdString());
    const int larger = qMax(image.width(), image.height());
    if (larger <= 0 || longestSide <= 0)
        throw std::runtime_error("Cannot scale picture: " + source.toStdString());
    // A 4000 by 3000 picture with longestSide 800 gets the factor 0.2 and becomes 800 by 600;
    // smaller pictures are enlarged in the same way. The lower limit of 1 matters for thin ones:
    // 5000 by 2 scaled to 100 would otherwise get a height of 0.
    const double factor = double(longestSide) / larger;
    const QImage scaled = image.scaled(qMax(1, qRound(image.width() * factor)), qMax(1, qRound(image.height() * factor)),
                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!scaled.save(target, "JPEG"))
        throw std::runtime_error("Cannot write JPEG picture: " + target.toStdString());
}

bool BrowseForFolder(const QString &title, const QString &rootFolder, const QString &startFolder, bool allowCreate,
                     QString *chosen)
{
    if (chosen)
        chosen->clear();
    QString result;
    DialogQuestion q;
    q.kind = DialogQuestion::Kind::Folder;
    q.title = title;
    q.text = startFolder;
    // A test hook's answer takes the place of the dialog but passes the same checks below; an
    // empty text acts like a cancel.
    if (const auto answer = NkDlg::askTestHook(q)) {
        result = answer->text;
    } else {
        QFileDialog dialog(QApplication::activeWindow(), title.isEmpty() ? QStringLiteral("Ordner suchen") : title,
                           startFolder.isEmpty() ? rootFolder : startFolder);
        dialog.setFileMode(QFileDialog::Directory);
        // ReadOnly stops the dialog from creating folders when allowCreate is false.
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog
                          | (allowCreate ? QFileDialog::Options() : QFileDialog::ReadOnly));
        LocalizeFileDialog(&dialog, false);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Auswählen"));
        dialog.setLabelText(QFileDialog::FileName, QStringLiteral("&Ordner:"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            result = dialog.selectedFiles().constFirst();
    }
    if (result.isEmpty())
        return false;
    // A folder outside the root is refused with the same result as a cancel, and the output stays
    // empty from the clearing at the start.
    if (!rootFolder.isEmpty() && !Platform::isInsideFolder(result, rootFolder))
        return false;
    if (chosen)
        *chosen = QDir::cleanPath(result);
    return true;
}

bool SelectFolderDialog(QString &path, bool allowCreate)
{
    // A separate variable is needed because BrowseForFolder clears its output first: handing it
    // path for both uses would wipe the start folder. It also leaves path unchanged after a
    // cancel.
    QString chosen;
    if (!BrowseForFolder(QString(), QString(), path, allowCreate, &chosen))
        return false;
    path = chosen;
    return true;
}
