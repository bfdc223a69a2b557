#pragma once
// What the index file asks of the table that owns it: its name for error texts, the
// scrambling of encrypted tables, the session's flush setting, the transaction and
// modified state, the table's field definitions for key checks, and the engine's
// random generator and lock-retry pause.
#include <cstdint>
#include <string_view>

namespace vellum {

class TIndexFileOwner {
 public:
  virtual ~TIndexFileOwner() = default;

  virtual std::string_view TableName() const = 0;

  // The data file's encrypted flag; when set every stored run of the index file goes
  // through the data seed pair.
  virtual bool Encrypted() const = 0;
  virtual void ScrambleRun(std::uint8_t* buffer, std::int32_t length) = 0;
  virtual void UnscrambleRun(std::uint8_t* buffer, std::int32_t length) = 0;

  virtual bool ForceBufferFlush() const = 0;
  virtual bool HoldsTransactionLock() const = 0;
  virtual bool Modified() const = 0;
  virtual void MarkModified() = 0;

  // The table field with this number: false when there is none; else its data type
  // and its stored size in a record image.
  virtual bool FindField(std::uint16_t number, std::uint8_t& dataType, std::uint8_t& storedSize) const = 0;

  // A number from 0 to 65534 from the engine's random generator.
  virtual std::uint16_t RandomReaderByte() = 0;
  // The pause between two tries of a file lock (3 ms).
  virtual void LockRetryPause() = 0;
};

}  // namespace vellum
