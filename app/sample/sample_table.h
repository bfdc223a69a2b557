#pragma once
// One table of the sample folder, created in the Czech language (1029, code page 1250)
// with the fields the browser reads, and filled with records.
#include <cstdint>
#include <span>
#include <string>

#include "app/sample/sample_records.h"

namespace vellum {
class TDataDirectory;
}

namespace kordal::sample {

inline constexpr std::uint16_t kSampleLanguage = 1029;

// The fields in table order; sizes are the declared sizes of the string fields.
//   p       string 10: the issue, "5/2001" (SUBSTRING(p FROM 1 FOR 2) gives "5/")
//   r       string 1:  the category, "1" to "8"
//   name    string 120: the title
//   otazka  memo: the question
//   odpoved memo: the answer
//   ccd     string 100: the file, relative to the program's folder; empty when none
inline constexpr std::uint8_t kIssueSize = 10;
inline constexpr std::uint8_t kCategorySize = 1;
inline constexpr std::uint8_t kTitleSize = 120;
inline constexpr std::uint8_t kFilePathSize = 100;

// Creates the table (which must not exist) and inserts the records in their order;
// records keep that order, the table having no key. A text longer than its field
// raises ESampleError before anything is written.
void WriteSampleTable(vellum::TDataDirectory* directory, const std::string& tableName, int year,
                      std::span<const TSampleRecord> records);

}  // namespace kordal::sample
