#pragma once
// Reading form files into components. The outer object of the file is the root (a form
// or a data module); every nested object is created through the class registry as a
// component owned by the root, named, given its enclosing object as parent component,
// and has its properties set from the file: published properties from the class
// tables (dotted names reach owned objects: Font.Name, SQL.Strings), defined
// properties through DefineProperties, events bound by name to the root's published
// methods, and component references resolved by name once the whole file is read
// (forward references included). While a component is read, its state holds csLoading
// and csReading; Loaded then runs for every component read, each after the components
// nested in it and the root last. Any fault raises EFilerError naming the file and the
// line (EClassNotFound for an unknown class), and every component the read created is
// freed again. An object written "inherited" names a component the root has already
// (from the form's ancestor); it is read into, not created.
//
// A form class reads its own file once it is whole, from AfterConstruction (in a
// constructor the class's own tables are not yet in force).
#include <functional>
#include <string>
#include <string_view>

namespace classlib {

class TComponent;

// Reads the form text (UTF-8) into root, whose class (or one of its ancestors, for a
// form that inherits another) the outer object must name. An unnamed root takes the
// outer object's name, made unique among its owner's components.
void ReadForm(TComponent& root, std::string_view text, const std::string& fileName);
// Creates the component of the outer object's class, owned by owner, and reads the
// text into it; a failure frees it.
TComponent* CreateFromForm(TComponent* owner, std::string_view text, const std::string& fileName);
// Reads the form file at path (a file name in the ANSI code page) into root.
void ReadFormFile(TComponent& root, const std::string& path);

// Finds the root of another form by name, for references written "Form2.Table1";
// the forms layer installs one. Gives the previous one.
using TFindGlobalComponent = std::function<TComponent*(std::string_view name)>;
TFindGlobalComponent SetFindGlobalComponent(TFindGlobalComponent find);

}  // namespace classlib
