#include "engine/engine_start.h"

#include "engine/blob_handles.h"
#include "engine/data_session.h"
#include "engine/expression_handles.h"
#include "expressions/expression_engine.h"
#include "support/engine_errors.h"
#include "support/support_library.h"

namespace vellum {
namespace {

bool engineStarted = false;
TDataSession* currentSession = nullptr;

}  // namespace

// Every process-wide service that lives from the engine's start to its stop is created
// here, in this order, and freed in the reverse one: the support library's (heap, node
// pool, bitmap pool, list of open files, character-map cache, format-settings lock,
// support_library.cpp), the handle tables of open BLOBs and expression trees, and last
// the engine's own session. The last-error record with its lock and the language list
// live as long as the process, so that 10758 can be raised outside a start and a stop.
void StartEngine(const TEngineSettings& settings) {
  if (engineStarted) return;
  engineStarted = true;
  SetEngineSettings(settings);
  // The cursors evaluate filters and calculated fields: the node pool starts with the
  // support library.
  RegisterExpressionEngine();
  StartSupportLibrary();
  CreateBlobHandleTable();
  CreateExpressionHandleTable();
  currentSession = CreateEngineSession();
}

void StopEngine() {
  if (!engineStarted) return;
  FreeEngineSession(currentSession);
  currentSession = nullptr;
  DestroyExpressionHandleTable();
  DestroyBlobHandleTable();
  StopSupportLibrary();
  engineStarted = false;
}

bool EngineStarted() { return engineStarted; }

TDataSession* CurrentEngineSession() {
  if (!engineStarted) SignalEngineError(kErrNotInitialized, "", "", "", "");
  return currentSession;
}

void SetCurrentEngineSession(TDataSession* session) { currentSession = session; }

TDataSession* CreateEngineSession() { return new TDataSession; }

void FreeEngineSession(TDataSession* session) { delete session; }

}  // namespace vellum
