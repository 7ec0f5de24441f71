#include "core/Translation.h"

#include "core/UnitMainIni.h"

#include "platform/IniFile.h"
#include "platform/SmallFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTranslator>
#include <QtEndian>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

qint32 LanguageIndex = 0;

namespace {

// Resource texts and form texts share one context: the German text is the key of the catalogue.
const char *const kContext = "Tolvar";

// The text properties a form translation looks at.
const char *const kTextProperties[] = {"windowTitle", "title",     "text",     "toolTip",
                                       "statusTip",   "whatsThis", "placeholderText", "description"};

struct Ignore
{
    QByteArray className;
    QByteArray property; // empty: the whole class
};

QMutex g_ignoreMutex;
std::vector<Ignore> g_ignores;

QString g_catalogueFolder;
// The catalogue in force: Qt reads it in place, so the bytes live as long as its translator.
QByteArray g_catalogueBytes;

constexpr qint64 kMaxCatalogue = 32 * 1024 * 1024;

// A catalogue's or pattern list's bytes from the installation: only a regular file of bounded size
// (the program's resources are its own).
bool readInstalledFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    if (path.startsWith(QLatin1Char(':'))) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes)
            return false;
        bytes = f.readAll();
        return true;
    }
    return Platform::readSmallFile(path, maxBytes, bytes);
}

// Qt's reader trusts the offsets inside a catalogue: a damaged one is refused before it is loaded. The
// translator reads the bytes in place; the caller keeps them as long as the translator.
bool loadSoundCatalogue(QTranslator &translator, const QString &path, QByteArray &bytes)
{
    return readInstalledFile(path, kMaxCatalogue, bytes) && CatalogueIsSound(bytes)
        && translator.load(reinterpret_cast<const uchar *>(bytes.constData()), int(bytes.size()),
                           QFileInfo(path).absolutePath());
}

std::unique_ptr<QTranslator> g_translator;
// Whether the English catalogue is loaded, for texts shown from worker threads (message boxes).
std::atomic<bool> g_english{false};
// Qt's own catalogues (file, print and colour dialogs, the browser's menus): German whatever the system
// locale is, since the program's own texts are German at the source.
std::vector<QByteArray> g_qtCatalogueBytes; // read in place by the translators below: freed after them
std::vector<std::unique_ptr<QTranslator>> g_qtTranslators;

void applyQtLanguage(bool english)
{
    // Dates and month names follow the interface language, never the C library's locale.
    QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                : QLocale(QLocale::German, QLocale::Germany));
    for (const auto &translator : g_qtTranslators)
        QCoreApplication::removeTranslator(translator.get());
    g_qtTranslators.clear();
    g_qtCatalogueBytes.clear();
    if (english || !QCoreApplication::instance())
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_de", "qtmultimedia_de", "qtwebengine_de"}) {
        auto translator = std::make_unique<QTranslator>();
        QByteArray bytes;
        if (loadSoundCatalogue(*translator, folder + u'/' + QLatin1String(name) + QStringLiteral(".qm"), bytes)) {
            QCoreApplication::installTranslator(translator.get());
            g_qtTranslators.push_back(std::move(translator));
            g_qtCatalogueBytes.push_back(bytes);
        }
    }
}

QByteArray originalKey(const char *property)
{
    return QByteArray("_tlv_orig_") + property;
}

QByteArray shownKey(const char *property)
{
    return QByteArray("_tlv_shown_") + property;
}

const char *const kNoteProperty = "_tlv_note";
const char *const kKeepProperty = "_tlv_keep";

// The text in the language in force, with the object's note where it has one.
QString shownFor(const QObject *object, const QString &text)
{
    const QByteArray note = object->property(kNoteProperty).toByteArray();
    if (!note.isEmpty()) {
        const QByteArray source = text.toUtf8();
        const QString noted = QCoreApplication::translate(kContext, source.constData(), note.constData());
        if (noted != text)
            return noted;
    }
    return ShownText(text);
}

