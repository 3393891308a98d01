// Base of the class-library layer's objects. A component may have an owner, which
// destroys it; destroying a component first unlinks it from its owner, so a component
// deleted early is never destroyed twice. A component that holds a pointer to another
// one it does not own asks to be told when that one is destroyed (FreeNotification).
#pragma once

#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Component(int i) const { return components_[i]; }
  // Destroys every owned component, the newest first.
  void DestroyComponents();
  // This component's Notification(other, opRemove) runs when the other one is destroyed.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

  std::string Name;
  int Tag = 0;

 protected:
  // A component this one asked about (FreeNotification) is being destroyed.
  virtual void Notification(TComponent* component, TOperation operation) {}

 private:
  void Insert(TComponent* c);
  void Unlink(TComponent* c);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> notified_;  // components to tell when this one goes, and back
};
