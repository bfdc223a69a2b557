#pragma once
// The program's folder: the folder of the running executable, with a trailing "/".
// The browser finds its data (dezuri/) there. Tests that bring their own dezuri
// point it at a temporary folder.
#include <string>

namespace kordal {

const std::string& ProgramFolder();
void SetProgramFolder(const std::string& folder);

// ProgramFolder() + "dezuri/" + name.
std::string DataFile(const std::string& name);

}  // namespace kordal
