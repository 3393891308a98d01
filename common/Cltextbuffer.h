// A small text held in memory (in this suite a message file from the program's
// resources), split into its non-empty lines once, when it is loaded.
//
// The object keeps a private copy of the text. Line ends (CR, LF, Ctrl-Z) in the copy
// are overwritten with zero characters, so every line is a zero-terminated text inside
// the copy; a table records where each line starts and how long it is. A text that
// starts with the byte-order mark FF FE is UTF-16 (little-endian), any other text is
// 8-bit. Each line is handed to the virtual SetLine, so that a derived class can parse
// it into a larger entry of its own (GetEntrySize).
//
// Texts are at most 65535 bytes; a larger one is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>

class clTextBuffer {
 public:
  // The largest text that LoadFromMemory accepts, in bytes.
  static const size_t kMaxTextSize = 65535;

  clTextBuffer() = default;
  clTextBuffer(const clTextBuffer&) = delete;
  clTextBuffer& operator=(const clTextBuffer&) = delete;

  // Size in bytes of one entry of the line table.
  virtual size_t GetEntrySize();
  // Stores line number index (0-based): its first character in the copy and its length
  // in characters (16-bit units for UTF-16, bytes for 8-bit text). The line is
  // zero-terminated in the copy; an override may rewrite its characters within that
  // length. Indexes at or beyond the line count are ignored.
  virtual void SetLine(void* text, uint32_t length, uint32_t index);
  virtual ~clTextBuffer();
  // The first character of line n, zero-terminated; null when n is not below the line
  // count.
  virtual void* GetLine(uint32_t n);

  // Copies size bytes of data and splits the copy into lines. False when the text is
  // larger than kMaxTextSize, when the copy or the line table cannot be allocated, and
  // for an empty text on an object that has never held one. The buffers of an earlier
  // text are reused when they are large enough.
  bool LoadFromMemory(const void* data, size_t size);

  uint32_t LineCount() const { return lineCount_; }
  bool IsUtf16() const { return encoding_ == 1; }

 protected:
  // Detects the encoding and builds the line table of the text just copied in (it runs
  // once per copy: line ends are gone from the copy afterwards).
  bool Parse();
  // The table entry of line index, GetEntrySize bytes; null at or beyond the line count.
  void* Entry(uint32_t index);

 private:
  // Makes *block hold at least size bytes: a large enough block is kept as it is, a
  // smaller one is replaced by a new zero-filled block. False when that fails.
  static bool Reserve(uint8_t** block, size_t* capacity, size_t size);
  template <class C>
  bool Split(C* chars, size_t n);

  uint8_t* text_ = nullptr;       // copy of the text, byte-order mark included
  size_t textCapacity_ = 0;       // bytes
  uint8_t* table_ = nullptr;      // line table
  size_t tableCapacity_ = 0;      // bytes
  uint32_t lineCount_ = 0;
  size_t textSize_ = 0;           // bytes of the current text
  uint8_t encoding_ = 0;          // 1 UTF-16, 0 8-bit
};
