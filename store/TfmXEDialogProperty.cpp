/*
 * Shows the properties of either a folder or a message in one tabbed dialog. The constructor
 * builds all four pages but adds none as a tab; SetPropertyOrdner or SetPropertyMail then picks
 * its pages through showPages and fills their fields. One of the two has to be called before the
 * dialog is shown, or it has no tabs. The values are a snapshot taken at that call and do not
 * follow later changes.
 */
#include "store/TfmXEDialogProperty.h"

#include "core/FileTools.h"
#include "core/SystemTools.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "store/IdMessage.h"
#include "store/MailIndex.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A raw text of this many characters or more is left out of the details page: 999,999 are shown,
// 1,000,000 are not. The other fields are filled either way.
constexpr qsizetype kMaxRawShown = 1000000;

// The text can be selected with the mouse, so that a value can be copied out of the dialog. The
// caller still has to add the label to a layout.
QLabel *valueLabel(QWidget *page, const char *name)
{
    auto *label = new QLabel(page);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// An invalid time leaves the field empty. A valid one puts the day first: 5 March 2024, 14:07:09
// reads "05.03.2024 14:07:09".
QString dateTimeText(const QDateTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

} // namespace

TfmXEDialogProperty::TfmXEDialogProperty(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogProperty"));
    setWindowTitle(QStringLiteral("Eigenschaften"));
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);

    // Like the other three pages, this is a child of PageControl from the start, so it is freed
    // with the dialog even if it never becomes a tab.
    tsOrdner = new QWidget(PageControl);
    tsOrdner->setObjectName(QStringLiteral("tsOrdner"));
    auto *folderForm = new QFormLayout(tsOrdner);
    LOrdner = valueLabel(tsOrdner, "LOrdner");
    // The tool bar's 32-pixel pictures of a folder (71) and of a message (46) head the two pages.
    imgOrdner = new QLabel(tsOrdner);
    imgOrdner->setObjectName(QStringLiteral("imgOrdner"));
    imgOrdner->setPixmap(QPixmap(QStringLiteral(":/icons/tb/32/71.png")));
    folderForm->addRow(imgOrdner, LOrdner);
    folderForm->addRow(QStringLiteral("Dieser Mailordner enthält:"), lAnzahlMails = valueLabel(tsOrdner, "lAnzahlMails"));
    // Read-only and frameless, it reads like the labels beside it; the whole path can still be selected and
    // copied, and a long one does not make the window wider than its kept size.
    LOrdnerIn = new QLineEdit(tsOrdner);
    LOrdnerIn->setObjectName(QStringLiteral("LOrdnerIn"));
    LOrdnerIn->setReadOnly(true);
    LOrdnerIn->setFrame(false);
    LOrdnerIn->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    folderForm->addRow(QStringLiteral("Ordner gespeichert in:"), LOrdnerIn);
    folderForm->addRow(QStringLiteral("Letzter Zugriff"), LLastFileAccess = valueLabel(tsOrdner, "LLastFileAccess"));
    folderForm->addRow(QStringLiteral("Grösse"), LFileSize = valueLabel(tsOrdner, "LFileSize"));

    tsMail = new QWidget(PageControl);
    tsMail->setObjectName(QStringLiteral("tsMail"));
    auto *mailForm = new QFormLayout(tsMail);
    imgMail = new QLabel(tsMail);
    imgMail->setObjectName(QStringLiteral("imgMail"));
    imgMail->setPixmap(QPixmap(QStringLiteral(":/icons/tb/32/46.png")));
    mailForm->addRow(imgMail, LSubject = valueLabel(tsMail, "LSubject"));
    // Added without a caption, the sender spans both columns of the form.
    mailForm->addRow(LFrom = valueLabel(tsMail, "LFrom"));
    mailForm->addRow(QStringLiteral("Ordner:"), LMailOrdner = valueLabel(tsMail, "LMailOrdner"));
    mailForm->addRow(QStringLiteral("Grösse"), LSize = valueLabel(tsMail, "LSize"));
    mailForm->addRow(QStringLiteral("gesendet am:"), LDate = valueLabel(tsMail, "LDate"));
    mailForm->addRow(QStringLiteral("Mailprogramm:"), LMailer = valueLabel(tsMail, "LMailer"));

    tsDetail = new QWidget(PageControl);
    tsDetail->setObjectName(QStringLiteral("tsDetail"));
    auto *detailLayout = new QVBoxLayout(tsDetail);
    MemoRaw = new QPlainTextEdit(tsDetail);
    MemoRaw->setObjectName(QStringLiteral("MemoRaw"));
    MemoRaw->setReadOnly(true);
    detailLayout->addWidget(MemoRaw);

    tsAn = new QWidget(PageControl);
    tsAn->setObjectName(QStringLiteral("tsAn"));
    auto *toLayout = new QVBoxLayout(tsAn);
    MemoAn = new QPlainTextEdit(tsAn);
    MemoAn->setObjectName(QStringLiteral("MemoAn"));
    MemoAn->setReadOnly(true);
    toLayout->addWidget(MemoAn);

    auto *close = new QPushButton(QStringLiteral("Ok"), this);
    close->setObjectName(QStringLiteral("aOk"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    TranslateForm(this);
    // Its fonts before its first size: a size that changes during the show races the placing of the
    // window, and a window manager can keep the smaller one.
    StyleForm(this);
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogProperty"));
}

void TfmXEDialogProperty::showEvent(QShowEvent *event)
{
    StyleForm(this);
    QDialog::showEvent(event);
}

// Can be called repeatedly on one dialog, because clear() removes the tabs without deleting their
// pages. The tab order comes from the table below, not from the argument. Two entries share the
// caption "Allgemein", but no caller asks for both at once.
void TfmXEDialogProperty::showPages(const QList<QWidget *> &pages)
{
    PageControl->clear();
    const QList<QPair<QWidget *, QString>> all = {{tsOrdner, QStringLiteral("Allgemein")},
                                                 {tsMail, QStringLiteral("Allgemein")},
                                                 {tsDetail, QStringLiteral("Details")},
                                                 {tsAn, QStringLiteral("Gesendet an")}};
    // A page left out must be hidden explicitly: it is still a child of PageControl and would
    // otherwise be drawn on top of the tabs.
    for (const auto &[page, caption] : all) {
        if (pages.contains(page))
            PageControl->addTab(page, caption);
        else
            page->hide();
    }
}

// The count is shown as given; the folder file is not read to check it.
void TfmXEDialogProperty::SetPropertyOrdner(const QString &baseName, int count)
{
    showPages({tsOrdner});
    LOrdner->setText(baseName);
    lAnzahlMails->setText(QStringLiteral("%1 Mail(s)").arg(count));
    // The parts are joined without a separator, so the root folder has to end with one.
    const QString base = GetMailRootFolder() + baseName;
    // The .msc file wins when both exist. The .ms1 name is the fallback and is not tested, so the
    // path shown can name a file that does not exist.
    const QString path = QFileInfo::exists(base + QStringLiteral(".msc")) ? base + QStringLiteral(".msc")
                                                                          : base + QStringLiteral(".ms1");
    // The path as it names the file here (a lower-case copy would name none on a case-sensitive system).
    LOrdnerIn->setText(QDir::toNativeSeparators(path));
    // Setting the text leaves the cursor at its end, which would scroll a long path to its tail;
    // this brings its beginning into view.
    LOrdnerIn->setCursorPosition(0);
    LLastFileAccess->setText(dateTimeText(GetFileDateTime(path)));
    LFileSize->setText(InsertThousandSeparator(QString::number(GetFileSize(path)), u'.') + QStringLiteral(" Byte"));
}

// The header fields come from msg, the size and the raw text from rawLines. Nothing compares the
// two, so the caller must pass both from the same message.
void TfmXEDialogProperty::SetPropertyMail(const TIdMessage &msg, const QString &folderName, const QByteArray &rawLines)
{
    showPages({tsMail, tsDetail, tsAn});
    LSubject->setText(DecodeHeaderValue(msg.Subject()));
    LFrom->setText(DecodeHeaderValue(msg.From()));
    LMailOrdner->setText(folderName);
    const QString raw = Platform::fromAnsi(rawLines);
    // Whole, as the folder's size: "467 Byte", not the list's short "467 b".
    LSize->setText(InsertThousandSeparator(QString::number(raw.size()), u'.') + QStringLiteral(" Byte"));
    const QString date = msg.Date();
    // The date goes from header text to a day number and then to a QDateTime. A missing header is
    // caught first and gives an empty field without being parsed.
    LDate->setText(date.isEmpty() ? QString() : dateTimeText(DaysToDateTime(ParseMailDateDays(date.toLatin1()))));
    LMailer->setText(msg.header(QStringLiteral("X-Mailer")));
    MemoRaw->setPlainText(raw.size() < kMaxRawShown ? raw : QString());
    // Each group is a caption line, a value line and, except after the last, a line with one blank
    // as a gap. The captions stay when there is no value: without a Cc, "Copy:" is followed by an
    // empty line.
    MemoAn->setPlainText(QStringList{QStringLiteral("An: "), DecodeHeaderValue(msg.Recipients()), QStringLiteral(" "),
                                     QStringLiteral("Copy:"), DecodeHeaderValue(msg.CCList()), QStringLiteral(" "),
                                     QStringLiteral("BCC:"), DecodeHeaderValue(msg.header(QStringLiteral("Bcc")))}
                             .join(u'\n'));
}
