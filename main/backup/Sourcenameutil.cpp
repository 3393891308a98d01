/*
 * Tells whether a name is one of a few fixed names, comparing through SameItemName so that the
 * case of A to Z does not count; a null name matches nothing.
 */
#include "main/backup/Sourcenameutil.h"

#include <cwchar>
#include <initializer_list>

#include "main/backup/Foldermodelutil.h"

namespace {

bool IsOneOf(const wchar_t* name, std::initializer_list<const wchar_t*> names) {
  if (!name) return false;
  int length = static_cast<int>(std::wcslen(name));
  for (const wchar_t* candidate : names) {
    // Only whole names match: "RECYCLE" differs in length from each candidate.
    if (static_cast<int>(std::wcslen(candidate)) == length && SameItemName(name, candidate, length)) return true;
  }
  return false;
}

}  // namespace

bool IsRecycleOrSystemName(const wchar_t* name) {
  return IsOneOf(name, {L"RECYCLER", L"RECYCLED", L"$RECYCLE.BIN", L"SYSTEM VOLUME INFORMATION"});
}

bool IsPagingFileName(const wchar_t* name) { return IsOneOf(name, {L"PAGEFILE.SYS", L"HIBERFIL.SYS"}); }
