// The field to point at when an effect fails: the one whose value made it
// fail where that can be told, else the effect's first field.
#pragma once

#include "app/engine/engine.h"

namespace ondulix {

// For an effect that has just thrown EffectError in a frame of the engine:
// SineWave Both fails on a peaks count of 0 (the peaks field holding it),
// Waves on a wavelength of 0 (the From or To field holding the current
// wavelength, else From), SineWave U/D and L/R only on peaks that are not a
// number (their peaks field); the Water effects fail on the sizes of the
// pictures, and point at their first field (top left of the page).
FieldId FieldBehindEffectError(const Engine& engine, const ControlPanel& panel, Effect effect);

}  // namespace ondulix
