#pragma once
// The browser's image controls, registered for its form files.
namespace kordal {

// Registers TPrepinac, TKlapka and TPresunovac with the class registry.
void RegisterImageControls();

}  // namespace kordal
