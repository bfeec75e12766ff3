// A host thread's turn at the program state: waits for it, applies what other threads
// left waiting, and on leaving applies what came meanwhile and tells the host of a
// program change (after letting go, so that the host may call back in).
#pragma once
#include "shell/effect_vst.h"

namespace kelvoran {

class EffectVST::HostTurn {
public:
    explicit HostTurn(EffectVST& effect) : effect(effect) {
        effect.engine->stateLock.lock();
        effect.catchUp();
    }
    ~HostTurn() {
        effect.catchUp();
        if (!effect.engine->stateLock.unlock()) return;  // an outer turn of this thread goes on
        effect.takeQueuedIfFree();
        if (effect.displayOwed.exchange(false)) effect.updateDisplay();
    }
    HostTurn(const HostTurn&) = delete;
    HostTurn& operator=(const HostTurn&) = delete;

private:
    EffectVST& effect;
};

}  // namespace kelvoran
