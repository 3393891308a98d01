/*
 * Loads message files into owned language objects and answers lookups from the current language
 * first, then the default. The code and charset come from the active language alone, even when a
 * text was taken from the default.
 */
#include "common/Clmsgobjectlist.h"

#include <new>

#include "common/Clmsglist.h"
#include "common/Clmsgobject.h"
#include "common/Languageutil.h"

clMsgObject* clMsgObjectList::AddFromMemory(const void* data, size_t size) {
  if (!data) return nullptr;
  auto* msgList = new (std::nothrow) clMsgList;
  if (!msgList) return nullptr;
  if (!msgList->LoadFromMemory(data, size)) {
    delete msgList;
    return nullptr;
  }
  auto* language = new (std::nothrow) clMsgObject(msgList);
  if (!language) {
    // The message list has no owner until a language object takes it, so it must be freed here.
    delete msgList;
    return nullptr;
  }
  Append(language);
  language->SetOwner(this);
  return language;
}

const wchar_t* clMsgObjectList::GetMsg(int32_t id) {
  const wchar_t* text = current_ ? current_->GetMsg(id) : nullptr;
  if (!text && default_) text = default_->GetMsg(id);
  return text;
}

uint32_t clMsgObjectList::GetLanguageCode() {
  clMsgObject* language = ActiveLanguage();
  return language ? language->LanguageCodeValue() : 0;
}

uint8_t clMsgObjectList::GetCharset() {
  clMsgObject* language = ActiveLanguage();
  return LanguageCodeToCharset(language ? language->LanguageCode() : "");
}
