#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"
#include "shell/TfmBrisel.h"
#include "shell/frame/TfmDataModule.h"

#include <QApplication>

#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvar"));
    TfmDataModule dataModule;
    TfmDataModule48 dataModule48;
    ReadUserSettings();
    auto options = std::make_unique<Platform::IniFile>(GetMailFilePath(QStringLiteral("Options9.ini")));
    OptionsIni = options.get();
    LoadStates(*options);
    int rc = 0;
    {
        TfmBrisel w;
        w.InitFrame();
        w.show();
        rc = app.exec();
    }
    OptionsIni = nullptr;
    return rc;
}
