/*
 * Translates between the option controls of the settings dialog and the stored settings, driven by
 * one table with a row per control and key. A row names its page, texts, section and key, and the
 * member of the global records States or StatesCal that holds the value. OptionControlValue goes
 * from record to control. StoreOptionControlValue goes back: it updates the record first and then
 * the settings file, except for calendar rows, which stop at the record. Rows without a record
 * member live in the file alone and are read from it each time. The rest serves the same dialog:
 * lookup in the table, the date of the next backup, and the reset that erases the sections the
 * table uses.
 */
#include "shell/settings/OptionsBinding.h"

#include "core/FileTools.h"
#include "core/UnitMainIni.h"
#include "platform/IniFile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace {

using K = TOptionKind;
using E = TOptionEncoding;
using S = TStates;
using C = TStatesCal;

// Shared by the calendar rows, IsCalendarBinding and ResetOptionsFile, so that the three cannot
// drift apart. A calendar row with another section text would be written to the file key by key
// and would survive a reset.
const char *const kCalendar = "Calendar";

// Builds the rows page by page, some in loops where several controls differ only in name, key and
// default. Section and key are the file format: changing one of them cuts the users' existing
// files off from the option, while a caption can change freely.
QList<TOptionBinding> buildTable()
{
    // Members a row does not name keep their defaults; without a section the key belongs to
    // CurrentUser. For rows with a record member, fallback is not a default for reading: it is
    // what StoreOptionControlValue stores when the typed text is no usable number. A control may
    // own two keys, as cbDoAskDelete does with "Ask Delete" and "Ask Empty"; the second row is
    // flagged secondKey and must come after the main one, since a lookup without key takes the
    // first.
    QList<TOptionBinding> t;
    // ---- page 0 "Allgemein" ----
    // The desktop session's autostart entry stands in for starting with the operating system.
    t << TOptionBinding{.control = "cbAutoStart", .page = 0, .group = "Allgemein", .caption = "Tolvar beim Anmelden am Desktop starten",
                        .key = "Startup File", .field = &S::StartupFile}
      << TOptionBinding{.control = "cbDoLastNode", .page = 0, .group = "Allgemein",
                        .caption = "Beim Neustart letzen aktiven Ordner anzeigen", .key = "DoLastNode", .field = &S::DoLastNode}
      << TOptionBinding{.control = "cbShowTrayIcon", .page = 0, .group = "Allgemein",
                        .caption = "Symbol in der TaskLeiste anzeigen", .key = "ShowTrayIcon", .field = &S::ShowTrayIcon}
      << TOptionBinding{.control = "cbDoToTray", .page = 0, .group = "Allgemein",
                        .caption = "Beim Minimieren nur als Symbol in der Taskleiste anzeigen ", .key = "MinimizeToTray",
                        .field = &S::MinimizeToTray}
      << TOptionBinding{.control = "cbShowOnlyMailName", .page = 0, .group = "Allgemein",
                        .caption = "in Mailliste nur Namen des Absenders zeigen", .key = "Show Only Mailname",
                        .field = &S::ShowOnlyMailname}
      << TOptionBinding{.control = "cbShowFolderIcons", .page = 0, .group = "Allgemein",
                        .caption = "Symbole für Ordner und Mailboxen anzeigen", .key = "ShowFolderIcons",
                        .field = &S::ShowFolderIcons}
      << TOptionBinding{.control = "cbShowOfficeHint", .page = 0, .group = "Allgemein", .caption = "Erweiterte Hilfen anzeigen",
                        .key = "ShowOfficeHint", .field = &S::ShowOfficeHint}
      << TOptionBinding{.control = "cbActivateFirstMail", .page = 0, .group = "Allgemein",
                        .caption = "Beim Ordnerwechsel oder beim Empfang erste Nachricht sofort anzeigen",
                        .key = "ActivateFirstMail", .field = &S::ActivateFirstMail}
      << TOptionBinding{.control = "cbDeleteAfterDays", .page = 0, .group = "Wartung",
                        .caption = "Nachrichten im Ordner \"gelöschte Mails\", die älter als", .key = "Delete After Days",
                        .field = &S::DeleteAfterDays}
      << TOptionBinding{.control = "eDeleteafterXDays", .page = 0, .group = "Wartung",
                        .suffix = "Tage sind, bei Programmende löschen.", .kind = K::Number, .key = "Delete Days",
                        .field = &S::DeleteDays, .fallback = 7}
      << TOptionBinding{.control = "cbEmptyMails", .page = 0, .group = "Wartung",
                        .caption = "Ordner \"gelöschte Mails\" bei Programmende leeren", .key = "Empty Delete Node",
                        .field = &S::EmptyDeleteNode}
      << TOptionBinding{.control = "cbDoProtokoll", .page = 0, .group = "Wartung", .caption = "Allgemeines Protokoll aktivieren",
                        .key = "Protokoll", .field = &S::Protokoll}
      << TOptionBinding{.control = "cbCompressKBActive", .page = 0, .group = "Wartung",
                        .caption = "Ordner komprimieren wenn externer Speicherplatz gespart wird",
                        .key = "Compress_kb_active", .field = &S::Compress_kb_active}
      << TOptionBinding{.control = "eCompressKB", .page = 0, .group = "Wartung", .caption = "ab Speichergrösse von: ",
                        .suffix = "kb", .kind = K::Number, .key = "Compress_kb", .field = &S::Compress_kb, .fallback = 500}
      << TOptionBinding{.control = "CBAppStyleIndex", .page = 0, .group = "Benutzeroberfläche", .caption = "Farbschema:",
                        .kind = K::Choice, .section = "AppStyle", .key = "AppStyleIndex", .field = &S::AppStyleIndex,
                        .items = "Standard|Windows 7|Windows 8|Windows 10|Office 2016 White|Office 2016 Gray|Office Blue|"
                                 "Office Silver|Office Olive|Office Classic|Office Luna|Office Obsidian"};

    // ---- page 1 "Senden und Empfangen" ----
    t << TOptionBinding{.control = "cbAvailReplyTo", .page = 1, .group = "Senden",
                        .caption = "Für Antworten \"Reply-To\" Adresse des Absenders verwenden", .key = "Avail ReplyTo",
                        .field = &S::AvailReplyTo}
      << TOptionBinding{.control = "cbDoWriteToAddr", .page = 1, .group = "Senden",
                        .caption = "Adresse beim Antworten automatisch ins Adressbuch übernehmen", .key = "Receiver Save",
                        .field = &S::ReceiverSave}
      << TOptionBinding{.control = "cbSendeKopie", .page = 1, .group = "Senden",
                        .caption = "Bei POP3-Konten Kopie im Ordner \"gesendete Mails\" abspeichern", .key = "Send Copy",
                        .field = &S::SendCopy}
      << TOptionBinding{.control = "cbActivateTextwidth", .page = 1, .group = "Senden",
                        .caption = "Versand in gewählter Zeichenanzahl ", .key = "Activate Line Length",
                        .field = &S::ActivateLineLength}
      << TOptionBinding{.control = "eTextWidth", .page = 1, .group = "Senden", .caption = "Anzahl Zeichen in Textnachrichten:",
                        .suffix = "Zeichen", .kind = K::Number, .key = "Line Length", .field = &S::LineLength,
                        .fallback = 78, .maximum = 998}
      << TOptionBinding{.control = "cbWebBugsIgnore", .page = 1, .group = "Webbots", .caption = "WebBugs (Wanzen) sperren",
                        .key = "WebBugBlock", .field = &S::WebBugBlock}
      << TOptionBinding{.control = "cbWebBugInfo", .page = 1, .group = "Webbots", .caption = "Hinweis auf Webbugs anzeigen",
                        .key = "WebBugInfo", .field = &S::WebBugInfo}
      << TOptionBinding{.control = "RGSoundPlay", .page = 1, .group = "Sound", .caption = "Bei neuer Nachricht ...",
                        .kind = K::Radio, .key = "SoundPlay", .field = &S::SoundPlay,
                        .items = "Kein Sound|Systemklang abspielen|Eigener Sound"}
      << TOptionBinding{.control = "eSoundFile", .page = 1, .group = "Sound", .kind = K::Text, .key = "SoundFile",
                        .field = &S::SoundFile}
      << TOptionBinding{.control = "cbShowMainSendReceipt", .page = 1, .group = "Empfangen",
                        .caption = "Empfangsfenster beim automatischen Empfang immer anzeigen", .key = "ShowMainSendReceipt",
                        .field = &S::ShowMainSendReceipt}
      << TOptionBinding{.control = "cbOnStartReceipt", .page = 1, .group = "Empfangen",
                        .caption = "Bei Programmstart Mailempfang beginnen", .key = "Start Receipt", .field = &S::StartReceipt}
      << TOptionBinding{.control = "cbUpdateCheck", .page = 1, .group = "Empfangen", .caption = "Automatische Update-Prüfung",
                        .key = "Check Update", .field = &S::CheckUpdate}
      << TOptionBinding{.control = "cbDoAutoReceive", .page = 1, .group = "Empfangen",
                        .caption = "Automatischen Empfang  aktivieren", .key = "Activate Interval",
                        .field = &S::ActivateInterval}
      << TOptionBinding{.control = "eInterval", .page = 1, .group = "Empfangen",
                        .caption = "E-Mail Konten nach Zeitintervall neu abfragen nach:", .suffix = "Minuten",
                        .kind = K::Number, .key = "Interval", .field = &S::Interval, .fallback = 5, .maximum = 1440}
      << TOptionBinding{.control = "cbAutoReceiveIfNotActive", .page = 1, .group = "Empfangen",
                        .caption = "nur wenn Tolvar nicht die aktive Anwendung ist", .key = "AutoReceiveIfNotActive",
                        .field = &S::AutoReceiveIfNotActive}
      << TOptionBinding{.control = "cbShowInfoBottomRight", .page = 1, .group = "Info-Fenster",
                        .caption = "Zeige Infofenster bei neuen Nachrichten", .key = "ShowInfoBottomRight",
                        .field = &S::ShowInfoBottomRight}
      << TOptionBinding{.control = "leShowInfoBottomRightDisplayTime", .page = 1, .group = "Info-Fenster",
                        .caption = "Anzeigedauer in Sekunden", .kind = K::Number, .key = "ShowInfoBottomRightDisplayTime",
                        .field = &S::ShowInfoBottomRightDisplayTime, .fallback = 20, .maximum = 3600};

    // ---- page 2 "Schreiben" ----
    t << TOptionBinding{.control = "cbDoHistoryTo", .page = 2, .group = "Eingabehilfe",
                        .caption = "Automatisches Vervollständigen  aktivieren", .key = "History To", .field = &S::HistoryTo}
      << TOptionBinding{.control = "cbHistoryAutoFind", .page = 2, .group = "Eingabehilfe",
                        .caption = "Automatisch bei Tastenanschlag finden", .key = "History AutoFind",
                        .field = &S::HistoryAutoFind}
      << TOptionBinding{.control = "cbHistoryIgnoreCase", .page = 2, .group = "Eingabehilfe",
                        .caption = "Gross- und Kleinschreibung ignorieren", .key = "History Ignore Case",
                        .field = &S::HistoryIgnoreCase}
      << TOptionBinding{.control = "eHistoryDelay", .page = 2, .group = "Eingabehilfe",
                        .caption = "Verzögerung im Millisekunden: ", .kind = K::Number, .key = "History Delay",
                        .field = &S::HistoryDelay, .fallback = 500, .maximum = 10000}
      << TOptionBinding{.control = "eHistoryMaxCount", .page = 2, .group = "Eingabehilfe", .caption = "Maximal Anzahl Einträge:",
                        .kind = K::Number, .key = "History Max Count", .field = &S::HistoryMaxCount, .fallback = 20,
                        .maximum = 1000}
      << TOptionBinding{.control = "rgSendFormatIndex", .page = 2, .group = "Nachricht schreiben",
                        .caption = "Antworten und Weiterleiten:", .kind = K::Radio, .key = "Sendformat Index",
                        .field = &S::SendformatIndex, .items = "Nur Text|Text und HTML"}
      << TOptionBinding{.control = "cbSendLatching", .page = 2, .group = "Nachricht schreiben",
                        .caption = "Nachrichten in den Entwurfsordner zwischenspeichern", .key = "Latching",
                        .field = &S::Latching, .heading = "Zwischenspeichern beim Schreiben:"}
      << TOptionBinding{.control = "eSendLatchingTime", .page = 2, .group = "Nachricht schreiben",
                        .caption = "Intervall in Minuten", .kind = K::Number, .key = "Latching Minutes",
                        .field = &S::LatchingMinutes, .fallback = 10, .maximum = 1440}
      << TOptionBinding{.control = "cbReceiptAnswerDlg", .page = 2, .group = "Nachricht schreiben",
                        .caption = "Dialogfenster für Anfrage nach Empfangsbestätigung anzeigen",
                        .key = "Receipt Recipient Ignore", .field = &S::ReceiptRecipientIgnore}
      << TOptionBinding{.control = "cbStripSign", .page = 2, .group = "Nachricht schreiben",
                        .caption = "Signaturen beim Antworten abschneiden", .key = "Strip Sign", .field = &S::StripSign}
      << TOptionBinding{.control = "cbReceiptRecipient", .page = 2, .group = "Nachricht schreiben",
                        .caption = "Lesebestätigung für alle gesendeten Nachrichten anfordern", .key = "Receipt Recipient",
                        .field = &S::ReceiptRecipient}
      << TOptionBinding{.control = "cbTemplateForAnswer", .page = 2, .group = "Nachricht schreiben",
                        .caption = "Mit Vorlage antworten", .key = "Template answer", .field = &S::TemplateAnswer}
      << TOptionBinding{.control = "cbWarnSubject", .page = 2, .group = "Nachricht schreiben",
                        .caption = "Bei fehlendem Betreff warnen", .key = "Subject", .field = &S::Subject}
      << TOptionBinding{.control = "RGEMMarginTop", .page = 2, .group = "Nachricht schreiben",
                        .caption = "Absatzabstand in Zeilenhöhen ", .kind = K::Radio, .key = "EMMarginTop",
                        .field = &S::EMMarginTop, .items = "0.0 Zeilenhöhe|0.5 Zeilenhöhe|1.0 Zeilenhöhe"}
      << TOptionBinding{.control = "FontNameNew", .page = 2, .group = "Schrift",
                        .caption = "Schriftart für das Schreiben von Nachrichten", .kind = K::Font, .section = "Font",
                        .key = "FontNameNew", .field = &S::FontNameNew}
      << TOptionBinding{.control = "FontSizeNew", .page = 2, .group = "Schrift", .caption = "Schriftgrösse",
                        .kind = K::FontSize, .section = "Font", .key = "FontSizeNew", .field = &S::FontSizeNew}
      << TOptionBinding{.control = "GlwBtnColorSelectNew", .page = 2, .group = "Schrift", .caption = "&Farbe wählen...",
                        .kind = K::Color, .section = "Font", .key = "FontColorNew", .field = &S::FontColorNew};

    // ---- page 3 "Lesen" ----
    t << TOptionBinding{.control = "cbDoAskDelete", .page = 3, .group = "Allgemein",
                        .caption = "Vor dem Löschen von Nachrichten nachfragen", .key = "Ask Delete", .field = &S::AskDelete}
      << TOptionBinding{.control = "cbDoAskDelete", .page = 3, .group = "Allgemein", .key = "Ask Empty",
                        .field = &S::AskEmpty, .secondKey = true}
      << TOptionBinding{.control = "cbFirstShowPlain", .page = 3, .group = "Allgemein",
                        .caption = "Text vor HTML-Format in Nachrichten anzeigen", .key = "First Show Plain",
                        .field = &S::FirstShowPlain}
      << TOptionBinding{.control = "cbSetParentBold", .page = 3, .group = "Allgemein",
                        .caption = "Anzahl Nachrichten in Hauptordnern anzeigen", .key = "SetParentBold",
                        .field = &S::SetParentBold}
      << TOptionBinding{.control = "cbShowQuoted", .page = 3, .group = "Allgemein",
                        .caption = "Einrückungen mit Zeichen \">\" kennzeichnen", .key = "Show Quoted", .field = &S::ShowQuoted,
                        .heading = "Einrückungen (Quoten):"}
      << TOptionBinding{.control = "cbReplaceQuotstring", .page = 3, .group = "Allgemein",
                        .caption = "Zeichen \">\" durch TAB ersetzen", .section = "Style 2003", .key = "Quot Replace",
                        .field = &S::QuotReplace}
      << TOptionBinding{.control = "cbSignMailRead", .page = 3, .group = "Allgemein", .caption = "Nachricht nach",
                        .key = "Sign Mail Read", .field = &S::SignMailRead, .heading = "Nachrichten kennzeichnen:"}
      << TOptionBinding{.control = "eSignMailReadTicks", .page = 3, .group = "Allgemein",
                        .suffix = "Sekunden als gelesen markieren", .kind = K::Number, .key = "Sign Mail Read Ticks",
                        .field = &S::SignMailReadTicks, .fallback = 0, .maximum = 3600}
      << TOptionBinding{.control = "cbAutoShowImage", .page = 3, .group = "Allgemein",
                        .caption = "Erstes Bild im Anhang in einem eigenen  Fenster sofort anzeigen", .key = "AutoShowImage",
                        .field = &S::AutoShowImage}
      << TOptionBinding{.control = "cbThumbNails", .page = 3, .group = "Allgemein",
                        .caption = "Bilder in Anhängen als Miniaturansicht (Thumbnail) am Ende der Nachricht anzeigen",
                        .key = "ThumbNails", .field = &S::ThumbNails}
      << TOptionBinding{.control = "cbListViewHighLight", .page = 3, .group = "Allgemein",
                        .caption = "Nachrichten mit gleichem Absender in der Nachrichtenliste grau hinterlegen",
                        .key = "ListViewHighLight", .field = &S::ListViewHighLight};
    // The arrays from here to the loop run in parallel: index i is the same mark in all of them.
    // The rows take the literals, not this local array, so nothing dangles after the return.
    const char *markNames[] = {"Wichtig", "Geschäftlich", "Privat", "Später", "zu erledigen", "erledigt"};
    // Become the fallback of the colour rows, read when the file has no entry for the mark.
    const int markColours[] = {0x660000, 0x000080, 0x990099, 0x996666, 0x009900, 0x996600};
    // Spelled out because a row keeps a pointer to its control name; a name put together in the
    // loop would need storage that outlives the table.
    static const char *const nameControls[] = {"eHighLight1", "eHighLight2", "eHighLight3",
                                               "eHighLight4", "eHighLight5", "eHighLight6"};
    // The colour control of a mark has the same index as its name control, which is how one pass
    // of the loop yields a matching pair.
    static const char *const colourControls[] = {"AdvCS1", "AdvCS2", "AdvCS3", "AdvCS4", "AdvCS5", "AdvCS6"};
    // One key serves both rows of a mark; the section tells them apart. Mark 1 has its name under
    // "1" in HighLight and its colour under "1" in HighLightColor.
    static const char *const keys[] = {"1", "2", "3", "4", "5", "6"};
    // The file-only rows: no record member is given, so readStored goes to the file and uses
    // defaultText or fallback when the key is absent. The pass with i = 2 makes eHighLight3 with
    // the default "Privat" and AdvCS3 with 0x990099. The bound 6 must match the length of all five
    // arrays.
    for (int i = 0; i < 6; ++i) {
        t << TOptionBinding{.control = nameControls[i], .page = 3, .group = "Nachricht markieren", .kind = K::Text,
                            .section = "HighLight", .key = keys[i], .defaultText = markNames[i]}
          << TOptionBinding{.control = colourControls[i], .page = 3, .group = "Nachricht markieren", .kind = K::Color,
                            .section = "HighLightColor", .key = keys[i], .fallback = markColours[i]};
    }
    // Shares the section HighLight with the mark names but has a record member, so it is read from
    // States and not from the file. Its key must not be one of the digits used above.
    t << TOptionBinding{.control = "RGHighLightStyle", .page = 3, .group = "Nachricht markieren", .caption = "Darstellen",
                        .kind = K::Radio, .section = "HighLight", .key = "StyleIndex", .field = &S::StyleIndex,
                        .items = "Kursiv|Unterstrichen|Keine"};

    // ---- page 4 "Verbindung" ----
    t << TOptionBinding{.control = "eMaxTimeOut", .page = 4, .group = "Verbindung",
                        .caption = "Timeout bei Verbindungsaufnahme:", .suffix = "Sekunden", .kind = K::Number,
                        .key = "TimeOut", .field = &S::TimeOut, .fallback = 30, .maximum = kMaxTimeOutSeconds,
                        .heading = "Zeitüberschreitung:"}
      << TOptionBinding{.control = "ORGMainReceiptPosition", .page = 4, .group = "Verbindung",
                        .caption = "Position Sende- und Empfangsfenster", .kind = K::Radio, .key = "MainReceiptPosition",
                        .field = &S::MainReceiptPosition, .items = "Oben links|Oben rechts|Unten links|Unten rechts"}
      << TOptionBinding{.control = "cbDFUOnlineCheck", .page = 4, .group = "Verbindung",
                        .caption = "Verbindung über DFU-Netzwerk (Modem/ISDN) herstellen", .key = "Test Online",
                        .field = &S::TestOnline}
      << TOptionBinding{.control = "cbDFUHangUp", .page = 4, .group = "Verbindung",
                        .caption = "DFU Verbindung nach Mailtransport automatisch beenden", .key = "DFU Disconnect",
                        .field = &S::DFUDisconnect};

    // ---- page 5 "Kalender" (section "Calendar", written as a whole) ----
    QStringList times;
    // One entry per half hour from 00:00 to 23:30, in order, since the position in the list is
    // what gets stored. For i = 17, 17 / 2 = 8 and (17 % 2) * 30 = 30 give "08:30".
    for (int i = 0; i < 48; ++i)
        times << QTime(i / 2, (i % 2) * 30).toString(QStringLiteral("HH:mm"));
    // Static because the rows below hold the pointer from constData() for as long as the table
    // lives. With a local byte array the pointer would dangle as soon as this function returned.
    static const QByteArray timeItems = times.join(QLatin1Char('|')).toUtf8();
    // Start and end of the working day are stored as an index into the half hours, not as a time:
    // 08:00 is 16 and 17:00 is 34. A finer step in the list would change the meaning of values
    // already stored.
    t << TOptionBinding{.control = "cbActiveStart", .page = 5, .group = "Allgemein", .caption = "Beginn Arbeitstag",
                        .kind = K::Choice, .section = kCalendar, .key = "ActiveStart", .field = &C::ActiveStart,
                        .items = timeItems.constData()}
      << TOptionBinding{.control = "cbActiveEnd", .page = 5, .group = "Allgemein", .caption = "Ende Arbeitstag",
                        .kind = K::Choice, .section = kCalendar, .key = "ActiveEnd", .field = &C::ActiveEnd,
                        .items = timeItems.constData()}
      << TOptionBinding{.control = "cbMonthStartDay", .page = 5, .group = "Allgemein", .caption = "Wochenanfang",
                        .kind = K::Choice, .section = kCalendar, .key = "MonthStartDay", .field = &C::MonthStartDay,
                        .encoding = E::MonthStart, .items = "Montag|Sonntag"}
      << TOptionBinding{.control = "cbAlarmCheckedCal", .page = 5, .group = "Allgemein", .caption = "Alarm immer aktivieren",
                        .section = kCalendar, .key = "AlarmChecked", .field = &C::AlarmChecked}
      << TOptionBinding{.control = "cbAlarmIndexCal", .page = 5, .group = "Allgemein",
                        .kind = K::Choice, .section = kCalendar, .key = "AlarmIndex", .field = &C::AlarmIndex,
                        .items = "5 Minuten|15 Minuten|30 Minuten|1 Stunde|2 Stunden|4 Stunden|8 Stunden|1 Tag|2 Tage|"
                                 "4 Tage|1 Woche|4 Wochen"}
      << TOptionBinding{.control = "cbCaptionType", .page = 5, .group = "Darstellung Kalenderabschnitt",
                        .caption = "Überschrift in Listen", .kind = K::Choice, .section = kCalendar, .key = "CaptionType",
                        .field = &C::CaptionType, .items = "keine|Nur Betreff|Nur Uhrzeit|Uhrzeit und Betreff"}
      << TOptionBinding{.control = "cbGapFromTo", .page = 5, .group = "Darstellung Kalenderabschnitt",
                        .caption = "Standard Termindauer", .kind = K::Choice, .section = kCalendar, .key = "GapFromTo",
                        .field = &C::GapFromTo, .items = "30 Minuten|45 Minuten|60 Minuten|90 Minuten|120 Minuten"}
      << TOptionBinding{.control = "cbHourDivider", .page = 5, .group = "Darstellung Kalenderabschnitt",
                        .caption = "Zeitwahl Intervall", .kind = K::Choice, .section = kCalendar, .key = "HourDivider",
                        .field = &C::HourDivider, .encoding = E::Mapped, .items = "30 Minuten|15 Minuten|5 Minuten",
                        .map = {2, 4, 12}, .mapDefault = 1}
      << TOptionBinding{.control = "cbBandsShow", .page = 5, .group = "Darstellung Kalenderabschnitt",
                        .caption = "Eigene Farben definieren", .section = kCalendar, .key = "BandsShow", .field = &C::BandsShow}
      << TOptionBinding{.control = "AdvColorSelector5", .page = 5, .group = "Darstellung Kalenderabschnitt",
                        .caption = "Aktive Arbeitszeit: Farbe 1", .kind = K::Color, .section = kCalendar,
                        .key = "BandsActivePrimary", .field = &C::BandsActivePrimary}
      << TOptionBinding{.control = "AdvColorSelector6", .page = 5, .group = "Darstellung Kalenderabschnitt",
                        .caption = "Aktive Arbeitszeit: Farbe 2", .kind = K::Color, .section = kCalendar,
                        .key = "BandsActiveSecondary", .field = &C::BandsActiveSecondary}
      << TOptionBinding{.control = "AdvColorSelector7", .page = 5, .group = "Darstellung Kalenderabschnitt",
                        .caption = "Inaktive Arbeitszeit: Farbe 1", .kind = K::Color, .section = kCalendar,
                        .key = "BandsNonActivePrimary", .field = &C::BandsNonActivePrimary}
      << TOptionBinding{.control = "AdvColorSelector8", .page = 5, .group = "Darstellung Kalenderabschnitt",
                        .caption = "Inaktive Arbeitszeit: Farbe 2", .kind = K::Color, .section = kCalendar,
                        .key = "BandsNonActiveSecondary", .field = &C::BandsNonActiveSecondary}
      << TOptionBinding{.control = "cbToDoGridlines", .page = 5, .group = "Aufgaben", .caption = "Gitterlinien:",
                        .kind = K::Choice, .section = kCalendar, .key = "ToDoGridLines", .field = &C::ToDoGridLines,
                        .items = "Keine|nur aktive Zeilen|ganzes Fenster"}
      << TOptionBinding{.control = "cbToDoShowPriorityText", .page = 5, .group = "Aufgaben",
                        .caption = "Priorität als Text anzeigen", .section = kCalendar, .key = "ToDoShowPriorityText",
                        .field = &C::ToDoShowPriorityText}
      << TOptionBinding{.control = "eSyncCalStart", .page = 5, .group = "Aufgaben", .caption = "Termine im Zeitraum",
                        .suffix = "vergangene Woche(n)", .kind = K::Number, .section = kCalendar, .key = "SyncCalStart",
                        .field = &C::SyncCalStart, .fallback = 2, .maximum = 520, .heading = "Synchronisieren:"}
      << TOptionBinding{.control = "eSyncCalEnd", .page = 5, .group = "Aufgaben", .suffix = "zukünftige Woche(n)",
                        .kind = K::Number, .section = kCalendar, .key = "SyncCalEnd", .field = &C::SyncCalEnd,
                        .fallback = 4, .maximum = 520}
      << TOptionBinding{.control = "RGSyncTask", .page = 5, .group = "Aufgaben", .caption = "Aufgaben", .kind = K::Radio,
                        .section = kCalendar, .key = "SyncAppointAll", .field = &C::SyncAppointAll,
                        .items = "Nur unerledigte Aufgaben|Alle Aufgaben"}
      << TOptionBinding{.control = "cbDoAlarmWindowCal", .page = 5, .group = "Aufgaben",
                        .caption = "Fenster automatisch aktivieren", .section = kCalendar, .key = "NoAlarmWindow",
                        .field = &C::NoAlarmWindow, .encoding = E::Inverted, .heading = "Erinnerung:"}
      << TOptionBinding{.control = "RGSoundPlayCal", .page = 5, .group = "Aufgaben", .caption = "Sound", .kind = K::Radio,
                        .section = kCalendar, .key = "CalendarSoundPlay", .field = &C::CalendarSoundPlay,
                        .items = "Kein Sound|Systemklang abspielen|Eigener Sound"}
      << TOptionBinding{.control = "eSoundFileCal", .page = 5, .group = "Aufgaben", .kind = K::Text, .section = kCalendar,
                        .key = "CalendarSoundFile", .field = &C::CalendarSoundFile}
      << TOptionBinding{.control = "eAlarmDaysBefore", .page = 5, .group = "Aufgaben",
                        .caption = "Erinnerung vor aktuellem Datum in Tagen", .kind = K::Number, .section = kCalendar,
                        .key = "AlarmDaysBefore", .field = &C::AlarmDaysBefore, .fallback = 7, .maximum = 365};
    // Columns are control, caption and key. Static storage is not what keeps the texts alive,
    // since they are literals, but it spares rebuilding the rows.
    static const char *const monthBoxes[][3] = {
        {"cbIsoWeekNumber", "Wochennummer nach ISO 8601", "IsoWeekNumber"},
        {"cbShowDaysBefore", "Tage vor aktuellem Monat", "ShowDaysBefore"},
        {"cbShowDaysAfter", "Tage nach aktuellem Monat", "ShowDaysAfter"},
        {"cbShowGotoToday", "\"Heute\" anzeigen", "ShowGotoToday"},
        {"cbShowSelection", "Ausgewählten Tag markieren", "ShowSelection"},
        {"cbShowToday", "\"Heute\" markieren", "ShowToday"},
    };
    // Must stand in the same order as monthBoxes. An entry moved in one array only would tie a box
    // and its key to the record member of another box, and the compiler would not notice when the
    // types agree.
    const TOptionField monthFields[] = {&C::IsoWeekNumber, &C::ShowDaysBefore, &C::ShowDaysAfter,
                                        &C::ShowGotoToday, &C::ShowSelection, &C::ShowToday};
    // Kind and encoding stay at their defaults, so these are plain boxes. The first pass joins
    // cbIsoWeekNumber, the key "IsoWeekNumber" and the member of that name.
    for (int i = 0; i < 6; ++i)
        t << TOptionBinding{.control = monthBoxes[i][0], .page = 5, .group = "Monatskalender", .caption = monthBoxes[i][1],
                            .section = kCalendar, .key = monthBoxes[i][2], .field = monthFields[i]};

    // ---- page 6 "Datensicherung" ----
    t << TOptionBinding{.control = "cbBackupAsk", .page = 6, .group = "Datensicherung",
                        .caption = "Dialog Datensicherung aktivieren", .section = "Backup", .key = "Backup Ask",
                        .field = &S::BackupAsk}
      << TOptionBinding{.control = "rbAfterXDays", .page = 6, .group = "Datensicherung", .caption = "Interval",
                        .kind = K::Radio, .section = "Backup", .key = "Backup After Days", .field = &S::BackupAfterDays,
                        .encoding = E::Mapped, .items = "alle vier Wochen|wöchentlich|täglich|keine", .map = {28, 7, 1, -1},
                        .mapDefault = 3}
      << TOptionBinding{.control = "eBackUpDir", .page = 6, .group = "Datensicherung", .caption = "Verzeichnis:",
                        .kind = K::Text, .section = "Backup", .key = "BackUp Dir", .field = &S::BackUpDir}
      << TOptionBinding{.control = "cbBackupOnlyThree", .page = 6, .group = "Datensicherung",
                        .caption = "Nur die letzten drei Datensicherungen behalten", .section = "Backup",
                        .key = "BackUp Three Times", .field = &S::BackUpThreeTimes};

    // ---- page 7 "Sicherheit" ----
    t << TOptionBinding{.control = "cbInsertImage", .page = 7, .group = "Sicherheit",
                        .caption = "Bilder zu HTML-Nachrichten hinzufügen", .key = "HTML Image", .field = &S::HTMLImage}
      << TOptionBinding{.control = "cbIgnoreNotOpenAtttach", .page = 7, .group = "Sicherheit",
                        .caption = "Öffnen von Anhängen mit potentiellen Vireninhalten erlauben",
                        .key = "Ignore Not Open Atttach", .field = &S::IgnoreNotOpenAtttach,
                        .heading = "Öffnen von Anhängen mit potentiellen Vireninhalten:"};
    return t;
}

