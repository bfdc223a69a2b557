// Form files: reading into test components, writing back, and faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/core/class_registry.h"
#include "classlib/core/errors.h"
#include "classlib/core/form_reader.h"
#include "classlib/core/form_writer.h"
#include "platform/code_page.h"
#include "temp_directory.h"
#include "test_components.h"

namespace classlib::testing {
namespace {

// Gives each test the same registered classes, code page and empty log. The tests read form text
// into a TTestForm through Read or ReadForm and then look at the components, the text written back
// or the log of Loaded and Destroy calls.
class FormFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reader creates components from the class names in the text, so the classes must be
    // registered before a form is read.
    RegisterTestClasses();
    // Must be read before the next line changes it, so that TearDown can restore the setting,
    // which is global.
    savedCodePage_ = platform::AnsiCodePage();
    // Form text is UTF-8, but components hold their strings as bytes of this code page. The
    // expected bytes and the message about characters that do not fit both depend on 1250.
    platform::SetAnsiCodePage(1250);
    TestLog().clear();
  }
  void TearDown() override { platform::SetAnsiCodePage(savedCodePage_); }

  // Reads the text into a new form.
  static TOwned<TTestForm> Read(const std::string& text) {
    // The form is owned before reading starts, so it is freed when ReadForm throws.
    TOwned<TTestForm> form(Create<TTestForm>(nullptr));
    // The name only labels error messages; no file is opened.
    ReadForm(*form, text, "test.form");
    return form;
  }

 private:
  std::uint16_t savedCodePage_ = 1250;
};

// Texts in the writer's own layout: reading and writing them again gives them back.
const char* const kRoundTrips[] = {
    "object Form1: TTestForm\n"
    "end\n",

    "object Form1: TTestForm\n"
    "  Tag = 3\n"
    "  object Button1: TTestComponent\n"
    "    Tag = -2\n"
    "    Active = True\n"
    "    Count = -7\n"
    "    Color = clRed\n"
    "    Level = 15\n"
    "    Ratio = 2.5\n"
    "    Caption = 'It''s '#13#10'řádek'\n"
    "    Kind = tkSecond\n"
    "    Options = [toBeta, toGamma]\n"
    "    SessionName = 'S'\n"
    "    Font.Name = 'Arial'\n"
    "    Font.Bold = True\n"
    "    Lines.Strings = (\n"
    "      'SELECT *'\n"
    "      'FROM t')\n"
    "    Link = Panel1\n"
    "    OnClick = ButtonClick\n"
    "    OnFilter = FilterRecord\n"
    "    Columns = <\n"
    "      item\n"
    "        Caption = 'a'\n"
    "      end\n"
    "      item\n"
    "        Width = 5\n"
    "      end>\n"
    "    Data = {\n"
    "      0001FF}\n"
    "  end\n"
    "  object Panel1: TTestComponent\n"
    "    Color = 1234\n"
    "    Level = 0\n"
    "    Options = []\n"
    "    object Label1: TTestComponent\n"
    "      Level = 15\n"
    "      Ratio = 1E+20\n"
    "      Caption = #152'x'#0\n"
    "      Link = Button1\n"
    "    end\n"
    "  end\n"
    "end\n",

    // Large integers, empty lists and binary data longer than one line.
    "object Form1: TTestForm\n"
    "  object Button1: TTestComponent\n"
    "    Count = -2147483648\n"
    "    Level = 255\n"
    "    Ratio = -0.125\n"
    "    Data = {\n"
    "      000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
    "      20}\n"
    "  end\n"
    "end\n",
};

// Exact equality also fixes the order of properties, the indentation, the line width of binary
// data and which values are left out as defaults.
TEST_F(FormFileTest, ReadingAndWritingGiveTheTextBack) {
  for (const char* text : kRoundTrips) {
    SCOPED_TRACE(text);
    TOwned<TTestForm> form = Read(text);
    EXPECT_EQ(WriteForm(*form), text);
  }
}

