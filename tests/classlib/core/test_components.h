#pragma once
// Small component classes with a published property of every kind, for the component
// model and form file tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/core/collection.h"
#include "classlib/core/component.h"
#include "classlib/core/event.h"
#include "classlib/core/filer.h"
#include "classlib/core/memory_stream.h"
#include "classlib/core/persistent.h"
#include "classlib/core/property_table.h"
#include "classlib/core/set.h"
#include "classlib/core/string_list.h"

namespace classlib::testing {

enum TTestKind { tkNone, tkFirst, tkSecond };
const TEnumInfo& EnumInfo(TTestKind);
enum TTestOption { toAlpha, toBeta, toGamma };
using TTestOptions = TSet<TTestOption>;

// Names for some colours.
const TIntegerIdents& ColorIdents();

// What happened, in order, across all test components ("Loaded Button1", ...).
std::vector<std::string>& TestLog();

// An owned persistent object with properties of its own (Font.Name = ...).
class TTestFont : public TPersistent {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  void Assign(const TPersistent* source) override;

  std::string Name = "Tahoma";
  std::int32_t Size = 8;
  bool Bold = false;
};

// An item of the test component's Columns collection.
class TTestItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  void Assign(const TPersistent* source) override;

  std::string Caption;
  std::int32_t Width = 64;
};

class TTestComponent : public TComponent {
 public:
  explicit TTestComponent(TComponent* owner);
  ~TTestComponent() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Deferred while loading, applied in Loaded (as sessions and databases do).
  bool Active() const { return active_; }
  void SetActive(bool active);
  TTestComponent* Link() const { return link_; }
  void SetLink(TTestComponent* link);
  TTestFont* Font() const { return font_.get(); }
  // Copies the font given (a setter of an owned object).
  void SetFont(TTestFont* font) { font_->Assign(font); }
  TStringList* Lines() const { return lines_.get(); }
  TOwnedCollection* Columns() const { return columns_.get(); }
  // A binary property of the class's own, stored while it holds bytes.
  std::string Data;

  std::int32_t Count = 0;
  std::int32_t Color = 0xFFFFFF;  // with names for some values
  std::uint8_t Level = 15;
  double Ratio = 0;
  std::string Caption;
  TTestKind Kind = tkNone;
  TTestOptions Options{toAlpha};
  // Stored only while AutoName is off.
  std::string SessionName;
  bool AutoName = false;
  TNotifyEvent OnClick;
  TEvent<TObject*, bool&> OnFilter;

  bool ActiveWhileLoading = false;
  int Activations = 0;
  std::string CaptionAtActivation;
  // Change notifications of Lines, and how many came while loading (as a query's SQL).
  void LinesChanged(TObject*) {
    ++LineChanges;
    if (ComponentState().Contains(csLoading)) ++LineChangesWhileLoading;
  }
  int LineChanges = 0;
  int LineChangesWhileLoading = 0;
  // The reference as Loaded found it (references are resolved before any Loaded).
  TTestComponent* LinkAtLoaded = nullptr;

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void DefineProperties(TFiler& filer) override;
  // Test components nest in one another like controls; the root is no parent.
  void SetParentComponent(TComponent* parent) override { parent_ = dynamic_cast<TTestComponent*>(parent); }
  TComponent* GetParentComponent() const override { return parent_; }
  bool HasParent() const override { return parent_ != nullptr; }
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

 private:
  bool SessionNameStored() const { return !AutoName; }

  bool active_ = false;
  TTestComponent* link_ = nullptr;
  TComponent* parent_ = nullptr;
  std::unique_ptr<TTestFont> font_;
  std::unique_ptr<TStringList> lines_;
  std::unique_ptr<TOwnedCollection> columns_;
};

// A form: published fields for two components and handler methods.
class TTestForm : public TComponent {
 public:
  using TComponent::TComponent;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  void ButtonClick(TObject* sender) { ++Clicks; LastSender = sender; }
  void FilterRecord(TObject* sender, bool& accept) { accept = false; }
  void Loaded() override;

  TTestComponent* Button1 = nullptr;
  TTestComponent* Panel1 = nullptr;
  int Clicks = 0;
  TObject* LastSender = nullptr;
};

// Registers the test classes with the class registry (again is harmless).
void RegisterTestClasses();

}  // namespace classlib::testing
