// Ownership, names, notifications and states of components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/core/component.h"
#include "classlib/core/errors.h"
#include "test_components.h"

namespace classlib::testing {
namespace {

// Records the notifications it hears, and the classes of the components inserted, which
// must be whole when the owner hears of them.
class TListener : public TComponent {
 public:
  using TComponent::TComponent;
  // Writes one entry for each event, with the class name only for insertions. A component created
  // first and named later is heard with an empty name, which leaves a trailing space.
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    // The listener's own insertion or removal is not recorded.
    if (component == this) return;
    std::string what = operation == opInsert ? "insert " : "remove ";
    if (operation == opInsert) what += component->ClassName() + " ";
    Heard.push_back(what + component->Name());
  }
  std::vector<std::string> Heard;
};

// Reports, while it is freed, what it still owns.
class TOwnerProbe : public TComponent {
 public:
  using TComponent::TComponent;
  // Both this hook and the destructor write through the pointers, so the three must be set before
  // the probe is freed.
  void BeforeDestruction() override {
    TComponent::BeforeDestruction();
    *OwnedAtBeforeDestruction = ComponentCount();
    *OwnedMarkedDestroying = ComponentCount() > 0 && Components(0)->ComponentState().Contains(csDestroying);
  }
  // Runs before the TComponent destructor, so the count shows whether the owned components outlast
  // the subclass part.
  ~TOwnerProbe() override { *OwnedInDestructor = ComponentCount(); }
  // The results go to variables of the test because the probe no longer exists when they are
  // checked.
  int* OwnedAtBeforeDestruction = nullptr;
  bool* OwnedMarkedDestroying = nullptr;
  int* OwnedInDestructor = nullptr;
};

// Creates the component first and names it afterwards, so its owner's components hear of the
// insertion before it has a name. If SetName throws, the component still belongs to its owner and
// is freed with it.
TTestComponent* Make(TComponent* owner, const std::string& name) {
  auto* component = Create<TTestComponent>(owner);
  component->SetName(name);
  return component;
}

class ComponentTest : public ::testing::Test {
 protected:
  // The log is shared between tests, so entries left by an earlier one would spoil the exact
  // comparisons.
  void SetUp() override { TestLog().clear(); }
};

TEST_F(ComponentTest, OwnerFreesItsComponentsLastCreatedFirst) {
  auto* owner = Create<TComponent>(nullptr);
  Make(owner, "A");
  auto* b = Make(owner, "B");
  Make(b, "BChild");
  Make(owner, "C");
  owner->Free();
  // B is logged before BChild: a component reports its own destruction before the components it
  // owns are freed. Among siblings the order is the reverse of creation.
  EXPECT_EQ(TestLog(), (std::vector<std::string>{"Destroy C", "Destroy B", "Destroy BChild", "Destroy A"}));
}

TEST_F(ComponentTest, FreeingAnOwnedComponentTakesItOutOfItsOwner) {
  TOwned<TComponent> owner(Create<TComponent>(nullptr));
  auto* a = Make(owner.get(), "A");
  auto* b = Make(owner.get(), "B");
  // Freeing by hand must also remove the entry in the owner, or the owner would free the component
  // a second time at the end of the test.
  a->Free();
  ASSERT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), b);
  // B moves down from index 1 to fill the gap.
  EXPECT_EQ(b->ComponentIndex(), 0);
  EXPECT_THROW(owner->Components(1), EListError);
}

TEST_F(ComponentTest, BeforeDestructionRunsWhileTheOwnedComponentsExist) {
  // No count can be -1, so a hook that did not run would show up in the checks.
  int atBefore = -1, inDestructor = -1;
  bool destroying = false;
  auto* probe = Create<TOwnerProbe>(nullptr);
  probe->OwnedAtBeforeDestruction = &atBefore;
  probe->OwnedMarkedDestroying = &destroying;
  probe->OwnedInDestructor = &inDestructor;
  Make(probe, "A");
  Make(probe, "B");
  probe->Free();
  EXPECT_EQ(atBefore, 2);
  // The owned components are already marked as being destroyed when the owner's hook runs, though
  // none has been freed yet.
  EXPECT_TRUE(destroying);
  EXPECT_EQ(inDestructor, 2);  // a subclass's destructor still sees its components
}

