#include "shell/preview/InterimPreview.h"

#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "shell/list/MailListPane.h"
#include "shell/base/TimingLog.h"
#include "shell/preview/HeaderAddresses.h"
#include "shell/preview/InterimContent.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailList.h"
#include "store/MailIndex.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// An inline picture larger than this is left out of the stand-in.
constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;
// What the browser engine lays a page out with when the page says nothing else.
constexpr int kBrowserTextPixels = 16;
constexpr int kBrowserMargin = 8;

QLabel *headerLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText); // the mail's texts never become markup here
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TInterimDocument::TInterimDocument(const QString &pictureFolder, QObject *parent)
    : QTextDocument(parent), m_folder(pictureFolder.isEmpty() ? QString() : QDir(pictureFolder).canonicalPath())
{
}

QVariant TInterimDocument::loadResource(int type, const QUrl &name)
{
    // Not the base class: it would read any local file a page names. Only pictures written from the
    // message's own parts, nothing from the network, no style sheets.
    if (type != QTextDocument::ImageResource)
        return {};
    // A refused picture takes no room, as in the browser view, instead of a broken-picture sign.
    static const QImage nothing = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }();
    if (m_folder.isEmpty() || !name.isLocalFile())
        return nothing;
    const QFileInfo file(name.toLocalFile());
    const QString path = file.canonicalFilePath();
    if (path.isEmpty() || !path.startsWith(m_folder + QLatin1Char('/')) || file.size() > kMaxPictureBytes)
        return nothing;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nothing;
    return f.readAll();
}

TInterimPreview::TInterimPreview(TPreviewHost host)
    : QWidget(host.panel), m_host(std::move(host)), m_panel(m_host.panel)
{
    setObjectName(QStringLiteral("InterimPreview"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QFrame(this);
    m_header->setObjectName(QStringLiteral("InterimHeader"));
    m_header->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(6, 4, 6, 4);
    m_picture = new QLabel(m_header);
    m_picture->setFixedSize(32, 32);
    row->addWidget(m_picture, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_from = headerLabel(m_header, "InterimFrom");
    m_subject = headerLabel(m_header, "InterimSubject");
    QFont subjectFont = m_subject->font();
    subjectFont.setBold(true);
    subjectFont.setPointSizeF(subjectFont.pointSizeF() * 1.2);
    m_subject->setFont(subjectFont);
    m_recipients = headerLabel(m_header, "InterimRecipients");
    m_cc = headerLabel(m_header, "InterimCc");
    lines->addWidget(m_from);
    lines->addWidget(m_subject);
    lines->addWidget(m_recipients);
    lines->addWidget(m_cc);
    row->addLayout(lines, 1);

    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("InterimText"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    // Selectable, but a link is only text here: nothing opens before the browser preview checks it.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFocusPolicy(Qt::ClickFocus);
    m_text->setDocument(new TInterimDocument(QString(), m_text));

    m_attachments = headerLabel(this, "InterimAttachments");
    m_attachments->setWordWrap(true);
    m_attachments->setContentsMargins(6, 3, 6, 3);

    column->addWidget(m_header);
    column->addWidget(m_text, 1);
    column->addWidget(m_attachments);

    if (m_panel) {
        m_panel->installEventFilter(this);
        setGeometry(m_panel->rect());
    }
    if (TMailListPane *list = m_host.list)
        connect(list, &TMailListPane::selectedMailChanged, this, &TInterimPreview::showCurrent);
    if (TFolderTreePane *tree = m_host.tree)
        connect(tree, &TFolderTreePane::folderChanged, this, &TInterimPreview::clear);
    clear();
    raise();
}

bool TInterimPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Resize)
        setGeometry(m_panel->rect());
    return false;
}

void TInterimPreview::showCurrent()
{
    TMailListPane *list = m_host.list;
    const int row = list ? list->currentRow() : -1;
    THeadersData *item = row >= 0 ? list->list().item(row) : nullptr;
    showItem(item ? list->list().folder() : nullptr, item);
}

void TInterimPreview::showItem(TTreeNode *node, THeadersData *item)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!item || !data || !m_host.mayShow()) {
        clear();
        return;
    }
    if (item == m_item)
        return;
    // The record as the browser preview reads it (the item keeps it for that preview).
    const qint32 position = item->IndexEntry ? item->IndexEntry->Position : item->Position;
    if (position >= 0 && item->Position < 0)
        item->Position = position;
    if (position >= 0)
        LoadMailMessage(data, item);
    const TInterimContent content = BuildInterimContent(item, data->bImap, States.FirstShowPlain);
    if (!content.valid) {
        clear();
        return;
    }
    m_item = item;
    fill(content);
    // What the timing log waits for is this view's paint; while handing over, after the browser
    // preview's own report of the same selection.
    auto report = [viewport = QPointer<QWidget>(m_text->viewport()), serial = item->Serial] {
        if (!viewport)
            return;
        TimingLog::previewMessageShown();
        TimingLog::previewMessageLoaded(viewport, [serial] { return QString::number(serial); });
    };
    if (m_handingOver)
        QTimer::singleShot(0, this, report);
    else
        report();
}

void TInterimPreview::fill(const TInterimContent &c)
{
    setUpdatesEnabled(false);
    const QPixmap letter = HeaderLetterPicture(c.letterSource);
    m_picture->setPixmap(letter);
    m_picture->setVisible(!letter.isNull());
    m_from->setText(c.from);
    m_subject->setText(c.subject);
    QString line = c.recipients;
    if (!c.date.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral("     ")) + c.date;
    m_recipients->setText(line);
    m_cc->setText(c.cc);
    m_cc->setVisible(!c.cc.isEmpty());
    m_header->setVisible(States.ShowHeader);
    m_attachments->setText(c.attachments.join(QStringLiteral(", ")));
    m_attachments->setVisible(!c.attachments.isEmpty());

    QTextDocument *previous = m_text->document();
    auto *document = new TInterimDocument(c.pictureFolder, m_text);
    // The browser view's default text size and margin at the preview's zoom: no jump at the hand-over.
    QFont font = m_text->font();
    font.setPixelSize(qMax(6, kBrowserTextPixels * m_host.zoom() / 100));
    document->setDefaultFont(font);
    document->setDocumentMargin(kBrowserMargin);
    if (c.html.isEmpty())
        document->setPlainText(c.plainText);
    else
        document->setHtml(c.html);
    m_text->setDocument(document);
    if (previous && previous->parent() == m_text)
        delete previous;
    setUpdatesEnabled(true);
}

void TInterimPreview::clear()
{
    m_item = nullptr;
    m_picture->clear();
    m_from->clear();
    m_subject->clear();
    m_recipients->clear();
    m_cc->hide();
    m_header->hide();
    m_attachments->hide();
    QTextDocument *previous = m_text->document();
    m_text->setDocument(new TInterimDocument(QString(), m_text));
    if (previous && previous->parent() == m_text)
        delete previous;
}

void TInterimPreview::beginHandOver(int fallbackMs, std::function<bool()> loading, int maxHolds)
{
    if (!m_handingOver) {
        m_handingOver = true;
        raise(); // over the browser preview that was just put into the panel
    }
    QTimer::singleShot(fallbackMs, this, [this, fallbackMs, loading = std::move(loading), maxHolds]() mutable {
        if (loading && maxHolds > 0 && loading())
            beginHandOver(fallbackMs, std::move(loading), maxHolds - 1);
        else
            dismiss();
    });
}

void TInterimPreview::dismiss()
{
    if (m_panel)
        m_panel->removeEventFilter(this);
    hide();
    deleteLater();
}
