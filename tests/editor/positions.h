// Markers placed as the host would place them: through the position parameters, so the
// editor's controls agree and do not move them back at the next redraw.
#pragma once
#include "engine/tags.h"
#include "shell/effect_vst.h"

namespace kelvoran::testing {

// xParam is kListenerX, kSource1X or kSource2X; x, y in whole metres.
inline void place(EffectVST& effect, int xParam, int x, int y) {
    effect.setParameter(xParam, float(x) * 0.02f);
    effect.setParameter(xParam + 1, float(y) * 0.02f);
}

inline void setStereo(EffectVST& effect, bool on) { effect.setParameter(kStereo, on ? 1.f : 0.f); }

}  // namespace kelvoran::testing
