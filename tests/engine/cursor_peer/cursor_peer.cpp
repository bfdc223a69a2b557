// A second process for the cursor tests: it starts the engine and works through one
// cursor on a table of the form "a INTEGER primary, b CHAR(10)", maybe with a third
// field "c BLOB". Reads one command per line from stdin and answers each with one line:
//   open <folder> <table> <shared|exclusive> <lazy|strict>   close
//   insert <a> <b>     modify <a> <b>     delete <a>     (each finds a first)
//   lock <a>   unlock <a>   (a record lock taken by reading the record with lock)
//   change <a> <b>   (modifies a record this process holds locked, and unlocks it)
//   insertblob <a> <length> <seed>   setblob <a> <length> <seed>   (c holds the bytes
//   of tests/engine/blob_pattern.h; setblob locks, rewrites c and posts)
//   read <a>   (finds a and reads it: "ok <a> <b>")     count     quit
//   retries <n>   (the session's LockRetryCount: a lock is tried n + 1 times)
// Answers: "ok" (with values where there are some), "missing" when a is not found,
// "error <code>" for an engine error.
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/blob_pattern.h"
#include "engine/data_cursor.h"
#include "engine/data_session.h"
#include "engine/file_integers.h"
#include "engine/peer_loop.h"

namespace {

using namespace vellum;

TDataDirectory* directory = nullptr;
std::unique_ptr<TDataCursor> cursor;
std::map<std::int32_t, std::int32_t> locked;  // a -> record number

TDataCursor& Cursor() {
  if (!cursor) throw std::runtime_error("no cursor");
  return *cursor;
}

std::vector<std::uint8_t> Image(std::int32_t a, const std::string& b) {
  std::vector<std::uint8_t> image(Cursor().GetRecordSize(), 0);
  Cursor().InitRecord(image.data());
  std::uint8_t value[kFieldValueSize + 1] = {};
  file_integers::PutI32(value, a);
  Cursor().PutField(1, image.data(), false, value);
  std::memset(value, 0, sizeof(value));
  std::memcpy(value, b.data(), std::min<std::size_t>(b.size(), 10));
  Cursor().PutField(2, image.data(), false, value);
  return image;
}

bool Find(std::int32_t a) {
  std::vector<std::uint8_t> key = Image(a, "");
  return Cursor().FindKey(key.data(), false, 1, 0, false, nullptr);
}

std::string Describe(const std::vector<std::uint8_t>& image) {
  std::uint8_t value[kFieldValueSize + 1] = {};
  bool isNull = false;
  Cursor().GetField(1, image.data(), isNull, value);
  std::string answer = "ok " + std::to_string(file_integers::GetI32(value));
  std::memset(value, 0, sizeof(value));
  Cursor().GetField(2, image.data(), isNull, value);
  return answer + " " + reinterpret_cast<const char*>(value);
}

// Writes the pattern into the BLOB field c of the image, replacing what it held.
void PutBlob(std::vector<std::uint8_t>& image, std::int32_t length, std::int32_t seed) {
  const auto check = [](TEngineErrorCode code) {
    if (code != kErrNone) SignalEngineError(code, "", "", "", "");
  };
  check(Cursor().OpenBlob(3, image.data(), kBlobWrite, false, 1));
  check(Cursor().TruncateBlob(3, image.data(), false, 0));
  const std::vector<std::uint8_t> bytes = testing::BlobPattern(length, seed);
  if (length > 0) check(Cursor().WriteBlob(3, image.data(), false, 0, bytes.data(), length));
}

void Close() {
  cursor.reset();
  locked.clear();
  testing::ClosePeerDirectory(directory);
}

std::string Run(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "open") {
    std::string folder, name, mode, detection;
    in >> folder >> name >> mode >> detection;
    Close();
    CurrentEngineSession()->StrictChangeDetection = detection == "strict";
    directory = CurrentEngineSession()->OpenDirectory("", folder);
    cursor = std::make_unique<TDataCursor>(directory);
    cursor->SetTableName(name);
    cursor->SetExclusive(mode == "exclusive");
    cursor->Open();
    return "ok";
  }
  if (command == "close") {
    Close();
    return "ok";
  }
  if (command == "retries") {
    int retries = 0;
    in >> retries;
    CurrentEngineSession()->LockRetryCount = static_cast<std::uint8_t>(retries);
    return "ok";
  }
  std::int32_t a = 0;
  std::string b;
  in >> a >> b;
  if (command == "insertblob") {
    std::int32_t length = 0, seed = 0;
    std::istringstream(b) >> length;
    in >> seed;
    std::vector<std::uint8_t> image = Image(a, "");
    PutBlob(image, length, seed);
    Cursor().InsertRecord(image.data(), true);
    return "ok";
  }
  if (command == "insert") {
    std::vector<std::uint8_t> image = Image(a, b);
    Cursor().InsertRecord(image.data(), true);
    return "ok";
  }
  if (command == "count") {
    Cursor().First();
    return "ok " + std::to_string(Cursor().GetRecordCount());
  }
  if (!Find(a)) return "missing";
  std::vector<std::uint8_t> image(Cursor().GetRecordSize(), 0);
  if (Cursor().GetCurrentRecord(image.data(), false) != 0) return "missing";
  if (command == "read") return Describe(image);
  if (command == "lock") {
    const std::int32_t n = Cursor().GetCurrentRecordNo();
    static_cast<void>(Cursor().GetCurrentRecord(image.data(), true));
    locked[a] = n;
    return "ok";
  }
  if (command == "unlock") {
    auto it = locked.find(a);
    if (it == locked.end()) return "missing";
    Cursor().UnlockRecord(it->second);
    locked.erase(it);
    return "ok";
  }
  if (command == "modify") {
    static_cast<void>(Cursor().GetCurrentRecord(image.data(), true));
    std::vector<std::uint8_t> changed = Image(a, b);
    Cursor().ModifyRecord(changed.data(), true, true);
    return "ok";
  }
  if (command == "change") {
    if (locked.erase(a) == 0) return "missing";
    std::vector<std::uint8_t> changed = Image(a, b);
    Cursor().ModifyRecord(changed.data(), true, true);
    return "ok";
  }
  if (command == "setblob") {
    std::int32_t length = 0, seed = 0;
    std::istringstream(b) >> length;
    in >> seed;
    static_cast<void>(Cursor().GetCurrentRecord(image.data(), true));
    PutBlob(image, length, seed);
    Cursor().ModifyRecord(image.data(), true, true);
    return "ok";
  }
  if (command == "delete") {
    Cursor().DeleteRecord(image.data(), true);
    return "ok";
  }
  return "error 0";
}

}  // namespace

int main() { return vellum::testing::RunPeer(&Run, &Close); }
