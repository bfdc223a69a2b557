// Class information, property tables and method pointers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/core/convert_error.h"
#include "classlib/core/errors.h"
#include "classlib/core/property_table.h"
#include "test_components.h"

namespace classlib::testing {
namespace {

// A subclass that adds a property and replaces the stored default of an inherited one.
class TDerivedComponent : public TTestComponent {
 public:
  using TTestComponent::TTestComponent;
  // The table is built on the first call and shared from then on. MakeClassInfo gets the parent
  // class as a template argument, so only the additions and replacements are listed here.
  static const TClassInfo& StaticClass() {
    using C = TDerivedComponent;
    static const TClassInfo info = MakeClassInfo<C, TTestComponent>(
        "TDerivedComponent", {Property("Count", &C::Count).Default(5), Property("Extra", &C::Extra).Default(-1)});
    return info;
  }
  // Code that holds the object through a base pointer gets this class's table. Without the
  // override it would get the parent's and miss Extra.
  const TClassInfo& ClassType() const override { return StaticClass(); }
  // Starts at the value that the table gives as the default, so a new object's Extra counts as
  // unchanged.
  std::int64_t Extra = -1;
};

// Keeps the order of the table, which the caller compares along with the names.
std::vector<std::string> Names(const std::vector<const TPropertyInfo*>& properties) {
  std::vector<std::string> names;
  for (const TPropertyInfo* p : properties) names.push_back(p->Name);
  return names;
}

// The order is part of what is checked: first the two properties of TComponent, then those of
// TTestComponent as listed there, and at the end the new one of the subclass.
TEST(ClassInfoTest, SubclassesExtendTheirParentsTables) {
  const TClassInfo& derived = TDerivedComponent::StaticClass();
  EXPECT_TRUE(derived.InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(TComponent::StaticClass().InheritsFrom(derived));
  std::vector<std::string> names = Names(derived.AllProperties());
  std::vector<std::string> expected{"Name",    "Tag",     "Active", "Count",   "Color",   "Level",    "Ratio",
                                    "Caption", "Kind",    "Options", "AutoName",  "SessionName", "Font",
                                    "Lines",   "Link",    "OnClick", "OnFilter",  "Columns", "Extra"};
  EXPECT_EQ(names, expected);
  // The subclass's Count replaces the parent's in its place.
  const TPropertyInfo* count = derived.FindProperty("count");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->StoredDefault, TPropertyValue(std::int64_t{5}));
  // The parent's own table must keep its default of 0; the replacement applies to the subclass
  // alone.
  EXPECT_EQ(TTestComponent::StaticClass().FindProperty("Count")->StoredDefault, TPropertyValue(std::int64_t{0}));
  EXPECT_EQ(derived.FindProperty("Missing"), nullptr);
}

struct TKindCase {
  const char* property;
  TPropertyKind kind;
};

// The tables state no kinds, so these must be derived from the member's type. A pointer to a
// component class gives Component, while a pointer to another persistent object, such as the font,
// gives Object.
TEST(ClassInfoTest, KindsFollowTheCppTypes) {
  const TKindCase cases[] = {{"Active", TPropertyKind::Boolean},    {"Count", TPropertyKind::Integer},
                             {"Ratio", TPropertyKind::Float},       {"Caption", TPropertyKind::String},
                             {"Kind", TPropertyKind::Enumeration},  {"Options", TPropertyKind::Set},
                             {"Font", TPropertyKind::Object},       {"Lines", TPropertyKind::Object},
                             {"Link", TPropertyKind::Component},    {"OnClick", TPropertyKind::Event}};
  for (const TKindCase& test : cases) {
    // Every case fails on the same source lines, so the property's name is added to the failure
    // output.
    SCOPED_TRACE(test.property);
    const TPropertyInfo* p = TTestComponent::StaticClass().FindProperty(test.property);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Kind, test.kind);
  }
  const TPropertyInfo* level = TTestComponent::StaticClass().FindProperty("Level");
  // Level's entry gives no range either, so the bounds come from the type of the field.
  EXPECT_EQ(level->Min, 0);
  EXPECT_EQ(level->Max, 255);
  // An enumeration value is found by name without regard to case, and its index is its ordinal:
  // tkNone 0, tkFirst 1, tkSecond 2.
  EXPECT_EQ(TTestComponent::StaticClass().FindProperty("Kind")->Enum->IndexOf("TKSECOND"), 2);
}

TEST(ClassInfoTest, ValuesGoThroughTheTable) {
  // The components below are created with this owner and used through plain pointers, so it has to
  // stay alive for the whole test.
  TOwned<TComponent> owner(Create<TComponent>(nullptr));
  auto* c = Create<TTestComponent>(owner.get());
  auto* other = Create<TTestComponent>(owner.get());
  const TClassInfo& info = c->ClassType();
  // A boolean travels as an integer. The write goes through SetActive and not straight to the
  // field, which is why the activation count rises to 1.
  info.FindProperty("Active")->Set(*c, std::int64_t{1});
  EXPECT_TRUE(c->Active());
  EXPECT_EQ(c->Activations, 1);
  info.FindProperty("Kind")->Set(*c, std::int64_t{tkFirst});
  EXPECT_EQ(c->Kind, tkFirst);
  // A set travels as its bits in one integer.
  info.FindProperty("Options")->Set(*c, static_cast<std::int64_t>(TTestOptions{toBeta, toGamma}.Bits()));
  EXPECT_EQ(c->Options, (TTestOptions{toBeta, toGamma}));
  info.FindProperty("Ratio")->Set(*c, std::int64_t{3});  // an integer is a float too
  EXPECT_EQ(c->Ratio, 3.0);
  // Object values are held as TPersistent pointers, so the cast to that base is needed going in
  // and again for the comparison with what comes out.
  info.FindProperty("Link")->Set(*c, static_cast<TPersistent*>(other));
  EXPECT_EQ(c->Link(), other);
  EXPECT_EQ(info.FindProperty("Link")->Get(*c), TPropertyValue(static_cast<TPersistent*>(other)));
  EXPECT_EQ(info.FindProperty("Font")->Get(*c), TPropertyValue(static_cast<TPersistent*>(c->Font())));
  // An owned object's setter copies the object given.
  TTestFont font;
  font.Name = "Courier";
  // The font given is a local variable. If the setter kept its address, the component would be
  // left pointing at a dead object after the test.
  info.FindProperty("Font")->Set(*c, static_cast<TPersistent*>(&font));
  EXPECT_EQ(c->Font()->Name, "Courier");
  EXPECT_NE(c->Font(), &font);
  // A component of the wrong class is refused.
  EXPECT_THROW(info.FindProperty("Link")->Set(*c, static_cast<TPersistent*>(owner.get())), EInvalidCast);
}

TEST(ClassInfoTest, StoredDefaultsAndStoredTests) {
  TOwned<TTestComponent> c(Create<TTestComponent>(nullptr));
  const TPropertyInfo* caption = c->ClassType().FindProperty("Caption");
  EXPECT_TRUE(caption->IsDefault(caption->Get(*c)));
  c->Caption = "x";
  EXPECT_FALSE(caption->IsDefault(caption->Get(*c)));
  // The table gives Level no default, so no value of it can count as the default.
  const TPropertyInfo* level = c->ClassType().FindProperty("Level");
  EXPECT_FALSE(level->IsDefault(level->Get(*c)));  // always stored
  const TPropertyInfo* session = c->ClassType().FindProperty("SessionName");
  // SessionName has a test of its own in the table, apart from its default. Setting AutoName turns
  // the answer, although the name itself has not changed.
  EXPECT_TRUE(session->IsStored(*c));
  c->AutoName = true;
  EXPECT_FALSE(session->IsStored(*c));
  EXPECT_FALSE(c->ClassType().FindProperty("Name")->IsStored(*c));
}

TEST(EventTest, BoundEventsCallCompareAndConvert) {
  TOwned<TTestForm> form(Create<TTestForm>(nullptr));
  TOwned<TTestForm> second(Create<TTestForm>(nullptr));
  TNotifyEvent none;
  EXPECT_FALSE(none.Assigned());
  EXPECT_TRUE(none == nullptr);
  none(form.get());  // calling an unassigned event does nothing

  // The method is fixed at compile time and the object is given at run time. Two events are equal
  // when both match, so the same method on another form makes a different event.
  auto click = TNotifyEvent::Bind<&TTestForm::ButtonClick>(form.get());
  EXPECT_TRUE(click.Assigned());
  click(second.get());
  EXPECT_EQ(form->Clicks, 1);
  EXPECT_EQ(form->LastSender, second.get());
  EXPECT_EQ(click, TNotifyEvent::Bind<&TTestForm::ButtonClick>(form.get()));
  EXPECT_FALSE(click == TNotifyEvent::Bind<&TTestForm::ButtonClick>(second.get()));

  // The method table's entry gives the same event as binding in code.
  const TMethodInfo* entry = form->ClassType().FindMethod("buttonclick");
  ASSERT_NE(entry, nullptr);
  TNotifyEvent byName;
  // The signature of the table entry is checked before the event is filled in, as the code pointer
  // alone does not tell which arguments the method takes.
  ASSERT_TRUE(TNotifyEvent::FromMethod(TMethod{form.get(), entry->Code, entry->Signature}, byName));
  EXPECT_EQ(byName, click);
  // The search also works backwards from code to entry, which requires binding in code and
  // publishing in the table to yield the same code pointer for one method.
  EXPECT_EQ(form->ClassType().FindMethodByCode(click.ToMethod().Code), entry);

  // A method of another signature does not convert.
  const TMethodInfo* filter = form->ClassType().FindMethod("FilterRecord");
  TNotifyEvent wrong;
  EXPECT_FALSE(TNotifyEvent::FromMethod(TMethod{form.get(), filter->Code, filter->Signature}, wrong));
  TEvent<TObject*, bool&> accept;
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument in two.
  ASSERT_TRUE((TEvent<TObject*, bool&>::FromMethod(TMethod{form.get(), filter->Code, filter->Signature}, accept)));
  bool ok = true;
  // The flag goes through the event by reference, so the false set by the handler arrives in the
  // caller's variable.
  accept(form.get(), ok);
  EXPECT_FALSE(ok);
}

TEST(PersistentTest, AssignBetweenUnrelatedClassesNamesBoth) {
  TTestFont font;
  TStringList list;
  try {
    // TTestFont::Assign does not recognise a string list and hands it to TPersistent::Assign,
    // which raises the error with both class names.
    font.Assign(&list);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TStringList to a TTestFont");
  }
  try {
    // A null source has no class to name, so the message says nil in its place.
    list.Assign(nullptr);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TStringList");
  }
}

}  // namespace
}  // namespace classlib::testing
