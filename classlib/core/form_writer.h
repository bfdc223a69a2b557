#pragma once
// Writing components as form files: the root and, nested, the components its
// GetChildren lists (those the root owns). A property is written when its stored test
// allows and its value differs from its stored default; owned objects are written as
// dotted names of their own properties, collections as < item ... end >, events by the
// name of the root's published method, references by component name ("Form2.Table1"
// for a component of another form), and defined properties when they say they have
// data. With an ancestor (another instance of the same form as it was designed), a
// value equal to the ancestor's is left out too, and defined properties see the
// ancestor's object through TFiler::Ancestor.
#include <string>

namespace classlib {

class TComponent;

// The form text (UTF-8), with texts converted from the ANSI code page.
std::string WriteForm(TComponent& root, TComponent* ancestor = nullptr);
// The same into the file at path (an ANSI file name).
void WriteFormFile(TComponent& root, const std::string& path, TComponent* ancestor = nullptr);

}  // namespace classlib