TEST_F(FormFileTest, TheReadValuesReachTheComponents) {
  // The second text uses nearly the whole range of property kinds, and several tests below depend
  // on its contents.
  TOwned<TTestForm> form = Read(kRoundTrips[1]);
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Tag(), 3);
  // The next lines dereference the field, so a null here has to end the test.
  ASSERT_NE(form->Button1, nullptr);
  ASSERT_NE(form->Panel1, nullptr);
  TTestComponent& button = *form->Button1;
  EXPECT_EQ(button.Owner(), form.get());
  // The doubled quote becomes one, #13#10 become two bytes, and the two accented letters become F8
  // and E1. The literal is split because d and e would otherwise be read as further hex digits.
  EXPECT_EQ(button.Caption, "It's \r\n\xF8\xE1""dek");  // code page 1250 bytes
  EXPECT_EQ(button.Kind, tkSecond);
  EXPECT_EQ(button.Color, 0x0000FF);
  EXPECT_EQ(form->Panel1->Color, 1234);
  EXPECT_EQ(button.Options, (TTestOptions{toBeta, toGamma}));
  EXPECT_EQ(button.Font()->Name, "Arial");
  EXPECT_TRUE(button.Font()->Bold);
  // The text sets no size, so the font keeps the one it was created with.
  EXPECT_EQ(button.Font()->Size, 8);
  EXPECT_EQ(button.Lines()->Text(), "SELECT *\r\nFROM t\r\n");
  // The lines arrive as one change, while the component is loading.
  EXPECT_EQ(button.LineChanges, 1);
  EXPECT_EQ(button.LineChangesWhileLoading, 1);
  ASSERT_EQ(button.Columns()->Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(button.Columns()->Items(1))->Width, 5);
  // The length is given because the data begins with a zero byte, which would end an ordinary C
  // string.
  EXPECT_EQ(button.Data, std::string("\x00\x01\xFF", 3));
  // References forward to a component read later and back to one read before.
  EXPECT_EQ(button.Link(), form->Panel1);
  auto* label = dynamic_cast<TTestComponent*>(form->FindComponent("Label1"));
  ASSERT_NE(label, nullptr);
  // Label1 stands inside Panel1 in the text, but nesting decides only the parent. The form being
  // read owns the components at any depth.
  EXPECT_EQ(label->Owner(), form.get());
  EXPECT_EQ(label->GetParentComponent(), form->Panel1);
  EXPECT_EQ(label->Link(), &button);
  // Events are bound to the form's methods.
  button.OnClick(&button);
  EXPECT_EQ(form->Clicks, 1);
  EXPECT_EQ(form->LastSender, &button);
  // Two events are equal when they are bound to the same method of the same object.
  EXPECT_EQ(button.OnClick, TNotifyEvent::Bind<&TTestForm::ButtonClick>(form.get()));
  bool accept = true;
  button.OnFilter(&button, accept);
  // The variable started as true, so false shows that the form's FilterRecord was reached and
  // could write through the reference.
  EXPECT_FALSE(accept);
  // Loading has ended everywhere.
  EXPECT_TRUE(form->ComponentState().Empty());
  EXPECT_TRUE(label->ComponentState().Empty());
}

TEST_F(FormFileTest, LoadedRunsAfterTheWholeFileOwnersAfterTheirComponents) {
  TOwned<TTestForm> form = Read(kRoundTrips[1]);
  // Label1 comes before Panel1 because it is nested in it, and the form comes last. Loaded may
  // therefore rely on the components inside having finished.
  EXPECT_EQ(TestLog(), (std::vector<std::string>{"Loaded Button1", "Loaded Label1", "Loaded Panel1", "Loaded Form1"}));
  // References are resolved before any Loaded; Active read from the file is applied
  // in Loaded, not while reading.
  EXPECT_EQ(form->Button1->LinkAtLoaded, form->Panel1);
  EXPECT_TRUE(form->Button1->Active());
  // The stored value leads to a single activation, although it is met while reading and applied
  // later.
  EXPECT_EQ(form->Button1->Activations, 1);
  EXPECT_FALSE(form->Panel1->Active());
}

