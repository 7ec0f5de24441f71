/*
 * Takes the user through restoring folders from a backup: picking the ZIP, ticking folder files
 * and watching the extraction. RestoreBackupPart wraps each of these steps in a callback and hands
 * them to ZipRestore, which decides when each one runs. The selection dialog itself restores
 * nothing; its buttons only end exec(), after which checkedFiles() gives the choice.
 */
#include "store/TfmXEDialogRestore.h"

#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "store/Tfm8DialogZip.h"
#include "store/ZipBackup.h"
#include "store/ZipRestore.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

TfmXEDialogRestore::TfmXEDialogRestore(const QStringList &files, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogRestore"));
    setWindowTitle(QStringLiteral("Nachrichtenordner wiederherstellen"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setText(QStringLiteral("Wählen Sie die Ordner aus, die temporär wiederhergestellten werden sollen. Die "
                                   "Ordner werden unterhalb des Ordners \"%1\" angezeigt.\nKopieren Sie die "
                                   "Nachrichten, die Sie wiederherstellen wollen, in einen Ordner unterhalb des "
                                   "permanenten Ordners \"%2\".")
                        .arg(QStringLiteral("BackUp Ordner"), QStringLiteral("Ablage")));
    layout->addWidget(Label1);
    lvRestore = new QTreeWidget(this);
    lvRestore->setObjectName(QStringLiteral("lvRestore"));
    lvRestore->setRootIsDecorated(false);
    lvRestore->setHeaderLabels({QStringLiteral("Ordnername"), QStringLiteral("Dateiname")});
    lvRestore->header()->resizeSection(0, 150);
    for (const QString &file : files) {
        const QFileInfo info(file);
        // Files with another extension get no row and so can never be returned by checkedFiles().
        // The case is ignored, so "A.MS1" is listed too.
        if (info.suffix().compare(QLatin1String("ms1"), Qt::CaseInsensitive) != 0)
            continue;
        // The name is cut at the last dot only: "Kunden.alt.ms1" is listed as "Kunden.alt". The
        // second column keeps the file exactly as passed in, because checkedFiles() reads it back
        // from there.
        auto *item = new QTreeWidgetItem(lvRestore, {info.completeBaseName(), file});
        // Setting a state is also what makes the check box appear. Every row starts ticked, so
        // "Start" alone takes the whole backup.
        item->setCheckState(0, Qt::Checked);
    }
    layout->addWidget(lvRestore, 1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    layout->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    btnAll = new QPushButton(QStringLiteral("Alle"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnNone = new QPushButton(QStringLiteral("Keine"), this);
    btnNone->setObjectName(QStringLiteral("btnNone"));
    aRestore = new QPushButton(QStringLiteral("Start"), this);
    aRestore->setObjectName(QStringLiteral("aRestore"));
    aRestore->setEnabled(lvRestore->topLevelItemCount() > 0);
    aCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    aCancel->setObjectName(QStringLiteral("aCancel"));
    buttons->addWidget(btnAll);
    buttons->addWidget(btnNone);
    buttons->addStretch();
    buttons->addWidget(aRestore);
    buttons->addWidget(aCancel);
    layout->addLayout(buttons);

    // Both connections copy this lambda, as the local one ends with the constructor; it captures
    // nothing but the dialog pointer.
    const auto tick = [this](Qt::CheckState state) {
        for (int i = 0; i < lvRestore->topLevelItemCount(); ++i)
            lvRestore->topLevelItem(i)->setCheckState(0, state);
    };
    connect(btnAll, &QPushButton::clicked, this, [tick] { tick(Qt::Checked); });
    connect(btnNone, &QPushButton::clicked, this, [tick] { tick(Qt::Unchecked); });
    connect(aRestore, &QPushButton::clicked, this, &QDialog::accept);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    StyleForm(this);
}

QStringList TfmXEDialogRestore::checkedFiles() const
{
    QStringList files;
    for (int i = 0; i < lvRestore->topLevelItemCount(); ++i)
        if (lvRestore->topLevelItem(i)->checkState(0) == Qt::Checked)
            files << lvRestore->topLevelItem(i)->text(1);
    return files;
}

// Cancelling and choosing something that is not an existing file both give an empty string, so a
// caller cannot tell them apart.
QString ChooseBackupZip(QWidget *owner)
{
    TMyOpenDialog dialog(owner);
    dialog.setDirectory(ZipBackup::BackupFolder(GetMailRootFolder()));
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    dialog.setNameFilter(QStringLiteral("ZIP (*.zip)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString file = dialog.fileName();
    return QFileInfo(file).isFile() ? file : QString();
}

// The callbacks ask for the active window when they run, not here, so each dialog gets the window
// that is in front at that moment as its owner.
int RestoreBackupPart(int type)
{
    ZipRestore::Ui ui;
    ui.chooseZip = [] { return ChooseBackupZip(QApplication::activeWindow()); };
    ui.chooseFolders = [](const QStringList &files) -> std::optional<QStringList> {
        TfmXEDialogRestore window(files, QApplication::activeWindow());
        // No value means the user cancelled. "Start" with nothing ticked gives an empty list
        // instead, and the two must stay distinct.
        if (window.exec() != QDialog::Accepted)
            return std::nullopt;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QStringList checked = window.checkedFiles();
        QApplication::restoreOverrideCursor();
        return checked;
    };
    // The extraction shows itself in "Backup ausführen" (which closes itself at the end); its
    // "Abbrechen" stops it.
    auto window = std::make_shared<QPointer<Tfm8DialogZip>>();
    ui.extracting.started = [window](int files, qint64 bytes) {
        *window = new Tfm8DialogZip(QApplication::activeWindow());
        (*window)->setTotals(files, bytes);
        (*window)->show();
        // Lets the new window paint itself before the extraction takes over.
        QApplication::processEvents();
    };
    ui.extracting.step = [window](const QString &file, qint64 done, qint64 size, qint64 allDone, qint64 all) {
        // Without a window the extraction simply goes on, unseen.
        if (!*window)
            return true;
        (*window)->fileProgress(file, done, size);
        // The fraction covers all files: 50 of 200 bytes give 0.25. A total of zero gives 0.0 and
        // avoids the division.
        return (*window)->progress(all > 0 ? double(allDone) / double(all) : 0.0);
    };
    ui.extracting.ended = [window](bool ok) {
        if (!*window)
            return;
        (*window)->finish(ok);
        (*window)->close();
    };
    return ZipRestore::RestoreBackupPart(type, ui, FolderTree);
}
