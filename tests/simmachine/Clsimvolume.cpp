// Drive letters of the simulated machine: what each letter stands for (a volume, a
// CD-ROM drive or a bare letter), the CD-ROM drives themselves, and media that go into
// and out of a drive. Written from the documented behaviour of the drive-letter
// functions, IOCTL_STORAGE_GET_DEVICE_NUMBER and the DEV_BROADCAST_VOLUME broadcast.
#include <windows.h>
#include <dbt.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>

#include "tests/simmachine/Clsimmachine.h"

// Answers what a drive letter stands for and changes the media behind it. AddCdrom builds a drive
// as a device node plus an endpoint kept in endpoints_, and the other methods then find it there
// by letter or name. DescribeLetter, InsertMedia and RemoveMedia search in one order: volumes,
// then CD-ROM drives, then the bare letters in letters_. A media change is stored first and
// broadcast afterwards, so that a receiver that asks DescribeLetter sees the new state.
const GUID kSimGuidCdrom = {0x53F56308, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

namespace {

// The cast to unsigned char matters because toupper is undefined for negative values, which a
// plain char above 0x7F can have.
char UpperLetter(char letter) { return static_cast<char>(toupper(static_cast<unsigned char>(letter))); }

// Bit 0 is A, so 'C' gives 1 << 2 = 4. Anything but an upper-case letter gives 0, so callers pass
// the letter through UpperLetter first.
DWORD LetterBit(char letter) { return letter >= 'A' && letter <= 'Z' ? 1u << (letter - 'A') : 0; }

}  // namespace

// ---------------------------------------------------------------------------------
// CD-ROM drives

BOOL clSimCdrom::Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                         DWORD* returned) {
  if (code == IOCTL_STORAGE_GET_DEVICE_NUMBER) {
    // A device that cannot be partitioned reports partition -1.
    STORAGE_DEVICE_NUMBER n = {FILE_DEVICE_CD_ROM, number, 0xFFFFFFFFu};
    // The size is checked before anything is written: on failure neither out nor *returned is
    // touched.
    if (!out || outSize < sizeof(n)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    memcpy(out, &n, sizeof(n));
    *returned = sizeof(n);
    return TRUE;
  }
  return clSimEndpoint::Request(handle, code, in, inSize, out, outSize, returned);
}

clSimCdrom* clSimMachine::AddCdrom(char letter) {
  // The number is the count of CD-ROM drives already in endpoints_. The second drive gets 1, and
  // with it the key suffix 0001, \Device\CdRom1 and the name CdRom1.
  DWORD number = 0;
  for (const auto& e : endpoints_) number += dynamic_cast<clSimCdrom*>(e.get()) != nullptr;
  char id[128];
  snprintf(id, sizeof(id), "IDE\\CDROMHL-DT-ST_DVD-RAM_GSA-H55N_________________1.00____\\5&2A1B3C4D&0&1.%lu.0",
           static_cast<unsigned long>(number));
  clSimNode* node = AddNode(root_, clSimKind::Other, id, "CD-ROM Drive");
  node->friendlyName = "HL-DT-ST DVD-RAM GSA-H55N";
  char key[64];
  snprintf(key, sizeof(key), "{4D36E965-E325-11CE-BFC1-08002BE10318}\\%04lu", static_cast<unsigned long>(number));
  node->driverKey = key;
  // The order of these two calls counts: the names below take interfaces[0] and interfaces[1] by
  // position.
  AddInterface(node, kSimGuidCdrom);
  AddInterface(node, kSimGuidVolume);  // the mount manager's link, which carries the letter

  auto cdrom = std::make_unique<clSimCdrom>(*this);
  cdrom->node = node;
  cdrom->number = number;
  cdrom->letter = UpperLetter(letter);
  cdrom->ntDeviceName = "\\Device\\CdRom" + std::to_string(number);
  cdrom->names = {node->interfaces[0].path.substr(4), node->interfaces[1].path.substr(4),
                  "CdRom" + std::to_string(number)};
  // A drive added with letter 0 gets no "X:" name and is reached by its other names only.
  if (cdrom->letter) cdrom->names.push_back(std::string(1, cdrom->letter) + ":");
  // The plain pointer is taken before the move, which leaves cdrom null; endpoints_ owns the drive
  // from then on, and the return value is read back through the node.
  node->endpoint = cdrom.get();
  endpoints_.push_back(std::move(cdrom));
  return static_cast<clSimCdrom*>(node->endpoint);
}

clSimEndpoint* clSimMachine::AddEndpoint(std::unique_ptr<clSimEndpoint> endpoint) {
  endpoints_.push_back(std::move(endpoint));
  return endpoints_.back().get();
}

// ---------------------------------------------------------------------------------
// Letters

bool clSimMachine::DescribeLetter(char letter, clSimLetter* out) const {
  // Gives false for an unknown letter and leaves *out as it was. A null out is allowed and just
  // asks whether the letter is in use.
  letter = UpperLetter(letter);
  clSimLetter l;
  auto answer = [&]() {
    if (out) *out = l;
    return true;
  };
  for (clSimVolume* v : Volumes()) {
    // A volume that is not present does not hold its letter, so the search goes on to the drives
    // and the bare letters.
    if (v->letter != letter || !v->IsPresent()) continue;
    l.driveType = v->disk->removable ? DRIVE_REMOVABLE : DRIVE_FIXED;
    l.ntDeviceName = v->ntDeviceName;
    l.mediaPresent = v->disk->mediaPresent;
    // The size is counted in sectors of 512 bytes: 2048 sectors give 1,048,576 bytes.
    l.totalBytes = v->sectorCount * 512;
    l.freeBytes = v->freeBytes;
    return answer();
  }
  for (const auto& e : endpoints_) {
    auto* c = dynamic_cast<clSimCdrom*>(e.get());
    if (!c || c->letter != letter || !c->IsPresent()) continue;
    l.driveType = DRIVE_CDROM;
    l.ntDeviceName = c->ntDeviceName;
    l.mediaPresent = c->mediaPresent;
    l.totalBytes = c->totalBytes;
    l.freeBytes = 0;  // a disc is read-only
    return answer();
  }
  auto bare = letters_.find(letter);
  if (bare == letters_.end()) return false;
  l = bare->second;
  return answer();
}

std::string clSimMachine::DosTargetOf(const std::string& name) const {
  // A name that finds nothing gives null, which both casts pass on as null, so it ends in the
  // empty string just as an endpoint of another kind does.
  clSimEndpoint* e = FindEndpointByName(name, true);
  if (auto* v = dynamic_cast<clSimVolume*>(e)) return v->ntDeviceName;
  if (auto* c = dynamic_cast<clSimCdrom*>(e)) return c->ntDeviceName;
  return "";
}

// ---------------------------------------------------------------------------------
// Media

void clSimMachine::InsertMedia(char letter, uint64_t totalBytes, uint64_t freeBytes) {
  letter = UpperLetter(letter);
  bool changed = false;
  for (clSimVolume* v : Volumes()) {
    if (v->letter != letter || !v->IsPresent()) continue;
    v->disk->mediaPresent = true;
    // Only the free space is taken over here; a volume's total size keeps coming from its sector
    // count.
    v->freeBytes = freeBytes;
    changed = true;
  }
  for (const auto& e : endpoints_) {
    auto* c = dynamic_cast<clSimCdrom*>(e.get());
    if (!c || c->letter != letter || !c->IsPresent()) continue;
    c->mediaPresent = true;
    c->totalBytes = totalBytes;
    changed = true;
  }
  auto bare = letters_.find(letter);
  // A bare letter is changed only if no present volume or drive had the letter, matching the
  // precedence in DescribeLetter.
  if (!changed && bare != letters_.end()) {
    bare->second.mediaPresent = true;
    bare->second.totalBytes = totalBytes;
    bare->second.freeBytes = freeBytes;
    changed = true;
  }
  // One broadcast goes out however many entries matched, and none if the letter is unknown. For
  // 'e' the mask is 1 << 4 = 0x10.
  if (changed) SendVolumeBroadcast(LetterBit(letter), DBT_DEVICEARRIVAL, DBTF_MEDIA);
}

void clSimMachine::RemoveMedia(char letter) {
  letter = UpperLetter(letter);
  bool changed = false;
  for (clSimVolume* v : Volumes()) {
    if (v->letter != letter || !v->IsPresent()) continue;
    v->disk->mediaPresent = false;
    changed = true;
  }
  for (const auto& e : endpoints_) {
    auto* c = dynamic_cast<clSimCdrom*>(e.get());
    if (!c || c->letter != letter || !c->IsPresent()) continue;
    c->mediaPresent = false;
    // The size goes with the disc, so DescribeLetter reports 0 bytes for the empty drive.
    c->totalBytes = 0;
    changed = true;
  }
  auto bare = letters_.find(letter);
  if (!changed && bare != letters_.end()) {
    bare->second.mediaPresent = false;
    changed = true;
  }
  if (changed) SendVolumeBroadcast(LetterBit(letter), DBT_DEVICEREMOVECOMPLETE, DBTF_MEDIA);
}
