/*
 * Builds the numbered icon tables from the program's resources and turns the stored scheme index
 * into a palette for the whole application. A table first records only file paths; a picture
 * becomes an icon when it is first asked for and is then kept. The disabled tables draw theirs
 * from the enabled table of the same size. The module's constructor fills the tables, reads the
 * symbol settings and keeps the desktop's palette, so it has to run before a scheme is applied.
 */
#include "shell/base/TfmDataModule.h"

#include "core/UnitMainIni.h"
#include "core/UnitStates.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

static void initIconResources()
{
    // The macro cannot be used inside a namespace, hence this plain static function. It makes the
    // icon files reachable under ":/icons" even when they are linked in from a static library.
    Q_INIT_RESOURCE(icons);
}

TfmDataModule *fmDataModule = nullptr;
TfmDataModule48 *fmDataModule48 = nullptr;

QIcon TImageList::icon(int index) const
{
    // Icons already made or given through setIcon come first, so a set icon wins over the file of
    // the same number.
    if (auto it = m_icons.constFind(index); it != m_icons.constEnd())
        return it.value();
    QIcon made;
    if (m_disabledOf) {
        if (!m_disabledOf->has(index))
            return {};
        // Rendered at the other table's size: number 7 of PIDis24 is the 24 pixel picture 7 in its
        // disabled look.
        made = QIcon(m_disabledOf->icon(index).pixmap(m_disabledOf->size(), m_disabledOf->size(), QIcon::Disabled));
    } else if (auto file = m_files.constFind(index); file != m_files.constEnd()) {
        made = QIcon(file.value());
    } else {
        // A miss is not remembered, so a number that a later loadSet brings is still found.
        return {};
    }
    m_icons.insert(index, made);
    return made;
}

QPixmap TImageList::pixmap(int index) const
{
    return icon(index).pixmap(m_size, m_size);
}

QList<int> TImageList::numbers() const
{
    // Numbers from files or from the enabled table, joined by those that exist only through
    // setIcon; a number in both appears once.
    QList<int> all = m_disabledOf ? m_disabledOf->numbers() : m_files.keys();
    for (auto it = m_icons.constBegin(); it != m_icons.constEnd(); ++it)
        if (!all.contains(it.key()))
            all.append(it.key());
    std::sort(all.begin(), all.end());
    return all;
}

void TImageList::loadSet(const QString &set, int pictureSize)
{
    const QDir dir(QStringLiteral(":/icons/%1/%2").arg(set).arg(pictureSize));
    const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString &file : files) {
        bool ok = false;
        // The base name is the icon number: "12.png" becomes 12, while a name that is not a whole
        // number is skipped.
        const int number = QFileInfo(file).completeBaseName().toInt(&ok);
        if (ok) {
            m_files.insert(number, dir.filePath(file));
            // Drops an icon made earlier under this number, which would otherwise hide the new
            // file.
            m_icons.remove(number);
        }
    }
}

void TImageList::loadDisabledOf(const TImageList &enabled)
{
    // Only the address is kept and numbers are looked up at use, so the other table may be filled
    // before or after this call. From here on the table's own files are no longer consulted.
    m_disabledOf = &enabled;
    m_icons.clear();
}

TfmDataModule::TfmDataModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("fmDataModule"));
    initIconResources();
    ToolbarImages.loadSet(QStringLiteral("tb"), 16);
    ToolbarImages24.loadSet(QStringLiteral("tb"), 24);
    ToolbarImages32.loadSet(QStringLiteral("tb"), 32);
    PIDis16.loadDisabledOf(ToolbarImages);
    PIDis24.loadDisabledOf(ToolbarImages24);
    PIDis32.loadDisabledOf(ToolbarImages32);
    NavBarImageList16.loadSet(QStringLiteral("nav"), 16);
    NavBarImageList24.loadSet(QStringLiteral("nav"), 24);
    ImageListOrdner.loadSet(QStringLiteral("folder"), 16);
    MailListImages.loadSet(QStringLiteral("list"), 16);

    // The symbol size and captions of the tool bars.
    ReadSymbolSettings(GetMainIniName());

    // Has to be taken before applyAppStyle replaces the application's palette; paletteOf hands it
    // out for the first entry.
    m_desktopPalette = QApplication::palette();
    if (!fmDataModule)
        fmDataModule = this;
}

TfmDataModule::~TfmDataModule()
{
    // A second module never took the pointer, so its end must not clear the first one's.
    if (fmDataModule == this)
        fmDataModule = nullptr;
}

const TImageList &TfmDataModule::toolbarImages(int size) const
{
    return size == 32 ? ToolbarImages32 : size == 24 ? ToolbarImages24 : ToolbarImages;
}

const TImageList &TfmDataModule::disabledImages(int size) const
{
    return size == 32 ? PIDis32 : size == 24 ? PIDis24 : PIDis16;
}

QList<TAppStyleEntry> TfmDataModule::GetStyleList()
{
    // The position is what the settings store: index 3 gives scheme 20. Inserting or reordering
    // entries would change the scheme of existing settings, so new ones belong at the end.
    return {
        {QStringLiteral("Standard"), 8},
        {QStringLiteral("Windows 7"), 11},
        {QStringLiteral("Windows 8"), 16},
        {QStringLiteral("Windows 10"), 20},
        {QStringLiteral("Office 2016 White"), 21},
        {QStringLiteral("Office 2016 Gray"), 22},
        {QStringLiteral("Office Blue"), 0},
        {QStringLiteral("Office Silver"), 1},
        {QStringLiteral("Office Olive"), 2},
        {QStringLiteral("Office Classic"), 3},
        {QStringLiteral("Office Luna"), 4},
        {QStringLiteral("Office Obsidian"), 5},
    };
}

