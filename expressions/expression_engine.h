#pragma once
// Hooks the expression engine into the support library's start and stop.
namespace vellum {

// Hands the node pool's create and destroy routines to the support library; call it
// once before StartSupportLibrary.
void RegisterExpressionEngine();

}  // namespace vellum
