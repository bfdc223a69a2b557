#pragma once
// TRecord: one record buffer of a data file, with the image of the record, its place in
// the data file's most-recently-used chain and the sorter's key. TRecordStack: the pool
// of free record buffers of one data file. Buffers cycle between the cache and the pool
// and are freed only with the pool.
#include <cstdint>

#include "engine/buffer_pool.h"
#include "engine/cached_buffer.h"
#include "engine/record_image.h"
#include "support/engine_heap.h"

namespace vellum {

class TDataFile;

class TRecord : public TCachedBuffer<TRecord> {
 public:
  explicit TRecord(TDataFile* dataFile);
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;
  ~TRecord();

  // Zeroes the image; with newRowId the row id is drawn from the data file's
  // auto-increment counter. The link becomes the buffer's record number.
  void Clear(bool newRowId);
  // Sized for the data file's records, cleared without a new row id and unused, as the
  // pool hands it out again.
  void ReadyForReuse();
  // From the data file's stored bytes of one record; they are unscrambled in place for
  // an encrypted table.
  void LoadImage(std::uint8_t* fileBytes);
  // Into the stored bytes, scrambled there for an encrypted table.
  void StoreImage(std::uint8_t* fileBytes);

  std::uint8_t Status() const { return record_image::Status(image_); }
  std::int32_t RowId() const { return record_image::RowId(image_); }
  std::int32_t Link() const { return record_image::Link(image_); }
  // The link of a deleted record; 0 for an active one.
  std::int32_t DeletedLink() const { return Status() == kRecordDeleted ? Link() : 0; }
  std::uint8_t* Image() const { return image_; }
  std::uint16_t ImageSize() const { return imageSize_; }
  std::uint8_t* KeyBuffer() const { return keyBuffer_; }
  std::uint16_t KeySize() const { return keySize_; }

  void SetStatus(std::uint8_t status);
  void SetRowId(std::int32_t rowId);
  void SetLink(std::int32_t link);
  // Renumbers the buffer; an active record's link follows. Modified is not touched.
  void SetRecordNumber(std::int32_t number);
  std::int32_t RecordNumber() const { return recordNumber_; }
  // Grow only.
  void SetImageSize(std::uint16_t size);
  void SetKeySize(std::uint16_t size);

  void Assign(const TRecord& other);
  // Every byte but the record header.
  void CopyFields(const std::uint8_t* image);
  bool SameImage(const std::uint8_t* image) const;

  // What the file's buffer cache sorts and finds the buffer by.
  std::int32_t CacheKey() const { return recordNumber_; }

  TDataFile* DataFile() const { return dataFile_; }

 private:
  friend class TDataFile;
  template <class> friend class TBufferCache;

  TDataFile* dataFile_;
  std::int32_t recordNumber_ = 0;
  std::uint8_t* image_ = nullptr;
  std::int32_t imageCapacity_ = 0;
  std::uint16_t imageSize_ = 0;
  std::uint8_t* keyBuffer_ = nullptr;
  std::uint16_t keySize_ = 0;
  std::int32_t keyCapacity_ = 0;
};

class TRecordStack : public TBufferPool<TRecord, TDataFile> {
 public:
  explicit TRecordStack(TDataFile* dataFile);
};

}  // namespace vellum