int TfmDataModule::GetAppStyle(int appStyleIndex)
{
    const QList<TAppStyleEntry> list = GetStyleList();
    // The version-dependent choice of the first entry has no meaning here: it follows the desktop.
    if (appStyleIndex <= 0 || appStyleIndex >= list.size())
        return list.first().tmsStyle;
    return list.at(appStyleIndex).tmsStyle;
}

int TfmDataModule::GetAppStyle()
{
    return GetAppStyle(States.AppStyleIndex);
}

namespace {

struct SchemeColours
{
    int style;
    // Written without an alpha byte; QColor ignores it when made from a QRgb and gives an opaque
    // colour.
    QRgb window, button, base, alternate, highlight, text;
};

// Window, button, list, alternate row, selection and text colours of each scheme.
constexpr SchemeColours kSchemes[] = {
    {11, 0xF0F0F0, 0xE8E8E8, 0xFFFFFF, 0xF5F9FD, 0x3399FF, 0x000000},
    {16, 0xFFFFFF, 0xF0F0F0, 0xFFFFFF, 0xF7F7F7, 0x26A0DA, 0x000000},
    {20, 0xFFFFFF, 0xE1E1E1, 0xFFFFFF, 0xF5F5F5, 0x0078D7, 0x000000},
    {21, 0xFFFFFF, 0xF3F3F3, 0xFFFFFF, 0xF8F8F8, 0x2B579A, 0x262626},
    {22, 0xD4D4D4, 0xE6E6E6, 0xF0F0F0, 0xE3E3E3, 0x2B579A, 0x262626},
    {0, 0xC3DAF9, 0xDDECFE, 0xFFFFFF, 0xEEF5FF, 0x316AC5, 0x000000},
    {1, 0xE3E3EE, 0xF3F3F7, 0xFFFFFF, 0xF2F2F7, 0x8E8EAE, 0x000000},
    {2, 0xEDF0D6, 0xF4F7DE, 0xFFFFFF, 0xF6F8EA, 0x93A070, 0x000000},
    {3, 0xD4D0C8, 0xD4D0C8, 0xFFFFFF, 0xF0EEEA, 0x0A246A, 0x000000},
    {4, 0xD5E4F2, 0xE3EFFF, 0xFFFFFF, 0xF0F6FD, 0x3D79C4, 0x15428B},
    {5, 0x535353, 0x6E6E6E, 0x3C3C3C, 0x464646, 0x9AB3D5, 0xF0F0F0},
};

} // namespace

QPalette TfmDataModule::paletteOf(int tmsStyle) const
{
    for (const SchemeColours &s : kSchemes) {
        if (s.style != tmsStyle)
            continue;
        // This constructor derives the remaining roles and the disabled shades from the button and
        // window colours; the lines below replace what the scheme names itself.
        QPalette p(QColor(s.button), QColor(s.window));
        p.setColor(QPalette::Base, QColor(s.base));
        p.setColor(QPalette::AlternateBase, QColor(s.alternate));
        p.setColor(QPalette::Highlight, QColor(s.highlight));
        p.setColor(QPalette::HighlightedText, QColor(0xFFFFFF));
        // The disabled group is left out, so greyed text keeps its derived shade instead of
        // looking enabled.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Active, role, QColor(s.text)), p.setColor(QPalette::Inactive, role, QColor(s.text));
        return p;
    }
    // Reached by scheme 8, which has no row in the table, and by any unknown number.
    return m_desktopPalette;
}

void TfmDataModule::applyAppStyle()
{
    const int style = GetAppStyle();
    // Without a widget application there is no style or palette to set, but the scheme is still
    // recorded and announced.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(paletteOf(style));
        // Every window takes the new colours now, not at the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    }
    // Stored before the signal, so a slot that asks appliedStyle() gets the new scheme.
    m_appliedStyle = style;
    emit appStyleChanged(style);
}

TfmDataModule48::TfmDataModule48(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("fmDataModule48"));
    initIconResources();
    ToolbarImages48.loadSet(QStringLiteral("tb"), 48);
    PIDis48.loadDisabledOf(ToolbarImages48);
    if (!fmDataModule48)
        fmDataModule48 = this;
}

TfmDataModule *EnsureDataModule()
{
    // The application object becomes the parent and deletes the module at its end. The program's
    // own module, made earlier, is used when there is one.
    if (!fmDataModule)
        fmDataModule = new TfmDataModule(QCoreApplication::instance());
    return fmDataModule;
}

void SetActionImage(QAction *action, int image)
{
    if (!action)
        return;
    // The icon comes from the 24 pixel table. An icon does not tell its number, so that is kept
    // beside it as a property.
    action->setIcon(EnsureDataModule()->ToolbarImages24.icon(image));
    action->setProperty("imageIndex", image);
}

TfmDataModule48 *EnsureDataModule48()
{
    if (!fmDataModule48)
        fmDataModule48 = new TfmDataModule48(QCoreApplication::instance());
    return fmDataModule48;
}

void AssignToolbarImage48(QLabel *image, int index)
{
    if (image)
        image->setPixmap(EnsureDataModule48()->ToolbarImages48.pixmap(index));
}
