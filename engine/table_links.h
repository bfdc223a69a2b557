#pragma once
// What the table files ask of the shared table and of the cursor that drives them.
// The shared table (TDataTable) and the cursor (TDataCursor) implement these; the file
// classes know them only through these interfaces.
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum {

class TTableLink {
 public:
  virtual ~TTableLink() = default;

  // The name that engine errors of the table's files carry.
  virtual std::string TableName() const = 0;
  // The table holds its transaction lock: caches grow instead of evicting.
  virtual bool HoldsTransactionLock() const = 0;
  // Cached records, pages or blocks have been written back (or counters raised in a
  // transaction) since the table was opened.
  virtual bool IsModified() const = 0;
  virtual void MarkModified() = 0;
  // The table was created encrypted (the data file's flag; the index and BLOB files
  // follow it).
  virtual bool IsEncrypted() const = 0;
  // Deleted record slots are reused only in a table with a primary index.
  virtual bool HasPrimaryIndex() const = 0;
  // Session settings: flush after every write-back; strict change detection.
  virtual bool ForceBufferFlush() const = 0;
  virtual bool StrictChangeDetection() const = 0;

  // A default, minimum or maximum text is valid for the data type; asked by the
  // open-time check of the definitions while the table's language settings are
  // installed.
  virtual bool IsValidValueText(std::string_view text, std::uint8_t dataType) const = 0;
};

class TCursorLink {
 public:
  virtual ~TCursorLink() = default;

  // Takes the reader lock and reports whether another process changed the table (the
  // cursor then drops the caches and re-positions; the caller starts over).
  virtual bool CheckChanged() = 0;
  // How many records from the current one on, in the direction (1 forward, otherwise
  // backward), the cursor will visit next; at most count.
  virtual std::int32_t ReadAheadCount(std::int32_t count, std::int32_t direction) = 0;
};

}  // namespace vellum
