#pragma once
// The fuzz input of the table files: edits of valid data and BLOB files. An input picks
// one of a few valid seed tables and lists byte edits (set, flip, cut, 32-bit values)
// of its .DAT and .BLB; the files are then opened, checked and used the way the shared
// table uses them. Every failure must be an engine error; nothing may crash or read
// out of bounds. Shared by the libFuzzer target and the seeded test.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blob_file.h"
#include "engine/data_file.h"
#include "engine/file_integers.h"
#include "support/engine_errors.h"
#include "support/file_handler.h"
#include "support/file_list.h"
#include "../table_file_fakes.h"

namespace vellum::fuzz {

using Bytes = std::vector<std::uint8_t>;

inline constexpr char kDataName[] = "FUZZ.DAT";
inline constexpr char kBlobName[] = "FUZZ.BLB";
// Bounds that keep one input fast.
inline constexpr std::int32_t kMaxRecordsVisited = 600;
inline constexpr std::int32_t kMaxBlocksVisited = 300;

struct TSeedTable {
  bool Encrypted = false;
  Bytes Data;
  Bytes Blob;
};

inline Bytes ReadMemoryFile(const char* name) {
  TFileHandler file;
  file.InMemory = true;
  file.FileName = name;
  file.Open();
  Bytes bytes(static_cast<std::size_t>(file.GetFileSize()));
  file.Seek(0, kSeekFromStart);
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
  file.Close();
  return bytes;
}

inline void WriteMemoryFile(const char* name, const Bytes& bytes) {
  TFileHandler file;
  file.InMemory = true;
  file.FileName = name;
  file.CreateNew();
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  file.Close();
}

inline void DeleteMemoryFiles() {
  static_cast<void>(GlobalFileList->DeleteFile(kDataName, true));
  static_cast<void>(GlobalFileList->DeleteFile(kBlobName, true));
}

// A table of a string field and a BLOB field with records, a deleted slot, BLOBs of one
// to three blocks and a freed chain.
inline TSeedTable BuildSeed(bool encrypted, std::uint16_t blockSize) {
  testing::TFakeTable table;
  table.Encrypted = encrypted;
  auto fields = testing::LayOut({testing::MakeField(0, "Title", kFieldTypeString, 10, 0),
                                 testing::MakeField(0, "Data", kFieldTypeBlob, 0, 0)});
  auto pointers = testing::Pointers(fields);
  TDataFile data(&table);
  data.InMemory = true;
  data.FileName = kDataName;
  data.CreateTableHeader(0, 0, 1, 0, encrypted, "pw", "fuzz seed", blockSize, 2, pointers.data());
  TBlobFile blob(&table);
  blob.InMemory = true;
  blob.FileName = kBlobName;
  blob.SetBlockSize(data.BlobBlockSize());
  blob.CreateNew();

  const std::int32_t per = blob.BlockDataSize();
  for (int i = 1; i <= 6; ++i) {
    TRecord* record = nullptr;
    data.TakeFreeRecord(nullptr, record);
    record->Clear(true);
    std::uint8_t* image = record->Image();
    image[9] = 1;
    image[10] = static_cast<std::uint8_t>('A' + i);
    // A BLOB of i mod 4 blocks.
    std::int32_t length = (i % 4) * per - (i % 4 != 0 ? 3 : 0);
    if (length > 0) {
      std::int32_t id = data.NextBlobId();
      TBlock* first = nullptr;
      TBlock* previous = nullptr;
      for (std::int32_t written = 0; written < length;) {
        TBlock* block = nullptr;
        blob.TakeFreeBlock(nullptr, block);
        std::int32_t c = std::min(per, length - written);
        Bytes value(static_cast<std::size_t>(c), static_cast<std::uint8_t>(i));
        block->WriteData(0, c, value.data());
        block->SetBlobId(id);
        written += c;
        if (!first) {
          first = block;
          block->SetTotalLength(length);
        } else {
          previous->SetNext(block->Offset());
          block->SetPrior(previous->Offset());
        }
        if (previous && previous != first) blob.ReleaseBlock(previous);
        previous = block;
      }
      if (previous != first) blob.ReleaseBlock(previous);
      image[21] = 1;
      file_integers::PutI32(image + 22, first->Offset());
      file_integers::PutI32(image + 26, id);
      blob.ReleaseBlock(first);
    }
    record->SetModified(true);
    data.ReleaseRecord(record);
  }
  // Record 3 deleted, its BLOB of three blocks freed.
  TRecord* record = nullptr;
  data.GetRecord(nullptr, 3, false, false, 1, record);
  std::int32_t first = file_integers::GetI32(record->Image() + 22);
  blob.FreeBlobChain(nullptr, file_integers::GetI32(record->Image() + 26), first);
  data.DeleteRecord(record);
  data.ReleaseRecord(record);

  data.FlushRecords();
  data.WriteHeader(false);
  data.WriteFieldDefs();
  blob.FlushBlocks();
  blob.WriteHeader(false);
  data.Close();
  blob.Close();
  TSeedTable seed;
  seed.Encrypted = encrypted;
  seed.Data = ReadMemoryFile(kDataName);
  seed.Blob = ReadMemoryFile(kBlobName);
  DeleteMemoryFiles();
  return seed;
}

inline const std::vector<TSeedTable>& Seeds() {
  static const std::vector<TSeedTable> seeds = {BuildSeed(false, 0), BuildSeed(true, 0), BuildSeed(false, 64)};
  return seeds;
}

// One edit: 6 input bytes.
inline void ApplyEdit(const std::uint8_t* edit, Bytes& data, Bytes& blob) {
  Bytes& file = (edit[0] & 1) ? blob : data;
  const std::uint32_t raw = static_cast<std::uint32_t>(edit[1]) | (static_cast<std::uint32_t>(edit[2]) << 8) |
                            (static_cast<std::uint32_t>(edit[3]) << 16) | (static_cast<std::uint32_t>(edit[4]) << 24);
  const std::uint8_t value = edit[5];
  // Mostly inside the file, sometimes a little past its end.
  const std::size_t offset = raw % (file.size() + 64);
  static const std::int32_t kValues[] = {0, 1, -1, 2, 4, 9, 100, 127, 512, 513, 1024, 1663, 65535, 65536,
                                         INT32_MAX, INT32_MIN, 100000000, 2000000000};
  switch ((edit[0] >> 1) % 5) {
    case 0:
      if (offset >= file.size()) file.resize(offset + 1);
      file[offset] = value;
      break;
    case 1:
      if (offset < file.size()) file[offset] ^= static_cast<std::uint8_t>(1u << (value % 8));
      break;
    case 2:
      file.resize(std::min(offset, file.size()));
      break;
    case 3:
      if (offset + 4 > file.size()) file.resize(offset + 4);
      file_integers::PutI32(file.data() + offset, kValues[value % std::size(kValues)]);
      break;
    default:  // a 16-bit value
      if (offset + 2 > file.size()) file.resize(offset + 2);
      file_integers::PutU16(file.data() + offset, static_cast<std::uint16_t>(kValues[value % std::size(kValues)]));
      break;
  }
}

// Reads every record, follows the BLOB chains of the records, then changes the table:
// frees a BLOB, deletes and inserts records and writes everything back.
inline void UseTable(testing::TFakeTable& table, TDataFile& data, TBlobFile& blob, bool blobOpen) {
  testing::TFakeCursor cursor;
  cursor.RunLength = 5;
  const std::int32_t count = std::min(data.PhysicalRecordCount(), kMaxRecordsVisited);
  std::vector<std::pair<std::int32_t, std::int32_t>> blobs;  // first block, id
  for (std::int32_t n = 1; n <= count; ++n) {
    TRecord* record = nullptr;
    if (!data.GetRecord(&cursor, n, true, n % 2 == 0, 1, record)) continue;
    if (record->Status() == kRecordActive && data.RecordSize() >= 30 && record->Image()[21] == 1)
      blobs.emplace_back(file_integers::GetI32(record->Image() + 22), file_integers::GetI32(record->Image() + 26));
    data.ReleaseRecord(record);
  }
  if (count > 0) {
    data.DropCache();
    TRecord* record = nullptr;
    if (data.GetRecord(&cursor, count, true, true, 2, record)) data.ReleaseRecord(record);
  }

  std::int32_t visited = 0;
  if (blobOpen) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(blob.BlockDataSize(), 1)));
    for (auto [first, id] : blobs) {
      std::int32_t offset = first;
      for (std::int32_t step = 0; offset != 0 && step < 8 && visited < kMaxBlocksVisited; ++step, ++visited) {
        TBlock* block = nullptr;
        if (!blob.GetBlock(&cursor, offset, true, 8, block)) break;
        block->ReadData(0, blob.BlockDataSize(), buffer.data());
        offset = block->Next();
        blob.ReleaseBlock(block);
      }
    }
    if (!blobs.empty()) {
      std::int32_t first = blobs.front().first;
      blob.FreeBlobChain(&cursor, blobs.front().second, first);
    }
    TBlock* block = nullptr;
    if (blob.TakeFreeBlock(&cursor, block)) {
      std::uint8_t byte = 7;
      block->WriteData(0, 1, &byte);
      block->SetBlobId(data.NextBlobId());
      blob.ReleaseBlock(block);
    }
  }

  if (count > 1) {
    TRecord* record = nullptr;
    if (data.GetRecord(&cursor, 2, false, false, 1, record)) {
      if (record->Status() == kRecordActive) data.DeleteRecord(record);
      data.ReleaseRecord(record);
    }
  }
  for (int i = 0; i < 3; ++i) {
    TRecord* record = nullptr;
    if (!data.TakeFreeRecord(&cursor, record)) break;
    record->Clear(true);
    record->SetModified(true);
    data.ReleaseRecord(record);
  }
  data.FlushRecords();
  data.WriteHeader(false);
  data.WriteFieldDefs();
  data.TrimCache();
  if (blobOpen) {
    blob.FlushBlocks();
    blob.WriteHeader(false);
    blob.TrimBlockCache();
  }
  (void)table;
}

