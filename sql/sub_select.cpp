/*
 * Wraps three query operations as free functions and registers their addresses together in one
 * service record.
 */
#include "sql/sub_select.h"

#include <mutex>

#include "expressions/sub_select_service.h"
#include "sql/data_query.h"

namespace vellum {
namespace {

std::int32_t ResultColumnCount(TDataQuery* query) { return query->ResultFields.Count; }

bool ResolveColumn(TDataQuery* query, TExpToken* node) { return TDataQuery::ResolveSubSelectColumn(query, node); }

std::int32_t FilterAndCount(TDataQuery* query, TExpToken* comparison) { return query->FilterSubSelect(comparison); }

}  // namespace

void InstallSubSelectService() {
  static std::once_flag once;
  // Concurrent callers wait here until the first has finished, so none returns before the service
  // is set; if it throws, a later call tries again.
  std::call_once(once, [] {
    TSubSelectService service;
    service.ResultColumnCount = &ResultColumnCount;
    service.ResolveColumn = &ResolveColumn;
    service.FilterAndCount = &FilterAndCount;
    SetSubSelectService(service);
  });
}

}  // namespace vellum
