/*
 * Lets the user pick a directory and hands the chosen message positions of one folder to
 * StorageFiles for writing into a storage file there. The window keeps the directory, the file
 * name, the ids already in the file and the write result as members. OK runs two steps that share
 * these members: the first works out the file and reads its ids, the second writes with both. The
 * result stays readable through result() after the dialog has closed.
 */
#include "store/TfmXEDialogStorage.h"

#include "core/FolderTree.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TfmXEDialogStorage::TfmXEDialogStorage(QWidget *owner, TTreeNode *node, const QList<qint32> &positions)
    : QDialog(owner), m_node(node), m_positions(positions)
{
    setObjectName(QStringLiteral("TfmXEDialogStorage"));
    setWindowTitle(QStringLiteral("Nachrichten archivieren"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("Die von Ihnen ausgewählten Nachrichten werden in die Ablagedatei gesichert. "
                                           "Die gesicherten Nachrichten werden aus der Nachrichtenliste entfernt. Sie "
                                           "können diese Nachrichten wieder in das Programm zurückholen."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(new QLabel(QStringLiteral("Verzeichnis wählen:"), this));
    auto *row = new QHBoxLayout;
    eDir = new QLineEdit(this);
    eDir->setObjectName(QStringLiteral("eDir"));
    eDir->setReadOnly(true);
    row->addWidget(eDir, 1);
    auto *browse = new QPushButton(QStringLiteral("Durchsuchen..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    row->addWidget(browse);
    layout->addLayout(row);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("ProgressBar"));
    progress->hide();
    layout->addWidget(progress);
    const auto [ok, cancel] = AddOkCancelRow(this, layout);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The order matters: the load sets m_file and m_ids, which the write passes on. The file name
    // is worked out only now, so the directory may change freely until OK is pressed.
    connect(ok, &QPushButton::clicked, this, [this] {
        LoadStorageFile();
        WriteStorageFile();
        accept();
    });
    // The picker starts in the current directory, or in the documents folder if that one does not
    // exist. A cancelled picker leaves m_dir as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        QString path = QDir(m_dir).exists() ? m_dir : Platform::documentsFolder();
        if (SelectFolderDialog(path, true))
            setDirectory(path);
    });
    // A click into the folder field chooses the folder as the button does.
    m_browse = browse;
    eDir->installEventFilter(this);
    setDirectory(StorageFiles::DefaultStorageDir());
    TranslateForm(this);
    // The program's look (a smaller plain font), and the size and place of the last time.
    StyleForm(this);
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogStorage"), QSize(360, 260));
}

void TfmXEDialogStorage::setDirectory(const QString &dir)
{
    // m_dir ends in exactly one added slash at most: "D:/Ablage" becomes "D:/Ablage/", while
    // "D:/Ablage/" stays. The field shows the native separators, so read m_dir and not the field's
    // text.
    m_dir = dir.endsWith(u'/') ? dir : dir + u'/';
    eDir->setText(QDir::toNativeSeparators(m_dir));
}

void TfmXEDialogStorage::LoadStorageFile()
{
    if (!m_node || !m_node->data())
        return;
    m_file = StorageFiles::StorageFileOf(m_dir, m_node->data());
    m_ids = StorageFiles::LoadStorageIds(m_file);
}

void TfmXEDialogStorage::WriteStorageFile()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The bar counts messages: with 12 positions, a done of 3 shows a quarter. An empty list gives
    // a maximum of 0, which Qt draws as a busy bar.
    progress->setMaximum(int(m_positions.size()));
    progress->show();
    m_result = StorageFiles::WriteStorageFile(m_node, m_positions, m_file, m_ids, [this](int done, int) {
        progress->setValue(done);
        QApplication::processEvents();
    });
    QApplication::restoreOverrideCursor();
}

bool TfmXEDialogStorage::eventFilter(QObject *watched, QEvent *event)
{
    // The click is queued so that the mouse release is fully handled before the picker opens its
    // own event loop. The event still goes on to the base class, so the field reacts to it as
    // usual.
    if (watched == eDir && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_browse && m_browse->isEnabled())
        QMetaObject::invokeMethod(m_browse, &QPushButton::click, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}
