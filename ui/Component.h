// Base of the class-library layer's objects. A component may have an owner, which
// destroys it; destroying a component first unlinks it from its owner, so a component
// deleted early is never destroyed twice.
#pragma once

#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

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

  std::string Name;
  int Tag = 0;

 private:
  void Insert(TComponent* c);
  void Unlink(TComponent* c);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};
