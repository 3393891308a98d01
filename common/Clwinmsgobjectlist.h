// Languages loaded from the program's own "BINRES" resources.
#pragma once

#include <cstdint>

#include "common/Clmsgobjectlist.h"

class clWinMsgObjectList : public clMsgObjectList {
 public:
  // Loads the message file of resource id (LoadBinResource) into a new language of
  // the list. Null for id 0, a missing resource, one larger than 65535 bytes, and when
  // the file cannot be loaded.
  clMsgObject* AddFromResource(uint16_t id);
};