// The first translation keeps each original (German) text on the object, so a later translation into
// another language starts from the source again. A text the code set since the last translation (it
// differs from what the translation wrote) is the new original.
void translateProperty(QObject *object, const char *property)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0)
        return;
    const QMetaProperty prop = meta->property(index);
    if (!prop.isWritable() || prop.metaType().id() != QMetaType::QString)
        return;
    if (IsTranslationIgnored(object, property))
        return;
    const QByteArray key = originalKey(property);
    const QByteArray shown = shownKey(property);
    const QString current = prop.read(object).toString();
    const QVariant original = object->property(key.constData());
    QString text = original.toString();
    if (!original.isValid() || object->property(shown.constData()).toString() != current) {
        text = current;
        object->setProperty(key.constData(), text);
    }
    if (text.isEmpty())
        return;
    const QString translated = shownFor(object, text);
    object->setProperty(shown.constData(), translated);
    if (translated != current)
        prop.write(object, translated);
}

void translateList(QObject *object, const char *what, int count, const std::function<QString(int)> &get,
                   const std::function<void(int, const QString &)> &set)
{
    if (IsTranslationIgnored(object, what))
        return;
    const QByteArray key = originalKey(what);
    const QByteArray shownName = shownKey(what);
    QStringList current;
    for (int i = 0; i < count; ++i)
        current.append(get(i));
    QStringList originals = object->property(key.constData()).toStringList();
    const QStringList shown = object->property(shownName.constData()).toStringList();
    if (originals.size() != count || shown != current)
        originals = current;
    QStringList written;
    for (int i = 0; i < count; ++i) {
        const QString text = originals.at(i).isEmpty() ? originals.at(i) : shownFor(object, originals.at(i));
        written.append(text);
        if (text != current.at(i))
            set(i, text);
    }
    object->setProperty(key.constData(), originals);
    object->setProperty(shownName.constData(), written);
}

void translateObject(QObject *object)
{
    if (IsTranslationIgnored(object, nullptr))
        return;
    for (const char *property : kTextProperties)
        translateProperty(object, property);
    if (auto tabs = qobject_cast<QTabWidget *>(object)) {
        translateList(
            tabs, "tabText", tabs->count(), [tabs](int i) { return tabs->tabText(i); },
            [tabs](int i, const QString &text) { tabs->setTabText(i, text); });
    } else if (auto bar = qobject_cast<QTabBar *>(object); bar && !qobject_cast<QTabWidget *>(bar->parent())) {
        translateList(
            bar, "tabText", bar->count(), [bar](int i) { return bar->tabText(i); },
            [bar](int i, const QString &text) { bar->setTabText(i, text); });
    } else if (auto combo = qobject_cast<QComboBox *>(object); combo && !combo->isEditable()) {
        translateList(
            combo, "itemText", combo->count(), [combo](int i) { return combo->itemText(i); },
            [combo](int i, const QString &text) { combo->setItemText(i, text); });
    } else if (auto tree = qobject_cast<QTreeWidget *>(object)) {
        QTreeWidgetItem *header = tree->headerItem();
        translateList(
            tree, "headerText", header ? tree->columnCount() : 0, [header](int i) { return header->text(i); },
            [header](int i, const QString &text) { header->setText(i, text); });
    } else if (auto table = qobject_cast<QTableWidget *>(object)) {
        translateList(
            table, "headerText", table->columnCount(),
            [table](int i) { return table->horizontalHeaderItem(i) ? table->horizontalHeaderItem(i)->text() : QString(); },
            [table](int i, const QString &text) {
                if (QTableWidgetItem *item = table->horizontalHeaderItem(i))
                    item->setText(text);
            });
    }
}

