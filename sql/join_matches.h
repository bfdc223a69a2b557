#pragma once
// TJoinMatches: the rows of a join's target held in memory by their join value. An
// equality join (or an AND of equalities) of target columns with columns of other
// tables of the same types then finds an owner row's partners by one hash probe,
// instead of replacing the filter on the target's cursor (a key search with its change
// checks and reader locks) for every owner row. The rows are those of the target's
// view as its own filters leave it, read once per execution in the cursor's order, so
// each owner row meets its partners in the order the filtered walk would give them.
#include <cstdint>
#include <vector>

namespace vellum {

class TExpToken;
class TSourceTable;
class TTableJoin;

class TJoinMatches {
 public:
  // At most this many bytes of rows, keys and links are held for one join (16 MiB); a
  // larger target is walked through its filter as before. Tests lower it.
  static inline std::int64_t MaxBytes = 16 * 1024 * 1024;
  // Off, every join filters its target's cursor for each owner row: the tests compare
  // the two walks.
  static inline bool Enabled = true;

  // The join's condition is an equality, or an AND of equalities, each between a column
  // of the target and a column of another table of the same type whose values compare
  // equal exactly when their bytes do (the whole-number, date and time types); and the
  // target has no BLOB field, whose record images refer to open buffers of its cursor.
  static bool Serves(const TTableJoin& join);

  // Reads the target's view into memory; false (nothing kept) when it exceeds MaxBytes.
  bool Load(const TTableJoin& join);
  // Positions before the target rows whose join value equals the owner's current one;
  // a NULL owner value meets the target's NULL values, as the filter's equality does.
  void Find();
  // Back before the first row that Find chose.
  void Restart() { nextRow_ = first_; }
  // Copies the next chosen row into the record; false past the last.
  bool Next(std::uint8_t* record);
  void Clear();

 private:
  // One equality of the condition: the column of the target and the column it equals.
  struct TPart {
    TSourceTable* Owner;
    std::uint16_t OwnerField;
    std::uint16_t TargetField;
    std::int32_t Size;
  };
  static constexpr std::int32_t kMaxParts = 16;
  // Collects the equalities of the condition; false at anything else.
  static bool CollectParts(const TTableJoin& join, const TExpToken* node, std::vector<TPart>* parts,
                           std::int32_t& count);
  // The key of a row: for each part a not-null byte and the value's bytes (all zero
  // for NULL), read from the target's record or from the owners' current rows.
  void MakeKey(const std::uint8_t* targetRecord, std::uint8_t* key) const;
  std::uint64_t Hash(const std::uint8_t* key) const;
  std::int32_t Lookup(const std::uint8_t* key) const;

  TSourceTable* target_ = nullptr;
  std::vector<TPart> parts_;
  std::int32_t width_ = 0;
  std::int32_t recordSize_ = 0;
  std::vector<std::uint8_t> records_;
  std::vector<std::uint8_t> keys_;
  // The next row of the same value, in the order read; -1 after the last.
  std::vector<std::int32_t> next_;
  // Open addressing over the first row of each value; -1 is an empty slot.
  std::vector<std::int32_t> slots_;
  std::uint64_t mask_ = 0;
  std::int32_t first_ = -1;
  std::int32_t nextRow_ = -1;
};

}  // namespace vellum
