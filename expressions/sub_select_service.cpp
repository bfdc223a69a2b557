/*
 * Keeps one process-wide table of callbacks, replaced whole and read by reference.
 */
#include "expressions/sub_select_service.h"

namespace vellum {
namespace {

TSubSelectService service;

}  // namespace

void SetSubSelectService(TSubSelectService s) { service = s; }

const TSubSelectService& SubSelectService() { return service; }

}  // namespace vellum
