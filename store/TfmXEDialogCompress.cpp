/*
 * Asks which folders to compact and starts the work, either on request or because a folder file
 * has outgrown a limit. CheckOrdnerSize compares the file with States.MaxFolderSize and, on a yes,
 * goes on to CompressOrdner, which shows the dialog and passes the choice to
 * TfmXEToolsCompressForm. The dialog itself only holds the choice.
 */
#include "store/TfmXEDialogCompress.h"

#include "core/FolderTree.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "store/TfmXEToolsCompressForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmXEDialogCompress::TfmXEDialogCompress(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogCompress"));
    setWindowTitle(QStringLiteral("Komprimieren"));
    auto *layout = new QVBoxLayout(this);
    auto *info = new QLabel(QStringLiteral("Komprimieren Sie regelmässig Ihre Ordner und geben ungenützten "
                                           "Festplattenspeicher frei. Ihre gelöschten Mails werden dauerhaft "
                                           "entfernt."),
                            this);
    info->setObjectName(QStringLiteral("Label1"));
    info->setWordWrap(true);
    layout->addWidget(info);

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("rg"));
    auto *boxLayout = new QVBoxLayout(box);
    rbCurrent = new QRadioButton(QStringLiteral("Aktuellen Ordner komprimieren"), box);
    rbCurrent->setObjectName(QStringLiteral("rgItem0"));
    rbAll = new QRadioButton(QStringLiteral("Alle Ordner komprimieren"), box);
    rbAll->setObjectName(QStringLiteral("rgItem1"));
    boxLayout->addWidget(rbCurrent);
    boxLayout->addWidget(rbAll);
    layout->addWidget(box);
    rg = new QButtonGroup(this);
    // The ids 0 and 1 are what itemIndex() returns and CompressOrdner tests, so a further choice
    // needs an id here and a branch there.
    rg->addButton(rbCurrent, 0);
    rg->addButton(rbAll, 1);
    rbCurrent->setChecked(true);

    const OkCancelButtons buttons = AddOkCancelRow(this, layout);
    aOk = buttons.ok;
    aOk->setText(QStringLiteral("OK"));
    aCancel = buttons.cancel;
    connect(aOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    // Its fonts before its first size: a size that changes during the show races the placing of the
    // window, and a window manager can keep the smaller one.
    StyleForm(this);
}

void TfmXEDialogCompress::showEvent(QShowEvent *event)
{
    StyleForm(this);
    QDialog::showEvent(event);
}

int TfmXEDialogCompress::itemIndex() const
{
    return rg->checkedId();
}

// An index without a button, anything but 0 or 1, leaves the selection as it is.
void TfmXEDialogCompress::setItemIndex(int index)
{
    if (QAbstractButton *button = rg->button(index))
        button->setChecked(true);
}

void CompressOrdner(QWidget *owner, TTreeNode *node)
{
    // The null test matters: if NodeArchivedFolders is null as well, a call without a node would
    // otherwise end here instead of offering all folders.
    if (node && node == NodeArchivedFolders)
        return;
    TfmXEDialogCompress dialog(owner);
    if (!node)
        dialog.setItemIndex(1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TfmXEToolsCompressForm form(owner);
    // Without a node the user can still switch to the current folder; then neither branch applies
    // and nothing is compacted.
    if (dialog.itemIndex() == 1) {
        form.CompressAllFiles(0, true);
    } else if (node) {
        form.showFolder(node);
        form.CompressFile(node, true);
    }
}

void CheckOrdnerSize(QWidget *mainWindow, TTreeNode *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    if (!data || States.MaxFolderSize == -1)
        return;
    const qint64 size = GetFileSizeInt(GetMailRootFolder() + data->sFileName + QStringLiteral(".ms1"));
    // A size of -1 means there is nothing to judge. The limit itself still passes: with a limit of
    // 1000, a file of 1000 bytes is left alone and one of 1001 leads to the question.
    if (size == -1 || size <= States.MaxFolderSize)
        return;
    bool doNotAsk = false;
    // Both placeholders are filled by one arg() call, so a "%2" inside a folder name stays as it
    // is. The size is grouped with dots, as in 1.234.567.
    const int answer = MessageDlgWithCheck(
        QStringLiteral("Information"),
        QStringLiteral("Der Ordner %1 ist %2 byte groß.\nWollen Sie diesen Ordner komprimieren?")
            .arg(data->sOrgText, InsertThousandSeparator(QString::number(size), QLatin1Char('.'))),
        MsgDlgType::Information, doNotAsk, 0, mrYes, mbYesNo);
    // The tick counts with either answer: yes with the tick still compacts this time, and later
    // calls end at the first test.
    if (doNotAsk)
        States.MaxFolderSize = -1;
    // Stored before the compaction dialog opens. Without OptionsIni the new value holds only in
    // States.
    if (OptionsIni)
        OptionsIni->writeInteger(QStringLiteral("Size"), QStringLiteral("Max FolderSize"), States.MaxFolderSize);
    if (answer == mrYes)
        CompressOrdner(mainWindow, node);
}
