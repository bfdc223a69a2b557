// kordal_sample [--force] [--large N] <folder>: writes <folder>/dezuri, the browser's
// sample databases. Exit status 0 when written, 1 when writing failed, 2 for a wrong
// command line.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "app/sample/sample_folder.h"

namespace {

constexpr char kUsage[] =
    "usage: kordal_sample [--force] [--large N] <folder>\n"
    "  writes <folder>/dezuri: data.ini, help.txt and the sample tables\n"
    "  --force    replace an existing dezuri\n"
    "  --large N  add a database of N records (1 to 1000000) for benchmarks\n";

// Returns the exit status, so that main can report and leave in one statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "kordal_sample: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// Accepts decimal digits alone, from the first character to the last. "500" passes; "500x" stops
// before the end, "+500" and " 500" do not parse, and a number too large for int comes back as an
// error. The range check runs after the parse, so count may already hold a refused value such as 0
// when the result is false; the caller must then give up, as main does.
bool ParseCount(std::string_view text, int& count) {
  const char* end = text.data() + text.size();
  auto [next, error] = std::from_chars(text.data(), end, count);
  return error == std::errc() && next == end && count >= 1 && count <= 1000000;
}

}  // namespace

int main(int argc, char** argv) {
  kordal::sample::TSampleOptions options;
  // Arguments are handled from left to right and the first problem ends the program, so --help
  // counts only if nothing before it was wrong. Nothing is written until all of them have been
  // read.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--force") {
      options.Overwrite = true;
    } else if (arg == "--large") {
      // The bound is tested first, so argv[i + 1] is not read when --large comes last.
      if (i + 1 >= argc || !ParseCount(argv[i + 1], options.LargeCount))
        return UsageError("--large needs a record count from 1 to 1000000");
      // Steps over the number; otherwise the next round would take it for the folder.
      ++i;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg.starts_with("-")) {
      // A folder whose name begins with "-" ends up here too; it can be given as "./-name".
      return UsageError("unknown option " + std::string(arg));
    } else if (!options.Folder.empty()) {
      return UsageError("more than one folder given");
    } else {
      options.Folder = arg;
    }
  }
  // Also catches an empty argument, which leaves Folder as empty as no argument does.
  if (options.Folder.empty()) return UsageError("no folder given");

  // Failures while writing arrive as exceptions and become exit status 1, which keeps them apart
  // from the 2 of a wrong command line.
  try {
    kordal::sample::WriteSampleFolder(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kordal_sample: %s\n", e.what());
    return 1;
  }
  std::printf("kordal_sample: wrote %s/dezuri\n", options.Folder.c_str());
  return 0;
}
