#pragma once

// How long a test waits for something it expects to happen before it calls it a hang. The wait
// only bounds a hang; it measures no speed (the benchmarks in bench/ do), so it is wide enough for
// a machine busy with other work. Waits that check that something does NOT happen stay short.
inline constexpr int HangCeilingMs = 3 * 60 * 1000;

// How long a stand-in tool sleeps (in seconds, for sleep(1)) when a test waits for it to be killed
// or left behind: longer than the ceiling, so a tool that ends by itself is never taken for one
// that was stopped.
inline constexpr int SleepPastCeilingSeconds = 2 * HangCeilingMs / 1000;
