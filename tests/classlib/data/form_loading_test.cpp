// A data set and its data source read from a form text: Active waits for Loaded, and
// the data source's reference is resolved by name.
#include "classlib/core/class_registry.h"
#include "classlib/core/form_reader.h"
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

// The people table as a class a form file can name.
class TPeopleDataSet : public TMemoryDataSet {
 public:
  explicit TPeopleDataSet(TComponent* owner) : TMemoryDataSet(owner) { DefinePeople(*this); }
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = MakeClassInfo<TPeopleDataSet, TDataSet>("TPeopleDataSet");
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  void Loaded() override {
    openedBeforeLoaded = Active();
    TMemoryDataSet::Loaded();
  }
  bool openedBeforeLoaded = false;
};

TEST(FormLoading, ActiveIsAppliedInLoadedAndReferencesResolve) {
  RegisterClasses({&TPeopleDataSet::StaticClass(), &TDataSource::StaticClass()});
  TOwned<TComponent> module(Create<TComponent>(nullptr));
  ReadForm(*module,
           "object Module: TComponent\n"
           "  object Source: TDataSource\n"
           "    DataSet = People\n"
           "    AutoEdit = False\n"
           "  end\n"
           "  object People: TPeopleDataSet\n"
           "    Active = True\n"
           "    Filtered = True\n"
           "    FilterOptions = [foCaseInsensitive]\n"
           "  end\n"
           "end\n",
           "module.form");
  auto* people = As<TPeopleDataSet>(module->FindComponent("People"));
  auto* source = As<TDataSource>(module->FindComponent("Source"));
  ASSERT_NE(people, nullptr);
  EXPECT_FALSE(people->openedBeforeLoaded);
  EXPECT_TRUE(people->Active());
  EXPECT_TRUE(people->Filtered());
  EXPECT_EQ(people->FilterOptions(), TFilterOptions{foCaseInsensitive});
  EXPECT_EQ(source->DataSet(), people);
  EXPECT_FALSE(source->AutoEdit());
  EXPECT_EQ(source->State(), dsBrowse);
}

}  // namespace
}  // namespace classlib::testing