// Catalogue texts with placeholders (%1 … %9, %s, %d), so a text filled in before it reached the screen
// is still found: the template is translated and filled again with the same values.
struct Pattern
{
    QRegularExpression match;
    QString source;
    QList<int> order; // which placeholder each captured group fills (0-based), -1 for %s/%d in order
};
std::vector<Pattern> g_patterns;
// Guards the patterns and the cache of texts found by them: message boxes are built on worker threads too.
QMutex g_shownMutex;
QHash<QString, QString> g_shownCache;
constexpr qsizetype kCacheLimit = 20000;
constexpr qsizetype kLongestMatched = 4000;

const QRegularExpression &placeholderExpr()
{
    static const QRegularExpression expr(QStringLiteral("%(\\d|s|d|u)"));
    return expr;
}

void loadPatterns(const QString &file)
{
    QMutexLocker lock(&g_shownMutex);
    g_patterns.clear();
    g_shownCache.clear();
    QByteArray bytes;
    if (!readInstalledFile(file, 8 * 1024 * 1024, bytes))
        return;
    const QJsonArray list = QJsonDocument::fromJson(bytes).array();
    for (const QJsonValue &value : list) {
        const QString source = value.toString();
        Pattern p;
        p.source = source;
        QString expr = QStringLiteral("^");
        qsizetype at = 0;
        auto it = placeholderExpr().globalMatch(source);
        while (it.hasNext()) {
            const auto m = it.next();
            expr += QRegularExpression::escape(source.mid(at, m.capturedStart() - at));
            expr += QStringLiteral("(.*?)");
            const QString kind = m.captured(1);
            p.order << (kind.at(0).isDigit() ? kind.toInt() - 1 : -1);
            at = m.capturedEnd();
        }
        if (p.order.isEmpty())
            continue;
        expr += QRegularExpression::escape(source.mid(at)) + QStringLiteral("$");
        p.match = QRegularExpression(expr, QRegularExpression::DotMatchesEverythingOption);
        // A template that is only placeholders and blanks would match anything.
        if (QString(source).remove(placeholderExpr()).trimmed().size() < 3)
            continue;
        g_patterns.push_back(std::move(p));
    }
    // The longest literal part first, so "Kann Datei %1 nicht öffnen" wins over "%1 nicht öffnen".
    std::stable_sort(g_patterns.begin(), g_patterns.end(), [](const Pattern &a, const Pattern &b) {
        return QString(a.source).remove(placeholderExpr()).size() > QString(b.source).remove(placeholderExpr()).size();
    });
}

QString fromPattern(const QString &text)
{
    if (text.size() > kLongestMatched)
        return text;
    QMutexLocker lock(&g_shownMutex);
    if (const auto it = g_shownCache.constFind(text); it != g_shownCache.constEnd())
        return *it;
    if (g_shownCache.size() >= kCacheLimit)
        g_shownCache.clear();
    QString &cached = g_shownCache[text];
    cached = text;
    for (const Pattern &p : g_patterns) {
        const auto m = p.match.match(text);
        if (!m.hasMatch())
            continue;
        const QString translated = Translated(p.source);
        if (translated == p.source)
            continue;
        QStringList values(p.order.size() > 0 ? 9 : 0);
        QStringList inOrder;
        for (int i = 0; i < p.order.size(); ++i) {
            const QString value = m.captured(i + 1);
            if (p.order.at(i) >= 0 && p.order.at(i) < 9)
                values[p.order.at(i)] = value;
            else
                inOrder << value;
        }
        // Fill the English template in one pass, so a value that holds "%2" stays as it is.
        QString out;
        qsizetype at = 0;
        int next = 0;
        auto it = placeholderExpr().globalMatch(translated);
        while (it.hasNext()) {
            const auto pm = it.next();
            out += translated.mid(at, pm.capturedStart() - at);
            const QString kind = pm.captured(1);
            if (kind.at(0).isDigit())
                out += values.value(kind.toInt() - 1);
            else
                out += inOrder.value(next++);
            at = pm.capturedEnd();
        }
        out += translated.mid(at);
        cached = out;
        return out;
    }
    return text;
}

