/*
 * Shows a window of a data set's records in a Qt table and turns clicks, keys and the wheel into
 * moves of the data set. Input does not redraw rows itself: the move comes back through
 * TGridDataLink, which calls LayoutRows to rebuild headings and cells. Changes of columns, options
 * and size end in LayoutRows too. The laying_ flag keeps the table's own signals and nested
 * notifications from restarting that pass. The link's buffer count has to follow VisibleRowCount,
 * so both places that change the room for rows set it before laying out.
 */
#include "classlib/forms/db_grid.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QWheelEvent>

#include "classlib/core/property_table.h"
#include "classlib/data/data_set.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "classlib/data/fields.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

const TEnumInfo& EnumInfo(TDBGridOption) {
  // The names stand in the order in which TDBGridOption declares its values; a new option has to
  // go into the same position in both lists.
  static const TEnumInfo info{"TDBGridOption",
                              {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize",
                               "dgColLines", "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection",
                               "dgConfirmDelete", "dgCancelOnExit", "dgMultiSelect"}};
  return info;
}

// The grid's link: every change of the data set lays the rows out again.
class TGridDataLink : public TDataLink {
 public:
  explicit TGridDataLink(TDBGrid* grid) : grid_(grid) {}

 protected:
  void ActiveChanged() override { grid_->LayoutRows(); }
  void DataSetChanged() override { grid_->LayoutRows(); }
  // The scroll distance is ignored: the rows are read again rather than shifted.
  void DataSetScrolled(int) override { grid_->LayoutRows(); }
  void LayoutChanged() override { grid_->LayoutRows(); }
  void RecordChanged(TField*) override { grid_->LayoutRows(); }

 private:
  TDBGrid* grid_;
};

namespace {

// The grid's table; the wheel moves the data set instead of a scroll bar.
class TGridWidget : public THostWidget<QTableWidget> {
 public:
  using THostWidget::THostWidget;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    auto* grid = static_cast<TDBGrid*>(Control());
    // Qt reports 120 for one notch of a common wheel. A notch away from the user gives steps = 1
    // and so MoveBy(-3), three records back; a delta below 120 divides to 0 and moves nothing.
    int steps = event->angleDelta().y() / 120;
    if (!grid || steps == 0) return;
    Guarded(grid, [&] {
      if (grid->DataSource() && grid->DataSource()->DataSet()) grid->DataSource()->DataSet()->MoveBy(-steps * 3);
    });
  }
};

// Rows and the title row are of one fixed height, so that the rows that fit are known.
constexpr int kRowHeight = 18;

// The unchecked cast holds because the TDBGrid constructor installs a TGridWidget, which is a
// QTableWidget.
QTableWidget* Table(const TWinControl* control) { return static_cast<QTableWidget*>(control->Impl().Widget); }

}  // namespace

