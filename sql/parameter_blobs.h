#pragma once
// The process-wide table of BLOB parameter values. A BLOB slot of a parameter buffer
// names its data by a 32-bit handle from this table, never by a pointer; the caller
// that registers the data owns it and releases the handle when the value is no longer
// bound. A handle names a slot and the slot's generation, so a released handle names
// nothing even after its slot is used again.
#include <cstdint>

namespace vellum {

// A new handle (never 0) for the data, which stays owned by the caller.
std::uint32_t RegisterParameterBlob(const void* data);
// The data of a handle; nullptr for 0 or a handle that names nothing.
const void* ParameterBlobData(std::uint32_t handle);
// The handle names nothing afterwards; 0 or an unknown handle does nothing.
void ReleaseParameterBlob(std::uint32_t handle);

}  // namespace vellum