// Windows and popups shown while English is in force are translated as they appear, so forms and menus
// built after their TranslateForm (or without one) show English texts too.
class ShowTranslator : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && !m_busy) {
                m_busy = true;
                TranslateForm(widget);
                m_busy = false;
            }
        }
        return false;
    }

private:
    bool m_busy = false;
};
std::unique_ptr<ShowTranslator> g_showTranslator;

void setShowTranslator(bool on)
{
    if (on && !g_showTranslator && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        g_showTranslator = std::make_unique<ShowTranslator>();
        QCoreApplication::instance()->installEventFilter(g_showTranslator.get());
    } else if (!on && g_showTranslator) {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(g_showTranslator.get());
        g_showTranslator.reset();
    }
}

} // namespace

QString ResText(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    return result;
}

QStringList TextToStringList(const QString &text)
{
    const QString converted = ResText(text);
    if (converted.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = converted.split(lineBreak);
    // A final line break ends the last line; it does not start another.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString Translated(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

QString Translated(const QString &text)
{
    const QByteArray source = text.toUtf8();
    return QCoreApplication::translate(kContext, source.constData());
}

QString Translated(const char *text, const char *note)
{
    return QCoreApplication::translate(kContext, text, note);
}

void SetTranslationNote(QObject *object, const char *note)
{
    object->setProperty(kNoteProperty, QByteArray(note));
}

bool EnglishInForce()
{
    return g_english.load();
}

QString ShownText(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString direct = Translated(text);
    if (direct != text || !g_english.load())
        return direct;
    // A resource text whose backslash-n pairs were already turned into line breaks.
    if (text.contains(u'\n') || text.contains(u'\r')) {
        QString pairs = text;
        pairs.replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(u'\n', QLatin1String("\\n"));
        const QString viaPairs = Translated(pairs);
        if (viaPairs != pairs)
            return ResText(viaPairs);
        // Each line on its own (a text put together from several resource texts).
        QString joined = text;
        joined.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QStringList lines = joined.split(u'\n');
        if (lines.size() > 1) {
            bool any = false;
            for (QString &line : lines) {
                const QString t = ShownText(line);
                any = any || t != line;
                line = t;
            }
            if (any)
                return lines.join(text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        }
    }
    // A caption with its accelerator mark or its colon.
    if (text.contains(u'&') && !text.contains(QLatin1String("&&"))) {
        const QString plain = QString(text).remove(u'&');
        const QString t = Translated(plain);
        if (t != plain)
            return t;
    }
    // A caption with its colon (and blanks) behind it.
    static const QRegularExpression colon(QStringLiteral("\\s*:\\s*$"));
    if (const auto m = colon.match(text); m.hasMatch() && m.capturedStart() > 0) {
        const QString stem = text.left(m.capturedStart());
        const QString t = Translated(stem);
        if (t != stem)
            return t + m.captured(0);
    }
    return fromPattern(text);
}

bool ShowTaskDialogFromText(const QString &text, TaskDialogText &dialog)
{
    const QStringList lines = TextToStringList(text);
    if (lines.isEmpty())
        return false;
    auto line = [&](int i) { return i < lines.size() ? lines.at(i) : QString(); };
    dialog.Title = line(0);
    dialog.Instruction = line(1);
    dialog.Content = line(2);
    bool ok = false;
    const int icon = line(3).trimmed().toInt(&ok);
    dialog.Icon = ok ? icon : 0;
    if (lines.size() > 4)
        dialog.ExpandedText = line(4);
    if (lines.size() > 5)
        dialog.ExpandedCaption = line(5);
    if (lines.size() > 6)
        dialog.CollapsedCaption = line(6);
    if (lines.size() > 7)
        dialog.Footer = line(7);
    return true;
}

void TranslateForm(QWidget *form)
{
    if (!form)
        return;
    translateObject(form);
    const QList<QObject *> children = form->findChildren<QObject *>();
    for (QObject *child : children)
        translateObject(child);
}

qint32 LoadLanguage()
{
    qint32 index = 0;
    const QString iniName = GetMainIniName();
    if (QFileInfo::exists(iniName)) {
        Platform::IniFile ini(iniName);
        index = ini.readInteger(QStringLiteral("Language"), QStringLiteral("Language"), 0);
        if (index >= -3 && index <= -1)
            index = 0;
    }
    ApplyLanguage(index);
    return index;
}

void SaveLanguage()
{
    const QString iniName = GetMainIniName();
    if (QFileInfo::exists(iniName)) {
        Platform::IniFile ini(iniName);
        ini.writeInteger(QStringLiteral("Language"), QStringLiteral("Language"), LanguageIndex);
    }
    ApplyLanguage(LanguageIndex);
}

void SetCatalogueFolder(const QString &folder)
{
    g_catalogueFolder = folder;
}

void ApplyLanguage(qint32 index)
{
    if (index != 0 && index != 1)
        return;
    applyQtLanguage(index == 1);
    if (index == 0) {
        // Back to the built-in German texts at once.
        if (g_translator) {
            g_english = false;
            QCoreApplication::removeTranslator(g_translator.get());
            g_translator.reset();
        }
        {
            QMutexLocker lock(&g_shownMutex);
            g_patterns.clear();
            g_shownCache.clear();
        }
        setShowTranslator(false);
        return;
    }
    if (g_translator)
        return; // English is in force already
    // What a person typed or the program stored never runs through the catalogue, whoever turns English on.
    RegisterTranslationIgnores();
    auto translator = std::make_unique<QTranslator>();
    const QStringList folders = {g_catalogueFolder, GetProgramFolder() + QStringLiteral("translations"),
                                 QStringLiteral(":/translations")};
    for (const QString &folder : folders) {
        QByteArray bytes;
        if (!folder.isEmpty() && loadSoundCatalogue(*translator, folder + QStringLiteral("/tolvar_en.qm"), bytes)) {
            QCoreApplication::installTranslator(translator.get());
            g_catalogueBytes = bytes; // before the old translator goes: it read the old bytes in place
            g_translator = std::move(translator);
            g_english = true;
            loadPatterns(folder + QStringLiteral("/tolvar_en.patterns.json"));
            setShowTranslator(true);
            return;
        }
    }
    // No catalogue: the texts stay German.
}

void RetranslateAllForms()
{
    const QList<QWidget *> forms = QApplication::topLevelWidgets();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        if ((*it)->isWindow())
            TranslateForm(*it);
    }
}

void AddTranslationIgnore(const char *className, const char *property)
{
    QMutexLocker lock(&g_ignoreMutex);
    g_ignores.push_back({QByteArray(className), QByteArray(property ? property : "")});
}

void KeepUntranslated(QObject *object, const char *property, bool keep)
{
    const QString name = QString::fromLatin1(property ? property : "*");
    QStringList kept = object->property(kKeepProperty).toStringList();
    kept.removeAll(name);
    if (keep)
        kept.append(name);
    object->setProperty(kKeepProperty, kept);
}

bool IsTranslationIgnored(const QObject *object, const char *property)
{
    const QStringList kept = object->property(kKeepProperty).toStringList();
    if (!kept.isEmpty() && (kept.contains(QLatin1String("*")) || (property && kept.contains(QLatin1String(property)))))
        return true;
    QMutexLocker lock(&g_ignoreMutex);
    for (const Ignore &ignore : g_ignores) {
        if (!object->inherits(ignore.className.constData()))
            continue;
        if (ignore.property.isEmpty() || (property && ignore.property == property))
            return true;
    }
    return false;
}

namespace {

void registerIgnoreList()
{
    // What the user types or what a document holds is never a text of the program.
    AddTranslationIgnore("QLineEdit", "text");
    AddTranslationIgnore("QAbstractSpinBox", "text");
    AddTranslationIgnore("QTextEdit");
    AddTranslationIgnore("QPlainTextEdit");
    AddTranslationIgnore("QWebEngineView");
    AddTranslationIgnore("QAbstractItemView", "text");
    AddTranslationIgnore("QComboBox", "currentText");
    // Class names, field names and the like of data objects are names, not texts.
    AddTranslationIgnore("QAbstractItemModel");
}

} // namespace

void RegisterTranslationIgnores()
{
    // Once per run, whatever else was added before.
    static std::once_flag registered;
    std::call_once(registered, registerIgnoreList);
}

bool CatalogueIsSound(const QByteArray &bytes)
{
    static const uchar magic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                    0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
    if (bytes.size() < 16 || bytes.size() > kMaxCatalogue || memcmp(bytes.constData(), magic, 16) != 0)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    auto read32 = [&](qint64 at) { return qFromBigEndian<quint32>(data + at); };
    auto read16 = [&](qint64 at) { return qFromBigEndian<quint16>(data + at); };
    // The blocks, read as Qt reads them: a tag byte and a 32-bit length.
    qint64 hashes = -1, hashesLength = 0, messages = -1, messagesLength = 0, contexts = -1, contextsLength = 0;
    for (qint64 at = 16; at < size - 4;) {
        const uchar tag = data[at];
        const quint32 length = read32(at + 1);
        at += 5;
        if (!tag || !length)
            break;
        if (quint64(length) > quint64(size - at))
            return false;
        if (tag == 0x42) {
            hashes = at;
            hashesLength = length;
        } else if (tag == 0x69) {
            messages = at;
            messagesLength = length;
        } else if (tag == 0x2f) {
            contexts = at;
            contextsLength = length;
        } else if (tag == 0x96) {
            return false; // a catalogue of ours depends on no other
        }
        at += length;
    }
    if (hashes < 0 || messages < 0 || hashesLength % 8 != 0)
        return false;
    const qint64 messagesEnd = messages + messagesLength;
    // Every message a hash points at lies whole inside the message block.
    for (qint64 entry = hashes; entry < hashes + hashesLength; entry += 8) {
        qint64 at = messages + read32(entry + 4);
        for (bool end = false; !end;) {
            if (at >= messagesEnd)
                return false;
            switch (data[at++]) {
            case 1: // end
                end = true;
                break;
            case 3:   // translation: UTF-16 bytes (Qt gives up at an odd length)
            case 6:   // source text
            case 7:   // context
            case 8: { // comment
                const uchar tag = data[at - 1];
                if (at + 4 > messagesEnd)
                    return false;
                const quint32 length = read32(at);
                at += 4;
                if (tag == 3 && length % 2 != 0) {
                    end = true;
                    break;
                }
                if (quint64(length) + (tag == 8 ? 1 : 0) > quint64(messagesEnd - at))
                    return false;
                at += length;
                break;
            }
            case 5: // obsolete: four bytes
                at += 4;
                break;
            default:
                return false;
            }
        }
    }
    // The context table: its size, its slots and the lists they point at.
    if (contexts >= 0) {
        if (contextsLength < 2)
            return false;
        const qint64 slotCount = read16(contexts);
        const qint64 listBase = contexts + 2 + 2 * slotCount;
        const qint64 contextsEnd = contexts + contextsLength;
        if (slotCount == 0 || listBase > contextsEnd)
            return false;
        for (qint64 slot = 0; slot < slotCount; ++slot) {
            const qint64 offset = read16(contexts + 2 + 2 * slot);
            if (!offset)
                continue;
            for (qint64 at = listBase + 2 * offset;;) {
                if (at >= contextsEnd)
                    return false;
                const qint64 length = data[at++];
                if (!length)
                    break;
                at += length;
            }
        }
    }
    return true;
}
