#pragma once
// Registers the components' classes with the class registry, so that form files can
// create them by class name. A program calls it once at its start.
namespace vellum {

void RegisterVellumComponents();

}  // namespace vellum
