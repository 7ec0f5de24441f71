/*
 * Gives the top-level window its object name, title and starting size, nothing more.
 */
#include "shell/TfmBrisel.h"

TfmBrisel::TfmBrisel(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmBrisel"));
    setWindowTitle(QStringLiteral("Tolvar"));
    resize(1024, 700);
}
