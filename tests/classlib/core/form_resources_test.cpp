// Form files built into the program, read by a form class when it is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/core/errors.h"
#include "classlib/core/form_resources.h"
#include "test_components.h"

namespace classlib::testing {
namespace {

// A form that reads its form files once it is whole, as the forms layer's forms do.
class TResourceForm : public TTestForm {
 public:
  using TTestForm::TTestForm;
  // The name given here is the text under which SetUp registers the form file, and the second type
  // argument records TTestForm as the ancestor.
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = MakeClassInfo<TResourceForm, TTestForm>("TResourceForm");
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  // Reading waits for this call because a virtual call made inside a C++ constructor stops at the
  // class being constructed. By now the object is whole, so a TInheritedForm is seen as one
  // although this override belongs to its base.
  void AfterConstruction() override {
    TTestForm::AfterConstruction();
    ReadFormResources(*this);
  }
};

// A form made by inheriting TResourceForm: its file holds only the differences.
class TInheritedForm : public TResourceForm {
 public:
  using TResourceForm::TResourceForm;
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = MakeClassInfo<TInheritedForm, TResourceForm>("TInheritedForm");
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

class FormResourcesTest : public ::testing::Test {
 protected:
  // Runs before each test, so a file that one test replaces is back in place for the next. The log
  // is emptied because one test compares its whole content.
  void SetUp() override {
    RegisterTestClasses();
    TestLog().clear();
    RegisterFormResource("TResourceForm",
                         "object Base: TResourceForm\n"
                         "  object Button1: TTestComponent\n"
                         "    Caption = 'base'\n"
                         "    Count = 1\n"
                         "    OnClick = ButtonClick\n"
                         "  end\n"
                         "end\n",
                         "base.form");
    // The word inherited refers to the Button1 that the base file has already made, so only the
    // caption changes. Panel1 is declared with object and is therefore new.
    RegisterFormResource("TInheritedForm",
                         "object Derived: TInheritedForm\n"
                         "  inherited Button1: TTestComponent\n"
                         "    Caption = 'derived'\n"
                         "  end\n"
                         "  object Panel1: TTestComponent\n"
                         "  end\n"
                         "end\n",
                         "derived.form");
  }
};

TEST_F(FormResourcesTest, AFormReadsItsOwnFileWhenItIsMade) {
  TOwned<TResourceForm> form(Create<TResourceForm>(nullptr));
  EXPECT_EQ(form->Name(), "Base");
  ASSERT_NE(form->Button1, nullptr);
  EXPECT_EQ(form->Button1->Caption, "base");
  // The lookup ignores case, and a name with no file gives null instead of an exception.
  EXPECT_NE(FindFormResource("tresourceform"), nullptr);
  EXPECT_EQ(FindFormResource("TNoForm"), nullptr);
}

TEST_F(FormResourcesTest, AnInheritingFormReadsItsAncestorsFileFirst) {
  TOwned<TInheritedForm> form(Create<TInheritedForm>(nullptr));
  EXPECT_EQ(form->Name(), "Base");  // named by the first file read
  ASSERT_NE(form->Button1, nullptr);
  ASSERT_NE(form->Panel1, nullptr);
  // Button1 counts once although both files mention it, and Panel1 is the second.
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->Button1->Caption, "derived");
  EXPECT_EQ(form->Button1->Count, 1);  // from the ancestor's file
  // The handler comes from the base file and is still attached after the derived file has been
  // read.
  form->Button1->OnClick(form->Button1);
  EXPECT_EQ(form->Clicks, 1);
}

TEST_F(FormResourcesTest, AFormWhoseFileFailsIsNotMade) {
  RegisterFormResource("TInheritedForm", "object Derived: TInheritedForm\n  Bogus = 1\nend\n", "derived.form");
  try {
    Create<TInheritedForm>(nullptr);
    ADD_FAILURE();
  } catch (const EFilerError& e) {
    EXPECT_EQ(e.Message(), "derived.form, line 2: Property Base.Bogus does not exist");
  }
  // The base file's component went with the form.
  EXPECT_EQ(TestLog(), (std::vector<std::string>{"Loaded Button1", "Loaded Base", "Destroy Button1"}));
}

TEST_F(FormResourcesTest, AClassWithoutFilesReadsNothing) {
  TOwned<TTestForm> form(Create<TTestForm>(nullptr));
  // False reports that no file was found for the class, and the form gains no components.
  EXPECT_FALSE(ReadFormResources(*form));
  EXPECT_EQ(form->ComponentCount(), 0);
}

}  // namespace
}  // namespace classlib::testing
