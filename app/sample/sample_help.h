#pragma once
// help.txt of the sample folder, shown by the help window as it stands.
#include <string>

namespace kordal::sample {

// Code page 1250, "\r\n" between lines.
const std::string& HelpText();

}  // namespace kordal::sample
