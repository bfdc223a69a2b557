#pragma once
// Components: persistent objects with an owner, a name unique among the owner's
// components, notifications of insertion and removal, and the states of form reading.
// An owner keeps its components in order of creation and frees them in reverse order
// when it is freed. Components are made with Create<T>(owner, ...) (object.h), which
// tells the owner's components about the new one once it is whole, and freed with
// Free(), which marks it and its components as being destroyed before any destructor runs.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/core/persistent.h"
#include "classlib/core/set.h"

namespace classlib {

enum TComponentStateFlag {
  csLoading,     // being loaded from a form file, until its Loaded
  csReading,     // its own properties are being read
  csWriting,     // being written to a form file
  csDestroying,  // being freed
  csDesigning,   // on a form being designed
  csAncestor,
  csUpdating,
  csFixups,      // has references not yet resolved while its form is read
  csFreeNotification,
  csInline,
  csDesignInstance,
};
using TComponentState = TSet<TComponentStateFlag>;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  using TOwnerType = TComponent;

  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Tells the owner (and through it its components) that this component was inserted.
  void AfterConstruction() override;
  // Marks this component and its own as being destroyed.
  void BeforeDestruction() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // EListError for an index outside 0 .. ComponentCount - 1.
  TComponent* Components(int index) const;
  // The place in the owner's list; -1 without an owner.
  int ComponentIndex() const;
  void SetComponentIndex(int index);

  const std::string& Name() const { return name_; }
  // The rename hook: checks the name (an identifier, unique among the owner's
  // components without regard to case; EComponentError otherwise), then renames.
  // Subclasses that act on a rename override it and call it first.
  virtual void SetName(const std::string& name);

  std::int32_t Tag() const { return tag_; }
  void SetTag(std::int32_t tag) { tag_ = tag; }

  TComponentState ComponentState() const { return state_; }

  // The owned component of that name, compared without regard to case; null when none
  // or when the name is empty.
  TComponent* FindComponent(std::string_view name) const;

  // Takes component into this owner's list (out of its previous owner's), checking its
  // name, and notifies; RemoveComponent lets it go without freeing it.
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Frees every owned component, the last created first.
  void DestroyComponents();
  // Marks this component and its own components as being destroyed.
  void Destroying();

  // component will get Notification(this, opRemove) when this component is freed (and
  // the other way round). Components of one owner hear of each other anyway.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Called once the whole form file has been read and its references resolved; ends
  // the loading state. Subclasses apply the values they deferred while loading.
  virtual void Loaded();
  // A component was inserted into or removed from this one's owner, or one that this
  // component asked about is being freed. The base passes it on to the owned components.
  // A component being removed because it is freed may be partly destroyed already:
  // compare it, never use it.
  virtual void Notification(TComponent* component, TOperation operation);
  // Refuses a new name that another component of this owner has.
  virtual void ValidateRename(TComponent* component, const std::string& currentName, const std::string& newName);

  // Nesting in form files: a component read inside another's block gets that one as
  // its parent component (the forms layer's controls take it as their parent control);
  // the writer nests the components that GetChildren lists.
  virtual void SetParentComponent(TComponent* parent) {}
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  // The components to write inside this one's block: for the root, its owned components
  // without a parent.
  virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);

  // Sets or clears the designing state, of the owned components too when asked.
  void SetDesigning(bool designing, bool setChildren = true);

  TPersistent* GetOwner() const override { return owner_; }
  std::string GetNamePath() const override { return name_; }

 protected:
  // Stores the name without checks.
  virtual void ChangeName(const std::string& name) { name_ = name; }

 private:
  friend class TFormReader;
  friend class TFormWriter;

  void Insert(TComponent* component);
  void Remove(TComponent* component);
  // Sets (or clears) the owner's published field of this component's name.
  void SetReference(bool enable);
  void IncludeState(TComponentState state) { state_ += state; }
  void ExcludeState(TComponentState state) { state_ -= state; }

  TComponent* owner_ = nullptr;
  std::string name_;
  std::int32_t tag_ = 0;
  TComponentState state_;
  bool inserted_ = false;  // the owner has been told of this component
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

// An identifier: a letter or '_', then letters, digits and '_' (ASCII).
bool IsValidIdent(std::string_view name);

}  // namespace classlib
