/*
 * Keeps the list of table objects that are open in one directory and shares each of them between
 * its users. A request looks the table up by name and kind, then joins it, refuses it or makes a
 * new object, and the object is freed once it has neither users nor a transaction. A table opened
 * during a transaction joins it, and ending the transaction frees the tables that were kept only
 * for its sake. Conflicts over use come back as negated codes, while failures from the table
 * objects travel as exceptions.
 */
#include "engine/data_directory.h"

#include <cstdlib>
#include <exception>

#include "classlib/core/string_utils.h"
#include "engine/data_table.h"
#include "engine/failure_sequence.h"
#include "platform/process.h"
#include "support/engine_errors.h"
#include "support/file_list.h"
#include "support/file_names.h"

namespace vellum {
namespace {

constexpr std::string_view kDataExtension = ".DAT";

}  // namespace

TDataDirectory::TDataDirectory(TDataSession* session) : session_(session) {}

TDataDirectory::~TDataDirectory() {
  try {
    Rollback();
  } catch (...) {
    // A destructor cannot report; the tables are closed below all the same.
  }
  // Rollback has already freed the tables without users, unless it failed on them; what is left is
  // freed whatever its user count.
  for (std::int32_t i = tables_.Count - 1; i >= 0; --i) delete tables_.At<TDataTable>(i);
  tables_.Clear();
}

void TDataDirectory::SetNames(std::string_view databaseName, std::string_view path, std::string_view key) {
  databaseName_ = databaseName;
  path_ = path;
  key_ = key;
}

// Disk and in-memory tables may share a name, so both the name and the kind must match. The
// extension is forced on the wanted name only, and case is ignored.
TDataTable* TDataDirectory::FindTable(std::string_view name, bool inMemory) const {
  std::string wanted = ForceExtension(name, kDataExtension);
  for (std::int32_t i = 0; i < tables_.Count; ++i) {
    TDataTable* table = tables_.At<TDataTable>(i);
    if (table->IsInMemory() == inMemory && classlib::AnsiSameText(classlib::Trim(table->Name()), wanted)) return table;
  }
  return nullptr;
}

// The entry leaves the list before the object is deleted, so the list never holds a dangling
// pointer. A table that is not listed is simply deleted.
void TDataDirectory::RemoveAndFree(TDataTable* table) {
  std::int32_t i = tables_.IndexOf(table);
  if (i >= 0) tables_.Delete(i);
  delete table;
}

std::int32_t TDataDirectory::CreateTable(std::string_view name, const TTableDefinition& definition, bool inMemory,
                                         bool temporary, TDataTable*& table) {
  table = nullptr;
  if (classlib::Trim(BaseFileName(classlib::Trim(name))).empty()) return -kErrInvalidPath;
  TDataTable* t = FindTable(name, inMemory);
  // A listed table without users, such as one held open by a transaction, is taken over and its
  // object reused.
  if (t && t->Users() > 0) return -kErrAccessDenied;
  if (!t) {
    t = new TDataTable(this);
    t->SetName(name);
    tables_.Add(t);
  }
  t->SetExclusive(true);
  t->SetInMemory(inMemory);
  t->SetTemporary(temporary);
  try {
    t->CreateFiles(definition);
  } catch (...) {
    // What was created stays on disk; the table object goes, with its files closed.
    try {
      t->Close(true);
    } catch (...) {
    }
    RemoveAndFree(t);
    throw;
  }
  table = t;
  return 0;
}

std::int32_t TDataDirectory::OpenTable(std::string_view name, bool exclusive, bool joinExclusive, bool inMemory,
                                       bool temporary, TDataTable*& table) {
  table = nullptr;
  TDataTable* t = FindTable(name, inMemory);
  if (t && t->Users() > 0) {
    // An exclusive holder shuts out later openers, and an exclusive request fails while anyone has
    // the table open. Only joinExclusive passes both rules.
    if ((t->IsExclusive() || exclusive) && !joinExclusive) return -kErrAccessDenied;
    t->AddUser();
    table = t;
    return 0;
  }
  const bool created = t == nullptr;
  if (created) {
    t = new TDataTable(this);
    t->SetName(ForceExtension(name, kDataExtension));
  }
  // Files kept open by a transaction keep the share mode they were opened with.
  if (!t->IsOpen()) {
    t->SetExclusive(exclusive);
    t->SetInMemory(inMemory);
    t->SetTemporary(temporary);
  }
  try {
    t->Open();
  } catch (...) {
    // Only an object made by this call is freed; one found in the list stays there for its
    // transaction.
    if (created) delete t;
    throw;
  }
  // Listing waits until the open has succeeded, so a failed open leaves no entry behind.
  if (created) tables_.Add(t);
  if (inTransaction_) {
    try {
      t->StartTransaction();
    } catch (...) {
      // The table is in the list: its release cannot fail.
      static_cast<void>(ReleaseTable(t, true));
      throw;
    }
  }
  table = t;
  return 0;
}

std::int32_t TDataDirectory::ReleaseTable(TDataTable* table, bool final) {
  // The pointer is only compared here, not followed, so a table that was already freed is answered
  // with a code.
  if (tables_.IndexOf(table) < 0) return -kErrInvalidPath;
  std::exception_ptr failure;
  // A failure is held until the end, so that the table is still freed when its last user goes.
  if (table->Users() > 0) RunKeepingFirstFailure(failure, [&] { table->Close(final); });
  if (table->Users() == 0 && !table->InTransaction()) {
    // A table kept open by a transaction that has ended closes its files here, so that
    // a failing write-back is reported rather than lost in the destructor.
    if (table->IsOpen()) RunKeepingFirstFailure(failure, [&] { table->Close(final); });
    RemoveAndFree(table);
  }
  if (failure) std::rethrow_exception(failure);
  return 0;
}

std::int32_t TDataDirectory::RenameTable(std::string_view name, std::string_view newName, bool toBackup,
                                         bool inMemory) {
  if (TDataTable* t = FindTable(name, inMemory)) {
    if (t->Users() > 0) return -kErrAccessDenied;
    t->RenameFiles(newName, toBackup);
    return 0;
  }
  // A table that is not listed is handled through a short-lived object that never enters the list.
  TDataTable transient(this);
  transient.SetName(name);
  transient.SetInMemory(inMemory);
  transient.RenameFiles(newName, toBackup);
  return 0;
}

std::int32_t TDataDirectory::DeleteTable(std::string_view name, bool inMemory) {
  if (TDataTable* t = FindTable(name, inMemory)) {
    if (t->Users() > 0) return -kErrAccessDenied;
    t->DeleteFiles();
    RemoveAndFree(t);
    return 0;
  }
  TDataTable transient(this);
  transient.SetName(name);
  transient.SetInMemory(inMemory);
  transient.DeleteFiles();
  return 0;
}

bool TDataDirectory::TableExists(std::string_view name, bool inMemory) {
  if (FindTable(name, inMemory)) return true;
  std::string fileName = ForceExtension(name, kDataExtension);
  if (!inMemory) fileName = path_ + fileName;
  return FileExistsOrOpen(fileName, inMemory);
}

std::string TDataDirectory::GetTempTableName(bool inMemory) {
  // The thread identifier read as a signed 32-bit number; its absolute value is taken
  // in 64 bits so that the most negative one stays positive.
  auto id = static_cast<std::int32_t>(platform::GetCurrentThreadId());
  // At most five digits are kept: identifier -123456789 gives 12345, and counter 7 then makes
  // 123457.DAT.
  std::string prefix = std::to_string(std::llabs(static_cast<long long>(id))).substr(0, 5);
  // The counter is wider than 16 bits; a 16-bit one would wrap from 65535 to 0 and the loop would
  // never end.
  for (std::uint32_t counter = 0; counter <= UINT16_MAX; ++counter) {
    std::string candidate = prefix + std::to_string(counter) + std::string(kDataExtension);
    if (!TableExists(candidate, inMemory)) return candidate;
  }
  return {};
}

void TDataDirectory::StartTransaction() {
  if (inTransaction_) return;
  try {
    for (std::int32_t i = 0; i < tables_.Count; ++i) tables_.At<TDataTable>(i)->StartTransaction();
  } catch (...) {
    // No table may stay in a transaction that the directory does not hold.
    for (std::int32_t i = 0; i < tables_.Count; ++i) {
      try {
        tables_.At<TDataTable>(i)->Rollback();
      } catch (...) {
      }
    }
    throw;
  }
  // Set only after every table has started, because OpenTable relies on it to bring new tables
  // into the transaction.
  inTransaction_ = true;
}

void TDataDirectory::Rollback() {
  std::exception_ptr failure;
  // The walk runs backwards because ReleaseTable may delete the current entry; the entries still
  // to be visited keep their indexes.
  for (std::int32_t i = tables_.Count - 1; i >= 0; --i) {
    TDataTable* table = tables_.At<TDataTable>(i);
    RunKeepingFirstFailure(failure, [&] { table->Rollback(); });
    if (table->Users() == 0) RunKeepingFirstFailure(failure, [&] { static_cast<void>(ReleaseTable(table, true)); });
  }
  inTransaction_ = false;
  if (failure) std::rethrow_exception(failure);
}

void TDataDirectory::Commit(bool final) {
  std::exception_ptr failure;
  for (std::int32_t i = tables_.Count - 1; i >= 0; --i) {
    TDataTable* table = tables_.At<TDataTable>(i);
    RunKeepingFirstFailure(failure, [&] { table->Commit(final); });
    if (table->Users() == 0) RunKeepingFirstFailure(failure, [&] { static_cast<void>(ReleaseTable(table, true)); });
  }
  // The transaction counts as over even when a table failed, so tables opened later do not join
  // it.
  inTransaction_ = false;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vellum
