/*
 * Creates and frees the process-wide services, kept in one static struct whose Started flag turns
 * a repeated start or stop into a no-op. The flag is tested without a lock, so starts and stops
 * must not overlap.
 */
#include "support/support_library.h"

#include "support/char_maps.h"
#include "support/engine_heap.h"
#include "support/format_settings_lock.h"
#include "support/records_bitmap.h"

namespace vellum {
namespace {

TNodePoolService nodePoolService;

}  // namespace

void SetNodePoolService(TNodePoolService service) { nodePoolService = service; }

TSupportServices& SupportServices() {
  static TSupportServices services;
  return services;
}

void StartSupportLibrary() {
  TSupportServices& s = SupportServices();
  if (s.Started) return;
  ResetEngineHeap();
  if (nodePoolService.Create) nodePoolService.Create();
  // The pool's list takes engine-heap memory as it is built, so ResetEngineHeap has to come before
  // it.
  s.BitmapPool = new TRecordsBitmapStack;
  s.CharMaps = new TLanguageCharMapsList;
  s.FormatSettingsLock = InitFormatSettingsLock();
  s.Started = true;
}

void StopSupportLibrary() {
  TSupportServices& s = SupportServices();
  if (!s.Started) return;
  DeleteFormatSettingsLock(s.FormatSettingsLock);
  delete s.CharMaps;
  s.CharMaps = nullptr;
  delete s.BitmapPool;
  // With nullptr here, PutRecordsBitmap deletes a bitmap handed back late instead of pushing it.
  s.BitmapPool = nullptr;
  if (nodePoolService.Destroy) nodePoolService.Destroy();
  s.Started = false;
}

}  // namespace vellum
