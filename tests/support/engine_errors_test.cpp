/*
 * Checks how an engine error code and up to four names become a message and an exception.
 * Signalling a code stores it with its names as the last error and throws; raising a code throws
 * with the names already stored. That last error is state shared by all the tests here and
 * outlives an exception, so a test that expects empty names clears it first.
 */
#include "support/engine_errors.h"

#include <gtest/gtest.h>

namespace vellum {
namespace {

// One code, the four names handed over with it, and the text expected back. The names differ from
// each other in nearly every row, so a message that quotes the wrong one does not match.
struct ErrorCase {
  int code;
  // Quoted as given: the row for 11010 passes a whole path and expects it back with its drive and
  // backslashes.
  const char* table;
  // Some messages quote this as a field number or name, as 9985 does.
  const char* field;
  const char* index;
  // Free text rather than a name; 10051 and 11949 put it after a dash at the end of the message.
  const char* extra;
  // The text without the "Vellum Engine Error #" prefix and the number, which the exception puts
  // in front.
  const char* message;
};

// Every code of the engine with names filled in as its message quotes them.
const ErrorCase kCases[] = {
    {8705, "T", "F", "I", "X", "Beginning of file encountered in table 'T'"},
    {8706, "T", "F", "I", "X", "End of file encountered in table 'T'"},
    {8708, "T", "F", "I", "X", "Record has been changed or deleted by another user, session, or table cursor in table 'T'"},
    {8709, "T", "F", "I", "X", "No current record in table 'T'"},
    {8710, "T", "F", "I", "X", "Record not found in table 'T'"},
    {8711, "T", "F", "I", "X", "End of blob data in table 'T' reached prematurely"},
    {8961, "T", "F", "I", "X", "Header information corrupt in table 'T'"},
    {8962, "T", "F", "I", "X", "Data record buffers corrupt in table 'T'"},
    {8963, "T", "F", "I", "X", "BLOB block buffers corrupt in table 'T'"},
    {8965, "T", "F", "I", "X", "Index page buffers corrupt in table 'T'"},
    {9217, "T", "F", "I", "X", "Error reading from table 'T'"},
    {9218, "T", "F", "I", "X", "Error writing to table 'T'"},
    {9220, "T", "F", "I", "X", "Cannot delete table 'T'"},
    {9221, "T", "F", "I", "X", "Error accessing header information for table 'T'"},
    {9477, "T", "F", "I", "X", "Maximum record size exceeded in table 'T'"},
    {9479, "T", "F", "I", "X", "The table 'T' is full and cannot contain any more data"},
    {9482, "T", "F", "I", "X", "Too many filters defined for table 'T'"},
    {9487, "T", "F", "I", "X", "Maximum or minimum limits on number of indexes or fields in an index exceeded in table 'T'"},
    {9492, "T", "F", "I", "X", "Maximum or minimum limits on number of fields, auto-increment field value, or field size exceeded in table 'T'"},
    {9494, "T", "F", "I", "X", "Too many blobs opened in table 'T'"},
    {9498, "T", "F", "I", "X", "Too many blob fields or invalid blob block size specified for table 'T'"},
    {9729, "T", "", "ByName", "", "Duplicate key found in index 'ByName' of table 'T'"},
    {9730, "T", "F", "I", "X", "The value for the field 'F' in table 'T' is below the minimum allowable value"},
    {9731, "T", "F", "I", "X", "The value for the field 'F' in table 'T' is above the maximum allowable value"},
    {9732, "T", "F", "I", "X", "A value must be provided for the field 'F' in table 'T'"},
    {9985, "T", "F", "I", "X", "Invalid field number or name 'F' specified for table 'T'"},
    {9993, "T", "F", "I", "X", "A primary index is already defined for table 'T' and cannot be added again"},
    {9998, "T", "F", "I", "X", "Invalid blob offset into table 'T' specified"},
    {10000, "T", "F", "I", "X", "Invalid field definition specified for the field 'F' in table 'T'"},
    {10006, "T", "F", "I", "X", "Invalid default, min or max validity check, or expression specified for 'F' in table 'T'"},
    {10010, "T", "F", "I", "X", "The secondary index name is missing or not specified for table 'T'"},
    {10015, "T", "F", "I", "X", "Password provided for table 'T' is invalid"},
    {10022, "T", "F", "I", "X", "Invalid secondary index name 'I' specified for table 'T'"},
    {10023, "T", "F", "I", "X", "Invalid field number 'F' specified in index 'I' for table 'T'"},
    {10026, "T", "F", "I", "X", "Invalid key size specified in index 'I' for table 'T'"},
    {10027, "T", "F", "I", "X", "The secondary index 'I' already exists for table 'T'"},
    {10029, "T", "F", "I", "X", "Invalid blob length in table 'T'"},
    {10030, "T", "F", "I", "X", "Invalid blob handle for table 'T' specified"},
    {10031, "T", "F", "I", "X", "table 'T' is already in use"},
    {10038, "T", "F", "I", "X", "Invalid or duplicate field name 'F' specified for table 'T'"},
    {10050, "T", "F", "I", "X", "Invalid filter handle specified for table 'T'"},
    {10051, "T", "F", "I", "X", "Filter error for table 'T' - X"},
    {10055, "T", "F", "I", "X", "The primary index cannot be removed from table 'T'"},
    {10241, "T", "F", "I", "X", "The table 'T' is already locked by another user"},
    {10242, "T", "F", "I", "X", "Cannot unlock table or record in table 'T'"},
    {10249, "T", "F", "I", "X", "General lock failure with table 'T'"},
    {10253, "T", "F", "I", "X", "table 'T' must be opened exclusively"},
    {10258, "T", "F", "I", "X", "Record in table 'T' is in use by another user"},
    {10498, "T", "F", "I", "X", "Insufficient rights to table 'T', a password is required"},
    {10753, "T", "F", "I", "X", "Invalid blob field 'F' specified for table 'T'"},
    {10758, "T", "F", "I", "X", "Engine not initialized"},
    {11010, "c:\\data\\x.DAT", "", "", "", "Invalid path or file name for table 'c:\\data\\x.DAT'"},
    {11012, "T", "F", "I", "X", "Too many files open while attempting to open table 'T'"},
    {11013, "T", "F", "I", "X", "Access denied to table 'T'"},
    {11014, "T", "F", "I", "X", "Invalid file handle for table 'T'"},
    {11016, "T", "F", "I", "X", "There is insufficient operating system memory available for the current operation"},
    {11017, "T", "F", "I", "X", "Invalid length for in-memory table 'T'"},
    {11023, "T", "F", "I", "X", "Access denied to logical operating system device for table 'T'"},
    {11025, "T", "F", "I", "X", "table 'T' has been moved"},
    {11047, "T", "F", "I", "X", "An unknown operating system error occurred with table 'T'"},
    {11949, "T", "F", "I", "X", "SQL error - X"},
    {12035, "T", "F", "I", "X", "table 'T' is not the correct version"},
    {12292, "T", "F", "I", "X", "Invalid field type specified for index 'I' in table 'T'"},
    {13060, "T", "F", "I", "X", "The table 'T' already exists"},
    {15878, "T", "F", "I", "X", "The language driver for table 'T' is not available or installed"},
    {1, "T", "F", "I", "X", "Unknown error occurred with table 'T'"},
};

// Runs its test once for each row of kCases, so one wrong message fails alone and does not hide
// the others.
class EngineErrorMessages : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(EngineErrorMessages, SignalRaisesTheFullMessage) {
  const ErrorCase& c = GetParam();
  try {
    // The table holds plain integers, so a code with no message of its own can be passed as well:
    // 1 falls back to the unknown error text.
    SignalEngineError(static_cast<TEngineErrorCode>(c.code), c.table, c.field, c.index, c.extra);
    FAIL() << "no exception";
  } catch (const EVellumEngineError& e) {
    // The exception's own message carries the prefix and the code, while its single entry below
    // holds the bare text.
    EXPECT_EQ(e.Message(), "Vellum Engine Error # " + std::to_string(c.code) + " " + c.message);
    ASSERT_EQ(e.ErrorCount(), 1);
    EXPECT_EQ(e.GetErrorEntry(0).ErrorCode, c.code);
    EXPECT_EQ(e.GetErrorEntry(0).Message, c.message);
    EXPECT_EQ(GetLastEngineError(), c.code);
  }
}

// The generator turns 8705 into Code8705. Parameterized test names must be unique and made of
// letters, digits and underscores, so a code may stand in the table only once.
INSTANTIATE_TEST_SUITE_P(AllCodes, EngineErrorMessages, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST(EngineErrors, RaiseUsesTheNamesOfTheLastSignal) {
  try {
    // Thrown and swallowed only to leave "first" behind as the table name of the last error.
    SignalEngineError(kErrRead, "first", "", "", "");
  } catch (const EVellumEngineError&) {
  }
  try {
    RaiseEngineError(kErrWrite);
  } catch (const EVellumEngineError& e) {
    EXPECT_EQ(e.Message(), "Vellum Engine Error # 9218 Error writing to table 'first'");
  }
  // Raising kErrWrite borrowed the stored names but did not become the last error; the code from
  // the signal is still there.
  EXPECT_EQ(GetLastEngineError(), kErrRead);
  // Zero means success and is passed through, so a call can be wrapped in the check; another code
  // raises.
  EXPECT_EQ(CheckEngineError(0), 0);
  EXPECT_THROW(CheckEngineError(kErrWrite), EVellumEngineError);
  // The engine's exception derives from the class library's database error, so handlers for the
  // general type catch it too.
  EXPECT_THROW(CheckEngineError(kErrWrite), classlib::EDatabaseError);
}

// Two limits apply one after the other: each stored name is cut to 255 characters, then the
// message built from them is cut to 254.
TEST(EngineErrors, TextsAreShortStringsAndMessagesAreCut) {
  std::string longName(400, 'n');
  SetEngineErrorInfo(kErrDuplicateKey, longName, "fld", longName, "");
  EXPECT_EQ(GetEngineErrorText(1).size(), 255u);
  // The texts are not numbered in argument order: the field name, passed second, is text 0, and
  // the extra text, passed last, is text 3.
  EXPECT_EQ(GetEngineErrorText(0), "fld");
  EXPECT_EQ(GetEngineErrorText(2).size(), 255u);
  EXPECT_EQ(GetEngineErrorText(3), "");
  std::string text = GetEngineErrorMessage(kErrDuplicateKey);
  // The fixed words up to the opening quote take 30 characters, so only 224 of the index name fit
  // and the table name is lost entirely.
  EXPECT_EQ(text.size(), 254u);
  EXPECT_EQ(text.substr(0, 28), "Duplicate key found in index");
  EVellumEngineError e(kErrDuplicateKey);
  // The prefix is added after the cut and does not count towards it: 27 characters and 254 make
  // 281.
  EXPECT_EQ(e.Message().size(), std::string("Vellum Engine Error # 9729 ").size() + 254);
  ClearEngineErrorInfo();
  EXPECT_EQ(GetLastEngineError(), 0);
  // A cleared name is quoted as an empty one; the message keeps its form.
  EXPECT_EQ(GetEngineErrorMessage(kErrRead), "Error reading from table ''");
}

TEST(EngineErrors, CodeIsPrintedAsUnsignedSixteenBits) {
  // Without this the message would quote the table name left by whichever test ran before.
  ClearEngineErrorInfo();
  EVellumEngineError e(-1);
  EXPECT_EQ(e.Message(), "Vellum Engine Error # 65535 Unknown error occurred with table ''");
  // Only the printed number is reduced to 16 bits, where -1 reads as 65535; the entry keeps the
  // signed code.
  EXPECT_EQ(e.GetErrorEntry(0).ErrorCode, -1);
}

}  // namespace
}  // namespace vellum
