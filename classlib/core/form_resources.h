#pragma once
// The form files built into the program, found by the name of the class they describe.
// A form class reads its own from AfterConstruction: ReadFormResources reads the file of
// the most distant ancestor that has one first and the class's own last, so a form made
// by inheriting another holds only its differences ("inherited" objects).
#include <string>
#include <string_view>

namespace classlib {

class TComponent;

// Registers the form text (UTF-8) of a class; fileName names it in error messages. A
// second text for the same class replaces the first.
void RegisterFormResource(const std::string& className, std::string text, const std::string& fileName);
// The registered text of a class, or null.
const std::string* FindFormResource(std::string_view className);

// Reads the registered form texts of root's class and its ancestors into root; false
// when none of them has one (nothing is read then).
bool ReadFormResources(TComponent& root);

}  // namespace classlib