const TClassInfo& TColumnTitle::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TColumnTitle, TPersistent>(
      "TColumnTitle", {Property("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption).Default("")});
  return info;
}

void TColumnTitle::SetCaption(const std::string& caption) {
  caption_ = caption;
  // The owning TColumn binds this event to TitleChanged, which passes the new caption on as a
  // change of the column.
  OnChange(this);
}

const TClassInfo& TColumn::StaticClass() {
  // The default width of 64 equals the initial value of width_ and the width LayoutRows gives to
  // columns made from fields; keep the three in step.
  static const TClassInfo info = MakeClassInfo<TColumn, TCollectionItem>(
      "TColumn", {Property("FieldName", &TColumn::FieldName, &TColumn::SetFieldName).Default(""),
                  Property("Title", &TColumn::Title),
                  Property("Width", &TColumn::Width, &TColumn::SetWidth).Default(64)});
  return info;
}

TColumn::TColumn(TCollection* collection) : TCollectionItem(collection), title_(std::make_unique<TColumnTitle>()) {
  title_->OnChange = TNotifyEvent::Bind<&TColumn::TitleChanged>(this);
}

TColumn::~TColumn() = default;

void TColumn::SetFieldName(const std::string& name) {
  fieldName_ = name;
  Changed(false);
}

void TColumn::SetWidth(int width) {
  width_ = width;
  Changed(false);
}

const TClassInfo& TDBGridColumns::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TDBGridColumns, TCollection>("TDBGridColumns");
  return info;
}

// Naming TColumn as the item class is what makes the casts in Items and Add valid. The grid owns
// this collection, so grid_ is only a pointer back.
TDBGridColumns::TDBGridColumns(TDBGrid* grid) : TCollection(TColumn::StaticClass()), grid_(grid) {}

// The changed item is ignored, since a new field name, caption or width is handled by the same
// full layout.
void TDBGridColumns::Update(TCollectionItem*) { grid_->LayoutRows(); }

const TClassInfo& TDBGrid::StaticClass() {
  // The default of Options repeats the initial value of options_ in the class; change both
  // together.
  static const TClassInfo info = MakeClassInfo<TDBGrid, TWinControl>(
      "TDBGrid", {Property("Columns", &TDBGrid::Columns),
                  Property("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource),
                  Property("Options", &TDBGrid::Options, &TDBGrid::SetOptions)
                      .Default(TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                                              dgConfirmDelete, dgCancelOnExit}),
                  Property("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly).Default(false),
                  Property("TabStop", &TDBGrid::TabStop, &TDBGrid::SetTabStop).Default(true)});
  return info;
}

TDBGrid::TDBGrid(TComponent* owner)
    : TWinControl(owner, std::make_unique<TWinControlImpl>(new TGridWidget(this))),
      link_(std::make_unique<TGridDataLink>(this)),
      columns_(std::make_unique<TDBGridColumns>(this)) {
  QTableWidget* table = Table(this);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  // The table holds only the rows that fit, so a scroll bar of its own could not show the position
  // in the data set.
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // A style's own minimum could be larger than kRowHeight; rows would then be taller than
  // VisibleRowCount assumes.
  table->verticalHeader()->setMinimumSectionSize(kRowHeight);
  table->horizontalHeader()->setFixedHeight(kRowHeight);
  table->verticalHeader()->setFixedWidth(12);
  table->horizontalHeader()->setHighlightSections(false);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  // BoundsChanged uses link_ without a check, so the link is created in the initializer list,
  // before any size is set.
  SetBounds(0, 0, 320, 120);
  // Until this call the initial options stand only in the field; it applies them to the Qt table.
  SetOptions(options_);
  QObject::connect(table, &QTableWidget::currentCellChanged, [this](int row, int, int, int) {
    // LayoutRows sets the current cell itself, which raises this same signal; without the laying_
    // test that would count as a click. Qt passes row -1 when no cell is current.
    if (!laying_ && row >= 0) Guarded(this, [&] { RowClicked(row); });
  });
}

TDBGrid::~TDBGrid() {
  // Detaches while columns_ and the table still exist, so a layout set off by it finds a whole
  // grid. Left to the members, columns_ would go first, as it is declared after link_.
  link_->SetDataSource(nullptr);
}

TDataSource* TDBGrid::DataSource() const { return link_->DataSource(); }

void TDBGrid::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  // Asks to be told when the source is freed; Notification then drops the pointer.
  if (source) source->FreeNotification(this);
  LayoutRows();
}

void TDBGrid::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // DataSource() goes through link_, so link_ has to be tested first.
  if (operation == opRemove && link_ && component == DataSource()) link_->SetDataSource(nullptr);
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  options_ = options;
  QTableWidget* table = Table(this);
  table->horizontalHeader()->setVisible(options.Contains(dgTitles));
  table->verticalHeader()->setVisible(options.Contains(dgIndicator));
  // Qt has one switch for lines in both directions, so either option alone draws both.
  table->setShowGrid(options.Contains(dgColLines) || options.Contains(dgRowLines));
  table->setSelectionBehavior(options.Contains(dgRowSelect) ? QAbstractItemView::SelectRows
                                                            : QAbstractItemView::SelectItems);
  // The selection keeps its colour when the grid has not the focus.
  QPalette palette = table->palette();
  if (options.Contains(dgAlwaysShowSelection)) {
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
  }
  table->setPalette(palette);
  // Showing or hiding the title row changes how many rows fit, so the link gets the new count
  // before the rows are read.
  link_->SetBufferCount(VisibleRowCount());
  LayoutRows();
}

int TDBGrid::VisibleRowCount() const {
  QTableWidget* table = Table(this);
  int title = options_.Contains(dgTitles) ? kRowHeight : 0;
  int frame = 2 * table->frameWidth();
  // With height 120, a title row and a frame 1 wide, (120 - 18 - 2) / 18 gives 5 full rows;
  // without the title it is 6. The lower bound of 1 keeps the current record shown in a grid too
  // small for a row.
  return std::max(1, (Height() - title - frame) / kRowHeight);
}

void TDBGrid::BoundsChanged() {
  TWinControl::BoundsChanged();
  link_->SetBufferCount(VisibleRowCount());
  LayoutRows();
}

