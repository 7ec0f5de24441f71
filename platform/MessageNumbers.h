#pragma once
// The window message numbers and copy-data codes the parts of the program use to talk to each other
// (and that a second start, the companion libraries and the download helper use from outside).
// The numbers are fixed: other processes send them.

namespace Platform {

inline constexpr unsigned WM_USER = 0x0400;

// Messages of the system that the main window handles.
inline constexpr unsigned WM_QUERYENDSESSION = 17;
inline constexpr unsigned WM_COPYDATA = 74;
inline constexpr unsigned WM_NCLBUTTONDOWN = 161;
inline constexpr unsigned WM_POWERBROADCAST = 536;
inline constexpr unsigned WM_DROPFILES = 563;

// The program's own messages; the command code travels in WParam.
inline constexpr unsigned WM_IMAPCOMMAND = WM_USER + 127;     // 1151, main window: IMAP results and requests
inline constexpr unsigned WM_MAILTOTEXT = WM_USER + 128;      // 1152, main window: mailto or command text
inline constexpr unsigned WM_MAINCOMMAND = WM_USER + 129;     // 1153, main window: the main command dispatcher
inline constexpr unsigned WM_IMAPDIALOG = WM_USER + 134;      // 1158, IMAP account page
inline constexpr unsigned WM_RECEIPTSTATE = WM_USER + 139;    // 1163, receive window
inline constexpr unsigned WM_CALALARM = WM_USER + 140;        // 1164, calendar reminder window
inline constexpr unsigned WM_CALENDARCOMMAND = WM_USER + 141; // 1165, calendar page
inline constexpr unsigned WM_OPENFILECOMMAND = WM_USER + 143; // 1167, main window: file to attach, link to mail
inline constexpr unsigned WM_RESTOREDONE = WM_USER + 144;     // 1168, main window: restore of folders finished
inline constexpr unsigned WM_MAPIREQUEST = WM_USER + 145;     // 1169, main window: Simple MAPI request
inline constexpr unsigned WM_WRITECOMMAND = WM_USER + 154;    // 1178, editor window: its deferred start steps
inline constexpr unsigned WM_SHOWPAGE = WM_USER + 155;        // 1179, main window: open a page

// Copy-data codes (the record's dwData).
inline constexpr unsigned CD_DOWNLOADRESULT = 6;       // the download helper's list of fetched files
inline constexpr unsigned CD_WRITESENDRESULT = 100;    // sending library -> editor window
inline constexpr unsigned CD_OUTBOXRESULT = 101;       // sending library -> main window
inline constexpr unsigned CD_SMIMERESULT = 105;        // sending library -> main window
inline constexpr unsigned CD_IMAPIDLE = 121;           // IDLE library -> main window
inline constexpr unsigned CD_SECONDINSTANCE = 12600;   // a second start -> main window

} // namespace Platform
