#pragma once
// A page control whose pages cover the whole control below the tabs, without the frame.
#include <QTabWidget>

class TPageControlEx : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControlEx(QWidget *parent = nullptr);
};
