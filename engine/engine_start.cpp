#include "engine/engine_start.h"

#include "engine/data_session.h"
#include "expressions/expression_engine.h"
#include "support/engine_errors.h"
#include "support/support_library.h"

namespace vellum {
namespace {

bool engineStarted = false;
TDataSession* currentSession = nullptr;

}  // namespace

void StartEngine(const TEngineSettings& settings) {
  if (engineStarted) return;
  engineStarted = true;
  SetEngineSettings(settings);
  // The cursors evaluate filters and calculated fields: the node pool starts with the
  // support library.
  RegisterExpressionEngine();
  StartSupportLibrary();
  currentSession = CreateEngineSession();
}

void StopEngine() {
  if (!engineStarted) return;
  FreeEngineSession(currentSession);
  currentSession = nullptr;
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
