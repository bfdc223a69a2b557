#pragma once
// The fuzz input of whole tables: edits of the data, index and BLOB files of a valid
// in-memory table, which a cursor then opens and uses: it walks every index, takes and
// follows bookmarks, reads the BLOBs, searches a key, inserts, modifies and deletes.
// The edits reach the cursor either at its open (the open-time checks) or as files
// written by "another process" while it is open (a header taken over at the next
// lock). Every failure must be an engine error; nothing may crash or read out of
// bounds. Shared by the libFuzzer target and the seeded test. The engine must be
// running.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../table_definition_builder.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/engine_start.h"
#include "table_files_input.h"

namespace vellum::fuzz {

inline constexpr char kTableName[] = "FUZZT";
inline constexpr const char* kTableFiles[3] = {"FUZZT.DAT", "FUZZT.IDX", "FUZZT.BLB"};
inline constexpr std::int32_t kMaxSteps = 80;

struct TTableSeed {
  Bytes Files[3];
};

inline void DeleteTableFiles() {
  for (const char* name : kTableFiles) static_cast<void>(GlobalFileList->DeleteFile(name, true));
}

// Runs one step of the use; a damaged table may refuse any of them.
template <class F>
void Step(F&& f) {
  try {
    f();
  } catch (const EVellumEngineError&) {
  }
}

inline void PutBlobValue(TDataCursor& c, std::uint8_t* image, std::int32_t length, std::uint8_t fill) {
  if (c.OpenBlob(3, image, kBlobWrite, false, 1) != 0) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), fill);
  static_cast<void>(c.TruncateBlob(3, image, false, 0));
  if (length > 0) static_cast<void>(c.WriteBlob(3, image, false, 0, bytes.data(), length));
}

inline std::vector<std::uint8_t> NewImage(TDataCursor& c, std::int32_t a, const char* b) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(c.GetRecordSize()), 0);
  c.InitRecord(image.data());
  std::uint8_t value[kFieldValueSize + 1] = {};
  file_integers::PutI32(value, a);
  c.PutField(1, image.data(), false, value);
  std::memset(value, 0, sizeof value);
  std::memcpy(value, b, std::strlen(b));
  c.PutField(2, image.data(), false, value);
  return image;
}

// A INTEGER primary, B CHAR(13) with the index "ByB" (key size 14 + 4), C BLOB; eight
// records with BLOBs of up to five blocks of 64 bytes, two of them deleted again.
inline TTableSeed BuildTableSeed(TDataDirectory* memory) {
  testing::TTableBuilder b;
  b.Field("A", kFieldTypeInteger);
  b.Field("B", kFieldTypeString, 13);
  b.Field("C", kFieldTypeBlob);
  b.Primary({1});
  b.Secondary("ByB", {2});
  b.Header().BlobBlockSize = 64;
  {
    TDataCursor creator(memory);
    creator.SetTableName(kTableName);
    creator.SetInMemory(true);
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }
  {
    TDataCursor c(memory);
    c.SetTableName(kTableName);
    c.SetInMemory(true);
    c.Open();
    static const char* names[] = {"kilo", "alpha", "hotel", "echo", "delta", "golf", "bravo", "india"};
    for (std::int32_t a = 1; a <= 8; ++a) {
      std::vector<std::uint8_t> image = NewImage(c, a * 10, names[a - 1]);
      PutBlobValue(c, image.data(), (a % 6) * 40, static_cast<std::uint8_t>(a));
      c.InsertRecord(image.data(), true);
    }
    for (std::int32_t a : {30, 60}) {
      std::vector<std::uint8_t> key = NewImage(c, a, "");
      if (!c.FindKey(key.data(), false, 1, 0, false, nullptr)) continue;
      std::vector<std::uint8_t> image(static_cast<std::size_t>(c.GetRecordSize()));
      if (c.GetCurrentRecord(image.data(), false) == 0) c.DeleteRecord(image.data(), true);
    }
  }
  TTableSeed seed;
  for (int i = 0; i < 3; ++i) seed.Files[i] = ReadMemoryFile(kTableFiles[i]);
  DeleteTableFiles();
  return seed;
}

inline TDataDirectory* MemoryDirectory() { return CurrentEngineSession()->OpenDirectory("MEMORY", ""); }

inline const TTableSeed& TableSeed() {
  static const TTableSeed seed = [] {
    TDataDirectory* memory = MemoryDirectory();
    TTableSeed built = BuildTableSeed(memory);
    static_cast<void>(CurrentEngineSession()->CloseDirectory(memory));
    return built;
  }();
  return seed;
}

