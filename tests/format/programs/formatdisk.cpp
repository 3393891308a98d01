// Formats a simulated product disk through the format dialog's path, for the image
// oracles (dialog_oracles.sh) and the benchmark: the machine's product disk serves an
// image file, the device map is opened as Gravolt opens it, and the dialog (never
// shown) resolves its target and runs Start as the user's click would.
//
// Usage: formatdisk [options] IMAGE SECTORS
//   --drive        format the product disk's first drive (the disk gets two volumes, G:
//                  and H:); default: the whole disk
//   --verify       Quick Format off
// Prints one line: "result M ms T" (M the message shown: 20111 complete, 0 none, else
// the error's id; T the milliseconds of the run). Exit status 0 when the run ended with
// no device handle left open, 1 otherwise, 2 for bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Clsystemapi.h"
#include "common/Msgutil.h"
#include "format/Frmformat.h"
#include "tests/format/Formatscene.h"
#include "ui/Checkbox.h"

namespace {

int WINAPI QuietMessageBox(HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; }

std::wstring Wide(const char* text) {
  std::wstring w;
  for (const char* c = text; *c; ++c) w += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  bool drive = false, verify = false;
  std::vector<const char*> args;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--drive")) {
      drive = true;
    } else if (!strcmp(argv[i], "--verify")) {
      verify = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.size() != 2) {
    fprintf(stderr, "usage: formatdisk [--drive] [--verify] IMAGE SECTORS\n");
    return 2;
  }
  clSimDiskProfile profile;
  profile.existingImage = Wide(args[0]);
  profile.sectorCount = strtoull(args[1], nullptr, 10);
  clScopedOverride<decltype(SystemApi.MessageBoxW)> box(SystemApi.MessageBoxW, &QuietMessageBox);
  CreateMsgLanguages();
  int status = 0;
  {
    FormatScene scene(drive ? "GH" : "", profile);
    if (!scene.Open()) return 2;
    clDisk* disk = nullptr;
    for (clDevice* d = FirstMapDevice(DiskDriveMap()->Tree(), kKindDisk); d; d = d->Next()) {
      if (static_cast<clDisk*>(d)->BusKind() == kBusUsb) disk = static_cast<clDisk*>(d);
    }
    TFormFormat dialog(nullptr);
    if (!disk || !dialog.CreateButtons()) return 2;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const bool prepared = drive ? dialog.PrepareForDrive(scene.Drive('G')) : dialog.PrepareForDisk(disk);
    const bool resolved = prepared && dialog.StartEnabled();
    if (resolved) {
      dialog.CheckQuickFormat->SetChecked(!verify);
      dialog.StartClick(nullptr);
    }
    QueryPerformanceCounter(&end);
    dialog.ReleaseTarget();
    scene.machine.DeliverDeferred();
    printf("result %d ms %.1f\n", resolved ? dialog.LastMessage() : -1,
           (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart);
    if (scene.machine.TotalOpenHandles() != 0) status = 1;
  }
  return status;
}
