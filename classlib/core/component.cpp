/*
 * Builds the tree of owners and owned components and keeps three things in step with it: the
 * notifications, the names, and the owner's published fields that point to named components.
 * Insert and Remove change only the list and the owner pointer; the public methods around them add
 * the checks, the field updates and the notifications. Notifications run down from an owner
 * through its components, while freeNotifies_ links components that have no common owner.
 * Destruction marks the whole subtree first, then tells the linked components, frees the owned
 * ones and finally leaves the owner.
 */
#include "classlib/core/component.h"

#include <algorithm>

#include "classlib/core/errors.h"
#include "classlib/core/property_table.h"
#include "classlib/core/string_utils.h"

namespace classlib {

bool IsValidIdent(std::string_view name) {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !alpha(name[0])) return false;
  for (char c : name.substr(1))
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

const TClassInfo& TComponent::StaticClass() {
  // The name is stored in the object's header line, not as a property.
  static const TClassInfo info = MakeClassInfo<TComponent, TPersistent>(
      "TComponent", {Property("Name", &TComponent::Name, &TComponent::SetName).Stored(false),
                     Property("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0)});
  return info;
}

TComponent::TComponent(TComponent* owner) {
  // Only the list entry here: the owner's components hear of this one in
  // AfterConstruction, when it is whole.
  if (owner) {
    owner->Insert(this);
    // Taken over in the base constructor, so the constructors of derived classes can already test
    // the state.
    if (owner->state_.Contains(csDesigning)) state_.Include(csDesigning);
  }
}

TComponent::~TComponent() {
  Destroying();
  // Tell the components that asked; each forgets this one as it is told.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    // Both ends of the link are cut before the call, so the loop moves on whatever the handler
    // does, and the other component keeps no pointer to this one.
    freeNotifies_.pop_back();
    auto& back = other->freeNotifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::AfterConstruction() {
  // InsertComponent sets inserted_ and notifies by itself; the flag keeps one insertion from being
  // announced twice.
  if (owner_ && !inserted_) {
    inserted_ = true;
    owner_->Notification(this, opInsert);
  }
}

void TComponent::BeforeDestruction() {
  if (!state_.Contains(csDestroying)) Destroying();
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) RaiseListIndexError(index);
  return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TComponent::SetComponentIndex(int index) {
  if (!owner_) return;
  auto& list = owner_->components_;
  int count = static_cast<int>(list.size());
  // The list holds at least this component, so the range is never empty. The index is the final
  // place: in A B C D, moving C to 0 gives C A B D.
  index = std::clamp(index, 0, count - 1);
  int current = ComponentIndex();
  if (current == index) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + index, this);
}

void TComponent::SetName(const std::string& name) {
  if (name_ == name) return;
  if (!name.empty() && !IsValidIdent(name)) throw EComponentError("'" + name + "' is not a valid component name");
  if (owner_)
    owner_->ValidateRename(this, name_, name);
  else
    ValidateRename(nullptr, name_, name);
  // SetReference finds the field by the current name, so the old field must be cleared before
  // ChangeName and the new one set after it. An empty name has no field, and the component is then
  // simply unnamed.
  SetReference(false);
  std::string previous = name_;
  ChangeName(name);
  try {
    SetReference(true);
  } catch (...) {
    // A published field of another class refuses the component: keep the old name.
    ChangeName(previous);
    SetReference(true);
    throw;
  }
}

void TComponent::ValidateRename(TComponent* component, const std::string& currentName, const std::string& newName) {
  if (!component || newName.empty() || component->owner_ != this) return;
  // A change of case alone, such as edit1 to Edit1, cannot collide with another component and
  // passes.
  if (AnsiSameText(currentName, newName)) return;
  TComponent* other = FindComponent(newName);
  if (other && other != component) throw EComponentError("A component named " + newName + " already exists");
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* component : components_)
    if (AnsiSameText(component->name_, name)) return component;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  // Checked against the new owner before leaving the old one, so a refusal changes nothing.
  if (!component->name_.empty() && FindComponent(component->name_))
    throw EComponentError("A component named " + component->name_ + " already exists");
  if (component->owner_) component->owner_->RemoveComponent(component);
  // Insert sets owner_, which SetReference needs in order to find the field, so it comes first;
  // the notification follows when list, field and designing state are all in place.
  Insert(component);
  component->inserted_ = true;
  component->SetReference(true);
  if (state_.Contains(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->owner_ != this) return;
  // The component is still in the list, so it gets this notification too. The field must be
  // cleared before Remove, which resets the owner_ that SetReference looks through.
  Notification(component, opRemove);
  component->SetReference(false);
  Remove(component);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* component = components_.back();
    // Removing before freeing lets the other components hear of it while it is still whole, and
    // its destructor then finds no owner to call back. It also shortens the list, which ends the
    // loop.
    RemoveComponent(component);
    component->Free();
  }
}

void TComponent::Destroying() {
  // The flag makes repeated calls harmless: BeforeDestruction and the destructor both come here.
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* component : components_) component->Destroying();
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  state_.Include(csFreeNotification);
  // Components of one owner get opRemove through that owner's Notification, so a link would tell
  // them twice. Otherwise the link is entered on both sides, and whichever is freed first can
  // remove itself from the other.
  if (owner_ && component->owner_ == owner_) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) != freeNotifies_.end()) return;
  freeNotifies_.push_back(component);
  component->freeNotifies_.push_back(this);
  component->state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
  auto& back = component->freeNotifies_;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Handlers may free or insert components: walk by index and recheck the bound.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    // If a handler frees several components, i may lie beyond the shortened list; such places are
    // skipped until i is in range again.
    if (i >= ComponentCount()) continue;
    components_[static_cast<std::size_t>(i)]->Notification(component, operation);
  }
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  if (root != this) return;
  // Walks a copy, so proc may add or remove components without upsetting the loop.
  for (TComponent* component : std::vector<TComponent*>(components_))
    if (!component->HasParent()) proc(component);
}

void TComponent::SetDesigning(bool designing, bool setChildren) {
  if (designing)
    state_.Include(csDesigning);
  else
    state_.Exclude(csDesigning);
  if (setChildren)
    for (TComponent* component : components_) component->SetDesigning(designing, true);
}

void TComponent::Insert(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
  components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
  component->owner_ = nullptr;
}

void TComponent::SetReference(bool enable) {
  if (!owner_ || name_.empty()) return;
  // While the owner is in its own TComponent destructor, ClassType() answers TComponent's class,
  // so the lookup no longer goes through the derived class, whose members are already destroyed.
  if (const TFieldInfo* field = owner_->ClassType().FindField(name_)) field->Set(*owner_, enable ? this : nullptr);
}

}  // namespace classlib
