#pragma once

// The jobs' fixed pauses all go through this one place, so tests can make them free.
namespace JobDelay {

// The length of a pause of ms milliseconds under the current setting.
int Scaled(int ms);

// The pause after each reported item of a job (a signed file, a copied item). It is a yield to the
// event loop, not a wall-clock wait: the window already redraws while a job awaits its tools, so
// waiting longer would only slow a run of hundreds of items.
int ItemPauseMs();

// 1 keeps the pauses as asked (the default), 0 removes them; negative values count as 0.
void SetScale(double scale);
double Scale();

} // namespace JobDelay
