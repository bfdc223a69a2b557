/*
 * Implements the components, the form and the small persistent classes that the tests work on.
 * Each StaticClass builds its table once, on the first call, and names the parent whose table it
 * extends; values then pass through the fields or accessors listed there. A component owns its
 * font, lines and columns but merely refers to its link, which it drops when told of the other's
 * removal. Activation requested while reading is put off until Loaded, and Loaded and the
 * destructor write to one shared log, so that a test can follow the order of events.
 */
#include "test_components.h"

#include "classlib/core/class_registry.h"

namespace classlib::testing {

// The argument only selects the overload by its type and its value is not used. The names stand in
// the order of the ordinals, because a name's index serves as its value.
const TEnumInfo& EnumInfo(TTestKind) {
  static const TEnumInfo info{"TTestKind", {"tkNone", "tkFirst", "tkSecond"}};
  return info;
}
const TEnumInfo& EnumInfo(TTestOption) {
  static const TEnumInfo info{"TTestOption", {"toAlpha", "toBeta", "toGamma"}};
  return info;
}

// Red is in the lowest byte, so clRed is 0x0000FF.
const TIntegerIdents& ColorIdents() {
  static const TIntegerIdents idents{{"clBlack", 0}, {"clWhite", 0xFFFFFF}, {"clRed", 0x0000FF}};
  return idents;
}

// Returned by reference, so callers add to and read the same vector. Nothing here empties it, and
// entries pile up over the whole run until a caller clears it.
std::vector<std::string>& TestLog() {
  static std::vector<std::string> log;
  return log;
}

const TClassInfo& TTestFont::StaticClass() {
  static const TClassInfo info =
      MakeClassInfo<TTestFont, TPersistent>("TTestFont", {Property("Name", &TTestFont::Name).Default("Tahoma"),
                                                          Property("Size", &TTestFont::Size).Default(8),
                                                          Property("Bold", &TTestFont::Bold).Default(false)});
  return info;
}

// The cast gives null both for a null source and for an object of another class. Both cases go to
// the base class, which raises the conversion error.
void TTestFont::Assign(const TPersistent* source) {
  if (const auto* font = dynamic_cast<const TTestFont*>(source)) {
    Name = font->Name;
    Size = font->Size;
    Bold = font->Bold;
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TTestItem::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TTestItem, TCollectionItem>(
      "TTestItem", {Property("Caption", &TTestItem::Caption).Default(""), Property("Width", &TTestItem::Width).Default(64)});
  return info;
}

// Copies the item's own values and leaves its collection and its place there alone.
void TTestItem::Assign(const TPersistent* source) {
  if (const auto* item = dynamic_cast<const TTestItem*>(source)) {
    Caption = item->Caption;
    Width = item->Width;
    return;
  }
  TCollectionItem::Assign(source);
}

// The collection receives this component as its owner while the component is still being
// constructed, along with the class of the items it is to hold.
TTestComponent::TTestComponent(TComponent* owner)
    : TComponent(owner),
      font_(std::make_unique<TTestFont>()),
      lines_(std::make_unique<TStringList>()),
      columns_(std::make_unique<TOwnedCollection>(this, TTestItem::StaticClass())) {
  // Bound in the body, when the list exists. The component owns the list, so the event cannot
  // outlive its target.
  lines_->OnChange = TNotifyEvent::Bind<&TTestComponent::LinesChanged>(this);
}

// The base part is still whole while this body runs, so the name can be read here.
TTestComponent::~TTestComponent() { TestLog().push_back("Destroy " + Name()); }

const TClassInfo& TTestComponent::StaticClass() {
  using C = TTestComponent;
  // The order of the entries is the order in which the properties are listed. One member pointer
  // stands for a field or a getter alone, and a second one adds a setter, which lets Active, Font
  // and Link react to a write. An entry without a default, such as Level, is never taken to have
  // its default value.
  static const TClassInfo info = MakeClassInfo<C, TComponent>(
      "TTestComponent", {Property("Active", &C::Active, &C::SetActive).Default(false),
                         Property("Count", &C::Count).Default(0),
                         Property("Color", &C::Color).Default(0xFFFFFF).Idents(ColorIdents()),
                         Property("Level", &C::Level),
                         Property("Ratio", &C::Ratio).Default(0.0),
                         Property("Caption", &C::Caption).Default(""),
                         Property("Kind", &C::Kind).Default(tkNone),
                         Property("Options", &C::Options).Default(TTestOptions{toAlpha}),
                         Property("AutoName", &C::AutoName).Default(false),
                         Property("SessionName", &C::SessionName).Default("").Stored(&C::SessionNameStored),
                         Property("Font", &C::Font, &C::SetFont),
                         Property("Lines", &C::Lines),
                         Property("Link", &C::Link, &C::SetLink),
                         Property("OnClick", &C::OnClick),
                         Property("OnFilter", &C::OnFilter),
                         Property("Columns", &C::Columns)});
  return info;
}

void TTestComponent::SetActive(bool active) {
  // During reading the other properties may not have arrived yet, so the wish is only noted and
  // active_ keeps its value.
  if (ComponentState().Contains(csReading)) {
    ActiveWhileLoading = active;
    return;
  }
  // Only the step from inactive to active counts, so setting true twice gives one activation.
  if (active && !active_) {
    ++Activations;
    // Keeps the caption as it was at this moment, which shows whether it had been read before the
    // activation.
    CaptionAtActivation = Caption;
  }
  active_ = active;
}

void TTestComponent::SetLink(TTestComponent* link) {
  link_ = link;
  // Asks the other component to report its removal. Without this, link_ would go on pointing at it
  // after its destruction.
  if (link) link->FreeNotification(this);
}

void TTestComponent::Loaded() {
  TComponent::Loaded();
  TestLog().push_back("Loaded " + Name());
  // Records the link as it stands now, which shows whether the reference had been resolved by the
  // time of this call.
  LinkAtLoaded = link_;
  // The csReading state must be over by now, or SetActive would merely note the wish again.
  if (ActiveWhileLoading) SetActive(true);
}

void TTestComponent::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The comparison matters because removals of other components are reported here too, among them
  // a former link that SetLink has since replaced.
  if (operation == opRemove && component == link_) link_ = nullptr;
}

void TTestComponent::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  // Data is not in the property table and is stored through these two callbacks, which use the
  // component and so must run while it is alive. The last argument leaves the entry out when there
  // is nothing to write.
  filer.DefineBinaryProperty(
      "Data",
      [this](TStream& stream) {
        // Takes the size of the whole stream, so the stream must hold this property's bytes alone
        // and stand at its beginning; with fewer bytes left, ReadBuffer raises.
        Data.assign(static_cast<std::size_t>(stream.Size()), '\0');
        stream.ReadBuffer(Data.data(), static_cast<std::int64_t>(Data.size()));
      },
      [this](TStream& stream) { stream.WriteBuffer(Data.data(), static_cast<std::int64_t>(Data.size())); },
      !Data.empty());
}

void TTestComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TComponent::GetChildren(proc, root);
  // The children are looked up among the root's components, so without a root there are none to
  // add.
  if (!root) return;
  // Owner and parent are different things: the root owns the components, and those that name this
  // one as their parent are passed on, in the order the root has them.
  for (int i = 0; i < root->ComponentCount(); ++i)
    if (root->Components(i)->GetParentComponent() == this) proc(root->Components(i));
}

const TClassInfo& TTestForm::StaticClass() {
  using C = TTestForm;
  // The form adds no properties, hence the empty first list. Its fields and methods are published
  // by name, and each method entry carries the code and signature from which an event can be made.
  static const TClassInfo info = MakeClassInfo<C, TComponent>(
      "TTestForm", {}, {PublishedField("Button1", &C::Button1), PublishedField("Panel1", &C::Panel1)},
      {PublishedMethod<&C::ButtonClick>("ButtonClick"), PublishedMethod<&C::FilterRecord>("FilterRecord")});
  return info;
}

void TTestForm::Loaded() {
  TComponent::Loaded();
  TestLog().push_back("Loaded " + Name());
}

void RegisterTestClasses() {
  // The tables are static and last until the program ends, so their addresses stay valid. The font
  // and item classes are not registered: the component's constructor creates the font itself and
  // hands the item class to the collection.
  RegisterClasses({&TTestComponent::StaticClass(), &TTestForm::StaticClass()});
}

}  // namespace classlib::testing
