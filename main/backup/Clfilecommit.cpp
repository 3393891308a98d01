#include "main/backup/Clfilecommit.h"

#include <cwchar>

#include "common/Fileutil.h"
#include "main/backup/Clfilebackupapi.h"

namespace {

// Tries for a free temporary name before giving up: names are numbered on from a
// process-wide counter, so only files that could not be deleted stand in the way.
constexpr int kFreeNameTries = 1000;
unsigned long nextTempNumber = 0;

bool IsTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

}  // namespace

clFileCommit::clFileCommit(std::wstring tempFolder, std::wstring prefix)
    : tempFolder_(std::move(tempFolder)), prefix_(std::move(prefix)) {}

clFileCommit::~clFileCommit() {
  if (placed_) return;
  for (const clNewFile& file : files_) FileBackupApi.DeleteFileForceW(file.written.c_str());
}

std::wstring clFileCommit::NextTempName() {
  wchar_t number[16];
  std::swprintf(number, 16, L"%08lX.tmp", nextTempNumber++);
  return tempFolder_ + L"\\" + prefix_ + number;
}

DWORD clFileCommit::Create(const std::wstring& final, bool direct, HANDLE& handle) {
  constexpr DWORD kFlags = FILE_ATTRIBUTE_ARCHIVE | FILE_FLAG_SEQUENTIAL_SCAN;
  if (direct) {
    handle = FileBackupApi.CreateFileW(final.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, kFlags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      files_.push_back({final, final, true});
      return 0;
    }
    DWORD error = ErrorOr(ERROR_OPEN_FAILED);
    if (!IsTaken(error) && error != ERROR_ACCESS_DENIED) return error;
  }
  DWORD attributes = FileBackupApi.GetFileAttributesW(final.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return ERROR_ACCESS_DENIED;  // a folder of that name is not ours to replace
  }
  for (int n = 0; n < kFreeNameTries; ++n) {
    std::wstring temp = NextTempName();
    handle = FileBackupApi.CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, kFlags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      files_.push_back({final, temp, false});
      return 0;
    }
    DWORD error = ErrorOr(ERROR_OPEN_FAILED);
    if (!IsTaken(error)) return error;
  }
  return ERROR_FILE_EXISTS;
}

DWORD clFileCommit::Close(HANDLE handle, DWORD error) {
  // What is renamed in must be on the disk first, or a cut could leave a name that
  // points at data never written.
  if (!error && !files_.empty() && !files_.back().direct && !FileBackupApi.FlushFileBuffers(handle)) {
    error = ErrorOr(ERROR_WRITE_FAULT);
  }
  if (!FileBackupApi.CloseHandle(handle) && !error) error = ErrorOr(ERROR_WRITE_FAULT);
  return error;
}

DWORD clFileCommit::MoveAside(const std::wstring& path) {
  for (int n = 0; n < kFreeNameTries; ++n) {
    std::wstring aside = NextTempName();
    if (FileBackupApi.MoveFileW(path.c_str(), aside.c_str())) {
      moves_.push_back({path, aside, true});
      return 0;
    }
    DWORD error = ErrorOr(ERROR_ACCESS_DENIED);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;  // nothing to keep
    if (!IsTaken(error)) return error;
  }
  return ERROR_FILE_EXISTS;
}

DWORD clFileCommit::MoveIn(const clNewFile& file) {
  if (file.direct) return 0;  // written at its place
  DWORD error = MoveAside(file.final);
  if (error) return error;
  if (!FileBackupApi.MoveFileW(file.written.c_str(), file.final.c_str())) return ErrorOr(ERROR_ACCESS_DENIED);
  moves_.push_back({file.written, file.final, false});
  return 0;
}

DWORD clFileCommit::PutInPlace(const std::vector<std::wstring>& retired) {
  DWORD error = 0;
  for (size_t i = files_.size(); !error && i > 1; --i) error = MoveIn(files_[i - 1]);
  for (size_t i = retired.size(); !error && i > 0; --i) error = MoveAside(retired[i - 1]);
  if (!error && !files_.empty()) error = MoveIn(files_[0]);
  placed_ = true;
  if (error) Undo();
  return error;
}

void clFileCommit::Undo() {
  // A rename back into a name that was just freed does not fail in practice.
  for (size_t i = moves_.size(); i > 0; --i) {
    FileBackupApi.MoveFileW(moves_[i - 1].to.c_str(), moves_[i - 1].from.c_str());
  }
  moves_.clear();
  placed_ = false;
}

void clFileCommit::Finish() {
  for (const clMove& move : moves_) {
    if (move.aside) FileBackupApi.DeleteFileForceW(move.to.c_str());
  }
  moves_.clear();
}
