#pragma once

// The jobs' fixed pauses (for example the short sleep after each reported step, which lets the
// activity row show every status) all go through this one setting, so tests can make them free.
namespace JobDelay {

// The length of a pause of ms milliseconds under the current setting.
int Scaled(int ms);

// 1 keeps the pauses as asked (the default), 0 removes them; negative values count as 0.
void SetScale(double scale);
double Scale();

} // namespace JobDelay
