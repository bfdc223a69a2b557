#pragma once
// The browser's start: its classes, form files and cursor registered, the title set
// and the five windows created in their order (the main window first).
namespace kordal {

// The image controls, the window classes, the form files of the program's resources
// and the cursor "HANDPNT". Idempotent.
void RegisterProgram();
// Sets the title "Databáze" and creates TForm1, TForm2, TForm3, TForm5, TForm6.
void CreateWindows();
// The whole program over an initialised forms layer: argv[1] is a data.ini section.
int RunProgram(int argc, char** argv);

}  // namespace kordal
