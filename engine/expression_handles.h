#pragma once
// The process-wide table that names expression trees by 32-bit handles. A calculated
// field's descriptor keeps its tree as such a handle (descriptors are stored records
// with a 32-bit slot), never as a pointer.
#include <cstdint>

namespace vellum {

class TExpToken;

// The table lives from the engine's start to its stop, which create and free it
// (engine_start.cpp); outside that a registration raises 10758 "Engine not
// initialized" and the other calls find nothing.
void CreateExpressionHandleTable();
void DestroyExpressionHandleTable();

// A new handle (1 or more) for the tree; the tree stays owned by the caller.
std::uint32_t RegisterExpressionTree(const TExpToken* tree);
// The tree of a handle; nullptr for 0 or a handle that names nothing.
const TExpToken* ExpressionTreeOf(std::uint32_t handle);
// The handle names nothing afterwards; 0 or an unknown handle does nothing.
void ReleaseExpressionHandle(std::uint32_t handle);

}  // namespace vellum
