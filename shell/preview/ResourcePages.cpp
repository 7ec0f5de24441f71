#include "shell/preview/ResourcePages.h"

#include <QFile>
#include <QRegularExpression>

static void initPageResources()
{
    // The pages live in a static library: their resource must be registered by hand.
    static const bool once = [] {
        Q_INIT_RESOURCE(pages);
        return true;
    }();
    Q_UNUSED(once);
}

QString ResourceText(const QString &name)
{
    initPageResources();
    // Only plain names: a name never reaches outside the page resources.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plain.match(name).hasMatch())
        return QString();
    QFile file(QStringLiteral(":/pages/%1.html").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}
