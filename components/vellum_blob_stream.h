#pragma once
// TVellumBlobStream: the stream through which a BLOB field of a TVellumDataSet reads
// and writes the BLOB of the record buffer of the data set's current state. The BLOB
// is opened into one of the cursor's BLOB buffers; a reading stream closes it again
// when it is destroyed, a writing one leaves it open (and the field marked modified)
// until the record is posted or cancelled, so that the streams of one edit share it.
#include <cstdint>

#include "classlib/core/stream.h"
#include "classlib/data/data_types.h"

namespace classlib {
class TBlobField;
}

namespace vellum {

class TVellumDataSet;

class TVellumBlobStream : public classlib::TStream {
 public:
  TVellumBlobStream(classlib::TBlobField* field, classlib::TBlobStreamMode mode);
  ~TVellumBlobStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, classlib::TSeekOrigin origin) override;
  std::int64_t Size() override;
  // The BLOB's length becomes the position.
  void Truncate();
  bool Opened() const { return opened_; }

 private:
  classlib::TBlobField* field_;
  TVellumDataSet* dataSet_;
  std::uint8_t* record_ = nullptr;
  std::uint16_t fieldNumber_ = 0;
  bool opened_ = false;
  bool written_ = false;
  std::int32_t position_ = 0;
};

}  // namespace vellum
