/*
 * Hands a resource's bytes and size to the inherited loader for memory texts.
 */
#include "common/Clwinmsgobjectlist.h"

#include "common/Resutil.h"

clMsgObject* clWinMsgObjectList::AddFromResource(uint16_t id) {
  if (id == 0) return nullptr;
  DWORD size = 0;
  const void* data = LoadBinResource(id, &size);
  return AddFromMemory(data, size);
}