// Turns what was typed into a number from 0 to maximum. Empty text, letters and negative numbers
// give the fallback; numbers that are too large are cut down to the maximum. With fallback 5 and
// maximum 1440, " 15 " gives 15, "-3" gives 5 and "2000" gives 1440. Zero is accepted as typed.
// The fallback itself is not checked against the maximum.
int toInt(const QVariant &v, int fallback, int maximum)
{
    bool ok = false;
    // Going through the text lets a control hand over either a string or a number. Digits too many
    // for 64 bits clear ok as well, so such input ends at the fallback and not at the maximum.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        return fallback;
    // The limit is applied in 64 bits, before the cast. Cast first, 3000000000 would wrap to a
    // negative int and slip under the maximum.
    return int(qMin<qlonglong>(n, maximum));
}

} // namespace

// The position in the list is the page number in the table's rows, so a page inserted in the
// middle would shift the rows behind it to the wrong titles. The table has rows for 0 to 7; the
// last title, at 8, has none.
const QStringList &OptionPages()
{
    static const QStringList pages = {
        QStringLiteral("Allgemein"), QStringLiteral("Senden und Empfangen"), QStringLiteral("Schreiben"),
        QStringLiteral("Lesen"),     QStringLiteral("Verbindung"),           QStringLiteral("Kalender"),
        QStringLiteral("Datensicherung"), QStringLiteral("Sicherheit"),     QStringLiteral("Cloud Speicher")};
    return pages;
}