TEST_F(FormFileTest, ADeferredActiveSeesPropertiesReadAfterIt) {
  // As a session stored active gets its private directory, which the file holds later.
  TOwned<TTestForm> form = Read(
      "object Form1: TTestForm\n"
      "  object Button1: TTestComponent\n"
      "    Active = True\n"
      "    Caption = 'C:\\'\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(form->Button1->Activations, 1);
  // Caption comes after Active in the text, so activating as soon as Active was read would have
  // seen an empty caption.
  EXPECT_EQ(form->Button1->CaptionAtActivation, "C:\\");
}

TEST_F(FormFileTest, StoredDefaultsAreLeftOut) {
  // The form is built in code instead of read, so the properties not set below hold their initial
  // values.
  TOwned<TTestForm> form(Create<TTestForm>(nullptr));
  form->SetName("Form1");
  auto* button = Create<TTestComponent>(form.get());
  button->SetName("Button1");
  EXPECT_EQ(WriteForm(*form),
            "object Form1: TTestForm\n"
            "  object Button1: TTestComponent\n"
            "    Level = 15\n"  // no stored default: always written
            "  end\n"
            "end\n");
  // An empty set is not the default for Options, so it has to be written as [] to survive another
  // read.
  button->Options = {};
  button->SessionName = "Auto";
  button->Font()->Size = 10;
  button->Lines()->Add("x");
  std::string withSession = WriteForm(*form);
  EXPECT_NE(withSession.find("    Options = []\n"), std::string::npos);
  EXPECT_NE(withSession.find("    SessionName = 'Auto'\n"), std::string::npos);
  EXPECT_NE(withSession.find("    Font.Size = 10\n"), std::string::npos);
  // Properties of a sub-object are compared one by one: the changed size is written without the
  // unchanged name.
  EXPECT_EQ(withSession.find("Font.Name"), std::string::npos);
  // The stored test leaves SessionName out while AutoName is on.
  button->AutoName = true;
  std::string automatic = WriteForm(*form);
  // SessionName still holds 'Auto'. It is left out because of AutoName, not because the value was
  // cleared.
  EXPECT_EQ(automatic.find("SessionName"), std::string::npos);
  EXPECT_NE(automatic.find("    AutoName = True\n"), std::string::npos);
}

TEST_F(FormFileTest, AnAncestorLeavesOutWhatItHoldsAlready) {
  const char* text =
      "object Form1: TTestForm\n"
      "  object Button1: TTestComponent\n"
      "    Level = 15\n"
      "    Caption = 'base'\n"
      "    Lines.Strings = (\n"
      "      'a')\n"
      "  end\n"
      "end\n";
  // Two separate objects are read from the same text, so the comparison has to go by value and not
  // by identity.
  TOwned<TTestForm> ancestor = Read(text);
  TOwned<TTestForm> form = Read(text);
  // Even Level is left out, which is otherwise written without regard to its value: here the
  // ancestor's equal value decides. The component keeps its heading, marked inherited, although
  // nothing in it differs.
  EXPECT_EQ(WriteForm(*form, ancestor.get()),
            "object Form1: TTestForm\n"
            "  inherited Button1: TTestComponent\n"
            "  end\n"
            "end\n");
  // One added line makes the list differ, and the whole list is then written, not just the
  // addition.
  form->Button1->Lines()->Add("b");
  form->Button1->Caption = "changed";
  std::string changes = WriteForm(*form, ancestor.get());
  EXPECT_EQ(changes,
            "object Form1: TTestForm\n"
            "  inherited Button1: TTestComponent\n"
            "    Caption = 'changed'\n"
            "    Lines.Strings = (\n"
            "      'a'\n"
            "      'b')\n"
            "  end\n"
            "end\n");
  // The changes read into an instance made from the ancestor give the changed form.
  TOwned<TTestForm> again = Read(text);
  // Reading the base text has logged its own Loaded calls, which would mix with those of the
  // second read.
  TestLog().clear();
  // The word inherited makes the reader look for an existing Button1 instead of creating one, so
  // the form still has one component afterwards.
  ReadForm(*again, changes, "changes.form");
  EXPECT_EQ(again->ComponentCount(), 1);
  EXPECT_EQ(again->Button1->Caption, "changed");
  // The changes do not mention Level, so the value from the base text stays.
  EXPECT_EQ(again->Button1->Level, 15);
  // The list read replaces the old one. Appending to it would give three lines.
  EXPECT_EQ(again->Button1->Lines()->Count(), 2);
  EXPECT_EQ(TestLog(), (std::vector<std::string>{"Loaded Button1", "Loaded Form1"}));
}

TEST_F(FormFileTest, ReferencesToOtherFormsGoThroughTheGlobalLookup) {
  TOwned<TTestForm> other = Read(
      "object Other: TTestForm\n"
      "  object Target: TTestComponent\n"
      "  end\n"
      "end\n");
  // The lookup is given the part before the dot, and Target is then sought in the form it returns.
  // The function refers to the local variable other and must not stay installed after this test.
  TFindGlobalComponent previous =
      SetFindGlobalComponent([&](std::string_view name) -> TComponent* { return name == "Other" ? other.get() : nullptr; });
  TOwned<TTestForm> form = Read(
      "object Form1: TTestForm\n"
      "  object Button1: TTestComponent\n"
      "    Link = Other.Target\n"
      "  end\n"
      "end\n");
  SetFindGlobalComponent(previous);
  EXPECT_EQ(form->Button1->Link(), other->FindComponent("Target"));
  // The writer puts the other form's name before the component because the two have different
  // owners. It does so with the lookup already taken away.
  EXPECT_NE(WriteForm(*form).find("    Link = Other.Target\n"), std::string::npos);
  // Freeing the other form's component clears the reference.
  other.reset();
  // Once the target is gone the link has to be null, or it would point to freed memory.
  EXPECT_EQ(form->Button1->Link(), nullptr);
}

TEST_F(FormFileTest, CreateFromFormMakesTheRootAndAUniqueName) {
  // A plain component serves as the owner of both forms; it checks their names for duplicates and
  // frees them at the end.
  TOwned<TComponent> application(Create<TComponent>(nullptr));
  const char* text = "object Form1: TTestForm\n  object Button1: TTestComponent\n  end\nend\n";
  TComponent* first = CreateFromForm(application.get(), text, "test.form");
  TComponent* second = CreateFromForm(application.get(), text, "test.form");
  EXPECT_EQ(first->ClassName(), "TTestForm");
  EXPECT_EQ(first->Name(), "Form1");
  // The name in the text is already taken in this owner, so the second form gets a suffix instead
  // of failing.
  EXPECT_EQ(second->Name(), "Form1_1");
  // The published field is filled in the second form too, although its name differs from the one
  // in the text.
  EXPECT_NE(static_cast<TTestForm*>(second)->Button1, nullptr);
  EXPECT_EQ(application->ComponentCount(), 2);
}

TEST_F(FormFileTest, FilesAreReadAndWritten) {
  vellum::testing::TTempDirectory folder;
  TOwned<TTestForm> form = Read(kRoundTrips[1]);
  WriteFormFile(*form, folder / "main_window.form");
  TOwned<TTestForm> again(Create<TTestForm>(nullptr));
  ReadFormFile(*again, folder / "main_window.form");
  // The form goes to disk and back into a fresh object, and must still give the starting text.
  EXPECT_EQ(WriteForm(*again), kRoundTrips[1]);
  TOwned<TTestForm> none(Create<TTestForm>(nullptr));
  // A file that cannot be opened has its own exception class, since there is no line to name.
  EXPECT_THROW(ReadFormFile(*none, folder / "missing.form"), EFOpenError);
}

// One faulty text with the complete message expected for it, including the file label and the
// line. The flag marks a text whose root class is wrong for a TTestForm but which CreateFromForm
// can read, because it creates the root from the class named there.
struct TBadForm {
  const char* text;
  const char* message;
  bool validAsNewRoot = false;  // a fault only when read into a TTestForm
};

// Each text creates Button1 before its fault, where it can.
const TBadForm kBadForms[] = {
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n  end\n  object X: TNoSuchClass\n  end\nend\n",
     "test.form, line 4: Class TNoSuchClass not found"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Bogus = 1\n  end\nend\n",
     "test.form, line 3: Property Button1.Bogus does not exist"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Font.Bogus = 1\n  end\nend\n",
     "test.form, line 3: Property Button1.Font.Bogus does not exist"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Caption.Size = 1\n  end\nend\n",
     "test.form, line 3: Property Button1.Caption.Size does not exist"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Kind = tkThird\n  end\nend\n",
     "test.form, line 3: Invalid property value tkThird for Button1.Kind"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Options = [toAlpha, toDelta]\n  end\nend\n",
     "test.form, line 3: Invalid property value toDelta for Button1.Options"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Active = 1\n  end\nend\n",
     "test.form, line 3: Invalid property value for Button1.Active"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Caption = Hello\n  end\nend\n",
     "test.form, line 3: Invalid property value Hello for Button1.Caption"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Count = 12x\n  end\nend\n",
     "test.form, line 3: Invalid number 12x"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Count = 99999999999999999999\n  end\nend\n",
     "test.form, line 3: Invalid integer value 99999999999999999999"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Level = 256\n  end\nend\n",
     "test.form, line 3: Value 256 is out of range for Button1.Level"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Count = 2147483648\n  end\nend\n",
     "test.form, line 3: Value 2147483648 is out of range for Button1.Count"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Caption = 'abc\n  end\nend\n",
     "test.form, line 3: Unterminated string"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Count = 1\n",
     "test.form, line 2: Object Button1 has no 'end'"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Lines.Strings = (\n      'a'\n  end\nend\n",
     "test.form, line 3: List without ')'"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Link = Nobody\n  end\nend\n",
     "test.form, line 3: Component Nobody not found for Button1.Link"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    OnClick = NoSuchHandler\n  end\nend\n",
     "test.form, line 3: Method NoSuchHandler not found in TTestForm"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    OnClick = FilterRecord\n  end\nend\n",
     "test.form, line 3: Method FilterRecord does not fit the event Button1.OnClick"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Caption = 'a\xE4\xB8\xAD'\n  end\nend\n",
     "test.form, line 3: Character U+4E2D cannot be held in code page 1250"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Caption = 'a\xFF'\n  end\nend\n",
     "test.form, line 3: Text that is not UTF-8"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Caption = #300\n  end\nend\n",
     "test.form, line 3: Character code #300 is not a byte"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n  end\n  object Button1: TTestComponent\n  end\nend\n",
     "test.form, line 4: Error reading Button1: A component named Button1 already exists"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Lines.Strings = (\n      1)\n  end\nend\n",
     "test.form, line 4: String expected"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Data = {ABC}\n  end\nend\n",
     "test.form, line 3: Binary data with an odd number of digits"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Data = 'abc'\n  end\nend\n",
     "test.form, line 3: Binary data expected for Data"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n    Columns = <\n      item\n        Bogus = 1\n      end>\n"
     "  end\nend\n",
     "test.form, line 5: Property Button1.Columns[0].Bogus does not exist"},
    {"object Form1: TTestForm\n  object Button1: TTestComponent\n  end\n  object Panel1: TComponent\n  end\nend\n",
     "test.form, line 4: Error reading Panel1: Invalid class typecast"},
    {"object Form1: TTestComponent\nend\n", "test.form, line 1: Class TTestComponent does not match the form's class TTestForm", true},
    {"object Form1: TTestForm\nend\nobject Form2: TTestForm\nend\n", "test.form, line 3: Text after the end of the form"},
    {"", "test.form, line 1: The form file holds no object"},
    {"object Form1: TTestForm\n  inherited Button1: TTestComponent\n  end\nend\n",
     "test.form, line 2: Inherited component Button1 not found"},
    {"object Form1: TTestForm\n  inline Button1: TTestComponent\n  end\nend\n",
     "test.form, line 2: '=' expected"},
};

TEST_F(FormFileTest, FaultsNameTheLineAndLeaveNothingBehind) {
  // One of the texts gives Panel1 the class TComponent. The class has to be known, or that text
  // would fail at the class lookup and not at the type of the form's field.
  RegisterClass(TComponent::StaticClass());
  for (const TBadForm& bad : kBadForms) {
    SCOPED_TRACE(bad.text);
    TestLog().clear();
    TOwned<TTestForm> form(Create<TTestForm>(nullptr));
    try {
      ReadForm(*form, bad.text, "test.form");
      ADD_FAILURE() << "read without a fault";
    } catch (const EFilerError& e) {
      // A fault raised inside a component, such as a duplicate name, also arrives here as
      // EFilerError, with the line and the component's name put before its message.
      EXPECT_EQ(e.Message(), bad.message);
    }
    // The components created before the fault are freed again, while the form itself remains
    // because the caller made it. Its fields and state must look as though nothing had been read.
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->Button1, nullptr);
    EXPECT_TRUE(form->ComponentState().Empty());
    // Loaded must not run for a component when the text as a whole fails, even if that component
    // was read completely before the fault.
    EXPECT_EQ(std::count(TestLog().begin(), TestLog().end(), "Loaded Button1"), 0);
    // A root created for the read goes too (LeakSanitizer checks).
    if (!bad.validAsNewRoot) EXPECT_THROW(CreateFromForm(nullptr, bad.text, "test.form"), EFilerError);
  }
}