void TDBGrid::LayoutRows() {
  // Does nothing before link_ and columns_ exist, or when called from within a running layout.
  if (!link_ || !columns_ || laying_) return;
  laying_ = true;
  QTableWidget* table = Table(this);
  TDataSet* dataSet = link_->Active() ? link_->DataSet() : nullptr;
  // The columns: the ones given, else one per field.
  std::vector<TField*> fields;
  // Runs parallel to fields: index c is the same column in both.
  std::vector<std::pair<std::string, int>> heads;
  if (columns_->Count() > 0) {
    for (int i = 0; i < columns_->Count(); ++i) {
      TColumn* column = columns_->Items(i);
      // A closed data set or an unknown field name gives null; the column keeps its heading and
      // width, and its cells stay empty.
      fields.push_back(dataSet ? dataSet->FindField(column->FieldName()) : nullptr);
      std::string title = column->Title()->Caption().empty() ? column->FieldName() : column->Title()->Caption();
      heads.emplace_back(title, column->Width());
    }
  } else if (dataSet) {
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
      TField* field = dataSet->Fields().Fields(i);
      fields.push_back(field);
      heads.emplace_back(field->FieldName(), 64);
    }
  }
  table->setColumnCount(static_cast<int>(heads.size()));
  for (int c = 0; c < static_cast<int>(heads.size()); ++c) {
    table->setHorizontalHeaderItem(c, new QTableWidgetItem(ToQString(heads[c].first)));
    table->setColumnWidth(c, heads[c].second);
  }
  int rows = dataSet ? link_->RecordCount() : 0;
  table->setRowCount(rows);
  if (rows > 0) {
    int active = link_->ActiveRecord();
    for (int r = 0; r < rows; ++r) {
      // A field yields the value of the link's active record, so each row is made active in turn
      // before its cells are read.
      link_->SetActiveRecord(r);
      for (int c = 0; c < static_cast<int>(fields.size()); ++c) {
        std::string text = fields[c] ? fields[c]->DisplayText() : std::string();
        auto* item = new QTableWidgetItem(ToQString(text));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(r, c, item);
      }
    }
    // Puts the link back on the current record; otherwise later reads would come from the last row
    // drawn.
    link_->SetActiveRecord(active);
    // The indicator column marks the current record, as the platform's grid does.
    for (int r = 0; r < rows; ++r)
      table->setVerticalHeaderItem(r, new QTableWidgetItem(r == active ? QStringLiteral("\u25B8") : QString()));
    // Keeps the user's column where it can: -1, for no current cell, becomes 0, and a column past
    // the end becomes the last one.
    table->setCurrentCell(active, std::max(0, std::min(table->currentColumn(), table->columnCount() - 1)));
    if (options_.Contains(dgRowSelect)) table->selectRow(active);
  }
  // Cleared only after the selection is set, because the signals raised by that must still be
  // ignored.
  laying_ = false;
}

int TDBGrid::RowCount() const { return Table(this)->rowCount(); }

std::string TDBGrid::CellText(int column, int row) const {
  // Qt takes the row first, the reverse of this method's parameters. A cell that does not exist
  // gives null and so an empty text.
  QTableWidgetItem* item = Table(this)->item(row, column);
  return item ? FromQString(item->text()) : std::string();
}

int TDBGrid::SelectedRow() const { return Table(this)->currentRow(); }

void TDBGrid::RowClicked(int row) {
  TDataSet* dataSet = link_->Active() ? link_->DataSet() : nullptr;
  if (!dataSet) return;
  // Rows count from the top of the link's buffer, so the difference to the active one is the move:
  // active row 1 and a click on row 4 give MoveBy(3). A click on another column of the same row
  // gives 0.
  int distance = row - link_->ActiveRecord();
  if (distance != 0) dataSet->MoveBy(distance);
}

bool TDBGrid::HandleKeyDown(std::uint16_t key, TShiftState shift) {
  // The base class goes first, and a key it handles does not move the data set.
  if (TWinControl::HandleKeyDown(key, shift)) return true;
  TDataSet* dataSet = link_->Active() ? link_->DataSet() : nullptr;
  if (!dataSet) return false;
  switch (key) {
    case VK_DOWN: dataSet->Next(); return true;
    case VK_UP: dataSet->Prior(); return true;
    case VK_NEXT: dataSet->MoveBy(VisibleRowCount()); return true;
    case VK_PRIOR: dataSet->MoveBy(-VisibleRowCount()); return true;
    // Home and End count as handled only with Ctrl; without it, false leaves the key to the
    // caller.
    case VK_HOME: if (shift.Contains(ssCtrl)) { dataSet->First(); return true; } return false;
    case VK_END: if (shift.Contains(ssCtrl)) { dataSet->Last(); return true; } return false;
    default: return false;
  }
}

}  // namespace classlib
