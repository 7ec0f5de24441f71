/*
 * Lets the user choose a background picture, either a built-in one or a file from disk, and
 * returns it as a file name. The combo box holds the state: built-in names come first and file
 * paths are appended after them, so an entry's index tells its kind. On OK a built-in picture is
 * written to a temporary file whose path becomes the current entry, which picture() then reads.
 */
#include "message/write/TfmXEDialogWriteBackGround.h"

#include "core/FileTools.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// At file scope: the resource's init function is declared in the namespace the macro stands in.
static void initBackgroundResources()
{
    // Registers the pictures explicitly; if they are linked in from a static library, their
    // automatic registration can be dropped and the ":/backgrounds/" paths would not open.
    Q_INIT_RESOURCE(backgrounds);
}

TfmXEDialogWriteBackGround::TfmXEDialogWriteBackGround(QWidget *parent) : QDialog(parent)
{
    initBackgroundResources();
    setObjectName(QStringLiteral("fmXEDialogWriteBackGround"));
    setWindowTitle(QStringLiteral("Hintergrundbild"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    cb = new QComboBox(this);
    cb->setObjectName(QStringLiteral("cb"));
    cb->addItems(BuiltInNames());
    cb->setCurrentIndex(0);
    cb->setMinimumWidth(280);
    BtnBrowse = new QPushButton(QStringLiteral("Durchsuchen..."), this);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    row->addWidget(cb, 1);
    row->addWidget(BtnBrowse);
    layout->addLayout(row);
    const OkCancelButtons buttons = AddOkCancelRow(this, layout);
    BtnOK = buttons.ok;
    BtnOK->setText(QStringLiteral("OK"));
    BtnCancel = buttons.cancel;
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog closes only when okClicked succeeds; if a built-in picture cannot be written, it
    // stays open for another choice.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        if (okClicked())
            accept();
    });
    connect(cb, &QComboBox::currentTextChanged, this, [this](const QString &t) { BtnOK->setEnabled(!t.isEmpty()); });
    connect(BtnBrowse, &QPushButton::clicked, this, [this] {
        TMyOpenDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("GIF und JPEG (*.gif *.jpg *.jpeg)"), QStringLiteral("Bitmap (*.bmp)"),
                               QStringLiteral("PNG (*.png)"), QStringLiteral("TIFF (*.tiff *.tif)"),
                               QStringLiteral("Alle Dateien (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty() || !QFile::exists(dialog.fileName()))
            return;
        cb->addItem(dialog.fileName());
        cb->setCurrentIndex(cb->count() - 1);
    });
    StyleForm(this);
}

QStringList TfmXEDialogWriteBackGround::BuiltInNames()
{
    return {QStringLiteral("Mail"), QStringLiteral("Brush"), QStringLiteral("Earth"), QStringLiteral("Leaves"),
            QStringLiteral("Clouds")};
}

QByteArray TfmXEDialogWriteBackGround::BuiltInPicture(const QString &name)
{
    initBackgroundResources();
    if (!BuiltInNames().contains(name))
        return {};
    // Resource paths are case-sensitive; only the name is upper-cased, so "Earth" opens
    // ":/backgrounds/EARTH.jpg".
    QFile f(QStringLiteral(":/backgrounds/") + name.toUpper() + QStringLiteral(".jpg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TfmXEDialogWriteBackGround::okClicked()
{
    const int index = cb->currentIndex();
    // With five built-in names, indexes 0 to 4 are names and 5 upwards are paths. Index -1 means
    // no current entry, so the text is empty and OK is refused.
    if (index < 0 || index >= BuiltInNames().size())
        return !cb->currentText().isEmpty(); // a browsed file is used as it is
    const QByteArray jpeg = BuiltInPicture(cb->currentText());
    const QString file = UniqueFileName(GetTempDir() + cb->currentText() + QStringLiteral(".jpg"));
    QFile out(file);
    // The empty picture is tested first, so that open does not create a file for it.
    if (jpeg.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
        return false;
    out.close();
    // TempFileList may be null; the file is then used without being recorded.
    if (TempFileList)
        TempFileList->append(file);
    // Makes the path the current text, so picture() returns a file and not a name such as "Mail".
    cb->addItem(file);
    cb->setCurrentIndex(cb->count() - 1);
    return true;
}

QString TfmXEDialogWriteBackGround::picture() const
{
    return cb->currentText();
}

QString ChooseBackgroundPicture(QWidget *parent)
{
    TfmXEDialogWriteBackGround dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.picture() : QString();
}
