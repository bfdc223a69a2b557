#pragma once
// The process-wide table of open BLOB buffers. While a BLOB is open, its record image
// holds the negated handle of its buffer instead of the first block's offset; the handle
// is a positive 32-bit value, so a record image never carries a pointer. A handle names
// one slot and the slot's generation: a handle kept after its buffer was freed names no
// buffer, even when the slot is in use again.
#include <cstdint>
#include <string_view>

namespace vellum {

class TBlobBuffer;

// The table lives from the engine's start to its stop, which create and free it
// (engine_start.cpp); outside that a registration raises 10758 "Engine not
// initialized" and the other calls find nothing.
void CreateBlobHandleTable();
void DestroyBlobHandleTable();

// Slots available to the whole process (20 bits of the handle).
inline constexpr std::int32_t kMaxBlobHandles = (1 << 20) - 1;

// A new handle for the buffer; 9494 with the table name when every slot is taken.
std::int32_t RegisterBlobHandle(TBlobBuffer* buffer, std::string_view tableName);
// The slot becomes free; an unknown handle is ignored.
void UnregisterBlobHandle(std::int32_t handle);
// The buffer the handle names, nullptr when it names none (also for 0 and negatives).
TBlobBuffer* FindBlobHandle(std::int32_t handle);
// Handles in use (for tests).
std::int32_t BlobHandleCount();

}  // namespace vellum
