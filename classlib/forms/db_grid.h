#pragma once
// A data grid: the records of its data source's data set in rows, one column per entry
// of Columns (every field when there are none), the current record selected. It shows
// as many records as fit and follows the data set as it scrolls; the mouse and the
// arrow and page keys move the data set. Read-only here: the browser never edits in it.
#include <memory>
#include <string>

#include "classlib/core/collection.h"
#include "classlib/data/data_link.h"
#include "classlib/forms/controls.h"

namespace classlib {

class TDataSource;
class TDBGrid;

enum TDBGridOption {
  dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
  dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect
};
const TEnumInfo& EnumInfo(TDBGridOption);
using TDBGridOptions = TSet<TDBGridOption>;

class TColumnTitle : public TPersistent {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TNotifyEvent OnChange;

 private:
  std::string caption_;
};

class TColumn : public TCollectionItem {
 public:
  explicit TColumn(TCollection* collection);
  ~TColumn() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);
  int Width() const { return width_; }
  void SetWidth(int width);
  // The title's caption, the field name when empty.
  TColumnTitle* Title() const { return title_.get(); }

 private:
  void TitleChanged(TObject*) { Changed(false); }

  std::string fieldName_;
  int width_ = 64;
  std::unique_ptr<TColumnTitle> title_;
};

class TDBGridColumns : public TCollection {
 public:
  explicit TDBGridColumns(TDBGrid* grid);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  TColumn* Items(int index) const { return static_cast<TColumn*>(TCollection::Items(index)); }
  TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TDBGrid* grid_;
};

class TDBGrid : public TWinControl {
 public:
  explicit TDBGrid(TComponent* owner);
  ~TDBGrid() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  TDBGridColumns* Columns() const { return columns_.get(); }
  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions options);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // What the grid shows now: the rows, a row's text in a column, the selected row.
  int RowCount() const;
  std::string CellText(int column, int row) const;
  int SelectedRow() const;
  // The rows that fit into the grid.
  int VisibleRowCount() const;

  // The arrow, page, Home and End keys move the data set.
  bool HandleKeyDown(std::uint16_t key, TShiftState shift) override;
  void Notification(TComponent* component, TOperation operation) override;

  // Shows the data set's records again (the link calls it on every change).
  void LayoutRows();

 protected:
  void BoundsChanged() override;

 private:
  friend class TGridDataLink;
  void RowClicked(int row);

  std::unique_ptr<TDataLink> link_;
  std::unique_ptr<TDBGridColumns> columns_;
  TDBGridOptions options_{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgConfirmDelete,
                          dgCancelOnExit};
  bool readOnly_ = false;
  bool laying_ = false;
};

}  // namespace classlib
