#include "shell/TfmBrisel.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvar"));
    TfmBrisel w;
    w.show();
    return app.exec();
}
