// A second process for the engine tests: it starts the engine and works on one table
// on command. Reads one command per line from stdin and answers each with one line:
//   open <folder> <table> <shared|exclusive>   close
//   append <id> <name>        write <n> <id> <name>        read <n>        count
//   begin   commit   commitkeep   rollback    (transactions of the table's directory)
//   lockrecord <n>   unlockrecord <n>   modifylock   modifyunlock
//   probe <file> <start> <length>   (can this process lock the range of that file?)
//   counters   (data, index and BLOB change counters as the table holds them)
//   quit
// Answers: "ok" (with values where there are some), "refused" for a probe that fails,
// "error <code>" for an engine error.
#include <sstream>
#include <string>

#include "engine/data_session.h"
#include "engine/peer_loop.h"
#include "engine/raw_records.h"
#include "support/file_handler.h"

namespace {

using namespace vellum;

TDataDirectory* directory = nullptr;
TDataTable* table = nullptr;

TDataTable& Table() {
  if (!table) throw std::runtime_error("no table");
  return *table;
}

void CloseTable() {
  if (table) {
    TDataTable* t = table;
    table = nullptr;
    CheckEngineError(directory->ReleaseTable(t, false));
  }
  testing::ClosePeerDirectory(directory);
}

std::string Run(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "open") {
    std::string folder, name, mode;
    in >> folder >> name >> mode;
    CloseTable();
    directory = CurrentEngineSession()->OpenDirectory("", folder);
    table = &testing::OpenTestTable(*directory, name, mode == "exclusive");
    return "ok";
  }
  if (command == "close") {
    CloseTable();
    return "ok";
  }
  if (command == "append") {
    std::int32_t id = 0;
    std::string name;
    in >> id >> name;
    return "ok " + std::to_string(testing::AppendRecord(Table(), id, name));
  }
  if (command == "write") {
    std::int32_t n = 0, id = 0;
    std::string name;
    in >> n >> id >> name;
    testing::WriteRecord(Table(), n, id, name);
    return "ok";
  }
  if (command == "read") {
    std::int32_t n = 0;
    in >> n;
    testing::TRawRecord r = testing::ReadRecord(Table(), n);
    return "ok " + std::to_string(r.Id) + " " + r.Name;
  }
  if (command == "count") return "ok " + std::to_string(testing::ReadRecordCount(Table()));
  if (command == "counters") {
    TDataTable& t = Table();
    return "ok " + std::to_string(t.DataChangeCounter()) + " " + std::to_string(t.IndexChangeCounter()) + " " +
           std::to_string(t.BlobChangeCounter());
  }
  if (command == "begin") {
    Table();
    directory->StartTransaction();
    return "ok";
  }
  if (command == "commit" || command == "commitkeep") {
    Table();
    directory->Commit(command == "commit");
    return "ok";
  }
  if (command == "rollback") {
    Table();
    directory->Rollback();
    return "ok";
  }
  if (command == "lockrecord" || command == "unlockrecord") {
    std::int32_t n = 0;
    in >> n;
    // A lock takes the reader byte on the way, which a cursor gives back at the end of
    // its operation, also when the lock fails.
    try {
      if (command == "lockrecord")
        Table().LockRecord(n);
      else
        Table().UnlockRecord(n);
    } catch (...) {
      Table().ReadUnlock();
      throw;
    }
    Table().ReadUnlock();
    return "ok";
  }
  if (command == "modifylock") {
    Table().ModifyLock();
    return "ok";
  }
  if (command == "modifyunlock") {
    Table().ModifyUnlock();
    return "ok";
  }
  if (command == "probe") {
    std::string file;
    std::int32_t start = 0, length = 0;
    in >> file >> start >> length;
    TFileHandler h;
    h.FileName = file;
    h.Open();
    bool locked = h.LockRange(start, length, true);
    if (locked) h.LockRange(start, length, false);
    h.Close();
    return locked ? "ok" : "refused";
  }
  return "error 0";
}

}  // namespace

int main() { return vellum::testing::RunPeer(&Run, &CloseTable); }
