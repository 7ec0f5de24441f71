/*
 * Shows version, folder and system pages, and builds the support mail from the rows on display.
 * The tree on the left and the page stack share one index, so selecting a node switches the page.
 * The constructor builds the widgets, translates them and then fills both lists;
 * BuildSupportMail() later reads those lists back instead of collecting the data again. The button
 * and the support link both end in openMail(), which hands the mail to the opener installed
 * through SetSupportMailOpener(). Opener and attachment folder are shared by the whole program,
 * not kept per dialog.
 */
#include "shell/settings/TfmXEDialogInfo.h"

#include "core/FileTools.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"
#include "transport/accounts/TfmXESettingsAccount7.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, so the opener can be installed at any point of
// the start-up. As long as it is empty it tests false, which openMail() reads as "no editor".
SupportMailOpener &opener()
{
    static SupportMailOpener o;
    return o;
}

QString &attachmentFolder()
{
    static QString folder;
    return folder;
}

// The wait cursor covers just the opener call. Override cursors are stacked by Qt, so the set and
// the restore must stay paired on this path.
void openMail(const TSupportMail &mail)
{
    if (opener()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        opener()(mail);
        QApplication::restoreOverrideCursor();
        return;
    }
    NkDlg::Msg(QStringLiteral("Es steht kein Editor für neue Nachrichten zur Verfügung."), MsgDlgType::Error, mbOK);
}

// A small read-only viewer for the settings files of the folder list.
void showTextFile(QWidget *parent, const QString &file)
{
    // 4 * 1024 * 1024 is 4194304 bytes; of a longer file only the beginning is shown, which bounds
    // the memory and the time the text widget needs.
    constexpr qint64 kMaxShown = 4 * 1024 * 1024;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // The viewer is a window of its own and show() does not wait, so it has to live on the heap
    // and delete itself when it is closed.
    auto *viewer = new QDialog(parent, Qt::Window);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setObjectName(QStringLiteral("fmRawTextViewer"));
    viewer->setWindowTitle(QFileInfo(file).fileName());
    viewer->resize(700, 500);
    auto *column = new QVBoxLayout(viewer);
    auto *text = new QPlainTextEdit(viewer);
    text->setReadOnly(true);
    text->setPlainText(QString::fromUtf8(f.read(kMaxShown)));
    column->addWidget(text);
    viewer->show();
}

} // namespace

void SetSupportMailOpener(SupportMailOpener o)
{
    opener() = std::move(o);
}

void SetSupportAttachmentFolder(const QString &folder)
{
    attachmentFolder() = folder;
}

// An empty stored folder means "not set", so SetSupportAttachmentFolder() with an empty string
// goes back to the temp folder. "support" is appended without a separator, which GetTempDir()
// therefore has to supply.
QString SupportAttachmentFolder()
{
    if (!attachmentFolder().isEmpty())
        return attachmentFolder();
    return GetTempDir() + QStringLiteral("support");
}

