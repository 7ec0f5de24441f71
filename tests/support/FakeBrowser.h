#pragma once
// The desktop's web browser as the program sees it: a desktop entry that takes http and https, in a data
// folder of its own (XDG_DATA_HOME), and the addresses the system would hand to it, kept in urls instead
// of starting anything. Made without the browser (installed false), the desktop has no program for web
// addresses: the data and config folders point to empty folders. The environment is restored at the end.
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <map>
#include <optional>

class FakeBrowser : public QObject
{
    Q_OBJECT
public:
    explicit FakeBrowser(bool installed = true);
    ~FakeBrowser() override;

    QStringList urls;

public slots:
    void open(const QUrl &url);

private:
    QTemporaryDir m_folder;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};
