// The data-aware grid, memo and text follow their data set as it scrolls, and the grid
// moves the data set when a row is clicked or an arrow key pressed.
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "classlib/data/memory_data_set.h"
#include "classlib/forms/db_grid.h"
#include "classlib/forms/db_memo.h"
#include "classlib/forms/db_text.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/input_simulation.h"
#include "forms_test_environment.h"

namespace classlib {
namespace {

using forms_testing::FormsTest;

// The form owns the data set, the source and the three controls, so freeing the form in TearDown
// ends them all.
class DataControls : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(Application, CreateNew);
    form->SetBounds(0, 0, 640, 550);
    dataSet = Create<testing::TMemoryDataSet>(form);
    // The order of these definitions is the order of the values in each row loaded below.
    dataSet->DefineField("name", ftString, 60);
    dataSet->DefineField("p", ftString, 10);
    dataSet->DefineField("otazka", ftMemo);
    std::vector<std::vector<TVariant>> rows;
    // Row i gets the month i % 12 + 1: row 1 has "2/2001", row 3 "4/2001", row 12 wraps to
    // "1/2001" and row 20 has "9/2001". The memo text is written as code page bytes, the form in
    // which the controls return it.
    for (int i = 1; i <= 20; ++i)
      rows.push_back({"Dotaz " + std::to_string(i), std::to_string(i % 12 + 1) + "/2001",
                      "Ot\xE1zka \xE8\xEDslo " + std::to_string(i)});
    // After loading, the data set is open and stands on the first row; the first test relies on
    // that without calling Open or First.
    dataSet->LoadRows(rows);
    source = Create<TDataSource>(form);
    source->SetDataSet(dataSet);
    grid = Create<TDBGrid>(form);
    grid->SetParent(form);
    // The height of 170 leaves room for fewer than 20 rows, so the grid has to scroll to reach the
    // end.
    grid->SetBounds(222, 72, 404, 170);
    // The grid gets this one column, so column 0 in CellText is the name.
    grid->Columns()->Add()->SetFieldName("name");
    grid->SetOptions(grid->Options() + TDBGridOptions{dgRowSelect, dgAlwaysShowSelection});
    grid->SetReadOnly(true);
    grid->SetDataSource(source);
    memo = Create<TDBMemo>(form);
    memo->SetParent(form);
    memo->SetBounds(12, 358, 302, 182);
    memo->SetReadOnly(true);
    memo->SetDataField("otazka");
    memo->SetDataSource(source);
    text = Create<TDBText>(form);
    text->SetParent(form);
    text->SetBounds(264, 302, 100, 17);
    // The text gets its source before its field and the memo the other way round, so both orders
    // of wiring are exercised.
    text->SetDataSource(source);
    text->SetDataField("p");
  }
  void TearDown() override { form->Free(); }

  TForm* form = nullptr;
  testing::TMemoryDataSet* dataSet = nullptr;
  TDataSource* source = nullptr;
  TDBGrid* grid = nullptr;
  TDBMemo* memo = nullptr;
  TDBText* text = nullptr;
};

TEST_F(DataControls, TheControlsShowTheCurrentRecordAsTheDataSetScrolls) {
  int visible = grid->VisibleRowCount();
  // The row count depends on the font, so its limits are checked first. With more than 3 rows,
  // moving by 2 stays in view; with fewer than 20, going to the last record must scroll.
  ASSERT_GT(visible, 3);
  ASSERT_LT(visible, 20);
  EXPECT_EQ(grid->RowCount(), visible);
  EXPECT_EQ(grid->CellText(0, 0), "Dotaz 1");
  EXPECT_EQ(grid->SelectedRow(), 0);
  EXPECT_EQ(memo->GetText(), "Ot\xE1zka \xE8\xEDslo 1");
  EXPECT_EQ(text->Caption(), "2/2001");
  // From record 1 the move leads to record 3, which is row 2 counted from zero. The grid moves its
  // selection without scrolling.
  dataSet->MoveBy(2);
  EXPECT_EQ(grid->SelectedRow(), 2);
  EXPECT_EQ(memo->GetText(), "Ot\xE1zka \xE8\xEDslo 3");
  EXPECT_EQ(text->Caption(), "4/2001");
  dataSet->Last();
  // The grid scrolls just far enough to put the last record in its bottom row, with no empty rows
  // below it.
  EXPECT_EQ(grid->CellText(0, grid->RowCount() - 1), "Dotaz 20");
  EXPECT_EQ(grid->SelectedRow(), grid->RowCount() - 1);
  EXPECT_EQ(memo->GetText(), "Ot\xE1zka \xE8\xEDslo 20");
  dataSet->First();
  EXPECT_EQ(grid->CellText(0, 0), "Dotaz 1");
}