TfmXEDialogInfo::TfmXEDialogInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogInfo"));
    setWindowTitle(QStringLiteral("Info über..."));
    resize(760, 480);
    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);
    TV = new QTreeWidget(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setRootIsDecorated(false);
    TV->setFixedWidth(180);
    // The order of the nodes must match the order of the Pages->addWidget() calls below: node 1,
    // "Verzeichnisse", shows page 1, LVFolder.
    for (const char *node : {"Info über...", "Verzeichnisse", "Systeminformationen"})
        new QTreeWidgetItem(TV, {QString::fromUtf8(node)});
    body->addWidget(TV);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    body->addWidget(Pages, 1);

    auto *about = new QWidget(Pages);
    auto *aboutColumn = new QVBoxLayout(about);
    auto *title = new QLabel(QStringLiteral("<h2>%1</h2>Mailprogramm").arg(ProgramTitle()), about);
    aboutColumn->addWidget(title);
    LVersion = new QLabel(about);
    LVersion->setObjectName(QStringLiteral("LVersion"));
    aboutColumn->addWidget(LVersion);
    auto *homepage = new QLabel(QStringLiteral("Homepage: <a href=\"%1\">%1</a>").arg(MakerHomepage()), about);
    homepage->setObjectName(QStringLiteral("LinkHomepage"));
    homepage->setOpenExternalLinks(true);
    aboutColumn->addWidget(homepage);
    auto *support = new QLabel(QStringLiteral("Fragen? <a href=\"mailto:%1\">%1</a>").arg(SupportAddress()), about);
    support->setObjectName(QStringLiteral("LinkSupport"));
    // External links are not switched on for this label, so a click arrives here and goes to the
    // program's own editor instead of the desktop's mail handler. m_lines stays empty until
    // BuildSupportMail() has run on this object.
    connect(support, &QLabel::linkActivated, this, [this] { openMail(BuildSupportRequest(m_lines)); });
    aboutColumn->addWidget(support);
    auto *credits = new QListWidget(about);
    credits->setObjectName(QStringLiteral("LBCredits"));
    credits->addItems(InfoCredits());
    aboutColumn->addWidget(credits, 1);
    Pages->addWidget(about);

    auto table = [this](const char *name, int width) {
        auto *t = new QTreeWidget(Pages);
        t->setObjectName(QString::fromLatin1(name));
        t->setHeaderLabels({QStringLiteral("Bezeichnung"), QStringLiteral("Verzeichnis")});
        t->setColumnWidth(0, width);
        t->setRootIsDecorated(false);
        Pages->addWidget(t);
        return t;
    };
    LVFolder = table("LVFolder", 180);
    LVSystem = table("LVSystem", 130);
    connect(LVFolder, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { openRow(LVFolder->indexOfTopLevelItem(item)); });
    connect(TV, &QTreeWidget::currentItemChanged, this, [this] {
        // Without a current item the index is -1, and the range check then leaves the page as it
        // is.
        const int page = TV->indexOfTopLevelItem(TV->currentItem());
        if (page >= 0 && page < Pages->count())
            Pages->setCurrentIndex(page);
    });

    auto *buttons = new QDialogButtonBox(this);
    BtnSend = buttons->addButton(QStringLiteral("Support-Mail erzeugen"), QDialogButtonBox::ActionRole);
    BtnSend->setObjectName(QStringLiteral("BtnSend"));
    buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnClose"));
    connect(BtnSend, &QPushButton::clicked, this, &TfmXEDialogInfo::BuildSupportMail);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    // Hidden by default; a caller that wants to offer the support mail turns it on with
    // setSendButtonVisible().
    BtnSend->setVisible(false);
    // Translation comes before the version text and the rows, so paths and system values are not
    // yet in the widgets when it runs.
    TranslateForm(this);

    LVersion->setText(QStringLiteral("Version: ") + ProgramVersion);
    FillFolderList();
    FillSystemList();
    // Done after the connect above, so the first selection already passes through the page switch.
    TV->setCurrentItem(TV->topLevelItem(0));
}

void TfmXEDialogInfo::setSendButtonVisible(bool visible)
{
    BtnSend->setVisible(visible);
}

// Clearing first lets the method be called again without doubling rows. Column 1 must hold the
// plain path, because openRow() and BuildSupportMail() read it back from there.
void TfmXEDialogInfo::FillFolderList()
{
    LVFolder->clear();
    for (const TInfoRow &row : InfoFolderRows())
        new QTreeWidgetItem(LVFolder, {row.first, row.second});
}

void TfmXEDialogInfo::FillSystemList()
{
    LVSystem->clear();
    for (const TInfoRow &row : InfoSystemRows())
        new QTreeWidgetItem(LVSystem, {row.first, row.second});
}

// A row outside the list gives a null item and is ignored. The suffix is the part after the last
// dot and is compared with case: "a.b.ini" opens, "a.INI" does not, and neither does a folder.
void TfmXEDialogInfo::openRow(int row)
{
    QTreeWidgetItem *item = LVFolder->topLevelItem(row);
    if (!item)
        return;
    const QString path = item->text(1);
    const QString suffix = QFileInfo(path).suffix();
    if (QFileInfo(path).isFile() && (suffix == QLatin1String("ini") || suffix == QLatin1String("txt")))
        showTextFile(this, path);
}

void TfmXEDialogInfo::BuildSupportMail()
{
    // Without an account the user is offered to set one up; with that hint switched off the mail is built.
    if (!CheckAccountsExist()) {
        NkDlg::Msg(QStringLiteral("Fehler: Kann Konto nicht finden."), MsgDlgType::Error, mbOK);
        return;
    }
    // The rows come from the lists, so the mail carries what the user sees, in the same order and
    // language.
    QList<TInfoRow> system, folders;
    for (int i = 0; i < LVSystem->topLevelItemCount(); ++i)
        system.append({LVSystem->topLevelItem(i)->text(0), LVSystem->topLevelItem(i)->text(1)});
    for (int i = 0; i < LVFolder->topLevelItemCount(); ++i)
        folders.append({LVFolder->topLevelItem(i)->text(0), LVFolder->topLevelItem(i)->text(1)});
    // The leading :: is needed, since the member of the same name hides the free function.
    const TSupportMail mail = ::BuildSupportMail(SupportAttachmentFolder(), system, folders);
    m_lines = mail.lines;
    // The dialog closes before the editor opens; mail is a local object and stays valid after
    // that.
    accept();
    openMail(mail);
}