// The one way to the table for the functions below. Pointers and references into it stay good
// until the program ends, because the list is const after it is built.
const QList<TOptionBinding> &OptionBindings()
{
    // Built on the first call, which the language guarantees to happen once even when threads race
    // for it. It also makes the table independent of the order in which global objects are
    // constructed.
    static const QList<TOptionBinding> table = buildTable();
    return table;
}

// Returns the first row whose control matches, and whose key matches too when one is given;
// nullptr when there is none. For "cbDoAskDelete" without key that is the "Ask Delete" row; the
// other one is found only with the key "Ask Empty". The caller does not own the result.
const TOptionBinding *FindOptionBinding(const QString &control, const char *key)
{
    // A linear search in table order, which is what makes the first row of a control its main row.
    // The comparison is case-sensitive.
    for (const TOptionBinding &b : OptionBindings())
        if (control == QLatin1String(b.control) && (!key || qstrcmp(key, b.key) == 0))
            return &b;
    return nullptr;
}

// The entries in the order of their stored index. OptionControlValue takes its upper limit from
// the length of this list, so dropping an entry also makes its old stored index invalid.
QStringList OptionItems(const TOptionBinding &binding)
{
    // The size rows carry no items of their own; their list is shared with the range check in
    // OptionControlValue.
    if (binding.kind == TOptionKind::FontSize)
        return FontSizeEntries();
    // The bar separates entries and therefore cannot appear inside one. A row without items gives
    // an empty list, whereas splitting an empty text would give one empty entry.
    return binding.items ? QString::fromUtf8(binding.items).split(QLatin1Char('|')) : QStringList();
}

