// ASPI for Win32 ("wnaspi32.dll"), the SCSI interface of Windows 98 and ME, bound by
// name at run time. Commands go out in one static SC_EXEC_SCSI_CMD request block
// (SRB_ExecSCSICmd, 80 bytes) followed by a 1024-byte data area shared by every channel.
// A command that ASPI leaves pending is waited for through an event or, when the event
// cannot be made, a posting routine, for at most 15 seconds (by the tick count of the
// system table): a hung adapter must not hold the window thread for ever. Past that the
// command is abandoned: ASPI is asked to abort it (SC_ABORT_SRB) and it fails; until
// ASPI has ended it, the block stays ASPI's and every further command fails at once.
#pragma once

#include <cstdint>

// Binds the library once; true when it is (or already was) bound and its support check
// reports ASPI ready (with or without host adapters). A failed check unbinds it again.
bool LoadAspi();
// Closes the event and frees the library; the next command binds it afresh.
void FreeAspi();

// One command to the device at (host adapter, target, lun). Success needs ASPI to end it
// with SS_COMP; the length then becomes the transfer length, never more than requested.
// Data in: the caller's buffer is zeroed over the requested length first.
bool AspiExecuteIn(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb, uint8_t cdbLength,
                   void* buffer, uint32_t* length);
// Data in to the shared area, at most 1024 bytes; the data stays there until the next
// ASPI command.
const uint8_t* AspiExecuteInShared(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb,
                                   uint8_t cdbLength, uint16_t* length);
bool AspiExecuteOut(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb, uint8_t cdbLength,
                    const void* buffer, uint32_t* length);