// Opens the edited files as the shared table does. The support library must be running.
inline void OpenEditedTableFiles(const std::uint8_t* input, std::size_t size) {
  if (size == 0) return;
  const std::vector<TSeedTable>& seeds = Seeds();
  const TSeedTable& seed = seeds[input[0] % seeds.size()];
  Bytes data = seed.Data;
  Bytes blob = seed.Blob;
  for (std::size_t at = 1; at + 6 <= size && at < 1 + 6 * 64; at += 6) ApplyEdit(input + at, data, blob);
  WriteMemoryFile(kDataName, data);
  WriteMemoryFile(kBlobName, blob);

  testing::TFakeTable table;
  table.Name = kDataName;
  table.Encrypted = seed.Encrypted;
  table.PrimaryIndex = (input[0] & 0x80) == 0;
  table.Modified = (input[0] & 0x40) != 0;
  {
    TDataFile dataFile(&table);
    dataFile.InMemory = true;
    dataFile.FileName = kDataName;
    dataFile.Exclusive = (input[0] & 0x20) != 0;
    TBlobFile blobFile(&table);
    blobFile.InMemory = true;
    blobFile.FileName = kBlobName;
    try {
      dataFile.Open();
      dataFile.CheckHeader();
      table.Encrypted = dataFile.Encrypted();
      bool blobOpen = false;
      if (dataFile.BlobFieldCount() > 0) {
        blobFile.SetBlockSize(dataFile.BlobBlockSize());
        blobFile.Open();
        blobFile.CheckHeader();
        blobOpen = true;
      }
      UseTable(table, dataFile, blobFile, blobOpen);
    } catch (const EVellumEngineError&) {
      // Damaged files are reported, not survived.
    }
  }
  DeleteMemoryFiles();
}

}  // namespace vellum::fuzz