// Reading, comparing and writing all ask here for the section, so a row without one ends up at the
// same place in each direction.
QString OptionSection(const TOptionBinding &binding)
{
    return binding.section ? QString::fromUtf8(binding.section) : CurrentUser;
}

// Compares the text and not the pointer, so a row that spells the section as its own literal is
// recognised as well. Rows without a section belong to CurrentUser and are not calendar rows.
bool IsCalendarBinding(const TOptionBinding &binding)
{
    return binding.section && qstrcmp(binding.section, kCalendar) == 0;
}

namespace {

// The stored value as an int (bool as 0/1) or a text.
struct Stored
{
    // Tells which of the two members below counts. The other one stays at its initial value, which
    // lets StoreOptionControlValue compare all three members without looking at the kind.
    bool isText = false;
    // Wide enough for the 32-bit record members and the ints of the file, so nothing is lost
    // before writeField narrows it again.
    qint64 number = 0;
    QString text;
};

// Fetches the raw value, before any encoding is applied. The type of the row's member pointer
// picks the source: a member of States, one of StatesCal, or the file when there is no member. For
// rows with a member the file is not consulted, so a change made only in the file does not show
// here until the record has it.
Stored readStored(const TOptionBinding &b, const Platform::IniFile *ini)
{
    Stored s;
    // The lambda is compiled once per member type, and if constexpr drops the branches that do not
    // fit. An ordinary if would not compile, because an expression such as States.*member must be
    // valid in each instance.
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::monostate>) {
                // Without a record member there is no type to go by, so the kind decides: text
                // rows are read as a string, the others, here the mark colours, as an integer.
                if (b.kind == TOptionKind::Text) {
                    s.isText = true;
                    // Without a file the row's own default is shown, the same one readString is
                    // given for a key that is absent. For the first mark that is "Wichtig".
                    s.text = ini ? ini->readString(OptionSection(b), QString::fromUtf8(b.key), QString::fromUtf8(b.defaultText))
                                 : QString::fromUtf8(b.defaultText);
                } else {
                    // As with the texts, the fallback serves both cases: no file at all, and a
                    // file without the key.
                    s.number = ini ? ini->readInteger(OptionSection(b), QString::fromUtf8(b.key), b.fallback) : b.fallback;
                }
            } else if constexpr (std::is_same_v<M, bool TStates::*>) {
                // Boolean members become 0 or 1, so the encodings can work on numbers alone.
                s.number = States.*member ? 1 : 0;
            } else if constexpr (std::is_same_v<M, qint32 TStates::*>) {
                s.number = States.*member;
            } else if constexpr (std::is_same_v<M, QString TStates::*>) {
                s.isText = true;
                s.text = States.*member;
            } else if constexpr (std::is_same_v<M, bool TStatesCal::*>) {
                s.number = StatesCal.*member ? 1 : 0;
            } else if constexpr (std::is_same_v<M, qint32 TStatesCal::*>) {
                s.number = StatesCal.*member;
            } else {
                // What is left for this branch are the text members of StatesCal. A member type
                // added to the variant lands here too unless it gets a branch of its own, here and
                // in writeField.
                s.isText = true;
                s.text = StatesCal.*member;
            }
        },
        b.field);
    return s;
}

