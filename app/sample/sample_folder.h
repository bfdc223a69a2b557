#pragma once
// Writes the browser's folder dezuri: data.ini, help.txt, the tables of the sample
// databases and the files their records name.
#include <string>

namespace kordal::sample {

struct TSampleOptions {
  // The folder that receives dezuri (the browser's program folder); made when missing.
  std::string Folder;
  // Replace an existing dezuri instead of refusing.
  bool Overwrite = false;
  // Above 0: a further database of that many records, for benchmarks.
  int LargeCount = 0;
};

// The folder is written under a temporary name beside dezuri and renamed at the end,
// so that a failure leaves no half-written dezuri behind. Failures raise ESampleError
// (engine errors pass as EVellumEngineError).
void WriteSampleFolder(const TSampleOptions& options);

}  // namespace kordal::sample