struct TNameCase {
  const char* name;
  bool valid;
};

TEST_F(ComponentTest, NamesMustBeIdentifiers) {
  // The empty name is accepted and leaves the component unnamed. A leading digit, a space, a
  // hyphen and letters outside ASCII are refused.
  const TNameCase cases[] = {{"Button1", true}, {"_x", true},     {"a_b_9", true}, {"", true},
                             {"1Button", false}, {"Two words", false}, {"a-b", false}, {"Čáp", false}};
  TOwned<TComponent> owner(Create<TComponent>(nullptr));
  auto* c = Make(owner.get(), "Start");
  for (const TNameCase& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.valid) {
      c->SetName(test.name);
      EXPECT_EQ(c->Name(), test.name);
    } else {
      // Kept to show that a refused name leaves the earlier one in place.
      std::string before = c->Name();
      try {
        c->SetName(test.name);
        ADD_FAILURE() << "accepted";
      } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "'" + std::string(test.name) + "' is not a valid component name");
      }
      EXPECT_EQ(c->Name(), before);
    }
  }
}

TEST_F(ComponentTest, NamesAreUniqueAmongTheOwnersComponentsWithoutRegardToCase) {
  TOwned<TComponent> owner(Create<TComponent>(nullptr));
  auto* a = Make(owner.get(), "Query1");
  auto* b = Make(owner.get(), "Other");
  try {
    b->SetName("QUERY1");
    ADD_FAILURE() << "duplicate accepted";
  } catch (const EComponentError& e) {
    // The comparison ignores case, but the message repeats the name as it was asked for, not as
    // Query1 holds it.
    EXPECT_EQ(e.Message(), "A component named QUERY1 already exists");
  }
  EXPECT_EQ(b->Name(), "Other");
  // The search for duplicates has to skip the component being renamed, or a change of case alone
  // would fail.
  a->SetName("QUERY1");  // its own name in another case
  EXPECT_EQ(a->Name(), "QUERY1");
  EXPECT_EQ(owner->FindComponent("query1"), a);
  EXPECT_EQ(owner->FindComponent("OTHER"), b);
  // An empty name finds nothing, so it cannot be used to look up unnamed components.
  EXPECT_EQ(owner->FindComponent(""), nullptr);
  EXPECT_EQ(owner->FindComponent("Missing"), nullptr);
  // Components of different owners may share a name.
  TOwned<TComponent> second(Create<TComponent>(nullptr));
  EXPECT_NO_THROW(Make(second.get(), "Query1"));
}

TEST_F(ComponentTest, InsertingIntoAnotherOwnerChecksTheNameThere) {
  TOwned<TComponent> first(Create<TComponent>(nullptr));
  TOwned<TComponent> second(Create<TComponent>(nullptr));
  auto* a = Make(first.get(), "A");
  Make(second.get(), "A");
  // The clash is found before ownership changes, so a failed insertion leaves the component with
  // its first owner.
  EXPECT_THROW(second->InsertComponent(a), EComponentError);
  EXPECT_EQ(a->Owner(), first.get());
  a->SetName("B");
  // InsertComponent also takes the component out of its former owner; no separate removal is
  // needed.
  second->InsertComponent(a);
  EXPECT_EQ(a->Owner(), second.get());
  EXPECT_EQ(first->ComponentCount(), 0);
  EXPECT_EQ(second->ComponentCount(), 2);
}

TEST_F(ComponentTest, OwnersComponentsHearOfInsertionsAndRemovals) {
  TOwned<TComponent> owner(Create<TComponent>(nullptr));
  // The listener is created before the other component, since it can hear only what happens after
  // its own insertion.
  auto* listener = Create<TListener>(owner.get());
  auto* a = Create<TTestComponent>(owner.get());
  a->SetName("A");
  // The removal is announced while the component still has its name, hence "remove A".
  a->Free();
  // The inserted component is whole when it is announced: its class is its own.
  EXPECT_EQ(listener->Heard, (std::vector<std::string>{"insert TTestComponent ", "remove A"}));
}