// Sets the record field; true when it changed.
bool writeField(const TOptionBinding &b, const Stored &value)
{
    // Captured by reference, because the visitor itself returns nothing.
    bool changed = false;
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            // Compares before assigning, so an option left as it was counts as unchanged and the
            // caller can skip the file. The generic parameters let one lambda serve booleans,
            // integers and texts.
            auto set = [&changed](auto &field, const auto &v) {
                if (field != v) {
                    field = v;
                    changed = true;
                }
            };
            if constexpr (std::is_same_v<M, std::monostate>) {
                // Nothing is assigned in this case; true lets the caller go on to the file.
                changed = true; // file-only keys: compared with the file by the caller
            } else if constexpr (std::is_same_v<M, bool TStates::*>) {
                set(States.*member, value.number != 0);
            } else if constexpr (std::is_same_v<M, qint32 TStates::*>) {
                set(States.*member, qint32(value.number));
            } else if constexpr (std::is_same_v<M, QString TStates::*>) {
                set(States.*member, value.text);
            } else if constexpr (std::is_same_v<M, bool TStatesCal::*>) {
                set(StatesCal.*member, value.number != 0);
            } else if constexpr (std::is_same_v<M, qint32 TStatesCal::*>) {
                set(StatesCal.*member, qint32(value.number));
            } else {
                set(StatesCal.*member, value.text);
            }
        },
        b.field);
    // For rows with a member, false means the record already held this value.
    return changed;
}

