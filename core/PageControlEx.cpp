#include "core/PageControlEx.h"

TPageControlEx::TPageControlEx(QWidget *parent) : QTabWidget(parent)
{
    // Document mode draws no frame: the pages run from edge to edge and down to the bottom.
    setDocumentMode(true);
}