// One edit: 6 input bytes, as for the data and BLOB files, on one of the three files.
inline void ApplyTableEdit(const std::uint8_t* edit, Bytes* files) {
  std::uint8_t rest[6];
  std::memcpy(rest, edit, 6);
  Bytes& file = files[edit[0] % 3];
  // ApplyEdit picks its file with bit 0 and its kind with the bits above it.
  rest[0] = static_cast<std::uint8_t>(((edit[0] / 3) % 5) << 1);
  Bytes unused;
  ApplyEdit(rest, file, unused);
}

// Writes a file's new bytes through the table's own handle, as another process would,
// with its change counter raised so that the next lock takes its header.
inline void WriteAsAnotherProcess(TFileHandler& handle, Bytes bytes, const Bytes& before) {
  if (bytes.size() >= 4 && before.size() >= 4)
    file_integers::PutI32(bytes.data(), file_integers::GetI32(before.data()) + 1);
  TFileAccessGuard access(handle);
  handle.Seek(0, kSeekFromStart);
  if (!bytes.empty()) handle.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  handle.Write(nullptr, 0);  // cut behind the new end
}

inline void UseCursor(TDataCursor& c) {
  std::uint8_t bookmark[kMaxKeySize] = {};
  std::vector<std::uint8_t> image(static_cast<std::size_t>(c.GetRecordSize()));
  std::vector<std::uint8_t> value(4096);
  for (std::uint8_t index : {std::uint8_t{0}, std::uint8_t{1}, kPhysicalOrder}) {
    Step([&] { c.SwitchIndex(index); });
    Step([&] {
      c.First();
      for (int steps = 0; steps < kMaxSteps && c.GetNextRecord(image.data()) == 0; ++steps) {
        c.GetBookmark(bookmark);
        if (c.OpenBlob(3, image.data(), kBlobRead, false, 1) != 0) continue;
        std::int32_t length = 0, read = 0;
        static_cast<void>(c.GetBlobSize(3, image.data(), false, length));
        static_cast<void>(
            c.ReadBlob(3, image.data(), false, 0, value.data(), std::min<std::int32_t>(length, 4096), read));
        static_cast<void>(c.FreeBlob(3, image.data(), 1, false));
      }
    });
    Step([&] { static_cast<void>(c.GotoBookmark(bookmark, true, false)); });
    Step([&] {
      c.Last();
      for (int steps = 0; steps < 3 && c.GetPriorRecord(image.data()) == 0; ++steps) {
      }
    });
  }
  Step([&] { c.SwitchIndex(0); });
  Step([&] {
    std::vector<std::uint8_t> key = NewImage(c, 40, "");
    static_cast<void>(c.FindKey(key.data(), true, 1, 0, false, nullptr));
  });
  Step([&] {
    std::vector<std::uint8_t> fresh = NewImage(c, 55, "juliet");
    PutBlobValue(c, fresh.data(), 300, 0x55);
    c.InsertRecord(fresh.data(), true);
  });
  Step([&] {
    if (c.GetCurrentRecord(image.data(), true) != 0) return;
    std::vector<std::uint8_t> changed = image;
    PutBlobValue(c, changed.data(), 90, 0x66);
    c.ModifyRecord(changed.data(), true, true);
  });
  Step([&] {
    c.First();
    if (c.GetNextRecord(image.data()) == 0) c.DeleteRecord(image.data(), true);
  });
  Step([&] { c.FreeBlobBuffers(true); });
}

// input[0]: bit 0 chooses when the edits arrive (at the open, or as another process's
// writes to the open table); the rest of the input is a list of 6-byte edits.
inline void OpenEditedTable(const std::uint8_t* input, std::size_t size) {
  if (size == 0) return;
  const TTableSeed& seed = TableSeed();
  Bytes files[3] = {seed.Files[0], seed.Files[1], seed.Files[2]};
  for (std::size_t at = 1; at + 6 <= size && at < 1 + 6 * 64; at += 6) ApplyTableEdit(input + at, files);
  const bool whileOpen = (input[0] & 1) != 0;
  for (int i = 0; i < 3; ++i) WriteMemoryFile(kTableFiles[i], whileOpen ? seed.Files[i] : files[i]);

  TDataDirectory* memory = MemoryDirectory();
  {
    TDataCursor c(memory);
    c.SetTableName(kTableName);
    c.SetInMemory(true);
    try {
      c.Open();
      if (whileOpen) {
        TDataTable& table = *c.Table();
        TFileHandler* handles[3] = {&table.DataFile(), &table.IndexFile(), &table.BlobFile()};
        for (int i = 0; i < 3; ++i)
          if (files[i] != seed.Files[i]) WriteAsAnotherProcess(*handles[i], files[i], seed.Files[i]);
      }
      UseCursor(c);
    } catch (const EVellumEngineError&) {
      // Damaged files are reported, not survived.
    }
  }
  static_cast<void>(CurrentEngineSession()->CloseDirectory(memory));
  DeleteTableFiles();
}

}  // namespace vellum::fuzz