// Decides on the form in the file: boolean members are written with writeBool, the other numbers
// with writeInteger. It goes by the type of the member, not by the kind of control. File-only rows
// have no member and count as not boolean.
bool isBoolField(const TOptionBinding &b)
{
    return std::holds_alternative<bool TStates::*>(b.field) || std::holds_alternative<bool TStatesCal::*>(b.field);
}

} // namespace

// Gives the value in the form its control takes: a bool for a box, text for number, text and font
// controls, an int for a colour, and an index for lists and radio groups. Stored values that match
// no entry are mapped to a substitute instead of being passed on. Without a file only the
// file-only rows are affected; they show their defaults.
QVariant OptionControlValue(const TOptionBinding &binding, const Platform::IniFile *ini)
{
    const Stored s = readStored(binding, ini);
    switch (binding.kind) {
    case TOptionKind::Check:
        // An inverted row stores the opposite of its caption. NoAlarmWindow = 1 shows the box
        // "Fenster automatisch aktivieren" unchecked, 0 shows it checked.
        return binding.encoding == TOptionEncoding::Inverted ? s.number == 0 : s.number != 0;
    case TOptionKind::Number:
        // Handed out as text, which toInt parses again on the way back. The row's maximum is not
        // applied here, so a larger stored number is shown as it is.
        return QString::number(s.number);
    case TOptionKind::Text:
    case TOptionKind::Font:
        return s.text;
    case TOptionKind::Color:
        return int(s.number);
    case TOptionKind::FontSize:
        // The record holds the index into FontSizeEntries, not the size: 3 means "18". An index
        // outside the list becomes 2, which is "12".
        return s.number >= 0 && s.number < FontSizeEntries().size() ? int(s.number) : 2;
    case TOptionKind::Choice:
    case TOptionKind::Radio:
        break;
    }
    // Only the plain encoding needs the count; the two others bring their own rules for values out
    // of range.
    const int count = int(OptionItems(binding).size());
    switch (binding.encoding) {
    case TOptionEncoding::Mapped: {
        // Looks for the stored value in the map and returns its position. With the map {28, 7, 1,
        // -1}, 7 gives 1 ("wöchentlich"). A value that is not in the map, say 14, gives -1 here
        // and so the row's mapDefault, 3 ("keine"). The map must have as many values as the row
        // has items, in the same order.
        const int index = int(binding.map.indexOf(int(s.number)));
        return index >= 0 ? index : binding.mapDefault;
    }
    case TOptionEncoding::MonthStart:
        // The list has two entries but the record holds 0 for "Montag" and 7 for "Sonntag". Any
        // value from 1 up is therefore shown as entry 1; 0 and below pass through unchanged.
        return s.number < 1 ? int(s.number) : 1;
    default:
        // The stored number is the index itself. In a list of three entries 2 is the last valid
        // one; 3 or a negative number gives -1, which stands for no entry.
        return s.number >= 0 && s.number < count ? int(s.number) : -1;
    }
}

