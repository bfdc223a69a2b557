#pragma once
// The engine's start and stop and its current engine session. The engine is started
// once per process; between start and stop a current session always exists.
#include "engine/engine_settings.h"

namespace vellum {

class TDataSession;

// Takes the engine settings, starts the support library's services and makes a new
// session current; nothing when started already (the first session and settings stay).
void StartEngine(const TEngineSettings& settings = DefaultEngineSettings());
// Frees the current session and stops the support library; nothing when not started.
void StopEngine();
bool EngineStarted();

// The current session; 10758 "Engine not initialized" before the start.
TDataSession* CurrentEngineSession();
// Makes the session current, unchecked: the components switch to one of their own for
// an operation and back.
void SetCurrentEngineSession(TDataSession* session);

TDataSession* CreateEngineSession();
// Nothing for nullptr.
void FreeEngineSession(TDataSession* session);

}  // namespace vellum
