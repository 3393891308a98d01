// Test doubles of the device model: a device of any kind that links to a parent of a
// given kind and path, and a list that makes such devices. They log what the model asks
// of them, so the tests see the calls in order.
#pragma once

#include <string>
#include <vector>

#include "common/Memutil.h"
#include "device/Cldevicelist.h"

struct TestLog {
  std::vector<std::string> lines;
  int destroyed = 0;
};

class TestDevice : public clDevice {
 public:
  TestDevice(TestLog* log, uint16_t kind) : log_(log) { SetKind(kind); }
  ~TestDevice() override { ++log_->destroyed; }

  // The path of the device this one hangs on, and that device's kind.
  std::string parentPath;
  uint16_t parentKind = kKindNone;
  clDevice* parent = nullptr;
  bool gone = false;  // what the presence test finds
  int closes = 0;
  int initialized = 0;

  std::string Path() { return GetDevicePath() ? GetDevicePath() : "(none)"; }
  void SetPath(const char* path) { SetDevicePath(StrDup(path)); }
  void SetKey(const char* key) { SetDriverKey(StrDup(key)); }

  void Initialize() override {
    ++initialized;
    log_->lines.push_back("init " + Path() + " " + std::to_string(DevNode()));
  }
  void CheckPresence() override {
    log_->lines.push_back("check " + Path());
    if (gone) SetRemoved(1);
  }
  void CloseHandles() override {
    ++closes;
    log_->lines.push_back("close " + Path());
  }
  void Poll() override { log_->lines.push_back("poll " + Path()); }
  bool AttachToParent(clDevice* candidate) override {
    if (parent || !candidate || candidate->Kind() != parentKind || !candidate->GetDevicePath() ||
        parentPath != candidate->GetDevicePath()) {
      return false;
    }
    parent = candidate;
    SetAnnounced(false);
    log_->lines.push_back("attach " + Path());
    return true;
  }
  bool DetachFromParent(clDevice* device) override {
    if (!device || device != parent) return false;
    parent = nullptr;
    SetRemoved(1);
    log_->lines.push_back("detach " + Path());
    return true;
  }
  bool CloseForParent(clDevice* device) override {
    if (!device || device != parent) return false;
    CloseHandles();
    return true;
  }

 private:
  TestLog* log_;
};

class TestList : public clDeviceList {
 public:
  TestList(TestLog* log, uint16_t kind) : log_(log) { SetKind(kind); }

  bool refuseNew = false;  // NewItem gives none (out of memory)
  int listChanges = 0;

  clOrvuObject* NewItem() override { return refuseNew ? nullptr : new TestDevice(log_, Kind()); }
  void OnListChanged() override { ++listChanges; }
  void Enumerate() override { log_->lines.push_back("enumerate " + std::to_string(Kind())); }

  // A present device with a path, and optionally the path of its parent.
  TestDevice* Add(const char* path, const char* parentPath = nullptr, uint16_t parentKind = kKindNone) {
    auto* d = static_cast<TestDevice*>(AddNewDevice());
    d->SetPath(path);
    if (parentPath) d->parentPath = parentPath;
    d->parentKind = parentKind;
    return d;
  }
  // The device at a position of the list, or null.
  TestDevice* At(int i) {
    clDevice* d = First();
    while (d && i-- > 0) d = d->Next();
    return static_cast<TestDevice*>(d);
  }

 private:
  TestLog* log_;
};
