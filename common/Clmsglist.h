// One loaded message file: lines of a message id in decimal digits, one separator (a
// tab, or a blank) and the text up to the end of the line.
//
// Only UTF-16 files (with byte-order mark) give texts; an 8-bit file is parsed the
// same way but every lookup in it gives nothing. A line that starts with a tab or blank,
// or has no separator, carries no message; an id that is not a number counts as 0,
// which is never looked up; of several lines with one id the first counts.
//
// In a text the two-character sequences "\n" and "\r" stand for a line feed and a
// carriage return. They are converted once, in place in the loaded copy, when the file
// is loaded: every text that GetMsg returns points into the copy and stays valid for
// the life of the object. Percent signs are kept as they stand ("%s", "%%").
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Cltextbuffer.h"

class clMsgList : public clTextBuffer {
 public:
  // Entry of a line: id 0 and a null text for a line that carries no message.
  struct MsgEntry {
    int32_t id;
    void* text;       // into the copy: UTF-16, or 8-bit in an 8-bit file
    uint32_t length;  // characters, after conversion
  };

  size_t GetEntrySize() override;
  // Parses the line into its id and text.
  void SetLine(void* text, uint32_t length, uint32_t index) override;
  ~clMsgList() override = default;
  // The text of entry n (null for a line without a message, or n out of range).
  void* GetLine(uint32_t n) override;

  // The text of the first line with this id; null for id 0, for an id that no line
  // carries, for an empty text (so that the caller falls back to English) and for
  // every id of an 8-bit file.
  const wchar_t* GetMsg(int32_t id);

  // True when the zero-terminated text holds a backslash or percent sign that is not
  // doubled: such a text goes through Unescape. A doubled one (two backslashes,
  // "%%") is passed over as a pair.
  static bool NeedsUnescape(const wchar_t* text);
  // Writes the n characters of text to dest, "\n" turned into a line feed and "\r"
  // into a carriage return, every other character as it stands, and returns the
  // number of characters written (no terminator). dest may be text itself: the
  // result is never longer than the source.
  static size_t Unescape(wchar_t* dest, const wchar_t* text, size_t n);

 private:
  template <class C>
  void ParseLine(MsgEntry* entry, C* line, uint32_t length);
};
