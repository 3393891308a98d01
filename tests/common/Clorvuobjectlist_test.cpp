#include "common/Clorvuobjectlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An item that counts its destructions, so that a test sees who was destroyed.
struct Counted : clOrvuObject {
  explicit Counted(int* deaths) : deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }
  int* deaths_;
};

struct CountedList : clOrvuObjectList {
  explicit CountedList(int* deaths) : deaths_(deaths) {}
  ~CountedList() override { ++*deaths_; }
  int* deaths_;
};

struct FactoryList : clOrvuObjectList {
  clOrvuObject* NewItem() override { return new clOrvuObject(); }
};

// Walks the list forward and checks every back link; returns the items in order.
std::vector<clOrvuObject*> Walk(const clOrvuObjectList& list) {
  std::vector<clOrvuObject*> order;
  clOrvuObject* prev = nullptr;
  for (clOrvuObject* p = list.First(); p; p = p->Next()) {
    EXPECT_EQ(p->Prev(), prev) << "back link of item " << order.size();
    order.push_back(p);
    prev = p;
    if (order.size() > 100) {
      ADD_FAILURE() << "list does not end";
      break;
    }
  }
  EXPECT_EQ(list.Last(), prev);
  EXPECT_EQ(list.Count(), static_cast<int>(order.size()));
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(list.IndexOf(order[i]), static_cast<int>(i));
  return order;
}

// Operation sequences on five items a..e, written as text; the expected order after.
struct Sequence {
  const char* ops;       // "A x" append, "F x" insert first, "I x y" insert x after y,
                         // "I x -" insert x after null, "R x" remove
  const char* expected;  // the items in list order
};

const Sequence kSequences[] = {
    {"", ""},
    {"A a", "a"},
    {"A a A b A c", "abc"},
    {"F a F b F c", "cba"},
    {"A a A b I x a", "axb"},
    {"A a A b I x b", "abx"},
    {"A a A b I x -", "xab"},
    {"A a R a", ""},
    {"A a A b A c R a", "bc"},
    {"A a A b A c R b", "ac"},
    {"A a A b A c R c", "ab"},
    {"A a A b A c R c A c", "abc"},
    {"A a A b R b R b", "a"},  // removing an unlinked item only clears it
    {"A a A b A c R b F b", "bac"},
    {"A a A b A c R a R b R c A b", "b"},
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << '"' << s.ops << '"'; }

class SequenceTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(SequenceTest, KeepsLinksConsistent) {
  clOrvuObjectList list;
  clOrvuObject items[26];
  auto item = [&](char c) { return &items[c - 'a']; };
  const std::string ops = GetParam().ops;
  for (size_t i = 0; i < ops.size();) {
    if (ops[i] == ' ') { ++i; continue; }
    char op = ops[i];
    char x = ops[i + 2];
    if (op == 'A') list.Append(item(x));
    if (op == 'F') list.InsertFirst(item(x));
    if (op == 'R') list.Remove(item(x));
    if (op == 'I') {
      char y = ops[i + 4];
      list.InsertAfter(item(x), y == '-' ? nullptr : item(y));
      i += 2;
    }
    i += 3;
  }
  std::string order;
  for (clOrvuObject* p : Walk(list)) order += static_cast<char>('a' + (p - items));
  EXPECT_EQ(order, GetParam().expected);
  if (list.First()) {
    EXPECT_EQ(list.First()->Prev(), nullptr);
  }
  for (const clOrvuObject& it : items) EXPECT_EQ(it.Owner(), nullptr) << "linking never sets an owner";
  list.Clear();  // the items are foreign: nothing is destroyed, every link is cleared
  for (const clOrvuObject& it : items) {
    EXPECT_EQ(it.Prev(), nullptr);
    EXPECT_EQ(it.Next(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, SequenceTest, ::testing::ValuesIn(kSequences));

TEST(OrvuObjectList, EmptyListAnswersNothing) {
  clOrvuObjectList list;
  clOrvuObject item;
  EXPECT_TRUE(list.IsList());
  EXPECT_FALSE(item.IsList());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.IndexOf(&item), -1);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  EXPECT_EQ(list.GetName(), nullptr);
  list.Append(nullptr);
  list.Remove(nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.AddNew(), nullptr);
  EXPECT_EQ(list.Count(), 0);
}

TEST(OrvuObjectList, ClearDestroysOnlyOwnedItemsAndUnlinksTheRest) {
  int deaths = 0;
  clOrvuObjectList list;
  Counted foreign1(&deaths), foreign2(&deaths);
  auto* owned1 = new Counted(&deaths);
  auto* owned2 = new Counted(&deaths);
  list.Append(&foreign1);
  list.Append(owned1);
  owned1->SetOwner(&list);
  list.Append(&foreign2);
  list.Append(owned2);
  owned2->SetOwner(&list);

  list.Clear();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(list.Count(), 0);
  // The foreign items no longer point at the destroyed neighbours; removing them from a
  // list later writes into nothing (Wine's heap check would catch a write to freed memory).
  EXPECT_EQ(foreign1.Next(), nullptr);
  EXPECT_EQ(foreign2.Prev(), nullptr);
  EXPECT_EQ(foreign2.Next(), nullptr);
  list.Remove(&foreign2);
  list.Remove(&foreign1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(deaths, 2);
}

TEST(OrvuObjectList, OwnedButRemovedItemIsNotDestroyed) {
  int deaths = 0;
  auto* item = new Counted(&deaths);
  {
    clOrvuObjectList list;
    list.Append(item);
    item->SetOwner(&list);
    list.Remove(item);
    EXPECT_EQ(item->Owner(), &list) << "Remove keeps the owner";
  }
  EXPECT_EQ(deaths, 0);
  delete item;
}

TEST(OrvuObjectList, DestroyingAListDestroysOwnedListsDepthFirst) {
  int deaths = 0;
  auto* outer = new CountedList(&deaths);
  auto* inner = new CountedList(&deaths);
  outer->Append(inner);
  inner->SetOwner(outer);
  for (int i = 0; i < 3; ++i) {
    auto* leaf = new Counted(&deaths);
    inner->Append(leaf);
    leaf->SetOwner(inner);
  }
  Counted foreignLeaf(&deaths);
  inner->Append(&foreignLeaf);
  delete outer;
  EXPECT_EQ(deaths, 5);  // three leaves, the inner list, the outer list
  EXPECT_EQ(foreignLeaf.Prev(), nullptr);
}

TEST(OrvuObjectList, AddNewAppendsAndOwns) {
  FactoryList list;
  clOrvuObject* a = list.AddNew();
  clOrvuObject* b = list.AddNew();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Owner(), &list);
  EXPECT_EQ(b->Owner(), &list);
  std::vector<clOrvuObject*> order = Walk(list);
  EXPECT_EQ(order, (std::vector<clOrvuObject*>{a, b}));
}

}  // namespace
