#pragma once
// The browser's five windows over a program folder of the test's own: dezuri made
// empty (or written by the sample tool), the private directory a folder of its own
// (TMPDIR), the windows created as the program creates them and freed afterwards.
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/chooser_window.h"
#include "app/help_window.h"
#include "app/info_window.h"
#include "app/main_window.h"
#include "app/program_folder.h"
#include "app/program_start.h"
#include "app/search_window.h"
#include "forms_test_environment.h"
#include "sample/sample_tool_run.h"
#include "temp_directory.h"

namespace kordal::testing {

class BrowserTest : public forms_testing::FormsTest {
 protected:
  void SetUp() override {
    SetUpProgramFolder();
    RegisterProgram();
    CreateWindows();
  }
  // The program folder with an empty dezuri and the private directory, without the
  // windows (a test of the program's start makes them through it).
  void SetUpProgramFolder() {
    FormsTest::SetUp();
    std::filesystem::create_directory(folder_.Path() / "dezuri");
    std::filesystem::create_directory(PrivateDir());
    if (const char* old = std::getenv("TMPDIR")) oldTemp_ = old;
    ::setenv("TMPDIR", PrivateDir().c_str(), 1);
    SetProgramFolder(folder_.Path().string());
  }
  void TearDown() override {
    for (classlib::TCustomForm* form : std::initializer_list<classlib::TCustomForm*>{Form6, Form5, Form3, Form2, Form1})
      if (form) form->Free();
    Form1 = nullptr;
    CommandLineSection.clear();
    TerminateRequest = false;
    if (oldTemp_)
      ::setenv("TMPDIR", oldTemp_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

  std::string PrivateDir() const { return folder_ / "private"; }
  void WriteDataFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / ("dezuri/" + name), std::ios::binary) << bytes;
  }
  // The sample tool's dezuri (with the large database of largeCount records when not 0).
  // Written by the tool in a process of its own, as the engine that writes the tables
  // must not be the one the windows' session runs.
  void WriteSample(int largeCount = 0) {
    std::vector<std::string> args{"--force", folder_.Path().string()};
    if (largeCount > 0) args.insert(args.begin(), {"--large", std::to_string(largeCount)});
    const sample::testing::TToolRun run = sample::testing::RunSampleTool(args);
    ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  }
  // The main window's first showing as with "kordal <section>" (the chooser skipped);
  // on a window already shown, its first showing's handler again.
  void StartWithSection(const std::string& section) {
    CommandLineSection = section;
    if (Form1->Showing())
      Form1->FormShow(Form1);
    else
      Form1->Show();
  }

  // Runs action once the modal window now being shown waits for the user; a window
  // that the action left open fails the test and is closed, so that no test hangs.
  static void WhenModal(std::function<void()> action) {
    QTimer::singleShot(0, [action = std::move(action)] {
      action();
      for (classlib::TCustomForm* form :
           {static_cast<classlib::TCustomForm*>(Form5), static_cast<classlib::TCustomForm*>(Form2)})
        if (form->Modal() && form->ModalResult() == classlib::mrNone) {
          ADD_FAILURE() << form->Caption() << " is still open";
          form->SetModalResult(classlib::mrCancel);
        }
    });
  }

  vellum::testing::TTempDirectory folder_;

 private:
  std::optional<std::string> oldTemp_;
};

}  // namespace kordal::testing
