/*
 * Picks the field an effect's error should point at, from the sweep state and, for Waves alone,
 * from what the panel's fields hold now.
 */
#include "app/engine/error_field.h"

namespace ondulix {
namespace {

bool Holds(const ControlPanel& panel, FieldId field, std::int32_t value) {
    const std::optional<std::int32_t> read = ParseInteger(panel.FieldText(field));
    return read && *read == value;
}

}  // namespace

FieldId FieldBehindEffectError(const Engine& engine, const ControlPanel& panel, Effect effect) {
    const SweepState& s = engine.sweep;
    switch (effect) {
        case Effect::Both:
            if (s.bothUDPks == 0) return FieldId::fxBothUpDown;
            if (s.bothLRPks == 0) return FieldId::fxBothLeftRight;
            return FieldId::fxBothUDF;
        case Effect::UpDown:
            return FieldId::fxUDPks;
        case Effect::LeftRight:
            return FieldId::fxLRPks;
        case Effect::Waves:
            // To is chosen only when it holds the current wavelength and From does not. With
            // wvlCur 0, From 40 and To 0 give To; 0 in both fields, or in neither, gives From.
            if (!Holds(panel, FieldId::fxWvlF, s.wvlCur) && Holds(panel, FieldId::fxWvlT, s.wvlCur))
                return FieldId::fxWvlT;
            return FieldId::fxWvlF;
        case Effect::WaterSelf:
            return FieldId::fxSelfUDF;
        case Effect::WaterBuffer:
            return FieldId::fxBfrUDF;
        case Effect::Swizzle:
            break;
    }
    return FieldId::fxSwzF;
}

}  // namespace ondulix
