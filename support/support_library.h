#pragma once
// Start and stop of the support library's process-wide services.
#include "platform/critical_section.h"

namespace vellum {

class TRecordsBitmapStack;
class TLanguageCharMapsList;

// The node pool belongs to the expression engine, a layer above this one: it hands its
// create and destroy routines in before the start, so that the pool is still created
// and freed in its place in the order of the services.
struct TNodePoolService {
  void (*Create)() = nullptr;
  void (*Destroy)() = nullptr;
};
void SetNodePoolService(TNodePoolService service);

struct TSupportServices {
  bool Started = false;
  TRecordsBitmapStack* BitmapPool = nullptr;
  TLanguageCharMapsList* CharMaps = nullptr;
  platform::TCriticalSection* FormatSettingsLock = nullptr;
};

// The services as they stand; pointers are nullptr outside start and stop.
TSupportServices& SupportServices();

// Creates the process-wide services; a second start while running does nothing.
void StartSupportLibrary();
// Frees them in the reverse order; nothing when not started.
void StopSupportLibrary();

}  // namespace vellum
