#include "common/Clapppagelist.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A page that writes every call into a shared journal: "<name>.<op> ".
struct JournalPage : clAppPage {
  JournalPage(std::string* journal, const char* name, bool creates = true)
      : journal_(journal), name_(name), creates_(creates) {}
  ~JournalPage() override { Note("destroy"); }
  bool Create() override {
    Note("create");
    return creates_;
  }
  void Update() override { Note("update"); }
  void Show() override { Note("show"); }
  void Hide() override { Note("hide"); }
  void Note(const char* op) { *journal_ += name_ + "." + op + " "; }
  std::string* journal_;
  std::string name_;
  bool creates_;
};

TEST(AppPageList, AddPageBuildsHidesAndOwns) {
  std::string journal;
  {
    clAppPageList list;
    auto* a = new JournalPage(&journal, "a");
    EXPECT_TRUE(list.AddPage(a));
    EXPECT_EQ(a->Owner(), &list);
    EXPECT_EQ(journal, "a.create a.hide ");
    EXPECT_FALSE(list.AddPage(nullptr));

    // A page that cannot be built makes AddPage fail but stays owned by the list.
    journal.clear();
    auto* broken = new JournalPage(&journal, "x", false);
    EXPECT_FALSE(list.AddPage(broken));
    EXPECT_EQ(journal, "x.create ");
    EXPECT_EQ(list.Count(), 2);
    journal.clear();
  }
  EXPECT_EQ(journal, "a.destroy x.destroy ");
}

TEST(AppPageList, SetActivePageSwitchesInOrder) {
  std::string journal;
  clAppPageList list;
  auto* a = new JournalPage(&journal, "a");
  auto* b = new JournalPage(&journal, "b");
  list.AddPage(a);
  list.AddPage(b);
  EXPECT_EQ(list.ActivePage(), nullptr);
  list.UpdateActivePage();  // nothing active: nothing happens
  EXPECT_FALSE(list.SetActivePage(nullptr));

  struct Step {
    clAppPage* page;
    const char* journal;
  } steps[] = {
      {a, "a.update a.show "},           // the first page: no hide
      {a, ""},                           // already active: nothing at all
      {b, "a.hide b.update b.show "},    // switch
      {a, "b.hide a.update a.show "},
  };
  for (const Step& s : steps) {
    journal.clear();
    EXPECT_TRUE(list.SetActivePage(s.page));
    EXPECT_EQ(journal, s.journal);
    EXPECT_EQ(list.ActivePage(), s.page);
  }
  journal.clear();
  list.UpdateActivePage();
  EXPECT_EQ(journal, "a.update ");
  journal.clear();
}

}  // namespace
