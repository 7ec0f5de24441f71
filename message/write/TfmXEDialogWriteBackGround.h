#pragma once
// "Hintergrundbild": the editor's choice of a background picture, one of the program's own (written to
// a temporary JPEG file on OK) or a picture file the user browses to.
#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

class TfmXEDialogWriteBackGround : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogWriteBackGround(QWidget *parent = nullptr);

    // The program's pictures, in the order of the list.
    static QStringList BuiltInNames();
    // The JPEG bytes of a built-in picture ("Mail" ... "Clouds"); empty for another name.
    static QByteArray BuiltInPicture(const QString &name);

    // OK: a built-in entry is written to a unique temporary file (deleted at program end), which becomes
    // the selected entry. False when it could not be written.
    bool okClicked();
    // The path the editor takes after OK.
    QString picture() const;

    QComboBox *cb = nullptr;
    QPushButton *BtnBrowse = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
};

// Runs the dialog; the chosen picture's path, or empty when cancelled.
QString ChooseBackgroundPicture(QWidget *parent);
