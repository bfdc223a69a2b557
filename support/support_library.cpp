#include "support/support_library.h"

#include "support/char_maps.h"
#include "support/engine_heap.h"
#include "support/file_list.h"
#include "support/format_settings_lock.h"
<<<<<<< HEAD
#include "support/name_text.h"
=======
>>>>>>> issue-8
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
  s.BitmapPool = new TRecordsBitmapStack;
  GlobalFileList = new TFileList;
<<<<<<< HEAD
  // In-memory files are named like tables: without regard to case in the user's language.
  SetMemoryFileNameCompare(&SameNameNoCase);
=======
>>>>>>> issue-8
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
  delete GlobalFileList;
  GlobalFileList = nullptr;
  delete s.BitmapPool;
  s.BitmapPool = nullptr;
  if (nodePoolService.Destroy) nodePoolService.Destroy();
  s.Started = false;
}

}  // namespace vellum
