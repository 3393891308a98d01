// Runs the real backup, restore or delete run from the command line, for the
// shell-driven tests and the benchmarks:
//   orvu_backuprun.exe [--type N] [--partition N] [--part-size N] [--exclude-drive X]
//                      [--hide 0|1] [--cancel-after-chunks N] [--volume-fs NAME]
//                      [--count-calls 1] [--restore all|changed] [--delete 1]
//                      [--fail-read-after N] TARGET ITEM...
// TARGET is the target drive letter. A backup takes source selection paths as ITEM
// ("X:\dir\*", "X:\*" or a file); --restore restores, and --delete deletes, the target
// items given ("T:\ORVU\D\dir\*" or a file), confirmed and all ticked. --volume-fs
// makes every volume report that file system (NTFS with access lists, any other name
// without). --count-calls counts the calls through the engine's file-call table and
// prints them as one line "calls TOTAL SLOT=N ...". --fail-read-after lets that many
// reads through the table succeed and fails the others (error 23). Prints every
// failure line as "fail: LINE" (UTF-8), then one summary line "result R found F
// processed P failed X copied C bytes B". Exit code 0 when the run returned 0, else 1.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "common/Clsystemapi.h"
#include "common/Sysapiutil.h"
#include "main/backup/Backupdeletefun.h"
#include "main/backup/Clfilesplitrecord.h"
#include "main/backup/Filebackupfun.h"
#include "main/backup/Filerestorefun.h"
#include "tests/backup/Backuptestsupport.h"
#include "tests/backup/Filecalls.h"

namespace {

void PrintUtf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], n, nullptr, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

int Usage() {
  std::fputs("usage: orvu_backuprun [--type N] [--partition N] [--part-size N] [--exclude-drive X] "
             "[--hide 0|1] [--cancel-after-chunks N] [--volume-fs NAME] [--count-calls 1] "
             "[--restore all|changed] [--delete 1] [--fail-read-after N] TARGET ITEM...\n",
             stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  ShellApiLoad();
  clTestBackupContext context;
  clFileSplitRecord record;
  context.SplitRecord = &record;
  context.TargetPartitionType = 0x0C;  // FAT32 unless told otherwise
  uint64_t partSize = SplitPartSize;
  int cancelAfterChunks = 0;
  std::unique_ptr<clScopedVolume> volume;
  bool countCalls = false;
  enum { kBackup, kRestore, kDelete } mode = kBackup;
  bool changedOnly = false;
  int failReadAfter = -1;
  int i = 1;
  for (; i + 1 < argc && std::wcsncmp(argv[i], L"--", 2) == 0; i += 2) {
    std::wstring option = argv[i];
    const wchar_t* value = argv[i + 1];
    if (option == L"--type") {
      context.BackupType = static_cast<int>(std::wcstol(value, nullptr, 0));
    } else if (option == L"--partition") {
      context.TargetPartitionType = static_cast<unsigned char>(std::wcstol(value, nullptr, 0));
    } else if (option == L"--part-size") {
      partSize = std::wcstoull(value, nullptr, 0);
    } else if (option == L"--exclude-drive") {
      context.ExcludedDrives.insert(static_cast<char>(towupper(value[0])));
    } else if (option == L"--hide") {
      context.HideBackupFolder = value[0] == L'1';
    } else if (option == L"--cancel-after-chunks") {
      cancelAfterChunks = static_cast<int>(std::wcstol(value, nullptr, 0));
    } else if (option == L"--volume-fs") {
      char name[32] = {};
      WideCharToMultiByte(CP_ACP, 0, value, -1, name, sizeof(name) - 1, nullptr, nullptr);
      volume = std::make_unique<clScopedVolume>(name);
    } else if (option == L"--count-calls") {
      countCalls = value[0] == L'1';
    } else if (option == L"--restore") {
      mode = kRestore;
      changedOnly = std::wstring(value) == L"changed";
    } else if (option == L"--delete") {
      mode = value[0] == L'1' ? kDelete : kBackup;
    } else if (option == L"--fail-read-after") {
      failReadAfter = static_cast<int>(std::wcstol(value, nullptr, 0));
    } else {
      return Usage();
    }
  }
  if (i >= argc) return Usage();
  context.TargetLetter = static_cast<char>(towupper(argv[i][0]));
  for (++i; i < argc; ++i) (mode == kBackup ? context.Selection : context.TargetSelection).push_back(argv[i]);
  int chunks = 0;
  if (cancelAfterChunks > 0) {
    context.OnFileProgress = [&](int) {
      if (++chunks >= cancelAfterChunks) context.Cancelled = true;
    };
  }

  clScopedOverride<uint64_t> part(SplitPartSize, partSize);
  std::unique_ptr<clFileCallCounter> counter;
  if (countCalls) counter = std::make_unique<clFileCallCounter>();
  std::unique_ptr<clScopedFailingReads> failingReads;
  if (failReadAfter >= 0) failingReads = std::make_unique<clScopedFailingReads>(failReadAfter);
  int result = 0;
  if (mode == kBackup) {
    result = RunFileBackup(context);
  } else if (mode == kRestore) {
    result = RunFileRestore(context, changedOnly);
  } else {
    DeleteSelectedBackupFiles(context);
  }
  if (counter) {
    std::printf("calls %d", counter->Total());
    for (const auto& [slot, count] : counter->Counts()) std::printf(" %s=%d", slot.c_str(), count);
    std::printf("\n");
    counter.reset();
  }
  for (const std::wstring& line : context.Lines) {
    PrintUtf8(L"fail: " + line + L"\n");
  }
  const clFileBackupStep* step = context.Step;
  std::printf("result %d found %d processed %d failed %d copied %u bytes %llu\n", result, step ? step->Found : 0,
              step ? step->Processed : 0, step ? step->Failed : 0, static_cast<unsigned>(context.Copies.size()),
              static_cast<unsigned long long>(step ? step->StepDone : 0));
  std::fflush(stdout);
  return result == 0 ? 0 : 1;
}
