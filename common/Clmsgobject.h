// One language: a loaded message file and the three-letter code of its language.
#pragma once

#include <cstdint>

#include "common/Clorvuobject.h"

class clMsgList;

class clMsgObject : public clOrvuObject {
 public:
  // Takes the message list over; it is destroyed with the object.
  explicit clMsgObject(clMsgList* msgList) : msgList_(msgList) {}
  ~clMsgObject() override;

  clMsgList* MsgList() const { return msgList_; }
  // The text of the id in this language's file (clMsgList::GetMsg).
  const wchar_t* GetMsg(int32_t id);

  // The code: three letters and a zero byte; empty until SetLanguageCode.
  const char* LanguageCode() const { return code_; }
  // Takes the first three characters of code (fewer when it is shorter).
  void SetLanguageCode(const char* code);
  // The code as a four-byte value (the letters in memory order, then the zero byte).
  uint32_t LanguageCodeValue() const;

 private:
  clMsgList* msgList_;
  char code_[4] = {};
};
