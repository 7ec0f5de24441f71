#pragma once
#include <QMainWindow>

// The main window. For now an empty frame; its content comes with the shell.
class TfmBrisel : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmBrisel(QWidget *parent = nullptr);
};