// A component whose Loaded fails, as a session's activation may.
class TFailingLoad : public TTestComponent {
 public:
  using TTestComponent::TTestComponent;
  // The class description is built once, on the first call, and gives the registry the name by
  // which a form text asks for this class.
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = MakeClassInfo<TFailingLoad, TTestComponent>("TFailingLoad");
    return info;
  }
  // Without this override an object would report the class of its base, TTestComponent.
  const TClassInfo& ClassType() const override { return StaticClass(); }
  // The inherited method runs first, so the log shows that loading reached this component before
  // it failed.
  void Loaded() override {
    TTestComponent::Loaded();
    throw EComponentError("activation failed");
  }
};

TEST_F(FormFileTest, ALoadedThatRaisesPassesItsErrorOnAndFreesWhatTheReadCreated) {
  // This class is not among those the fixture registers, so the test has to add it before reading.
  RegisterClass(TFailingLoad::StaticClass());
  TOwned<TTestForm> form(Create<TTestForm>(nullptr));
  const char* text =
      "object Form1: TTestForm\n"
      "  object Button1: TTestComponent\n"
      "  end\n"
      "  object Failing: TFailingLoad\n"
      "  end\n"
      "end\n";
  try {
    ReadForm(*form, text, "test.form");
    ADD_FAILURE();
  } catch (const EComponentError& e) {
    // The error comes through unchanged, without file label or line, because the text itself was
    // read without a fault.
    EXPECT_EQ(e.Message(), "activation failed");
  }
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(form->Button1, nullptr);
  // Button1 had already finished loading but is freed as well. The components go in reverse order
  // of creation, and the form's own Loaded is not reached.
  EXPECT_EQ(TestLog(), (std::vector<std::string>{"Loaded Button1", "Loaded Failing", "Destroy Failing", "Destroy Button1"}));
}

