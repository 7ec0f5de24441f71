#pragma once
// Kinds, buttons and result numbers of the program's message box, shared by the box itself and the
// service hook that headless code calls instead of it.

// Message kinds (their numbers are the old dialog types).
enum class MsgKind : int { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// Button set of the message box, one bit a button.
enum MsgButton : unsigned {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
    mbClose = 0x800,
};
using MsgButtons = unsigned;

// Result numbers: the pressed button.
enum MsgResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

using MsgDlgType = MsgKind;
using MsgDlgButtons = MsgButtons;
using MsgDlgButton = MsgButton;
constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr MsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;
