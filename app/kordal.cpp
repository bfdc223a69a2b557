// Kordal CD: the browser of the magazine CD's readers' questions and answers.
#include "app/program_start.h"
#include "classlib/forms/application.h"

int main(int argc, char** argv) {
  classlib::InitApplication(argc, argv);
  int result = kordal::RunProgram(argc, argv);
  classlib::DoneApplication();
  return result;
}