// The way back from control to storage, in three steps: undo the encoding, update the record,
// write the key. True means that the value changed, so the caller can tell whether there is
// something to do; it does not say that a file was written. updateFile is not called here, so
// completing the write is up to the caller.
bool StoreOptionControlValue(const TOptionBinding &binding, const QVariant &control, Platform::IniFile *ini)
{
    Stored s;
    switch (binding.kind) {
    case TOptionKind::Check:
        // The comparison works as an exclusive or. A plain row stores 1 for a checked box; an
        // inverted row stores 0 for a checked box and 1 for an unchecked one, the exact reverse of
        // OptionControlValue.
        s.number = (binding.encoding == TOptionEncoding::Inverted) != control.toBool() ? 1 : 0;
        break;
    case TOptionKind::Number:
        // Limits apply on this path only, so what reaches the record lies between 0 and the row's
        // maximum, or is its fallback.
        s.number = toInt(control, binding.fallback, binding.maximum);
        break;
    case TOptionKind::Text:
    case TOptionKind::Font:
        s.isText = true;
        s.text = control.toString();
        break;
    case TOptionKind::Color:
    case TOptionKind::FontSize:
        // Colour value and size index are stored as delivered, without a range check; for the size
        // OptionControlValue does the check when reading.
        s.number = control.toInt();
        break;
    case TOptionKind::Choice:
    case TOptionKind::Radio: {
        // The branches below reverse the encodings. Mapped: index 1 of cbHourDivider stores 4, and
        // an index outside the map stores the value at mapDefault, also 4 for that row.
        // MonthStart: 0 stores 0, a higher index stores 7, a negative one -1. Otherwise the index
        // itself is stored.
        const int index = control.toInt();
        if (binding.encoding == TOptionEncoding::Mapped)
            s.number = index >= 0 && index < binding.map.size() ? binding.map.at(index) : binding.map.value(binding.mapDefault);
        else if (binding.encoding == TOptionEncoding::MonthStart)
            s.number = index < 0 ? -1 : (index == 0 ? 0 : 7);
        else
            s.number = index;
        break;
    }
    }
    // Worked out once for both the comparison and the write, so the two cannot address different
    // keys.
    const QString section = OptionSection(binding);
    const QString key = QString::fromUtf8(binding.key);
    // writeField cannot tell whether a file-only value changed, so it is compared with the file
    // here. The key must also exist: if the first mark still reads "Wichtig" but the file has no
    // entry, the values are equal through the default alone, and the name is written so that it no
    // longer depends on that default. Without a file there is nothing to compare with, and the
    // value counts as changed.
    if (std::holds_alternative<std::monostate>(binding.field)) {
        const Stored old = readStored(binding, ini);
        if (old.isText == s.isText && old.number == s.number && old.text == s.text && ini && ini->valueExists(section, key))
            return false;
    }
    // An unchanged record value ends the work here, even when its key is absent from the file.
    if (!writeField(binding, s))
        return false;
    // The record is up to date at this point. Calendar rows stop because their section is written
    // as a whole from StatesCal; a single key written here would put the file ahead of the rest of
    // the section.
    if (!ini || IsCalendarBinding(binding))
        return true;
    // The form follows the member's type and not the control, so a value goes back as the type it
    // has in the record. File-only colours come through the last branch as integers, which is how
    // readStored reads them.
    if (s.isText)
        ini->writeString(section, key, s.text);
    else if (isBoolField(binding))
        ini->writeBool(section, key, s.number != 0);
    else
        ini->writeInteger(section, key, s.number);
    return true;
}

