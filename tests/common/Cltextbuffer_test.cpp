#include "common/Cltextbuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/common/Msgfixture.h"
#include "tests/support/Heapfence.h"

namespace {

// Records what the buffer hands to SetLine, and stores a larger entry of its own as a
// derived class does.
class RecordingBuffer : public clTextBuffer {
 public:
  struct Call {
    void* text;
    uint32_t length;
    uint32_t index;
  };
  std::vector<Call> calls;

  size_t GetEntrySize() override { return 20; }
  void SetLine(void* text, uint32_t length, uint32_t index) override {
    calls.push_back({text, length, index});
    clTextBuffer::SetLine(text, length, index);
  }
};

// Line n as a text: bytes for 8-bit text, UTF-16 narrowed to its low bytes otherwise
// (the cases use ASCII only).
std::string LineText(clTextBuffer& buffer, uint32_t n, uint32_t length) {
  std::string text;
  if (buffer.IsUtf16()) {
    auto* chars = static_cast<const wchar_t*>(buffer.GetLine(n));
    for (uint32_t i = 0; i < length; ++i) text += static_cast<char>(chars[i]);
  } else {
    text.assign(static_cast<const char*>(buffer.GetLine(n)), length);
  }
  return text;
}

// The length of line n read as a zero-terminated text.
size_t TerminatedLength(clTextBuffer& buffer, uint32_t n) {
  if (buffer.IsUtf16()) return wcslen(static_cast<const wchar_t*>(buffer.GetLine(n)));
  return strlen(static_cast<const char*>(buffer.GetLine(n)));
}

TEST(TextBuffer, SplitsIntoNonEmptyLines) {
  struct Case {
    const char* name;
    std::string data;
    bool utf16;
    std::vector<std::string> lines;
  } cases[] = {
      {"UTF-16 CR LF pairs and a blank line", Utf16Bytes(L"1\r\n\r\n2\r\n"), true, {"1", "2"}},
      {"8-bit without final line end", "abc\r\ndef", false, {"abc", "def"}},
      {"UTF-16 without final line end", Utf16Bytes(L"20001\tEnglish\r\n20002\tYes"), true,
       {"20001\tEnglish", "20002\tYes"}},
      {"lone CR, lone LF", "a\rb\nc\n\r", false, {"a", "b", "c"}},
      {"Ctrl-Z ends a line", "a\x1a" "b\x1a", false, {"a", "b"}},
      {"UTF-16 Ctrl-Z", Utf16Bytes(L"x\x1ay"), true, {"x", "y"}},
      {"zero byte inside an 8-bit text", std::string("a\0b", 3), false, {"a", "b"}},
      {"zero character inside a UTF-16 text", Utf16Bytes(std::wstring(L"ab\0cd", 5)), true, {"ab", "cd"}},
      {"only line ends", "\r\n\r\n\r\n", false, {}},
      {"byte-order mark alone", "\xFF\xFE", true, {}},
      {"byte-order mark and one byte", "\xFF\xFE" "A", true, {}},
      {"UTF-16 of odd size ignores the last byte", Utf16Bytes(L"ab\r\ncd") + "Z", true, {"ab", "cd"}},
      {"odd byte after a line end", Utf16Bytes(L"ab\r\n") + "Z", true, {"ab"}},
      {"big-endian mark is 8-bit text", "\xFE\xFF" "a", false, {"\xFE\xFF" "a"}},
      {"one byte FF is 8-bit text", "\xFF", false, {"\xFF"}},
      {"leading line ends", "\n\n\nlast", false, {"last"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromMemory(c.data.data(), c.data.size()));
    EXPECT_EQ(buffer.IsUtf16(), c.utf16);
    ASSERT_EQ(buffer.LineCount(), c.lines.size());
    ASSERT_EQ(buffer.calls.size(), c.lines.size());
    for (uint32_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(buffer.calls[i].index, i);
      EXPECT_EQ(buffer.calls[i].text, buffer.GetLine(i));
      EXPECT_EQ(LineText(buffer, i, buffer.calls[i].length), c.lines[i]);
      EXPECT_EQ(buffer.calls[i].length, c.lines[i].size());
      // Every line, the last one included, ends with a zero character in the copy.
      EXPECT_EQ(TerminatedLength(buffer, i), c.lines[i].size()) << "line " << i;
    }
    EXPECT_EQ(buffer.GetLine(buffer.LineCount()), nullptr);
  }
}

// The zero character that ends a last line without a line end lies inside the copy:
// with the copy at the edge of memory, writing or reading it past the copy faults.
TEST(TextBuffer, TheLastLinesZeroLiesInsideTheCopy) {
  struct Case {
    const char* name;
    std::string data;
    std::string last;
  } cases[] = {
      {"8-bit", "abc\r\ndef", "def"},
      {"UTF-16", Utf16Bytes(L"ab\r\ncd"), "cd"},
      {"UTF-16 of odd size", Utf16Bytes(L"ab\r\ncd") + "Z", "cd"},
      {"one 8-bit character", "x", "x"},
  };
  clHeapFence fence;
  ASSERT_TRUE(fence.Active());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clTextBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromMemory(c.data.data(), c.data.size()));
    ASSERT_EQ(buffer.LineCount(), c.last == "x" ? 1u : 2u);
    const uint32_t last = buffer.LineCount() - 1;
    EXPECT_EQ(TerminatedLength(buffer, last), c.last.size());
    EXPECT_EQ(LineText(buffer, last, static_cast<uint32_t>(c.last.size())), c.last);
  }
  EXPECT_EQ(fence.Outstanding(), 0u);
}

