// Calls go downward only: no library folder includes a header of a folder above it, and
// the layers below the forms include nothing of Qt. The folders and what each may use
// follow the table of layers in the design notes, including the folders still to come.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TLayer {
  std::string Folder;
  // The folders whose headers it may include, itself among them.
  std::set<std::string> Uses;
  bool Qt = false;
};

// What the engine's layers may take from the data-access model: the database error.
const std::string kDatabaseErrorHeader = "classlib/data/database_error.h";

const std::vector<TLayer>& Layers() {
  static const std::vector<TLayer> layers = [] {
    const std::set<std::string> base = {"platform", "classlib/core"};
    auto with = [](std::set<std::string> uses, std::initializer_list<std::string> more) {
      uses.insert(more);
      return uses;
    };
    const std::set<std::string> data = with(base, {"classlib/data"});
    const std::set<std::string> support = with(base, {"support"});
    const std::set<std::string> expressions = with(support, {"expressions"});
    const std::set<std::string> engine = with(expressions, {"engine"});
    const std::set<std::string> sql = with(engine, {"sql"});
    const std::set<std::string> components = with(with(sql, {"classlib/data"}), {"components"});
    const std::set<std::string> forms = with(data, {"classlib/forms"});
    std::set<std::string> dialogs = with(components, {"components/dialogs"});
    dialogs.insert(forms.begin(), forms.end());
    // The program installs the password dialog at its start, so it reaches the dialog's
    // library as well as the components and the forms.
    std::set<std::string> app = with(dialogs, {"app"});
    return std::vector<TLayer>{
        {"platform", {"platform"}},
        {"classlib/core", base},
        {"classlib/data", data},
        {"support", support},
        {"expressions", expressions},
        {"engine", engine},
        {"sql", sql},
        {"components", components},
        {"classlib/forms", forms, true},
        {"components/dialogs", dialogs, true},
        {"app", app, true},
    };
  }();
  return layers;
}

// The layer a path of the tree belongs to: the longest folder that starts it.
const TLayer* LayerOf(const std::string& path) {
  const TLayer* found = nullptr;
  for (const TLayer& layer : Layers()) {
    const std::string& f = layer.Folder;
    if (path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/' &&
        (!found || f.size() > found->Folder.size()))
      found = &layer;
  }
  return found;
}

// Empty when the file of the layer may include the target, else why not. target is the
// text between the quotes or angle brackets; angled is true for <...>.
std::string Refusal(const TLayer& from, const std::string& target, bool angled) {
  if (angled) {
    // <QWidget>, <QtCore/QString>, <QtWidgets>
    const bool qt = target.size() > 1 && target[0] == 'Q' &&
                    (std::isupper(static_cast<unsigned char>(target[1])) || target.compare(0, 2, "Qt") == 0);
    if (qt && !from.Qt) return "Qt below the forms layer";
    return {};
  }
  const TLayer* to = LayerOf(target);
  if (!to) return "not a header of a library folder";
  if (from.Uses.count(to->Folder)) return {};
  if (target == kDatabaseErrorHeader && from.Uses.count("support")) return {};
  return "a header of " + to->Folder + ", which " + from.Folder + " may not use";
}

struct TInclude {
  std::string Target;
  bool Angled = false;
  int Line = 0;
};

std::vector<TInclude> IncludesOf(const fs::path& file) {
  std::vector<TInclude> includes;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#') continue;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0) continue;
    p = line.find_first_of("\"<", p + 7);
    if (p == std::string::npos) continue;
    const char close = line[p] == '"' ? '"' : '>';
    const std::size_t end = line.find(close, p + 1);
    if (end == std::string::npos) continue;
    includes.push_back({line.substr(p + 1, end - p - 1), close == '>', number});
  }
  return includes;
}

TEST(LayerTableTest, EachFolderMayUseWhatTheDesignGivesIt) {
  struct Case {
    const char* From;
    const char* Include;
    bool Angled;
    bool Allowed;
  };
  const Case cases[] = {
      {"support/file_list.cpp", "platform/file.h", false, true},
      {"support/engine_errors.h", "classlib/data/database_error.h", false, true},
      {"support/x.h", "classlib/data/data_set.h", false, false},
      {"support/x.cpp", "expressions/exp_token_stack.h", false, false},
      {"expressions/x.cpp", "engine/data_cursor.h", false, false},
      {"engine/x.cpp", "expressions/exp_token.h", false, true},
      {"engine/x.cpp", "sql/query_statement.h", false, false},
      {"sql/x.cpp", "engine/data_cursor.h", false, true},
      {"sql/x.cpp", "classlib/data/database_error.h", false, true},
      {"sql/x.cpp", "components/vellum_session.h", false, false},
      {"components/x.cpp", "sql/query_statement.h", false, true},
      {"components/x.cpp", "classlib/data/data_set.h", false, true},
      {"components/x.cpp", "classlib/forms/form.h", false, false},
      {"components/x.cpp", "components/dialogs/password_dialog.h", false, false},
      {"app/main.cpp", "components/dialogs/password_dialog.h", false, true},
      {"components/dialogs/x.cpp", "components/vellum_session.h", false, true},
      {"components/dialogs/x.cpp", "classlib/forms/form.h", false, true},
      {"classlib/forms/x.cpp", "classlib/data/data_link.h", false, true},
      {"classlib/forms/x.cpp", "engine/data_cursor.h", false, false},
      {"classlib/forms/x.cpp", "components/vellum_table.h", false, false},
      {"classlib/data/x.cpp", "classlib/forms/form.h", false, false},
      {"classlib/core/x.cpp", "classlib/data/data_set.h", false, false},
      {"platform/x.cpp", "classlib/core/string_utils.h", false, false},
      {"app/main_window.cpp", "components/vellum_query.h", false, true},
      {"app/sample/make_sample.cpp", "engine/data_cursor.h", false, true},
      {"app/x.cpp", "tests/engine/engine_test_support.h", false, false},
      {"classlib/core/x.cpp", "QString", true, false},
      {"engine/x.cpp", "QtCore/QString", true, false},
      {"classlib/forms/x.cpp", "QWidget", true, true},
      {"engine/x.cpp", "unicode/ucol.h", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.From) + " includes " + c.Include);
    const TLayer* from = LayerOf(c.From);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(Refusal(*from, c.Include, c.Angled).empty(), c.Allowed) << Refusal(*from, c.Include, c.Angled);
  }
}

TEST(LayerIncludesTest, NoLibraryIncludesAHeaderOfALayerAboveIt) {
  const fs::path root = VELLUM_SOURCE_DIR;
  std::int32_t files = 0;
  for (const TLayer& layer : Layers()) {
    const fs::path folder = root / layer.Folder;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cpp") continue;
      const std::string path = entry.path().lexically_relative(root).generic_string();
      const TLayer* owner = LayerOf(path);
      if (owner != &layer) continue;  // read with the deeper folder it belongs to
      ++files;
      for (const TInclude& include : IncludesOf(entry.path())) {
        const std::string why = Refusal(layer, include.Target, include.Angled);
        EXPECT_TRUE(why.empty()) << path << ":" << include.Line << " includes " << include.Target << ": " << why;
      }
    }
  }
  EXPECT_GT(files, 0) << "no library sources under " << root;
}

}  // namespace