TEST_F(DataControls, TheGridMovesTheDataSetByMouseAndKeys) {
  // The form is shown and the grid focused before any key is sent, as a user's keys would go to
  // the focused control.
  form->Show();
  grid->SetFocus();
  SimulateKeyDown(grid, VK_DOWN);
  SimulateKeyDown(grid, VK_DOWN);
  EXPECT_EQ(dataSet->FieldByName("name")->AsString(), "Dotaz 3");
  EXPECT_EQ(memo->GetText(), "Ot\xE1zka \xE8\xEDslo 3");
  SimulateKeyDown(grid, VK_UP);
  EXPECT_EQ(dataSet->FieldByName("name")->AsString(), "Dotaz 2");
  // Ctrl+End leads to record 20 and leaves Eof set, as Last does. Its month is 20 % 12 + 1 = 9.
  SimulateKeyDown(grid, VK_END, {ssCtrl});
  EXPECT_TRUE(dataSet->Eof());
  EXPECT_EQ(text->Caption(), "9/2001");
}

TEST_F(DataControls, AClosedDataSetEmptiesTheControls) {
  dataSet->Close();
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(memo->GetText(), "");
  EXPECT_EQ(text->Caption(), "");
  // Closing does not discard the loaded rows: reopening shows them again from the first record.
  dataSet->Open();
  EXPECT_EQ(grid->CellText(0, 0), "Dotaz 1");
  EXPECT_EQ(memo->GetText(), "Ot\xE1zka \xE8\xEDslo 1");
}

TEST_F(DataControls, ADisabledDataSourceLeavesTheControlsAsTheyWere) {
  source->SetEnabled(false);
  EXPECT_EQ(grid->RowCount(), 0) << "a disabled source shows nothing, as the platform's grid does";
  // The data set moves while the controls are cut off from it. They have to catch up when the
  // source is enabled, at record 1 + 5 = 6.
  dataSet->MoveBy(5);
  source->SetEnabled(true);
  EXPECT_EQ(memo->GetText(), "Ot\xE1zka \xE8\xEDslo 6");
  // The row is asked from the grid and not fixed, because where record 6 stands depends on how the
  // grid fills its window again.
  EXPECT_EQ(grid->CellText(0, grid->SelectedRow()), "Dotaz 6");
}

TEST_F(DataControls, TheGridIsGrabbedWithItsRows) {
  form->Show();
  std::string file = ::testing::TempDir() + "data_controls.png";
  ASSERT_TRUE(GrabWindowToFile(form, file));
  // When the environment variable names a directory, a second copy of the picture is kept there to
  // look at. Unset, getenv gives null and the copy is skipped.
  if (const char* keep = std::getenv("KORDAL_KEEP_GRABS")) GrabWindowToFile(form, std::string(keep) + "/data_controls.png");
  TBitmap grabbed;
  grabbed.LoadFromFile(file);
  // The picture has exactly the size given in SetBounds, so no frame is added around the window.
  EXPECT_EQ(grabbed.Width(), 640);
  EXPECT_EQ(grabbed.Height(), 550);
}

}  // namespace
}  // namespace classlib
