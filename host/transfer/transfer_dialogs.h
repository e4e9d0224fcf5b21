// The file-transfer protocols a caller can choose, the dialogs' results, and
// the default-protocol setting (menu kind 32). The dialogs that attach files
// to messages are host/boards/attachment_dialogs.h.
#pragma once

namespace velt {

// Protocol numbers: the dialogs' menu and PersonalRecord::defaultProtocol.
constexpr int kProtocolAsk = 0;  // in the menu: "転送中止"
constexpr int kProtocolXmodem = 1;
constexpr int kProtocolYmodem = 2;
constexpr int kProtocolYmodemG = 3;

// Results of the dialogs besides 0 (done) and the engines' results.
constexpr int kDialogNotRegistered = 1;  // upload received, then refused ("No"); XMODEM name "0"
constexpr int kDialogAbandoned = 5;      // protocol 0 at the question
constexpr int kDialogLocalFailed = -1;   // console: the local file could not be opened

// Menu kind 32: asks for the protocol that both dialogs use without asking.
void setDefaultProtocol();

// Registers menu kind 32 with the menu engine.
void installTransferDialogs();

}  // namespace velt
