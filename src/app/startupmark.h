#pragma once
// The start-up mark of the benchmarks: when VELKORA_STARTUP_MARK names a
// file, the moment a named widget has finished its first painting is written
// to that file once, as the monotonic clock's nanoseconds (CLOCK_MONOTONIC,
// the clock every process of the machine shares). Without the variable
// nothing is watched.

namespace StartupMark {

// Watches for the first paint of the widget with objectName.
void watchFirstPaint(const char* objectName);

} // namespace StartupMark
