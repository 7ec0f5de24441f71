#pragma once
// "In Textdatei": the selected messages of a folder written into one text file (header lines from the
// index, the plain text body, the attachment names), the attachments copied beside it. One message is
// read at a time; a message that cannot be read is skipped.
#include <QObject>

class TfmBrisel;

class TTextExport : public QObject
{
    Q_OBJECT
public:
    explicit TTextExport(TfmBrisel *window); // a child of the window
    void ExportTextExecute();

private:
    TfmBrisel *m_window;
};