TEST(TextBuffer, KeepsAPrivateCopyAndLeavesTheSourceAlone) {
  std::string source = "one\r\ntwo";
  clTextBuffer buffer;
  ASSERT_TRUE(buffer.LoadFromMemory(source.data(), source.size()));
  EXPECT_EQ(source, "one\r\ntwo");
  source[0] = 'X';
  EXPECT_STREQ(static_cast<const char*>(buffer.GetLine(0)), "one");
  EXPECT_NE(buffer.GetLine(0), source.data());
}

TEST(TextBuffer, RefusesTextsOver65535BytesWhole) {
  // Lines of 99 letters: a cut text would still give lines.
  std::string line(99, 'a');
  std::string text;
  while (text.size() < 70000) text += line + "\n";

  clTextBuffer buffer;
  ASSERT_TRUE(buffer.LoadFromMemory(text.data(), 65535));
  EXPECT_EQ(buffer.LineCount(), 656u);  // 655 whole lines and 35 letters
  EXPECT_EQ(strlen(static_cast<const char*>(buffer.GetLine(655))), 35u);

  for (size_t size : {size_t{65536}, size_t{65536 + 100}, text.size()}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(buffer.LoadFromMemory(text.data(), size));
    // The earlier text's lines are gone too.
    EXPECT_EQ(buffer.LineCount(), 0u);
    EXPECT_EQ(buffer.GetLine(0), nullptr);
  }
  clTextBuffer fresh;
  EXPECT_FALSE(fresh.LoadFromMemory(text.data(), text.size()));
}

TEST(TextBuffer, EmptyTextNeedsAnEarlierCopy) {
  clTextBuffer fresh;
  EXPECT_FALSE(fresh.LoadFromMemory("", 0));
  EXPECT_FALSE(fresh.LoadFromMemory(nullptr, 4));

  clTextBuffer used;
  ASSERT_TRUE(used.LoadFromMemory("a\r\nb", 4));
  EXPECT_TRUE(used.LoadFromMemory("", 0));
  EXPECT_EQ(used.LineCount(), 0u);
}

TEST(TextBuffer, ReloadingReusesTheBuffersWithoutLeftovers) {
  RecordingBuffer buffer;
  std::string longer = Utf16Bytes(L"first line\r\nsecond line\r\nthird");
  ASSERT_TRUE(buffer.LoadFromMemory(longer.data(), longer.size()));
  ASSERT_EQ(buffer.LineCount(), 3u);

  // Shorter, without a line end: the rest of the longer text must not show.
  std::string shorter = Utf16Bytes(L"xy");
  buffer.calls.clear();
  ASSERT_TRUE(buffer.LoadFromMemory(shorter.data(), shorter.size()));
  ASSERT_EQ(buffer.LineCount(), 1u);
  EXPECT_STREQ(static_cast<const wchar_t*>(buffer.GetLine(0)), L"xy");
  EXPECT_EQ(buffer.GetLine(1), nullptr);

  // 8-bit now, and more lines than before: the table grows.
  std::string many;
  for (int i = 0; i < 50; ++i) many += "line " + std::to_string(i) + "\r\n";
  buffer.calls.clear();
  ASSERT_TRUE(buffer.LoadFromMemory(many.data(), many.size()));
  EXPECT_FALSE(buffer.IsUtf16());
  ASSERT_EQ(buffer.LineCount(), 50u);
  EXPECT_STREQ(static_cast<const char*>(buffer.GetLine(49)), "line 49");
}

TEST(TextBuffer, SetLineIgnoresIndexesBeyondTheLineCount) {
  clTextBuffer buffer;
  ASSERT_TRUE(buffer.LoadFromMemory("a\nb", 3));
  char other[] = "other";
  buffer.SetLine(other, 5, 2);
  buffer.SetLine(other, 5, 1000000);
  EXPECT_EQ(buffer.LineCount(), 2u);
  EXPECT_STREQ(static_cast<const char*>(buffer.GetLine(1)), "b");
  buffer.SetLine(other, 5, 1);
  EXPECT_EQ(buffer.GetLine(1), other);
}

}  // namespace
