#pragma once
// "Eigenschaften" of a folder (its file, size and last write) or of a message (header values, size,
// the raw text and its recipients).
#include <QByteArray>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TIdMessage;

class TfmXEDialogProperty : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogProperty(QWidget *owner = nullptr);

    // The folder page for the folder file with that base name and the number of listed messages.
    void SetPropertyOrdner(const QString &baseName, int count);
    // The message pages.
    void SetPropertyMail(const TIdMessage &msg, const QString &folderName, const QByteArray &rawLines);

    QTabWidget *PageControl;
    QWidget *tsOrdner, *tsMail, *tsDetail, *tsAn;
    QLabel *LOrdner, *lAnzahlMails, *LLastFileAccess, *LFileSize;
    QLineEdit *LOrdnerIn; // a path of any length: it scrolls and never widens the window
    QLabel *LSubject, *LFrom, *LMailOrdner, *LSize, *LDate, *LMailer;
    QLabel *imgOrdner, *imgMail; // the pictures of the two "Allgemein" pages
    QPlainTextEdit *MemoRaw, *MemoAn;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPages(const QList<QWidget *> &pages);
};
