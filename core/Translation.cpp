#include "core/Translation.h"

#include "core/UnitMainIni.h"

#include "platform/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTranslator>
#include <QWidget>

#include <memory>
#include <vector>

qint32 LanguageIndex = 0;

namespace {

// Resource texts and form texts share one context: the German text is the key of the catalogue.
const char *const kContext = "Tolvar";

// The text properties a form translation looks at.
const char *const kTextProperties[] = {"windowTitle", "title",     "text",     "toolTip",
                                       "statusTip",   "whatsThis", "placeholderText"};

struct Ignore
{
    QByteArray className;
    QByteArray property; // empty: the whole class
};

QMutex g_ignoreMutex;
std::vector<Ignore> g_ignores;

QString g_catalogueFolder;
std::unique_ptr<QTranslator> g_translator;
// Qt's own catalogues (file, print and colour dialogs, the browser's menus): German whatever the system
// locale is, since the program's own texts are German at the source.
std::vector<std::unique_ptr<QTranslator>> g_qtTranslators;

void applyQtLanguage(bool english)
{
    // Dates and month names follow the interface language, never the C library's locale.
    QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                : QLocale(QLocale::German, QLocale::Germany));
    for (const auto &translator : g_qtTranslators)
        QCoreApplication::removeTranslator(translator.get());
    g_qtTranslators.clear();
    if (english || !QCoreApplication::instance())
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_de", "qtmultimedia_de", "qtwebengine_de"}) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QString::fromLatin1(name), folder)) {
            QCoreApplication::installTranslator(translator.get());
            g_qtTranslators.push_back(std::move(translator));
        }
    }
}

QByteArray originalKey(const char *property)
{
    return QByteArray("_tlv_orig_") + property;
}

// The first translation keeps each original (German) text on the object, so a later translation into
// another language starts from the source again.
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
    QVariant original = object->property(key.constData());
    if (!original.isValid()) {
        original = prop.read(object);
        object->setProperty(key.constData(), original);
    }
    const QString text = original.toString();
    if (!text.isEmpty())
        prop.write(object, Translated(text));
}

void translateList(QObject *object, const char *what, int count, const std::function<QString(int)> &get,
                   const std::function<void(int, const QString &)> &set)
{
    if (IsTranslationIgnored(object, what))
        return;
    const QByteArray key = originalKey(what);
    QVariant stored = object->property(key.constData());
    QStringList originals = stored.toStringList();
    if (!stored.isValid() || originals.size() != count) {
        originals.clear();
        for (int i = 0; i < count; ++i)
            originals.append(get(i));
        object->setProperty(key.constData(), originals);
    }
    for (int i = 0; i < count; ++i) {
        if (!originals.at(i).isEmpty())
            set(i, Translated(originals.at(i)));
    }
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
    } else if (auto combo = qobject_cast<QComboBox *>(object); combo && !combo->isEditable()) {
        translateList(
            combo, "itemText", combo->count(), [combo](int i) { return combo->itemText(i); },
            [combo](int i, const QString &text) { combo->setItemText(i, text); });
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
            QCoreApplication::removeTranslator(g_translator.get());
            g_translator.reset();
        }
        return;
    }
    if (g_translator)
        return; // English is in force already
    auto translator = std::make_unique<QTranslator>();
    const QStringList folders = {g_catalogueFolder, GetProgramFolder() + QStringLiteral("translations"),
                                 QStringLiteral(":/translations")};
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && translator->load(QStringLiteral("tolvar_en"), folder)) {
            QCoreApplication::installTranslator(translator.get());
            g_translator = std::move(translator);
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

bool IsTranslationIgnored(const QObject *object, const char *property)
{
    QMutexLocker lock(&g_ignoreMutex);
    for (const Ignore &ignore : g_ignores) {
        if (!object->inherits(ignore.className.constData()))
            continue;
        if (ignore.property.isEmpty() || (property && ignore.property == property))
            return true;
    }
    return false;
}

void RegisterTranslationIgnores()
{
    {
        QMutexLocker lock(&g_ignoreMutex);
        if (!g_ignores.empty())
            return;
    }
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
