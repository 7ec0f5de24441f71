/*
 * Keeps one replaceable callback that supplies the dragged messages, and turns a caption into an
 * attachment file name.
 */
#include "message/write/DraggedMails.h"

#include "core/SystemTools.h"

namespace {

std::function<QList<TDraggedMail>()> &draggedMailsProvider()
{
    // A function-local static is built on first use, so installing a provider works even during
    // static initialisation.
    static std::function<QList<TDraggedMail>()> provider;
    return provider;
}

} // namespace

void SetDraggedMailsProvider(std::function<QList<TDraggedMail>()> provider)
{
    draggedMailsProvider() = std::move(provider);
}

QList<TDraggedMail> DraggedMails()
{
    return draggedMailsProvider() ? draggedMailsProvider()() : QList<TDraggedMail>{};
}

QString DraggedMailFileName(const QString &caption)
{
    QString name = caption.trimmed().left(20).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Attach");
    name = MakeValidFileName(name + QStringLiteral(".eml"));
    // Nothing that leads out of the folder or hides the file.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // Leading dots go one at a time, so "..a.eml" would end as "a.eml".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("Attach.eml") : name;
}
