#pragma once
// Running a step of a cursor operation again while a fetch inside it finds the table
// changed.
#include "engine/data_cursor.h"

namespace vellum {

// Runs a step until no fetch inside it reports that the table changed.
template <class Step>
void RunStartingOver(Step&& step) {
  for (;;) {
    try {
      step();
      return;
    } catch (const TStartOver&) {
    }
  }
}

}  // namespace vellum
