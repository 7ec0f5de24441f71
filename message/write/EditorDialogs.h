#pragma once
#include <functional>
// The small dialogs of the mail editor and of the preview: hyperlink, picture, HTML code, the password
// of the body encryption and the read-receipt question. Each is made for one use by its caller.
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QButtonGroup;
class QLabel;

// The anchor of a link; empty when the address is empty or of a kind that runs or carries content
// ("javascript:", "vbscript:", "data:", "file:").
QString BuildHyperlinkTag(const QString &address, const QString &name);
// The picture tag of the picture dialog: percent 100 gives no width.
QString BuildImageTag(const QString &alt, const QString &url, int percent);

class TfmInsertHyperlink : public QDialog
{
    Q_OBJECT
public:
    explicit TfmInsertHyperlink(QWidget *parent = nullptr);
    QString result() const;
    QComboBox *cbTyp;
    QLineEdit *eLink;
    QLineEdit *eName;
};
// The anchor HTML, or empty (cancelled or refused).
QString InsertHyperlinkDialog(QWidget *parent);

class TfmXEDialogHTMLCode : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogHTMLCode(QWidget *parent = nullptr);
    QPlainTextEdit *RichEdit1;
};

class TfmXEDialogPassWordSynchron : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogPassWordSynchron(QWidget *parent = nullptr);
    void accept() override; // "Ok" with nothing typed does not close
    QLineEdit *editPasswort;
    QCheckBox *showPlain;
};
// The password (1 to 56 characters), or empty.
QString AskSyncPassword(QWidget *parent);

class TfmXEDialogAnswerAsk : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAnswerAsk(const QString &sender, QWidget *parent = nullptr);
    int choice() const;
    QButtonGroup *rgAsk;
    QLabel *label;
};
// 0 none, 1 send now, 2 into the outbox, 3 never ask again; -1 cancelled.
using TAnswerAskQuestion = int (*)(const QString &sender, QWidget *parent);
int AskReadReceipt(const QString &sender, QWidget *parent);

// The folder of a file whose text was inserted becomes "Path Insert Text" (kept in Options9.ini), where
// the next insertion of a text starts.
void RememberInsertTextFolder(const QString &file);
// The bytes of a text file chosen for inserting; false, after saying why, when it holds more than limit
// bytes or cannot be read.
bool ReadInsertedTextFile(const QString &file, qint64 limit, QByteArray &bytes);

// The picture dialog: chooses a file, then the size; the picture tag or empty. place, when given, makes
// a chosen file usable (a copy in the editor's folder) and gives the path to use; *used gets the path
// the tag names.
QString InsertImageDialog(QWidget *parent, const QString &file = QString(),
                          const std::function<QString(const QString &)> &place = {}, QString *used = nullptr);
class TEditorFolder;
class QToolBar;
class QVBoxLayout;
// The frame of the editor's settings pages (templates, text blocks): the bold caption, the hint and a
// text-only tool bar under them, already in the layout; the list goes below it.
QToolBar *SettingsPageHead(QDialog *page, QVBoxLayout *layout, const QString &caption, const QString &hint,
                           const char *barName);
// "Schließen" at the bottom right, closing the page.
void SettingsPageCloseRow(QDialog *page, QVBoxLayout *layout);
// "Bild": the user picks a picture file, the editor's folder gets its own copy (a message only ever carries
// pictures placed there), the picture dialog its size; the tag naming the copy, or empty.
QString PlacePictureDialog(QWidget *parent, TEditorFolder &folder);
