/*
 * Wraps a Qt list widget as a control whose entries are reached through a string list. The texts
 * live in the widget alone, while the objects are kept in a vector beside it, so every insertion,
 * removal and clearing has to change both. A change of the current row runs Click unless
 * SetItemIndex is making it.
 */
#include "classlib/forms/list_box.h"

#include <QListWidget>

#include "classlib/core/errors.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

namespace {

// The cast is unchecked; it holds because the TListBox constructor creates a QListWidget.
QListWidget* ListWidget(const TWinControl* control) { return static_cast<QListWidget*>(control->Impl().Widget); }

// The list box's entries, kept by the list widget; objects beside them.
class TListBoxStrings : public TStrings {
 public:
  explicit TListBoxStrings(TListBox* box) : box_(box) {}

  int Count() const override { return ListWidget(box_)->count(); }
  std::string Get(int index) const override {
    Check(index);
    return FromQString(ListWidget(box_)->item(index)->text());
  }
  void Put(int index, const std::string& text) override {
    Check(index);
    ListWidget(box_)->item(index)->setText(ToQString(text));
  }
  TObject* GetObject(int index) const override {
    Check(index);
    return objects_[static_cast<std::size_t>(index)];
  }
  void PutObject(int index, TObject* object) override {
    Check(index);
    objects_[static_cast<std::size_t>(index)] = object;
  }
  // An index equal to Count appends. The new entry starts with a null object, which keeps objects_
  // as long as the widget's list.
  void Insert(int index, const std::string& text) override {
    if (index < 0 || index > Count()) RaiseStringListIndexError(index);
    ListWidget(box_)->insertItem(index, ToQString(text));
    objects_.insert(objects_.begin() + index, nullptr);
  }
  // takeItem hands the item over to the caller, hence the delete. The entry's object is only
  // forgotten, not destroyed.
  void Delete(int index) override {
    Check(index);
    delete ListWidget(box_)->takeItem(index);
    objects_.erase(objects_.begin() + index);
  }
  void Clear() override {
    ListWidget(box_)->clear();
    objects_.clear();
  }

 private:
  // Guards both the widget's items and objects_, which share their indexes.
  void Check(int index) const {
    if (index < 0 || index >= Count()) RaiseStringListIndexError(index);
  }
  TListBox* box_;
  std::vector<TObject*> objects_;
};

}  // namespace

const TClassInfo& TListBox::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TListBox, TWinControl>(
      "TListBox", {Property("Items", &TListBox::Items),
                   Property("TabStop", &TListBox::TabStop, &TListBox::SetTabStop).Default(true)});
  return info;
}

TListBox::TListBox(TComponent* owner)
    : TWinControl(owner, std::make_unique<TWinControlImpl>(new THostWidget<QListWidget>(this))),
      items_(std::make_unique<TListBoxStrings>(this)) {
  QListWidget* list = ListWidget(this);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // Lets Qt lay out the list faster, on the promise that the entries have equal sizes.
  list->setUniformItemSizes(true);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 97);
  QObject::connect(list, &QListWidget::currentRowChanged, [this](int) {
    if (!settingIndex_) Guarded(this, [&] { Click(); });
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { Guarded(this, [&] { DblClick(); }); });
}

TListBox::~TListBox() = default;

int TListBox::ItemIndex() const { return ListWidget(this)->currentRow(); }

// An index out of range selects nothing: with three entries, 3 becomes -1.
void TListBox::SetItemIndex(int index) {
  if (index < -1 || index >= items_->Count()) index = -1;
  // The row change is signalled inside setCurrentRow, so the flag must be set around it to keep
  // Click from running.
  settingIndex_ = true;
  ListWidget(this)->setCurrentRow(index);
  if (index < 0) ListWidget(this)->clearSelection();
  settingIndex_ = false;
}

}  // namespace classlib
