/*
 * Turns a help context number into a web address and opens it with the desktop's browser.
 * ShowHelpTopic finds the context if none is given, HelpTopicAddress looks up its page in the
 * installed ini file, and OpenWebAddress does the opening or tells the user that it failed.
 */
#include "core/OnlineHelp.h"

#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "platform/DesktopApps.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace {
constexpr qint64 kMaxHelpIni = 1024 * 1024;
}

QString HelpBaseAddress()
{
    return QStringLiteral("https://www.tolvar.de/hilfe/");
}

QString HelpTopicAddress(int context)
{
    // 100000 itself is still looked up; from 100001 on the empty result makes ShowHelpTopic return
    // without a message.
    if (context > 100000)
        return {};
    QString folder = GetProgramFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString file = folder + QStringLiteral("help/help9.ini");
    if (!QFileInfo::exists(file))
        return HelpBaseAddress();
    // A file of the installation: only a regular one of a sensible size (a FIFO would block the program).
    const Platform::IniFile ini(file, kMaxHelpIni);
    return HelpBaseAddress() + ini.readString(QStringLiteral("HelpContext"), QString::number(context)).trimmed();
}

int HelpContextOf(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        // A missing property or one that is no number converts to 0, so the search goes on with
        // the parent, as it does for negative values. A null control gives 0 at once.
        const int context = w->property("helpContext").toInt();
        if (context > 0)
            return context;
    }
    return 0;
}

void ShowHelpTopic(int context, QWidget *owner)
{
    // Focus and active window exist only in a widgets application, hence the cast. If no context
    // is found it stays 0, and the lookup goes on with the key "0".
    if (context == 0 && qobject_cast<QApplication *>(QCoreApplication::instance()))
        context = HelpContextOf(QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow());
    const QString address = HelpTopicAddress(context);
    if (address.isEmpty())
        return;
    OpenWebAddress(address, owner, true);
}

// help only chooses the wording of the message; the address is opened the same way in both cases.
bool OpenWebAddress(const QString &address, QWidget *owner, bool help)
{
    const QUrl url(address);
    // The system's opener says nothing when no program takes the address: ask the desktop first.
    if (Platform::CanOpenAddress(url) && QDesktopServices::openUrl(url))
        return true;
    const QString text = help ? QStringLiteral("Die Hilfe kann nicht geöffnet werden: Es ist kein Programm eingerichtet, das die "
                                               "Adresse\n%1\nöffnet. Bitte richten Sie einen Webbrowser ein.")
                              : QStringLiteral("Die Seite kann nicht geöffnet werden: Es ist kein Programm eingerichtet, das die "
                                               "Adresse\n%1\nöffnet. Bitte richten Sie einen Webbrowser ein.");
    NkDlg::Msg(text.arg(address), MsgDlgType::Information, mbOK, 0, owner);
    return false;
}
