// A window defined by a form file: its controls, their nesting, bounds, texts, fonts,
// colours and events come from the file through the component model.
#include "classlib/core/form_resources.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/button.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/group_box.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/label.h"
#include "forms_test_environment.h"

namespace classlib {
namespace {

using forms_testing::FormsTest;

// The form reader connects objects and handlers by published name. The names registered here must
// therefore match the object names and the event values in the form text below.
class TFormFileTest : public TForm {
 public:
  using TForm::TForm;
  // The information is built once, on the first call, and later calls return the same object. Its
  // class name is also the key under which the tests register the form text.
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = MakeClassInfo<TFormFileTest, TForm>(
        "TFormFileTest", {},
        {PublishedField("Label1", &TFormFileTest::Label1), PublishedField("Edit1", &TFormFileTest::Edit1),
         PublishedField("GroupBox1", &TFormFileTest::GroupBox1), PublishedField("Button1", &TFormFileTest::Button1)},
        {PublishedMethod<&TFormFileTest::Button1Click>("Button1Click"),
         PublishedMethod<&TFormFileTest::FormCreate>("FormCreate")});
    return info;
  }
  // This lets the base class, while it loads, find the resource of the actual class and not that
  // of TForm.
  const TClassInfo& ClassType() const override { return StaticClass(); }

  void Button1Click(TObject*) { ++clicks; }
  // Edit1 is nested inside the group box, so finding it set shows that the inner objects were read
  // as well.
  void FormCreate(TObject*) { createdWithEdit = Edit1 != nullptr; }

  // These pointers start as null and are filled while the form is read. With CreateNew nothing
  // fills them, so code using them there must expect null.
  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TButton* Button1 = nullptr;
  int clicks = 0;
  bool createdWithEdit = false;
};

// Nesting gives the parent: Edit1 stands inside GroupBox1 and the other controls directly in the
// form. Label1 has no width or height, so its size must come from its caption. The accented text
// is UTF-8 here and is converted on loading.
constexpr const char* kFormText = R"(object FormFileTest: TFormFileTest
  Left = 10
  Top = 20
  Width = 273
  Height = 132
  BorderStyle = bsDialog
  Caption = 'Zadejte heslo'
  Color = clBtnFace
  KeyPreview = True
  Position = poScreenCenter
  OnCreate = FormCreate
  object Label1: TLabel
    Left = 8
    Top = 100
    Caption = 'Výběr databáze'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object GroupBox1: TGroupBox
    Left = 8
    Top = 8
    Width = 257
    Height = 81
    Caption = 'Password'
    TabOrder = 0
    object Edit1: TEdit
      Left = 16
      Top = 18
      Width = 225
      Height = 21
      PasswordChar = '*'
      TabOrder = 0
    end
  end
  object Button1: TButton
    Left = 109
    Top = 98
    Width = 75
    Height = 25
    Caption = '&OK'
    Default = True
    ModalResult = 1
    Cursor = crHandPoint
    TabOrder = 1
    OnClick = Button1Click
  end
end
)";

TEST_F(FormsTest, AFormIsLoadedFromItsFormFile) {
  // The text must be registered before the form is created, because the constructor reads it.
  RegisterFormResource("TFormFileTest", kFormText, "form_file_test.form");
  TFormFileTest* form = Create<TFormFileTest>(Application);
  EXPECT_TRUE(form->createdWithEdit) << "OnCreate runs after the file was read";
  EXPECT_EQ(form->Name(), "FormFileTest");
  EXPECT_EQ(form->Caption(), "Zadejte heslo");
  EXPECT_EQ(form->BorderStyle(), bsDialog);
  EXPECT_TRUE(form->KeyPreview());
  EXPECT_EQ(form->Width(), 273);
  EXPECT_EQ(form->Height(), 132);
  // The asserts come before the pointers are used, so a failed load ends the test with a message
  // and not with a crash.
  ASSERT_NE(form->Label1, nullptr);
  ASSERT_NE(form->Edit1, nullptr);
  ASSERT_NE(form->Button1, nullptr);
  // Texts arrive in the ANSI code page (1250).
  EXPECT_EQ(form->Label1->Caption(), "V\xFD\x62\xECr datab\xE1ze");
  // The style is a nested property, set through the label's font object with a dotted name in the
  // file.
  EXPECT_TRUE(form->Label1->Font()->Style().Contains(fsBold));
  EXPECT_GT(form->Label1->Width(), 0) << "sized from its caption once loaded";
  // The parent is the group box although the published field belongs to the form: owner and parent
  // differ for nested controls.
  EXPECT_EQ(form->Edit1->Parent(), form->GroupBox1);
  EXPECT_EQ(form->GroupBox1->Parent(), form);
  // The bounds are relative to the group box, so they match the file's 16, 18, 225, 21 with
  // nothing added for the box's own 8, 8.
  EXPECT_EQ(form->Edit1->BoundsRect(), Bounds(16, 18, 225, 21));
  EXPECT_EQ(form->Edit1->PasswordChar(), '*');
  EXPECT_EQ(form->Button1->Caption(), "&OK");
  EXPECT_EQ(form->Button1->Cursor(), crHandPoint);
  EXPECT_TRUE(form->Button1->Default());
  // The file holds the plain number 1, which is the value of mrOk.
  EXPECT_EQ(form->Button1->ModalResult(), mrOk);
  form->Show();
  SimulateClick(form->Button1, 5, 5);
  EXPECT_EQ(form->clicks, 1);
  // The button passes its modal result to the form even though the form was opened with Show, and
  // its click handler has run as well.
  EXPECT_EQ(form->ModalResult(), mrOk);
  form->Free();
}

TEST_F(FormsTest, AFormMadeWithCreateNewReadsNoFormFile) {
  // The form text is available here too, so the empty form below shows that CreateNew skips it and
  // not that it could not be found.
  RegisterFormResource("TFormFileTest", kFormText, "form_file_test.form");
  TFormFileTest* form = Create<TFormFileTest>(Application, CreateNew);
  EXPECT_EQ(form->Edit1, nullptr);
  // No components at all were made, neither published ones nor nested ones.
  EXPECT_EQ(form->ComponentCount(), 0);
  form->Free();
}

}  // namespace
}  // namespace classlib
