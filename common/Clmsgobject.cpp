/*
 * Ties a message list to its language code and forwards lookups to it.
 */
#include "common/Clmsgobject.h"

#include <cstring>

#include "common/Clmsglist.h"
#include "common/Languageutil.h"

clMsgObject::~clMsgObject() { delete msgList_; }

const wchar_t* clMsgObject::GetMsg(int32_t id) { return msgList_ ? msgList_->GetMsg(id) : nullptr; }

void clMsgObject::SetLanguageCode(const char* code) { CopyLanguageCode(code_, code); }

uint32_t clMsgObject::LanguageCodeValue() const {
  uint32_t value;
  // On little-endian Windows the code "ENU" gives 0x00554E45.
  memcpy(&value, code_, sizeof(value));
  return value;
}