// Cuts the text at each length from 0 up to one short of the whole, so a cut falls inside every
// kind of token and list it contains.
TEST_F(FormFileTest, EveryCutOfAFormEitherReadsOrFailsCleanly) {
  const std::string text = kRoundTrips[1];
  for (std::size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(length);
    TOwned<TTestForm> form(Create<TTestForm>(nullptr));
    try {
      // The substring is a view into text, which stays alive and unchanged for the whole loop.
      ReadForm(*form, std::string_view(text).substr(0, length), "cut.form");
      // When a cut can still be read, the form must also be complete enough to write. A cut that
      // drops only the last line break still holds each closing 'end'.
      WriteForm(*form);
    } catch (const EFilerError& e) {
      // Searching backwards from position 0 can match only at the start, so this tests the prefix:
      // even a fault at the end of the input names a line.
      EXPECT_EQ(e.Message().rfind("cut.form, line ", 0), 0u) << e.Message();
      EXPECT_EQ(form->ComponentCount(), 0);
    }
  }
}

TEST_F(FormFileTest, AnUnknownClassIsClassNotFound) {
  // An unknown class can be told from other faults by its exception class. It is also an
  // EFilerError, as the table of bad forms catches it under that type.
  EXPECT_THROW(Read("object Form1: TTestForm\n  object X: TNoSuchClass\n  end\nend\n"), EClassNotFound);
  // The same holds for the root's class, where no form has been created yet.
  EXPECT_THROW(CreateFromForm(nullptr, "object Form1: TNoSuchForm\nend\n", "test.form"), EClassNotFound);
}

}  // namespace
}  // namespace classlib::testing
