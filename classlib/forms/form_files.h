#pragma once
// Reading a form's layout from its form file.
#include <string>

namespace classlib {

class TComponent;

// The form files of a program, by form class name (their text as the file holds it,
// UTF-8); a form made of that class reads its file when it is made.
void RegisterFormFile(const std::string& className, std::string text);
const std::string* FindFormFile(const std::string& className);

// Reads the form file's text (UTF-8) into root: its properties and its components.
void ReadFormFile(TComponent& root, const std::string& text);

}  // namespace classlib
