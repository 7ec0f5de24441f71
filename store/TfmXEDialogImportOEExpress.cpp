/*
 * Loads the folder index of an Outlook Express store, lists the messages of the folder picked, and
 * hands the text of each marked one to a spool writer. The list boxes and the index data are tied
 * by row number alone: a row in ListBox1 is an index into m_folders, a row in ListView1 an index
 * into m_messages. The constructor reads the folder index, ShowFolder replaces the messages and
 * the current file, and Finish reads from that same file. Finish runs on the window's own thread
 * and handles events as it goes, so closing the dialog meanwhile only raises a flag that the loop
 * checks.
 */
#include "store/TfmXEDialogImportOEExpress.h"

#include "core/MsgDlgTypes.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "platform/Registry.h"
#include "store/MailImport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Counts 1000 bytes to the kilobyte and rounds to the nearest: 1234567 bytes give 1235, shown with
// a dot between the thousands.
QString kiloText(qint64 bytes)
{
    return InsertThousandSeparator(QString::number(qRound64(double(bytes) / 1000.0)), u'.');
}

// Replaces each %NAME% by the environment variable of that name and cuts the result to 1024
// characters. A name that is not set stays in the text, percent signs included.
QString expandVariables(QString text)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    static const QRegularExpression var(QStringLiteral("%([^%]+)%"));
    QRegularExpressionMatch m;
    qsizetype from = 0;
    while ((m = var.match(text, from)).hasMatch()) {
        const QString value = env.value(m.captured(1), m.captured(0));
        text.replace(m.capturedStart(), m.capturedLength(), value);
        from = m.capturedStart() + value.size();
    }
    return text.left(1024);
}

} // namespace

QString GetOEStoreRoot()
{
    Platform::Registry reg(Platform::RegistryRoot::CurrentUser);
    QString root;
    if (reg.openKeyReadOnly(QStringLiteral("\\Software\\Microsoft\\Outlook Express")))
        root = reg.readString(QStringLiteral("Store Root"));
    // The identity is asked only when the program's own key is missing or names no folder. The ID
    // of the default user then becomes part of the next key's path, so an empty ID ends the
    // search.
    if (root.isEmpty() && reg.openKeyReadOnly(QStringLiteral("\\Identities"))) {
        const QString id = reg.readString(QStringLiteral("Default User ID"));
        if (!id.isEmpty()
            && reg.openKeyReadOnly(QStringLiteral("\\Identities\\") + id + QStringLiteral("\\Software\\Microsoft\\Outlook Express\\5.0")))
            root = reg.readString(QStringLiteral("Store Root"));
    }
    return root.isEmpty() ? QString() : expandVariables(root);
}