TEST_F(ComponentTest, FreeingAReferencedComponentClearsTheReference) {
  // Across owners through FreeNotification, within one owner through the owner.
  TOwned<TComponent> form1(Create<TComponent>(nullptr));
  TOwned<TComponent> form2(Create<TComponent>(nullptr));
  auto* user = Make(form1.get(), "User");
  auto* sibling = Make(form1.get(), "Sibling");
  auto* target = Make(form2.get(), "Target");
  auto* near = Make(form1.get(), "Near");
  user->SetLink(target);
  sibling->SetLink(near);
  target->Free();
  EXPECT_EQ(user->Link(), nullptr);
  near->Free();
  EXPECT_EQ(sibling->Link(), nullptr);
}

TEST_F(ComponentTest, AReferenceThatOutlivesItsTargetsUserIsForgotten) {
  TOwned<TComponent> form1(Create<TComponent>(nullptr));
  TOwned<TComponent> form2(Create<TComponent>(nullptr));
  auto* user = Make(form1.get(), "User");
  auto* target = Make(form2.get(), "Target");
  user->SetLink(target);
  // Freeing the user has to withdraw its entry from the target as well, because the two have
  // different owners.
  user->Free();
  // The target must not notify the freed user (AddressSanitizer would see it).
  target->Free();
  SUCCEED();
}

TEST_F(ComponentTest, PublishedFieldsFollowTheirComponents) {
  TOwned<TTestForm> form(Create<TTestForm>(nullptr));
  // Setting a name that matches a published field stores the component in that field. Renaming or
  // freeing the component sets the field back to null.
  auto* button = Make(form.get(), "Button1");
  EXPECT_EQ(form->Button1, button);
  button->SetName("Renamed");
  EXPECT_EQ(form->Button1, nullptr);
  button->SetName("Button1");
  EXPECT_EQ(form->Button1, button);
  button->Free();
  EXPECT_EQ(form->Button1, nullptr);
  // A component of another class than the field's is refused.
  auto* plain = Create<TComponent>(form.get());
  EXPECT_THROW(plain->SetName("Panel1"), EInvalidCast);
  EXPECT_EQ(plain->Name(), "");
  EXPECT_EQ(form->Panel1, nullptr);
}

TEST_F(ComponentTest, DesigningPassesToOwnedComponents) {
  TOwned<TComponent> owner(Create<TComponent>(nullptr));
  auto* before = Make(owner.get(), "Before");
  // Components already owned get the state at once; one created later takes it over from its owner
  // on insertion.
  owner->SetDesigning(true);
  auto* after = Make(owner.get(), "After");
  EXPECT_TRUE(before->ComponentState().Contains(csDesigning));
  EXPECT_TRUE(after->ComponentState().Contains(csDesigning));
  owner->SetDesigning(false);
  EXPECT_FALSE(after->ComponentState().Contains(csDesigning));
}

TEST_F(ComponentTest, ComponentIndexMovesWithinTheOwner) {
  TOwned<TComponent> owner(Create<TComponent>(nullptr));
  auto* a = Make(owner.get(), "A");
  auto* b = Make(owner.get(), "B");
  auto* c = Make(owner.get(), "C");
  // Moving C to the front shifts the others up by one, giving C, A, B.
  c->SetComponentIndex(0);
  EXPECT_EQ(owner->Components(0), c);
  EXPECT_EQ(owner->Components(1), a);
  EXPECT_EQ(owner->Components(2), b);
  EXPECT_EQ(a->ComponentIndex(), 1);
}

TEST_F(ComponentTest, InvalidCastNamesTheError) {
  TOwned<TComponent> owner(Create<TComponent>(nullptr));
  TComponent* plain = owner.get();
  try {
    // The cast throws on an object of the wrong class instead of returning null.
    As<TTestComponent>(plain);
    ADD_FAILURE();
  } catch (const EInvalidCast& e) {
    EXPECT_EQ(e.Message(), "Invalid class typecast");
  }
  // A null pointer passes through as null and does not count as a wrong class.
  EXPECT_EQ(As<TTestComponent>(static_cast<TComponent*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace classlib::testing
