/*
 * Fills a component, or creates one, from a form text. The text is parsed into a tree first; a
 * reader made for that one form then walks it, creates or finds the components and sets their
 * properties through the class tables. References to components wait in a list until the whole
 * tree has been read, because a property may name a component that comes later; then they are set
 * and Loaded is called. The reader is also the filer handed to DefineProperties, with cursors over
 * the value being read.
 */
#include "classlib/core/form_reader.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "classlib/core/class_registry.h"
#include "classlib/core/collection.h"
#include "classlib/core/component.h"
#include "classlib/core/errors.h"
#include "classlib/core/filer.h"
#include "classlib/core/form_text.h"
#include "classlib/core/memory_stream.h"
#include "classlib/core/string_utils.h"
#include "platform/code_page.h"

namespace classlib {
namespace {

std::mutex globalMutex;
// A static inside a function is made on first use, so the finder can be set while other statics
// are still being initialized.
TFindGlobalComponent& GlobalFinder() {
  static TFindGlobalComponent find;
  return find;
}

// The finder is copied under the lock and called outside it, so it may take its time or call
// SetFindGlobalComponent without a deadlock.
TComponent* FindGlobalComponent(std::string_view name) {
  TFindGlobalComponent find;
  {
    std::lock_guard<std::mutex> guard(globalMutex);
    find = GlobalFinder();
  }
  return find ? find(name) : nullptr;
}

TValueType ValueTypeOf(const TFormValue& value) {
  switch (value.Kind) {
    case TFormValueKind::Integer: return TValueType::Integer;
    case TFormValueKind::Float: return TValueType::Float;
    case TFormValueKind::String: return TValueType::String;
    // True, False and nil are plain identifiers to the parser and get their meaning here, in any
    // letter case. The value's own kind stays Identifier, which is what Take must be asked for.
    case TFormValueKind::Identifier:
      if (SameText(value.Text, "True")) return TValueType::True;
      if (SameText(value.Text, "False")) return TValueType::False;
      if (SameText(value.Text, "nil")) return TValueType::Null;
      return TValueType::Ident;
    case TFormValueKind::Set: return TValueType::Set;
    case TFormValueKind::List: return TValueType::List;
    case TFormValueKind::Collection: return TValueType::Collection;
    case TFormValueKind::Binary: return TValueType::Binary;
  }
  return TValueType::Null;
}

}  // namespace

// Friend of TComponent for its loading states.
class TFormReader final : public TReader {
 public:
  explicit TFormReader(const std::string& fileName) : fileName_(fileName) {}

  // Runs the whole reading in a fixed order: properties, children, references, Loaded. rootCreated
  // says who cleans up after a failure: when true the caller frees the root, otherwise the root
  // lives on and is put back in order here.
  void Read(TComponent& root, const TFormObject& tree, bool rootCreated) {
    root_ = &root;
    try {
      if (!DescribesRoot(tree.ClassName, root))
        ErrorAt(tree.Line, "Class " + tree.ClassName + " does not match the form's class " + root.ClassName());
      // Set before the first name or property, so that code run by the setters can see that a form
      // is being read.
      root.IncludeState(TComponentState{csLoading, csReading});
      // A name the root already has wins over the one in the file.
      if (root.Name().empty() && !tree.Name.empty()) NameRoot(tree.Name, tree.Line);
      for (const TFormProperty& property : tree.Properties) ReadProperty(root, property, RootName());
      for (const TFormObject& child : tree.Children) ReadComponent(child, &root);
      root.ExcludeState(TComponentState{csReading});
      // A component joins the list after its own children and the root comes last, so Loaded runs
      // from the inside out: for a button on a panel, the button, the panel, then the form.
      loaded_.push_back(&root);
      // Must come before the Loaded calls, so that each component finds its references set there.
      ResolveFixups();
      for (TComponent* component : loaded_) component->Loaded();
      // A second pass, so that csLoading stays on all the components until the last Loaded has
      // returned.
      for (TComponent* component : loaded_) component->ExcludeState(TComponentState{csLoading, csReading});
    } catch (...) {
      // Nothing half-read stays: the components this read created go again.
      if (!rootCreated) {
        // Newest first, so a child goes before the parent that was created ahead of it.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) (*it)->Free();
        for (TComponent* component : loadingExisting_) component->ExcludeState(TComponentState{csLoading, csReading});
        root.ExcludeState(TComponentState{csLoading, csReading});
      }
      throw;
    }
  }

