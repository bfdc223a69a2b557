#pragma once
// Hands the expression engine the SQL engine's answers about IN (SELECT ...): the
// sub-select's column count, the resolution of its result column and its membership
// test. Installed once, by the first statement created.
namespace vellum {

void InstallSubSelectService();

}  // namespace vellum
