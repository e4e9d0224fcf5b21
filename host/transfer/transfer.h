// The transfer engines: XMODEM with checksum, YMODEM and YMODEM-g, one file
// per transfer in either direction. They move bytes between the line and a
// file handle of the platform file services that the caller opened (and
// positioned at its start, for the senders); the caller closes it.
#pragma once

#include <cstdint>

#include "host/transfer/transfer_io.h"
#include "host/transfer/ymodem_header.h"

namespace velt {

// Results shared by the engines (each function says which it gives).
constexpr int kTransferDone = 0;
constexpr int kTransferLineLost = -1;
constexpr int kTransferCancelled = 1;   // the other side sent CAN
constexpr int kTransferSilent = 2;      // the other side went silent (see kSilentPeriodsMax)
constexpr int kTransferFileError = 3;   // the file could not be read or written
constexpr int kTransferBroken = 4;      // a streamed (YMODEM-g) block was lost
constexpr int kTransferNoFile = 5;      // the sender's batch held no file

// Ends a transfer whose other side went silent: CAN twice, so that its
// program, should it wake up, stops instead of sending into the menu.
inline int endSilentTransfer(TransferLine& line) {
  sendCancel(line);
  return kTransferSilent;
}

// Every engine below also ends with kTransferSilent when the other side sends
// nothing for kSilentPeriodsMax byte time-outs in a row.

// Receives an XMODEM (checksum) file into the file, whole 128-byte blocks,
// fill bytes included. 0, kTransferCancelled, kTransferFileError or
// kTransferLineLost.
int receiveXmodem(TransferLine& line, int file);

// Asks for a YMODEM (start 'C') or YMODEM-g (start 'G') header and takes the
// name, length and time into info. 0 when a file was announced;
// kTransferNoFile when the batch is empty; -1 on CAN or a lost line.
int receiveYmodemHeader(TransferLine& line, TransferFileInfo& info, uint8_t start);

// Receives the file that the header announced. Every good block is written
// whole, fill bytes included; the header's length tells how many bytes are
// the file's. 0, kTransferCancelled, kTransferBroken (YMODEM-g only),
// kTransferFileError or kTransferLineLost.
int receiveYmodemData(TransferLine& line, int file, uint8_t start);

// Sends the file with XMODEM (checksum). 0, kTransferCancelled,
// kTransferSilent, kTransferFileError or kTransferLineLost.
int sendXmodem(TransferLine& line, int file, const TransferFileInfo& info);

// Sends info.fileLength bytes of the file with YMODEM or YMODEM-g, whichever
// the receiver asks for. A fileTime of 0 is replaced by the current time.
// 0, kTransferCancelled, kTransferFileError or kTransferLineLost.
int sendYmodem(TransferLine& line, int file, TransferFileInfo& info);

}  // namespace velt
