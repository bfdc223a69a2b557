/*
 * Keeps a record in plain form and moves it to and from its stored bytes, which are scrambled when
 * the data file is encrypted. Loading, storing and clearing leave the buffer unmodified, while the
 * setters of stored fields mark it modified. An active record's link repeats its record number, so
 * both a load and a renumbering rewrite it.
 */
#include "engine/record.h"

#include <algorithm>
#include <cstring>

#include "engine/data_file.h"
#include "engine/scramble.h"

namespace vellum {
namespace {

// A record buffer holds the records of one data file, all of one size: its image takes
// that size (to a multiple of 8), so that a cache that grows inside a transaction keeps
// little more than the records themselves.
constexpr std::int32_t kImageStep = 8;
constexpr std::int32_t kKeyStep = 127;

}  // namespace

TRecord::TRecord(TDataFile* dataFile) : dataFile_(dataFile) {
  if (dataFile_) SetImageSize(dataFile_->RecordSize());
}

TRecord::~TRecord() {
  EngineFree(image_);
  EngineFree(keyBuffer_);
}

// The zeroed status byte equals kRecordActive, so a cleared buffer reads as an active record whose
// link is its own number.
void TRecord::Clear(bool newRowId) {
  if (image_) std::memset(image_, 0, imageSize_);
  if (imageSize_ >= TRecordHeader::kStoredSize) {
    if (newRowId) record_image::SetRowId(image_, dataFile_->NextAutoIncrement());
    record_image::SetLink(image_, recordNumber_);
  }
  modified_ = false;
}

void TRecord::LoadImage(std::uint8_t* fileBytes) {
  std::uint16_t size = dataFile_->RecordSize();
  SetImageSize(size);
  // The caller's bytes turn plain here, so for an encrypted table the same bytes must not be
  // loaded a second time.
  if (dataFile_->Encrypted()) UnscrambleBuffer(fileBytes, size, EngineSettings().DataSeeds);
  std::memcpy(image_, fileBytes, size);
  if (size >= TRecordHeader::kStoredSize && Status() == kRecordActive) record_image::SetLink(image_, recordNumber_);
  modified_ = false;
}

void TRecord::StoreImage(std::uint8_t* fileBytes) {
  std::uint16_t size = dataFile_->RecordSize();
  SetImageSize(size);
  // Scrambling follows the copy, which leaves the image itself plain and usable after the store.
  std::memcpy(fileBytes, image_, size);
  if (dataFile_->Encrypted()) ScrambleBuffer(fileBytes, size, EngineSettings().DataSeeds);
  modified_ = false;
}

void TRecord::SetStatus(std::uint8_t status) {
  record_image::SetStatus(image_, status);
  modified_ = true;
}

void TRecord::SetRowId(std::int32_t rowId) {
  record_image::SetRowId(image_, rowId);
  modified_ = true;
}

void TRecord::SetLink(std::int32_t link) {
  record_image::SetLink(image_, link);
  modified_ = true;
}

void TRecord::SetRecordNumber(std::int32_t number) {
  if (number == recordNumber_) return;
  recordNumber_ = number;
  // A deleted record keeps its link, which names the next deleted slot.
  if (imageSize_ >= TRecordHeader::kStoredSize && Status() == kRecordActive) record_image::SetLink(image_, number);
}

void TRecord::SetImageSize(std::uint16_t size) {
  // The header is always there, so that its fields can be read even for R = 0.
  std::int32_t room = std::max<std::int32_t>(size, TRecordHeader::kStoredSize);
  if (room > imageCapacity_) ResizeBuffer(room, kImageStep, image_, imageCapacity_);
  if (size > imageSize_) imageSize_ = size;
}

void TRecord::SetKeySize(std::uint16_t size) {
  if (size > keyCapacity_) ResizeBuffer(size, kKeyStep, keyBuffer_, keyCapacity_);
  if (size > keySize_) keySize_ = size;
}

void TRecord::Assign(const TRecord& other) {
  dataFile_ = other.dataFile_;
  modified_ = other.modified_;
  recordNumber_ = other.recordNumber_;
  // The target is not resized: a 100-byte image assigned from a 60-byte one keeps its last 40
  // bytes. The sort key is not copied.
  std::memcpy(image_, other.image_, std::min(imageSize_, other.imageSize_));
}

void TRecord::CopyFields(const std::uint8_t* image) {
  if (imageSize_ > TRecordHeader::kStoredSize)
    std::memcpy(image_ + TRecordHeader::kStoredSize, image + TRecordHeader::kStoredSize,
                imageSize_ - TRecordHeader::kStoredSize);
  modified_ = true;
}

bool TRecord::SameImage(const std::uint8_t* image) const {
  // The length is the file's record size, not imageSize_, which never shrinks and may be larger.
  return std::memcmp(image_, image, dataFile_->RecordSize()) == 0;
}

void TRecord::ReadyForReuse() {
  // Sizing comes first, so that Clear zeroes the full image.
  SetImageSize(dataFile_->RecordSize());
  Clear(false);
  ClearUse();
}

TRecordStack::TRecordStack(TDataFile* dataFile) : TBufferPool(dataFile, TDataFile::kPoolCapacity) {}

}  // namespace vellum