  TComponent* Root() const override { return root_; }

  void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                      const std::function<void(TWriter&)>&, bool) override {
    // The class offers its own properties one after another, and only the one whose name is
    // pending is read, once. A property offered without a reader counts as not offered, and
    // ReadProperty then reports it as missing.
    if (handled_ || !pending_ || !readData || !SameText(name, pendingName_)) return;
    handled_ = true;
    cursors_.clear();
    // The value is put in a list of one, so that the same cursor code serves single values and
    // lists.
    single_.assign(1, *pending_);
    cursors_.push_back({&single_, 0});
    readData(*this);
    // Read whole means that each list opened was closed again, leaving one cursor, and that this
    // cursor stands past its single value.
    if (cursors_.size() != 1 || cursors_.back().Index != 1) Error("The value of " + name + " was not read whole");
  }

  void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& readData,
                            const std::function<void(TStream&)>&, bool) override {
    if (handled_ || !pending_ || !readData || !SameText(name, pendingName_)) return;
    handled_ = true;
    if (pending_->Kind != TFormValueKind::Binary) ErrorAt(pending_->Line, "Binary data expected for " + name);
    TMemoryStream stream;
    stream.WriteBuffer(pending_->Text.data(), static_cast<std::int64_t>(pending_->Text.size()));
    // Writing left the position at the end; the reader function is promised the bytes from 0.
    stream.SetPosition(0);
    readData(stream);
  }

  TValueType NextValue() override {
    const TFormValue* value = Current();
    return value ? ValueTypeOf(*value) : TValueType::Null;
  }
  std::int64_t ReadInteger() override { return Take(TFormValueKind::Integer, "Integer").Integer; }
  double ReadFloat() override {
    const TFormValue* value = Current();
    // The kind has just been checked, so this Take cannot fail and needs no text for a message.
    if (value && value->Kind == TFormValueKind::Integer) return static_cast<double>(Take(value->Kind, "").Integer);
    return Take(TFormValueKind::Float, "Floating point value").Float;
  }
  std::string ReadString() override { return Take(TFormValueKind::String, "String").Text; }
  bool ReadBoolean() override {
    const TFormValue* value = Current();
    TValueType type = value ? ValueTypeOf(*value) : TValueType::Null;
    if (type != TValueType::True && type != TValueType::False) Error("Boolean value expected");
    Take(TFormValueKind::Identifier, "");
    return type == TValueType::True;
  }
  std::string ReadIdent() override { return Take(TFormValueKind::Identifier, "Identifier").Text; }
  void ReadListBegin() override {
    // Take moves the outer cursor past the list before the inner one is pushed, so after
    // ReadListEnd reading goes on behind the list.
    const TFormValue& list = Take(TFormValueKind::List, "List");
    cursors_.push_back({&list.Items, 0});
  }
  bool EndOfList() override { return Current() == nullptr; }
  void ReadListEnd() override {
    // The bottom cursor belongs to the value itself, so only a second one means an open list.
    if (cursors_.size() < 2) Error("No list is being read");
    if (Current()) Error("End of list expected");
    cursors_.pop_back();
  }
  [[noreturn]] void Error(const std::string& message) override {
    // The line comes from the value at the cursor, else from the property being read, else from
    // the last object or property begun.
    const TFormValue* value = Current();
    ErrorAt(value ? value->Line : (pending_ ? pending_->Line : line_), message);
  }

 private:
  // Points into single_ or a list nested in it, so single_ must not change while a value is being
  // read.
  struct TCursor {
    const std::vector<TFormValue>* Items;
    std::size_t Index;
  };
  // A component reference to be set later. Instance may be an object or collection item inside a
  // component, so it has to stay in place until ResolveFixups; Path and Line are kept for the
  // messages.
  struct TFixup {
    TPersistent* Instance;
    const TPropertyInfo* Property;
    std::string Target;
    std::string Path;
    int Line;
  };

  [[noreturn]] void ErrorAt(int line, const std::string& message) {
    throw EFilerError(FormErrorMessage(fileName_, line, message));
  }

  // The file describes the root's class or, for a form made by inheriting another,
  // one of its ancestors.
  static bool DescribesRoot(const std::string& className, const TComponent& root) {
    // Goes up from the root's own class, so a file that describes an ancestor is accepted but one
    // for a descendant is not.
    for (const TClassInfo* info = &root.ClassType(); info; info = info->Parent)
      if (SameText(info->Name, className)) return true;
    return false;
  }

  std::string RootName() const { return root_->Name().empty() ? root_->ClassName() : root_->Name(); }

  const TFormValue* Current() const {
    if (cursors_.empty()) return nullptr;
    const TCursor& top = cursors_.back();
    return top.Index < top.Items->size() ? &(*top.Items)[top.Index] : nullptr;
  }

  // Checks before it moves the cursor, so an error still names the line of the value that did not
  // fit. The reference returned points into the list being read.
  const TFormValue& Take(TFormValueKind kind, const char* what) {
    const TFormValue* value = Current();
    if (!value) Error(std::string(what) + " expected, found the end of the value");
    if (value->Kind != kind) Error(std::string(what) + " expected");
    ++cursors_.back().Index;
    return *value;
  }

  void NameRoot(const std::string& name, int line) {
    std::string unique = name;
    TComponent* owner = root_->Owner();
    // Adds a number until the owner has no component of that name: with "Form1" taken it tries
    // "Form1_1", then "Form1_2". A root without an owner keeps the name as it is.
    for (int n = 1; owner && owner->FindComponent(unique); ++n) unique = name + "_" + std::to_string(n);
    Guarded(line, RootName(), [&] { root_->SetName(unique); });
  }

  // Runs a step of the component's own code; its exceptions become read errors that
  // name the line and what was being read.
  template <class F>
  void Guarded(int line, const std::string& what, F&& step) {
    // An EFilerError already names its line and passes unchanged, so an error from a nested step
    // is not wrapped twice. Other standard exceptions are turned into one that carries their text.
    try {
      step();
    } catch (const EFilerError&) {
      throw;
    } catch (const std::exception& e) {
      ErrorAt(line, "Error reading " + what + ": " + e.what());
    }
  }

  void ReadComponent(const TFormObject& tree, TComponent* parent) {
    line_ = tree.Line;
    if (tree.Inherited) {
      ReadInherited(tree);
      return;
    }
    const TClassInfo* info = FindClass(tree.ClassName);
    if (!info) throw EClassNotFound(FormErrorMessage(fileName_, tree.Line, "Class " + tree.ClassName + " not found"));
    // Checked before anything is constructed; the cast below relies on the class being a
    // component.
    if (!info->InheritsFrom(TComponent::StaticClass()) || !info->Construct)
      ErrorAt(tree.Line, "Class " + tree.ClassName + " is not a component that can be created");
    TComponent* component = nullptr;
    std::string what = tree.Name.empty() ? tree.ClassName : tree.Name;
    Guarded(tree.Line, what, [&] {
      // The constructor gets the root and not the parent, however deep the object lies; the parent
      // is set separately below.
      TObject* object = info->Construct(root_);
      component = dynamic_cast<TComponent*>(object);
    });
    // Noted before the next step that can throw, so that a failed read frees this component too.
    created_.push_back(component);
    component->IncludeState(TComponentState{csLoading, csReading});
    Guarded(tree.Line, what, [&] {
      // Name and parent come before the properties, and the properties before the children.
      if (!tree.Name.empty()) component->SetName(tree.Name);
      component->SetParentComponent(parent);
    });
    for (const TFormProperty& property : tree.Properties) ReadProperty(*component, property, what);
    for (const TFormObject& child : tree.Children) ReadComponent(child, component);
    // Only csReading ends here; csLoading stays until the whole form has been read and Loaded has
    // run.
    component->ExcludeState(TComponentState{csReading});
    loaded_.push_back(component);
  }

  // An existing component of the root, of the class named, read into.
  void ReadInherited(const TFormObject& tree) {
    // Looked up by name in the root, whatever object it is nested under in the file; its parent is
    // left as it is.
    TComponent* component = root_->FindComponent(tree.Name);
    if (!component) ErrorAt(tree.Line, "Inherited component " + tree.Name + " not found");
    // The class must be the very one named; a descendant is refused too.
    if (!SameText(component->ClassName(), tree.ClassName))
      ErrorAt(tree.Line, "Inherited component " + tree.Name + " is a " + component->ClassName() + ", not a " +
                             tree.ClassName);
    component->IncludeState(TComponentState{csLoading, csReading});
    // Kept apart from created_: after a failure these components only lose their loading states
    // and are not freed.
    loadingExisting_.push_back(component);
    for (const TFormProperty& property : tree.Properties) ReadProperty(*component, property, tree.Name);
    for (const TFormObject& child : tree.Children) ReadComponent(child, component);
    component->ExcludeState(TComponentState{csReading});
    loaded_.push_back(component);
  }

  // "Font.Name": the owned objects on the way, then the last name's property there.
  void ReadProperty(TPersistent& instance, const TFormProperty& property, const std::string& owner) {
    line_ = property.Line;
    std::string path = owner + "." + property.Name;
    TPersistent* target = &instance;
    std::string_view rest = property.Name;
    // For "Font.Name" the first round finds the Font property, moves target to its object and
    // leaves "Name" in rest. Only properties of the Object kind are followed, so a path cannot
    // lead through a component reference.
    for (std::size_t dot; (dot = rest.find('.')) != std::string_view::npos; rest.remove_prefix(dot + 1)) {
      const TPropertyInfo* info = target->ClassType().FindProperty(rest.substr(0, dot));
      if (!info || info->Kind != TPropertyKind::Object) ErrorAt(property.Line, "Property " + path + " does not exist");
      auto* object = std::get<TPersistent*>(info->Get(*target));
      if (!object) ErrorAt(property.Line, "Property " + path + " does not exist");
      target = object;
    }
    std::string name(rest);
    // A published property is tried first; only a name the class table lacks goes on to
    // DefineProperties.
    if (const TPropertyInfo* info = target->ClassType().FindProperty(name)) {
      ApplyValue(*target, *info, property.Value, path);
      return;
    }
    // A property of the class's own making.
    pending_ = &property.Value;
    pendingName_ = name;
    handled_ = false;
    try {
      // The target offers its properties to this reader, and DefineProperty or
      // DefineBinaryProperty takes the pending one and sets handled_.
      Guarded(property.Line, path, [&] { target->DefineProperties(*this); });
    } catch (...) {
      // Cleared on failure as well as on success, so that a later error does not take its line
      // from this value.
      pending_ = nullptr;
      throw;
    }
    pending_ = nullptr;
    if (!handled_) ErrorAt(property.Line, "Property " + path + " does not exist");
  }

  // The one way by which property values reach a setter: a property without one is read-only, and
  // what a setter throws is reported with the line and path.
  void Set(TPersistent& target, const TPropertyInfo& info, const TPropertyValue& value, int line,
           const std::string& path) {
    if (!info.Set) ErrorAt(line, "Property " + path + " is read-only");
    Guarded(line, path, [&] { info.Set(target, value); });
  }

  [[noreturn]] void InvalidValue(const TFormValue& value, const std::string& path) {
    // Only an identifier is shown in the message; other kinds are reported by the path alone.
    std::string shown = value.Kind == TFormValueKind::Identifier ? value.Text + " " : std::string();
    ErrorAt(value.Line, "Invalid property value " + shown + "for " + path);
  }

  std::int64_t EnumValue(const TPropertyInfo& info, const std::string& name, const TFormValue& value,
                         const std::string& path) {
    int ordinal = info.Enum->IndexOf(name);
    if (ordinal < 0) ErrorAt(value.Line, "Invalid property value " + name + " for " + path);
    return ordinal;
  }

  void ApplyValue(TPersistent& target, const TPropertyInfo& info, const TFormValue& value, const std::string& path) {
    TValueType type = ValueTypeOf(value);
    switch (info.Kind) {
      case TPropertyKind::Integer:
        // Named constants are tried before numbers, and their values skip the range check below.
        // An unknown name falls through and is refused as not being an integer.
        if (value.Kind == TFormValueKind::Identifier && info.IntegerIdents) {
          for (const TIntegerIdent& ident : *info.IntegerIdents) {
            if (SameText(ident.Name, value.Text)) {
              Set(target, info, ident.Value, value.Line, path);
              return;
            }
          }
        }
        if (value.Kind != TFormValueKind::Integer) InvalidValue(value, path);
        if (value.Integer < info.Min || value.Integer > info.Max)
          ErrorAt(value.Line, "Value " + std::to_string(value.Integer) + " is out of range for " + path);
        Set(target, info, value.Integer, value.Line, path);
        return;
      case TPropertyKind::Boolean:
        if (type != TValueType::True && type != TValueType::False) InvalidValue(value, path);
        // Booleans go to the setter as the integers 0 and 1.
        Set(target, info, std::int64_t{type == TValueType::True}, value.Line, path);
        return;
      case TPropertyKind::Enumeration:
        if (value.Kind != TFormValueKind::Identifier) InvalidValue(value, path);
        Set(target, info, EnumValue(info, value.Text, value, path), value.Line, path);
        return;
      case TPropertyKind::Set: {
        if (value.Kind != TFormValueKind::Set) InvalidValue(value, path);
        std::uint64_t bits = 0;
        // Each element sets the bit of its ordinal, so ordinals 0 and 2 give 1 + 4 = 5 and naming
        // one twice changes nothing. The ordinals have to stay below 64 for the shift.
        for (const std::string& element : value.Elements) bits |= std::uint64_t{1} << EnumValue(info, element, value, path);
        Set(target, info, static_cast<std::int64_t>(bits), value.Line, path);
        return;
      }
      case TPropertyKind::Float:
        if (value.Kind == TFormValueKind::Integer)
          Set(target, info, static_cast<double>(value.Integer), value.Line, path);
        else if (value.Kind == TFormValueKind::Float)
          Set(target, info, value.Float, value.Line, path);
        else
          InvalidValue(value, path);
        return;
      case TPropertyKind::String:
        if (value.Kind != TFormValueKind::String) InvalidValue(value, path);
        Set(target, info, value.Text, value.Line, path);
        return;
      case TPropertyKind::Object: {
        // An object property is not replaced but filled in place, and only a collection can be
        // given a value this way; other objects are reached through dotted names.
        auto* collection = dynamic_cast<TCollection*>(std::get<TPersistent*>(info.Get(target)));
        if (!collection || value.Kind != TFormValueKind::Collection) InvalidValue(value, path);
        ReadCollection(*collection, value, path);
        return;
      }
      case TPropertyKind::Component:
        if (type == TValueType::Null) {
          Set(target, info, static_cast<TPersistent*>(nullptr), value.Line, path);
        } else if (value.Kind == TFormValueKind::Identifier) {
          // The component named may not have been created yet, so the reference waits; nil needs
          // no lookup and is set at once.
          fixups_.push_back({&target, &info, value.Text, path, value.Line});
        } else {
          InvalidValue(value, path);
        }
        return;
      case TPropertyKind::Event: {
        if (type == TValueType::Null) {
          Set(target, info, TMethod{}, value.Line, path);
          return;
        }
        if (value.Kind != TFormValueKind::Identifier) InvalidValue(value, path);
        // Handlers are looked up in the root's class and bound to the root, even for events of
        // nested components.
        const TMethodInfo* method = root_->ClassType().FindMethod(value.Text);
        if (!method) ErrorAt(value.Line, "Method " + value.Text + " not found in " + root_->ClassName());
        // The code is later called through the event's own signature, so a method of another one
        // must not be bound.
        if (!method->Signature || !info.Signature || *method->Signature != *info.Signature)
          ErrorAt(value.Line, "Method " + value.Text + " does not fit the event " + path);
        Set(target, info, TMethod{root_, method->Code, method->Signature}, value.Line, path);
        return;
      }
    }
  }

  void ReadCollection(TCollection& collection, const TFormValue& value, const std::string& path) {
    collection.BeginUpdate();
    try {
      // The items in the file replace those already there, instead of being added to them.
      Guarded(value.Line, path, [&] { collection.Clear(); });
      for (std::size_t i = 0; i < value.Collection.size(); ++i) {
        const TFormItem& source = value.Collection[i];
        TCollectionItem* item = nullptr;
        Guarded(source.Line, path, [&] { item = collection.Add(); });
        std::string itemPath = path + "[" + std::to_string(i) + "]";
        // An item is read like a component's properties, including dotted names; messages then
        // show a path such as "List1.Items[0].Text".
        for (const TFormProperty& property : source.Properties) ReadProperty(*item, property, itemPath);
      }
    } catch (...) {
      // Balances BeginUpdate on the failure path too, and then lets the first error go on.
      collection.EndUpdate();
      throw;
    }
    Guarded(value.Line, path, [&] { collection.EndUpdate(); });
  }

  // Tries the root's own name, then a component of the root, then a dotted name: "Form2.Button1"
  // asks the global finder for Form2 and looks for Button1 in it. Returns null when none of them
  // fits.
  TComponent* Resolve(const std::string& name) const {
    if (SameText(name, root_->Name())) return root_;
    if (TComponent* component = root_->FindComponent(name)) return component;
    std::size_t dot = name.find('.');
    if (dot == std::string::npos) return nullptr;
    std::string form = name.substr(0, dot);
    TComponent* other = SameText(form, root_->Name()) ? root_ : FindGlobalComponent(form);
    return other ? other->FindComponent(name.substr(dot + 1)) : nullptr;
  }

  void ResolveFixups() {
    for (const TFixup& fixup : fixups_) {
      TComponent* component = Resolve(fixup.Target);
      // One unresolved name fails the whole read, with the line where the reference stood.
      if (!component) ErrorAt(fixup.Line, "Component " + fixup.Target + " not found for " + fixup.Path);
      Set(*fixup.Instance, *fixup.Property, static_cast<TPersistent*>(component), fixup.Line, fixup.Path);
    }
  }

  // A reference, so the string has to outlive the reader; both callers use the reader within a
  // single call.
  const std::string& fileName_;
  TComponent* root_ = nullptr;
  // In order of creation, which the cleanup walks backwards.
  std::vector<TComponent*> created_;
  std::vector<TComponent*> loadingExisting_;  // inherited components, not created here
  std::vector<TComponent*> loaded_;
  std::vector<TFixup> fixups_;
  // The line of the object or property last begun, for errors without a value at hand.
  int line_ = 1;

  // The defined property being read, and the reading position inside its value.
  const TFormValue* pending_ = nullptr;
  std::string pendingName_;
  bool handled_ = false;
  // Holds the copy of the pending value that the cursors point into.
  std::vector<TFormValue> single_;
  std::vector<TCursor> cursors_;
};

