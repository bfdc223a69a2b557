#pragma once
// The files that records of the sample name in their field ccd and that the tool
// writes beside the tables, so that the browser's file icon has something to open.
#include <string>
#include <vector>

namespace kordal::sample {

struct TSampleAttachment {
  // As the field ccd holds it: relative to the program's folder, "\" separators.
  std::string FilePath;
  // Code page 1250, "\r\n" between lines.
  std::string Content;
};

const std::vector<TSampleAttachment>& SampleAttachments();

}  // namespace kordal::sample