// The store path gets a closing slash because file names are simply appended to it. An empty path
// stays empty, which later skips reading the index instead of looking in the root directory.
TfmXEDialogImportOEExpress::TfmXEDialogImportOEExpress(const QString &storeFolder, QWidget *owner)
    : WizardFrame(owner, QStringLiteral("Import von Outlook Express (MBX - Format)"), QStringLiteral("Fertigstellen")),
      m_store(storeFolder.endsWith(u'/') || storeFolder.isEmpty() ? storeFolder : storeFolder + u'/'),
      m_currentFile(QStringLiteral("folders.dbx"))
{
    setObjectName(QStringLiteral("TfmXEDialogImportOEExpress"));
    QVBoxLayout *first = addPage(QStringLiteral("1. Schritt"),
                                 QStringLiteral("Wählen Sie den Ordner und markieren Sie die Nachrichten"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    first->addWidget(ListBox1);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setHeaderLabels({QStringLiteral("Von"), QStringLiteral("An"), QStringLiteral("Betreff"),
                                QStringLiteral("Datum"), QStringLiteral("Position"), QStringLiteral("Grösse")});
    first->addWidget(ListView1, 1);
    btnSelectAll = new QPushButton(QStringLiteral("Alle markieren"), this);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    first->addWidget(btnSelectAll);

    QVBoxLayout *finish = addPage(QStringLiteral("Import der markierten Nachrichten"),
                                  QStringLiteral("Die markierten Nachrichten werden übernommen. Dieser Vorgang kann "
                                                 "einige Minuten dauern. Bitte haben Sie Geduld..."));
    LMailCount = new QLabel(this);
    LMailCount->setObjectName(QStringLiteral("LMailCount"));
    LPosition = new QLabel(this);
    LPosition->setObjectName(QStringLiteral("LPosition"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    finish->addWidget(LMailCount);
    finish->addWidget(LPosition);
    finish->addWidget(ProgressBar1);
    finish->addStretch();

    connect(ListBox1, &QListWidget::currentRowChanged, this, &TfmXEDialogImportOEExpress::ShowFolder);
    connect(btnSelectAll, &QPushButton::clicked, this, [this] {
        ListView1->setFocus();
        ListView1->selectAll();
    });
    // When Finish finds nothing marked the dialog stays open, back on its first page.
    connect(btnFinish, &QPushButton::clicked, this, [this] {
        if (Finish())
            accept();
    });
    TranslateForm(this);
    StyleForm(this);
    showPage(0);

    if (!m_store.isEmpty()) {
        QString error;
        if (!Dbx::ReadIndex(m_store + m_currentFile, true, &m_folders, nullptr, &error))
            Services().messageBox(error, MsgKind::Error, mbOK);
    }
    // Added in the order of m_folders, since ShowFolder uses the list row as its index.
    for (const Dbx::FolderInfo &f : m_folders)
        ListBox1->addItem(f.name);
}

// Both the message data and the rows are cleared before anything can fail, so an invalid row, a
// folder without a file or a read error leaves an empty list and not the messages of the folder
// before. Row -1 arrives when the list has no current entry.
void TfmXEDialogImportOEExpress::ShowFolder(int row)
{
    m_messages.clear();
    ListView1->clear();
    if (row < 0 || row >= m_folders.size())
        return;
    m_currentFile = m_folders[row].fileName;
    if (m_currentFile.isEmpty())
        return;
    QString error;
    if (!Dbx::ReadIndex(m_store + m_currentFile, false, nullptr, &m_messages, &error)) {
        Services().messageBox(error, MsgKind::Error, mbOK);
        return;
    }
    const QLocale locale;
    for (const Dbx::MessageInfo &m : m_messages) {
        const QDateTime received = Dbx::FileTimeToLocalDateTime(m.received);
        // Each new item appends itself to the tree, which owns it. The rows must keep the order of
        // m_messages: turning on sorting in the view would make Finish fetch the wrong messages.
        new QTreeWidgetItem(ListView1, {m.senderName, m.recipient, m.subject,
                                        received.isValid() ? locale.toString(received, QLocale::ShortFormat) : QString(),
                                        QString::number(m.address), QString::number(m.size)});
    }
}

// Returns false only when no message is marked. A run that ends early, by cancel or write error,
// also returns true.
bool TfmXEDialogImportOEExpress::Finish()
{
    showPage(pageCount() - 1);
    m_cancel = false;
    QList<int> rows;
    // The rows are gathered before the loop starts handling events, so the set and the total stay
    // fixed. They come in list order, not in the order of clicking.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->isSelected())
            rows << i;
    if (rows.isEmpty()) {
        Services().messageBox(QStringLiteral("Sie haben keine Nachrichten ausgewählt!"), MsgKind::Information, mbOK);
        showPage(0);
        return false;
    }
    const QString folderName = QStringLiteral("OE ") + (ListBox1->currentItem() ? ListBox1->currentItem()->text() : QString());
    ProgressBar1->setMaximum(int(rows.size()));
    MailImport::SpoolWriter writer;
    m_running = true;
    int written = 0;
    const QString path = m_store + m_currentFile;
    for (int row : rows) {
        if (m_cancel)
            break;
        QApplication::processEvents();
        // The callback handles events too, so that a cancel can arrive in the middle of a long
        // message and not just between two.
        const QByteArray text = Dbx::ReadMessage(path, m_messages[row].address, &m_cancel, [this](qint64 next, qint64 size) {
            LPosition->setText(QStringLiteral("Position (kb): ") + kiloText(next) + QStringLiteral(" / ") + kiloText(size));
            QApplication::processEvents();
        });
        // A message that yields no text is passed over without being counted, and one during which
        // the user cancelled is dropped.
        if (!text.isEmpty() && !m_cancel) {
            if (writer.write(folderName, text, row).isEmpty()) {
                Services().messageBox(writer.error(), MsgKind::Error, mbOK);
                break;
            }
            ++written;
        }
        // The bar counts written messages, not tried ones. With 5 marked and one unreadable it
        // stops at "Mail 4 von 5"; setting it to the maximum after the loop fills the rest.
        ProgressBar1->setValue(written);
        LMailCount->setText(QStringLiteral("Mail %1 von %2").arg(written).arg(rows.size()));
        QApplication::processEvents();
    }
    m_running = false;
    ProgressBar1->setValue(ProgressBar1->maximum());
    return true;
}

void TfmXEDialogImportOEExpress::reject()
{
    // While Finish is still on the call stack the dialog must not close under it. The flag ends
    // its loop, and the dialog then closes through accept.
    if (m_running) {
        m_cancel = true;
        return;
    }
    WizardFrame::reject();
}