void ReadForm(TComponent& root, std::string_view text, const std::string& fileName) {
  // Parsing is finished before the root is touched, so a text with a syntax error leaves it
  // unchanged.
  TFormObject tree = ParseFormText(text, fileName, platform::AnsiCodePage());
  TFormReader(fileName).Read(root, tree, false);
}

TComponent* CreateFromForm(TComponent* owner, std::string_view text, const std::string& fileName) {
  TFormObject tree = ParseFormText(text, fileName, platform::AnsiCodePage());
  const TClassInfo* info = FindClass(tree.ClassName);
  if (!info) throw EClassNotFound(FormErrorMessage(fileName, tree.Line, "Class " + tree.ClassName + " not found"));
  // The same test as for nested components, needed because the root's class also comes from the
  // file.
  if (!info->InheritsFrom(TComponent::StaticClass()) || !info->Construct)
    throw EFilerError(FormErrorMessage(fileName, tree.Line, "Class " + tree.ClassName + " is not a component that can be created"));
  auto* root = dynamic_cast<TComponent*>(info->Construct(owner));
  try {
    TFormReader(fileName).Read(*root, tree, true);
  } catch (...) {
    // With true passed to Read, the reader has freed nothing, so the root must be freed here.
    root->Free();
    throw;
  }
  return root;
}

void ReadFormFile(TComponent& root, const std::string& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  // The view points into the stream's memory, so the stream has to live until ReadForm returns.
  // The path also serves as the file name in messages.
  ReadForm(root, std::string_view(stream.Memory(), static_cast<std::size_t>(stream.Size())), path);
}

TFindGlobalComponent SetFindGlobalComponent(TFindGlobalComponent find) {
  std::lock_guard<std::mutex> guard(globalMutex);
  // Hands back the finder set before, so that a caller can restore it.
  return std::exchange(GlobalFinder(), std::move(find));
}

}  // namespace classlib
