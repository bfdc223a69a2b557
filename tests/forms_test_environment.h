#pragma once
// For tests of windows: the forms layer started once per test program on Qt's
// offscreen platform, with forms services that record the message boxes, shell opens
// and screen cursors asked for instead of showing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/forms/application.h"
#include "classlib/forms/services.h"

namespace forms_testing {

class TRecordingServices : public classlib::TFormsServices {
 public:
  struct TMessage {
    classlib::TCustomForm* Owner = nullptr;
    std::string Text;
    std::string Caption;
    int Flags = 0;
  };

  int MessageBox(classlib::TCustomForm* owner, const std::string& text, const std::string& caption,
                 int flags) override {
    Messages.push_back({owner, text, caption, flags});
    return Answer;
  }
  bool ShellOpen(const std::string& target) override {
    Opened.push_back(target);
    return true;
  }
  void SetScreenCursor(classlib::TCursor cursor) override { Cursors.push_back(cursor); }
  classlib::TShiftState KeyboardState() override { return Keyboard; }

  void Clear() {
    Messages.clear();
    Opened.clear();
    Cursors.clear();
    Keyboard = {};
    Answer = classlib::IDOK;
  }

  std::vector<TMessage> Messages;
  std::vector<std::string> Opened;
  std::vector<classlib::TCursor> Cursors;
  classlib::TShiftState Keyboard;
  int Answer = classlib::IDOK;  // the button every message box returns
};

inline TRecordingServices& Services() {
  static TRecordingServices services;
  return services;
}

class TFormsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // No display: Qt's offscreen platform, and DejaVu Sans for every face.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char name[] = "forms-test";
    static char* argv[] = {name, nullptr};
    classlib::InitApplication(1, argv);
    classlib::SetFormsServices(&Services());
  }
  void TearDown() override {
    classlib::SetFormsServices(nullptr);
    classlib::DoneApplication();
  }
};

inline ::testing::Environment* const kFormsEnvironment = ::testing::AddGlobalTestEnvironment(new TFormsEnvironment);

// Each test starts with an empty record.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override { Services().Clear(); }
};

}  // namespace forms_testing