// Counts the days from 30 December 1899, which is day 0. 1 January 1900 is 2 and 1 January 2000 is
// 36526. Dates before day 0 give negative numbers. The result has no fraction, since a QDate has
// no time of day.
double DayNumber(const QDate &date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// The reverse of DayNumber. A fraction, the time of day, is cut off by the cast: 36526.75 still
// gives 1 January 2000. The starting date must be the same in both functions, or stored dates
// would move.
QDate DateOfDayNumber(double days)
{
    return QDate(1899, 12, 30).addDays(qint64(days));
}

// The intervals are the stored day values of the row rbAfterXDays, not its list index. A change
// from 28 to 7 on day 46000 gives 46007, counted from today and not from the old date.
double NextBackupDate(int oldInterval, int newInterval, double storedNext, const QDate &today)
{
    // Without this, confirming the dialog with the same interval would push the next backup back
    // by a full interval each time.
    if (oldInterval == newInterval)
        return storedNext;
    // "keine" stores yesterday: never due by date.
    return DayNumber(today) + newInterval;
}

// Puts the options back to their defaults in the file by erasing their keys, and removes the two
// layout files. States and StatesCal are not touched, so the running program keeps its values;
// storing an option afterwards puts its key back. The result is that of the final updateFile; a
// layout file that could not be removed is not reported.
bool ResetOptionsFile(Platform::IniFile &ini, const QString &mailFolder)
{
    // Has to come before the first erase, so that it works on the file as it was before the reset.
    RotateNumberedFiles(ini.fileName(), 3);
    // Column and form layouts lie in files of their own, so erasing sections of the settings file
    // would not reset them.
    for (const char *layout : {"Columns7.ini", "FormSize9.ini"}) {
        // The name is appended directly, so mailFolder must end with a separator. With
        // "/data/mail" the file looked for would be "/data/mailColumns7.ini", which would go
        // unnoticed because absent files are skipped.
        const QString file = mailFolder + QString::fromLatin1(layout);
        if (QFileInfo::exists(file)) {
            RotateNumberedFiles(file, 3);
            QFile::remove(file);
        }
    }
    // Covers the rows that name no section. A row added to the table with a new section needs that
    // section in the list below, or its option would survive the reset.
    ini.eraseSection(CurrentUser);
    // The data backup's settings and the tool bars' folded state are options of the dialog too.
    for (const char *section : {"Font", "AppStyle", "Page", "HighLight", "HighLightColor", kCalendar, "Backup",
                                "ToolbarPagerExpanded"})
        ini.eraseSection(QString::fromLatin1(section));
    // Only this key of the section belongs to the table, through cbReplaceQuotstring, so the
    // section is not erased and its other keys stay.
    ini.deleteKey(QStringLiteral("Style 2003"), QStringLiteral("Quot Replace"));
    // Comes last, so that the erased sections and the deleted key go out together.
    return ini.updateFile();
}

// The stored font size is a position in this list. A size inserted anywhere but at the end would
// change what users have chosen, and would also move the "12" that OptionControlValue falls back
// to at index 2.
const QStringList &FontSizeEntries()
{
    static const QStringList sizes = {QStringLiteral("8"),  QStringLiteral("10"), QStringLiteral("12"),
                                      QStringLiteral("18"), QStringLiteral("24"), QStringLiteral("48")};
    return sizes;
}

// Takes the names from the table row, so the dialog's list and other users of the names share one
// order and one index.
const QStringList &ColourSchemeNames()
{
    // The result of the lookup is dereferenced unchecked, so the table must keep a row for
    // CBAppStyleIndex. The list is copied once, on the first call, which also builds the table if
    // nothing has asked for it yet.
    static const QStringList names = OptionItems(*FindOptionBinding(QStringLiteral("CBAppStyleIndex")));
    return names;
}
