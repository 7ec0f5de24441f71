/*
 * Builds the small modal dialogs around mail editing and turns their input into HTML tags, a
 * password or a choice number. The asking functions keep the dialog on the stack, run it with exec
 * and read its widgets afterwards; an empty string or -1 reports a cancelled dialog. Two tag
 * builders escape what was typed. A picture passes from the chooser through an optional placing
 * callback into the size dialog, and the editor variant then swaps the local path for a file URL.
 * Further functions read text files for insertion, remember their folder and frame settings pages.
 */
#include "message/write/EditorDialogs.h"

#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "core/UnitStates.h"
#include "core/UnitMainIni.h"
#include "message/write/EditorFill.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QFrame>
#include <QHBoxLayout>
#include <QPixmap>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Works on a lower-case copy without whitespace and control characters, so "Java Script:x" is
// compared as "javascript:x". Only the start counts; a scheme name further inside the address does
// not refuse it.
bool isRefusedScheme(const QString &address)
{
    QString a;
    for (QChar c : address)
        if (!c.isSpace() && c.unicode() >= 32)
            a += c.toLower();
    for (const char *scheme : {"javascript:", "vbscript:", "data:", "file:"})
        if (a.startsWith(QLatin1String(scheme)))
            return true;
    return false;
}

QDialogButtonBox *buttons(QDialog *d, const QString &ok, const QString &cancel)
{
    auto *box = new QDialogButtonBox(d);
    // InsertImageDialog finds its add button by this object name, so renaming it here would leave
    // that button enabled for an empty path.
    box->addButton(ok, QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOk"));
    box->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    // accept is virtual, so this connection also reaches an override such as the password dialog's
    // check for an empty field.
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

} // namespace

QString BuildHyperlinkTag(const QString &address, const QString &name)
{
    const QString a = address.trimmed();
    if (a.isEmpty() || isRefusedScheme(a))
        return QString();
    // A name of blanks only falls back to the address, so the link keeps something visible to
    // click. Any other name keeps its outer spaces.
    const QString text = name.trimmed().isEmpty() ? a : name;
    // Escaping turns a quote in the address into an entity, so it cannot end the href attribute
    // early.
    return QStringLiteral("<a href=\"") + a.toHtmlEscaped() + QStringLiteral("\">") + text.toHtmlEscaped()
        + QStringLiteral("</a>");
}

QString BuildImageTag(const QString &alt, const QString &url, int percent)
{
    // Full size leaves both attributes out and the picture shows in its own dimensions. Smaller
    // values are relative: 60 gives width="60%" with the height following.
    if (percent >= 100)
        return QStringLiteral("<img alt=\"%1\" src=\"%2\">").arg(alt.toHtmlEscaped(), url.toHtmlEscaped());
    return QStringLiteral("<img alt=\"%1\" src=\"%2\" width=\"%3%\" height=\"auto\">")
        .arg(alt.toHtmlEscaped(), url.toHtmlEscaped())
        .arg(percent);
}

// ---- hyperlink ----

TfmInsertHyperlink::TfmInsertHyperlink(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmInsertHyperlink"));
    setWindowTitle(QStringLiteral("Hyperlink hinzufügen"));
    auto *form = new QFormLayout(this);
    cbTyp = new QComboBox(this);
    cbTyp->setObjectName(QStringLiteral("cbTyp"));
    cbTyp->addItems({QStringLiteral("http://"), QStringLiteral("mailto:"), QStringLiteral("ftp://"),
                     QStringLiteral("https://"), QStringLiteral("news:")});
    eLink = new QLineEdit(this);
    eLink->setObjectName(QStringLiteral("eLink"));
    eName = new QLineEdit(this);
    eName->setObjectName(QStringLiteral("eName"));
    form->addRow(QStringLiteral("Typ:"), cbTyp);
    form->addRow(QStringLiteral("URL:"), eLink);
    form->addRow(QStringLiteral("Name:"), eName);
    form->addRow(buttons(this, QStringLiteral("Ok"), QStringLiteral("Abbrechen")));
    eLink->setText(cbTyp->currentText());
    connect(cbTyp, &QComboBox::currentTextChanged, eLink, &QLineEdit::setText);
    StyleForm(this);
}

// Hides QDialog::result(), which returns the int dialog code. A call through a QDialog pointer
// still gets that code, not the tag.
QString TfmInsertHyperlink::result() const
{
    return BuildHyperlinkTag(eLink->text(), eName->text());
}

QString InsertHyperlinkDialog(QWidget *parent)
{
    TfmInsertHyperlink d(parent);
    if (d.exec() != QDialog::Accepted)
        return QString();
    const QString tag = d.result();
    // The builder returns empty for a blank address as well as for a refused scheme. Only the
    // second case needs an explanation to the user, hence the look at the field.
    if (tag.isEmpty() && !d.eLink->text().trimmed().isEmpty())
        QMessageBox::warning(parent, QStringLiteral("Hyperlink hinzufügen"),
                             QStringLiteral("Diese Adresse kann nicht als Link eingefügt werden."));
    return tag;
}

// ---- HTML code ----

TfmXEDialogHTMLCode::TfmXEDialogHTMLCode(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogHTMLCode"));
    setWindowTitle(QStringLiteral("HTML Code"));
    auto *layout = new QVBoxLayout(this);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Without wrapping, the line breaks on screen are exactly those in the code.
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(RichEdit1);
    layout->addWidget(buttons(this, QStringLiteral("OK"), QStringLiteral("Abbrechen")));
    StyleForm(this);
    resize(520, 360);
}

// ---- password ----

TfmXEDialogPassWordSynchron::TfmXEDialogPassWordSynchron(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogPassWordSynchron"));
    setWindowTitle(QStringLiteral("Passwort für Synchron-Verschlüsselung eingeben"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral(
        "Sie können Ihre Textmail synchron mit einem Passwort verschlüsseln. Teilen Sie dem Empfänger der Nachricht "
        "mit, wie das Passowrt lautet. Der Empfänger muss ebenfalls im Besitz einer Version von Tolvar sein."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    editPasswort = new QLineEdit(this);
    editPasswort->setObjectName(QStringLiteral("editPasswort"));
    // Sets the upper bound of what AskSyncPassword can return; accept() sets the lower bound of
    // one character.
    editPasswort->setMaxLength(56);
    editPasswort->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Passwort:"), editPasswort);
    layout->addLayout(form);
    showPlain = new QCheckBox(QStringLiteral("Klartext anzeigen"), this);
    showPlain->setObjectName(QStringLiteral("showPlain"));
    connect(showPlain, &QCheckBox::toggled, this,
            [this](bool on) { editPasswort->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    layout->addWidget(showPlain);
    layout->addWidget(buttons(this, QStringLiteral("Ok"), QStringLiteral("Abbrechen")));
    StyleForm(this);
}

// Returning without the base call keeps exec running. An empty string from AskSyncPassword
// therefore means the dialog was dismissed, never that an empty password was confirmed.
void TfmXEDialogPassWordSynchron::accept()
{
    if (editPasswort->text().isEmpty())
        return;
    QDialog::accept();
}

QString AskSyncPassword(QWidget *parent)
{
    TfmXEDialogPassWordSynchron d(parent);
    return d.exec() == QDialog::Accepted ? d.editPasswort->text() : QString();
}

// ---- read receipt ----

TfmXEDialogAnswerAsk::TfmXEDialogAnswerAsk(const QString &sender, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogAnswerAsk"));
    setWindowTitle(QStringLiteral("Empfangsbestätigung bearbeiten"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    label = new QLabel(QStringLiteral("Der Absender %1 möchte eine automatische Empfangsbestätigung.\nMöchten Sie diese absenden?")
                           .arg(sender),
                       this);
    // With QLabel's automatic format, a sender containing something like "<b>" could be taken for
    // markup and partly vanish. Plain text shows it literally and keeps the line break.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *group = new QGroupBox(QStringLiteral("Was möchten Sie tun?"), this);
    auto *gl = new QVBoxLayout(group);
    rgAsk = new QButtonGroup(this);
    const char *entries[] = {"Keine Empfangsbestätigung versenden", "Sofort die Empfangsbestätigung versenden",
                             "Die Empfangsbestätigung in den Postausgang legen", "Diesen Dialog nicht mehr anzeigen"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(entries[i]), group);
        b->setObjectName(QStringLiteral("rgAsk%1").arg(i));
        // The index becomes the button id and so the number AskReadReceipt returns. Reordering the
        // entries would change what its callers understand by 0 to 3.
        rgAsk->addButton(b, i);
        gl->addWidget(b);
    }
    // The preselected entry sends nothing, so a hasty OK gives no receipt away. It also ensures
    // that checkedId() has a valid id.
    rgAsk->button(0)->setChecked(true);
    layout->addWidget(group);
    layout->addWidget(buttons(this, QStringLiteral("OK"), QStringLiteral("Abbrechen")));
    StyleForm(this);
}

int TfmXEDialogAnswerAsk::choice() const
{
    return result() == QDialog::Accepted ? rgAsk->checkedId() : -1;
}

int AskReadReceipt(const QString &sender, QWidget *parent)
{
    TfmXEDialogAnswerAsk d(sender, parent);
    // The return code can be ignored because choice() checks the dialog's result itself and yields
    // -1 unless it was accepted.
    d.exec();
    return d.choice();
}

// ---- picture ----

namespace {

// The picture chooser of the dialog; empty when cancelled.
QString choosePicture(QWidget *parent)
{
    TMyOpenDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Bild einfügen"));
    dialog.setNameFilter(QStringLiteral("Bilder (*.png *.jpg *.jpeg *.gif *.bmp)"));
    return dialog.exec() == QDialog::Accepted ? dialog.fileName() : QString();
}

} // namespace

QString InsertImageDialog(QWidget *parent, const QString &chosen, const std::function<QString(const QString &)> &place,
                          QString *used)
{
    // Cleared before the first return, so the caller finds an empty path after every cancelled or
    // failed run.
    if (used)
        used->clear();
    QString file = chosen.isEmpty() ? choosePicture(parent) : chosen;
    // Only a file picked here goes through place; a path handed in by the caller is used as it
    // stands. An empty answer from place ends the function just like a cancelled chooser.
    if (!file.isEmpty() && chosen.isEmpty() && place)
        file = place(file);
    if (file.isEmpty())
        return QString();
    QDialog d(parent);
    d.setObjectName(QStringLiteral("fmXEDialogInsertImage"));
    d.setWindowTitle(QStringLiteral("Bild einfügen"));
    d.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(QStringLiteral("Bild in aktuelle E-Mail einfügen"), &d));
    auto *form = new QFormLayout;
    auto *imageRow = new QHBoxLayout;
    auto *image = new QLineEdit(file, &d);
    image->setObjectName(QStringLiteral("LEImage"));
    auto *browse = new QPushButton(QStringLiteral("Durchsuchen..."), &d);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    imageRow->addWidget(image, 1);
    imageRow->addWidget(browse);
    auto *alt = new QLineEdit(QFileInfo(file).fileName(), &d);
    alt->setObjectName(QStringLiteral("LEAlt"));
    form->addRow(QStringLiteral("Bild: "), imageRow);
    form->addRow(QStringLiteral("Alternativer Bildtext"), alt);
    layout->addLayout(form);
    auto *middle = new QHBoxLayout;
    auto *group = new QGroupBox(QStringLiteral("Größe in Fenster (Prozent)"), &d);
    auto *gl = new QVBoxLayout(group);
    auto *rg = new QButtonGroup(&d);
    const struct { const char *name; int percent; } sizes[] = {{"Klein", 30}, {"Mittel", 60}, {"Groß", 90}, {"Original", 100}};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QRadioButton(QStringLiteral("%1: (%2%)").arg(QString::fromUtf8(sizes[i].name)).arg(sizes[i].percent), group);
        // The percentage itself is the button id. That is why button(60) below selects the medium
        // size and checkedId() can go straight into BuildImageTag.
        rg->addButton(b, sizes[i].percent);
        gl->addWidget(b);
    }
    rg->button(60)->setChecked(true);
    middle->addWidget(group);
    // The picture itself, fitted into the preview.
    auto *preview = new QLabel(&d);
    preview->setObjectName(QStringLiteral("Image1"));
    preview->setFixedSize(160, 120);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    middle->addWidget(preview);
    layout->addLayout(middle);
    QDialogButtonBox *box = buttons(&d, QStringLiteral("Hinzufügen"), QStringLiteral("Abbrechen"));
    layout->addWidget(box);
    QPushButton *add = box->findChild<QPushButton *>(QStringLiteral("btnOk"));
    const auto showPicture = [preview](const QString &path) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // The target size must be set before read(). A 1600x400 picture is fitted to 160x40; a
        // 100x50 one would grow to 160x80, but boundedTo holds it at 100x50.
        if (full.isValid())
            reader.setScaledSize(full.scaled(preview->size(), Qt::KeepAspectRatio).boundedTo(full));
        const QImage picture = reader.read();
        // A path that gives no picture clears the preview, so the previous picture does not stay
        // beside a different file name.
        preview->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    };
    // The field received its text in the constructor, before textChanged was connected, so the
    // first preview has to be drawn explicitly.
    showPicture(file);
    QObject::connect(image, &QLineEdit::textChanged, &d, [add, image, showPicture] {
        if (add)
            add->setEnabled(!image->text().trimmed().isEmpty());
        showPicture(image->text());
    });
    // Capturing place by reference works because this slot can only run during the exec below,
    // while the parameter still exists.
    QObject::connect(browse, &QPushButton::clicked, &d, [&d, &place, image, alt] {
        QString other = choosePicture(&d);
        if (!other.isEmpty() && place)
            other = place(other);
        // Cancelling, or a place that gives no path, keeps the current picture and its text.
        if (other.isEmpty())
            return;
        // Setting the text fires textChanged, which refreshes the preview and the add button.
        image->setText(other);
        alt->setText(QFileInfo(other).fileName());
    });
    StyleForm(&d);
    // The path field can be edited by hand, so its content is checked once more. A folder or a
    // missing file gives an empty result.
    if (d.exec() != QDialog::Accepted || !QFileInfo(image->text()).isFile())
        return QString();
    if (used)
        *used = image->text();
    return BuildImageTag(alt->text(), image->text(), rg->checkedId());
}

QString PlacePictureDialog(QWidget *parent, TEditorFolder &folder)
{
    QString placed;
    const QString tag = InsertImageDialog(parent, QString(), [&folder](const QString &file) { return folder.copyFile(file); },
                                          &placed);
    // The builder wrote the path in escaped form, so the search must use the same form:
    // "/t/a&b.png" stands in the tag as "/t/a&amp;b.png". The copy is needed because replace
    // changes its string in place.
    return tag.isEmpty() ? QString()
                         : QString(tag).replace(placed.toHtmlEscaped(), QUrl::fromLocalFile(placed).toString().toHtmlEscaped());
}

bool ReadInsertedTextFile(const QString &file, qint64 limit, QByteArray &bytes)
{
    QFile f(file);
    const QString shown = QDir::toNativeSeparators(file);
    // A missing file reports size 0, passes this test and ends in the message for unreadable
    // files. The text shows whole megabytes: a limit of 5242880 appears as 5.
    if (f.size() > limit) {
        NkDlg::Msg(QStringLiteral("Die Datei\n%1\nist zu groß zum Einfügen (höchstens %2 MB).").arg(shown).arg(limit / (1024 * 1024)),
                   MsgDlgType::Warning, mbOK);
        return false;
    }
    // Opened but failing to read (an I/O error) is as unreadable as not opened: nothing goes in unsaid.
    if (f.open(QIODevice::ReadOnly)) {
        // The cap holds even if the file has grown since its size was checked.
        bytes = f.read(limit);
        if (f.error() == QFileDevice::NoError)
            return true;
        // Drops what was read before the error, so the caller gets no partial text.
        bytes.clear();
    }
    NkDlg::Msg(QStringLiteral("Die Datei\n%1\nkann nicht gelesen werden.").arg(shown), MsgDlgType::Error, mbOK);
    return false;
}

void RememberInsertTextFolder(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    // An unchanged folder returns early and spares the write to the options file.
    if (file.isEmpty() || folder == States.PathInsertText)
        return;
    States.PathInsertText = folder;
    // Without an options file the folder is still remembered in States.
    if (OptionsIni) {
        OptionsIni->writeString(CurrentUser, QStringLiteral("Path Insert Text"), folder);
        OptionsIni->updateFile();
    }
}

QToolBar *SettingsPageHead(QDialog *page, QVBoxLayout *layout, const QString &caption, const QString &hint,
                           const char *barName)
{
    // The caption becomes part of rich text, so "<" or "&" in it is read as markup.
    auto *heading = new QLabel(QStringLiteral("<b>%1</b>").arg(caption), page);
    heading->setObjectName(QStringLiteral("lCaption"));
    layout->addWidget(heading);
    auto *hintLabel = new QLabel(hint, page);
    hintLabel->setObjectName(QStringLiteral("lHint"));
    layout->addWidget(hintLabel);
    auto *bar = new QToolBar(page);
    bar->setObjectName(QLatin1String(barName));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    // The bar is returned empty; the caller adds its actions.
    return bar;
}

// Appends to the end of the layout, so call it after the page's list has been added.
void SettingsPageCloseRow(QDialog *page, QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Schließen"), page);
    close->setObjectName(QStringLiteral("btnClose"));
    row->addWidget(close);
    layout->addLayout(row);
    // Closing through this button ends the page as accepted, so exec returns Accepted.
    QObject::connect(close, &QPushButton::clicked, page, &QDialog::accept);
}
