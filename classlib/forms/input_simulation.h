#pragma once
// The user's input as platform events, for tests and for programs that drive their own
// windows: each call sends the events Qt would deliver, so they take the whole road
// (hit tests, drawn controls, key preview, the exception boundary). Coordinates are the
// control's client coordinates.
#include <cstdint>
#include <string>

#include "classlib/forms/controls.h"

namespace classlib {

void SimulateMouseDown(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void SimulateMouseUp(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void SimulateMouseMove(TControl* control, int x, int y, TShiftState shift = {});
// Down and up at the same point.
void SimulateClick(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
// Down, up, the platform's double click, and up.
void SimulateDblClick(TControl* control, int x, int y);
// The platform's request for a hint at a point.
void SimulateHintRequest(TControl* control, int x, int y);

// A key pressed and released on a windowed control (the key numbers of shift_state.h).
void SimulateKeyDown(TWinControl* control, std::uint16_t key, TShiftState shift = {}, bool autoRepeat = false);
void SimulateKeyUp(TWinControl* control, std::uint16_t key, TShiftState shift = {}, bool autoRepeat = false);
// Typing text (ANSI code page) into a control, one character after the other.
void SimulateTyping(TWinControl* control, const std::string& text);
// The same for text given in UTF-8, which may hold characters the code page lacks.
void SimulateTypingUtf8(TWinControl* control, const std::string& utf8);

// Paints the window as it is now into a PNG file; false when it cannot be written.
bool GrabWindowToFile(TWinControl* control, const std::string& fileName);

}  // namespace classlib
