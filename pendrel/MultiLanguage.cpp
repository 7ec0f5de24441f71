/*
 * Translates the texts and properties of a running Qt interface from script lines of the form
 * path=value, grouped in sections by language. sectionLines picks the lines of one language,
 * applyScriptLine splits each of them, resolve walks the path to an object or list item, and the
 * apply functions write the value. TMultilanguage holds the script of one owner widget. Where a
 * TMultilanguageSync is found among the top-level widgets, its language takes the place of the
 * component's own, and changing it translates every script component reached from those widgets. A
 * line that cannot be applied is skipped and the rest go on.
 */
#include "pendrel/MultiLanguage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <optional>

namespace Pendrel {

namespace {

// What a path leads to: an object, or one item of a list held by an object.
struct Target
{
    QObject *object = nullptr;
    QString collection; // lower case; empty for the object itself
    // Counts from 0 and is set together with collection; -1 means that the object itself is the
    // target.
    int index = -1;
};

// Looks at all direct children before going deeper, so a direct child wins over a namesake further
// down. Below that the search goes branch by branch: the whole tree of the first child comes
// before that of the second. Case does not matter.
QObject *findNamed(QObject *in, const QString &name)
{
    for (QObject *child : in->children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    for (QObject *child : in->children()) {
        if (QObject *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// Finds declared properties, inherited ones included, without regard to case: "ENABLED" finds
// "enabled". Dynamic properties are not in the meta-object and give -1.
int propertyIndex(const QObject *object, const QString &name)
{
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Expects the name in lower case, as resolve passes it. A true result also guarantees the type of
// the object, on which applyToItem relies.
bool isCollection(QObject *object, const QString &name)
{
    if (name == u"columns")
        return qobject_cast<QTreeWidget *>(object);
    if (name == u"items")
        return qobject_cast<QTreeWidget *>(object) || qobject_cast<QListWidget *>(object)
               || qobject_cast<QComboBox *>(object);
    return false;
}

// Example: for "List1.Items[2]" the first part is found as a component. "Items[2]" is not, so the
// second loop reads it as a list and returns List1 with collection "items" and index 2. An empty
// path gives the owner itself, and a part that leads nowhere gives nullopt.
std::optional<Target> resolve(QObject *owner, const QString &objectPath)
{
    Target target{owner, {}, -1};
    if (objectPath.isEmpty())
        return target;
    const QStringList parts = objectPath.split(u'.');
    // Shared by both loops: the second goes on at the first part that was no component name. From
    // there on no component is looked for, and a component name wins over a property of the same
    // name.
    qsizetype i = 0;
    // Component names first, each within the one found before, for as long as they are found.
    for (; i < parts.size(); ++i) {
        QObject *found = findNamed(target.object, parts[i].trimmed());
        if (!found)
            break;
        target.object = found;
    }
    // The rest: object properties, the last one possibly an indexed list.
    static const QRegularExpression indexed(QStringLiteral("^\\s*(\\w+)\\s*(?:\\[\\s*(\\d+)\\s*\\])?\\s*$"));
    for (; i < parts.size(); ++i) {
        // A list item has no parts below it, so anything that follows an indexed list makes the
        // path invalid.
        if (!target.collection.isEmpty())
            return std::nullopt;
        const QRegularExpressionMatch m = indexed.match(parts[i]);
        if (!m.hasMatch())
            return std::nullopt;
        const QString name = m.captured(1).toLower();
        const bool hasIndex = m.capturedLength(2) > 0;
        if (hasIndex && isCollection(target.object, name)) {
            bool ok = false;
            // The pattern admits digits only, so the index cannot be negative. toInt still fails
            // on a number too large for an int, such as 9999999999.
            target.index = m.captured(2).toInt(&ok);
            if (!ok)
                return std::nullopt;
            target.collection = name;
            continue;
        }
        // An index is accepted only for the lists known to isCollection; on any other property it
        // makes the path invalid.
        const int p = propertyIndex(target.object, name);
        if (p < 0 || hasIndex)
            return std::nullopt;
        const QVariant v = target.object->metaObject()->property(p).read(target.object);
        // Only a property that holds an object can be followed. A number, a text or a null pointer
        // ends the search without a target.
        QObject *next = v.value<QObject *>();
        if (!next)
            return std::nullopt;
        target.object = next;
    }
    return target;
}

// The class library's colour names, as TColor values (0x00BBGGRR).
std::optional<qint64> colourByName(const QString &name)
{
    static const std::pair<const char *, qint64> colours[] = {
        {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},  {"clOlive", 0x008080},
        {"clNavy", 0x800000},    {"clPurple", 0x800080}, {"clTeal", 0x808000},   {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},    {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
        {"clNone", 0x1FFFFFFF},  {"clDefault", 0x20000000},
    };
    for (const auto &[n, v] : colours) {
        if (name.compare(QLatin1StringView(n), Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

// Decimal, "$" hexadecimal, a colour name, or "#" hexadecimal.
std::optional<qint64> parseInteger(const QString &value)
{
    bool ok = false;
    qint64 n = value.toLongLong(&ok, 10);
    if (ok)
        return n;
    if (value.startsWith(u'$')) {
        n = value.mid(1).toLongLong(&ok, 16);
        if (ok)
            return n;
    }
    if (auto c = colourByName(value))
        return c;
    if (value.startsWith(u'#')) {
        n = value.mid(1).toLongLong(&ok, 16);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// Red is the lowest byte, so "$0000FF" is red and "$FF0000" blue. The same holds for values
// written with "#", which here do not follow the red-first order of HTML.
QColor colourFromTColor(qint64 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Sets the main text by type, since Qt has different setters for it. An action is no widget and is
// tested first. The window title comes last, so that a label or button shown as a window still
// gets its own text. Other widgets give false.
bool setText(QObject *object, const QString &text)
{
    if (auto *a = qobject_cast<QAction *>(object)) {
        a->setText(text);
        return true;
    }
    if (auto *w = qobject_cast<QWidget *>(object)) {
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(text);
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(text);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(text);
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->setPlainText(text);
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            t->setPlainText(text);
        else if (w->isWindow())
            w->setWindowTitle(text);
        else
            return false;
        return true;
    }
    return false;
}

// Items have only one thing to translate, their text, under the name "caption" or "text". Each
// branch checks the upper bound of the index, because a script may name more entries than the list
// holds now.
bool applyToItem(const Target &target, const QString &property, const QString &value)
{
    const QString prop = property.toLower();
    if (prop != u"caption" && prop != u"text")
        return false;
    if (target.collection == u"columns") {
        // The cast cannot fail here: resolve sets "columns" only after isCollection has found a
        // tree widget.
        auto *tree = qobject_cast<QTreeWidget *>(target.object);
        if (target.index >= tree->columnCount())
            return false;
        tree->headerItem()->setText(target.index, value);
        return true;
    }
    // Only top-level entries can be reached, and of these the text in column 0. topLevelItem
    // returns null for an index past the end.
    if (auto *tree = qobject_cast<QTreeWidget *>(target.object)) {
        QTreeWidgetItem *item = tree->topLevelItem(target.index);
        if (!item)
            return false;
        item->setText(0, value);
        return true;
    }
    if (auto *list = qobject_cast<QListWidget *>(target.object)) {
        QListWidgetItem *item = list->item(target.index);
        if (!item)
            return false;
        item->setText(value);
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(target.object)) {
        if (target.index >= combo->count())
            return false;
        combo->setItemText(target.index, value);
        return true;
    }
    return false;
}

// Handles the names that have no Qt property of the same meaning first and leaves the rest to the
// meta-object. The owner is needed only for values that are themselves paths to an object.
bool applyToObject(QObject *owner, QObject *object, const QString &property, const QString &value)
{
    const QString prop = property.toLower();
    // The old names that Qt spells differently.
    if (prop == u"caption" || prop == u"lines")
        return setText(object, value);
    if (prop == u"hint")
        return object->setProperty("toolTip", value);
    if (prop == u"color") {
        auto *w = qobject_cast<QWidget *>(object);
        const std::optional<qint64> c = parseInteger(value);
        if (!w || !c)
            return false;
        // Changes one role in a copy of the palette and keeps the other colours. Without the
        // automatic fill a child widget would go on showing its parent's background.
        QPalette palette = w->palette();
        palette.setColor(w->backgroundRole(), colourFromTColor(*c));
        w->setPalette(palette);
        w->setAutoFillBackground(true);
        return true;
    }

    const int p = propertyIndex(object, property);
    if (p < 0)
        return false;
    QMetaProperty meta = object->metaObject()->property(p);
    if (!meta.isWritable())
        return false;
    switch (meta.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const std::optional<qint64> n = parseInteger(value);
        // The number is handed over as a 64-bit value, and Qt converts it to the type of the
        // property. Text that parseInteger does not accept leaves the property unchanged.
        return n && meta.write(object, QVariant::fromValue(*n));
    }
    case QMetaType::Bool:
        if (value.compare(u"true", Qt::CaseInsensitive) == 0)
            return meta.write(object, true);
        if (value.compare(u"false", Qt::CaseInsensitive) == 0)
            return meta.write(object, false);
        return false;
    case QMetaType::QStringList:
        return meta.write(object, value.split(u'\n'));
    case QMetaType::QObjectStar: {
        // The path starts at the owner, not at the object being changed. If it leads nowhere or to
        // a list item, a null pointer is written, which clears the reference.
        const std::optional<Target> t = resolve(owner, value);
        return meta.write(object, QVariant::fromValue(t && t->collection.isEmpty() ? t->object : nullptr));
    }
    default:
        return meta.write(object, value); // Qt converts text to the property's type, or refuses
    }
}

} // namespace

// Blank lines and lines starting with ";" are dropped and the order is kept, so a later line for
// the same property wins. A section that appears twice gives the lines of both parts. An empty
// language selects the lines before the first header.
QStringList sectionLines(const QStringList &script, const QString &language)
{
    const QString wanted = language.toLower();
    QStringList lines;
    QString section; // lines before the first header belong to the nameless section
    for (const QString &raw : script) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // For "[DE]" the bracket closes at 3, so mid(1, 2) gives "DE", compared as "de".
            // Without a closing bracket the rest of the line is the name; text after the bracket
            // is ignored.
            section = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).toLower();
            continue;
        }
        if (section == wanted)
            lines << line;
    }
    return lines;
}

// Example: "List1.Items[0].Text='A=B'" splits at the first "=", so the value may contain more of
// them. The last dot then divides the path into "List1.Items[0]" and "Text". A path without a dot
// names a property of the owner: "Caption=Hello" sets the title of a plain window.
bool applyScriptLine(QWidget *owner, const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false; // the whole line is a value with no path
    const QString path = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    // Quotes keep spaces at the ends of a value, since the trimming was done before they are
    // removed. The size test keeps a single quote mark from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
        value = value.mid(1, value.size() - 2);
    value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));

    const qsizetype dot = path.lastIndexOf(u'.');
    const QString property = path.mid(dot + 1).trimmed();
    const QString objectPath = dot < 0 ? QString() : path.left(dot).trimmed();
    if (property.isEmpty())
        return false;
    try {
        const std::optional<Target> target = resolve(owner, objectPath);
        if (!target)
            return false;
        if (!target->collection.isEmpty())
            return applyToItem(*target, property, value);
        return applyToObject(owner, target->object, property, value);
    } catch (...) {
        return false; // a bad line never ends the program
    }
}

namespace {

// Visits an object before its children and stops everywhere as soon as visit returns true. The
// loop runs over the live child list, so visit must not add or remove children.
template <class Fn> bool walk(QObject *object, Fn &&visit)
{
    if (visit(object))
        return true;
    for (QObject *child : object->children()) {
        if (walk(child, visit))
            return true;
    }
    return false;
}

// Starts from the top-level widgets, so an object that does not hang below one of them is not
// reached.
template <class Fn> void walkApplication(Fn &&visit)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (walk(top, visit))
            return;
    }
}

} // namespace

// Returns the first one met, or null without one: each visited object overwrites sync, and it
// stays set only where the walk stops.
TMultilanguageSync *findMultilanguageSync()
{
    TMultilanguageSync *sync = nullptr;
    walkApplication([&](QObject *o) {
        sync = qobject_cast<TMultilanguageSync *>(o);
        return sync != nullptr;
    });
    return sync;
}

// The owner is also the QObject parent, so the component is deleted with it and the walk over the
// widgets can find it.
TMultilanguage::TMultilanguage(QWidget *owner) : QObject(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("Lng"));
}

// The language is kept here even when a sync object takes over, as the fallback for a time without
// one. With a sync object its setLanguage does the translating, for this component too if the walk
// reaches it.
void TMultilanguage::setLanguage(const QString &language)
{
    m_language = language;
    if (TMultilanguageSync *sync = findMultilanguageSync())
        sync->setLanguage(language);
    else
        translate();
}

QString TMultilanguage::language() const
{
    if (TMultilanguageSync *sync = findMultilanguageSync())
        return sync->language();
    return m_language;
}

// Applies the new script at once in the language now in force, so no separate call to translate()
// is needed.
void TMultilanguage::setScript(const QStringList &lines)
{
    m_script = lines;
    translate();
}

// Writes only what the section names. Texts set by an earlier language stay where the new section
// has no line for them, so each section should name the same properties. The signal comes after
// the last line, when receivers can read the finished texts.
void TMultilanguage::translate()
{
    if (!m_owner)
        return;
    for (const QString &line : sectionLines(m_script, language()))
        applyScriptLine(m_owner, line);
    emit translated();
}

TMultilanguageSync::TMultilanguageSync(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("LngSync"));
}

// The language must be stored before the walk, because each translate() asks for it again through
// language().
void TMultilanguageSync::setLanguage(const QString &language)
{
    m_language = language;
    // Every script component of the application; the children of one are not searched.
    std::function<void(QObject *)> visit = [&](QObject *o) {
        if (auto *lng = qobject_cast<TMultilanguage *>(o)) {
            lng->translate();
            return;
        }
        for (QObject *child : o->children())
            visit(child);
    };
    for (QWidget *top : QApplication::topLevelWidgets())
        visit(top);
}

} // namespace Pendrel
