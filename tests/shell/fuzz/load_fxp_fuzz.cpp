// Program files of arbitrary bytes and length: every input laid over a factory program as
// a load reads it, and one input in 16 also loaded as the editor's preset menu loads it,
// then audio through the loaded program (traced with a short budget).
//
// The input is the file image. A load must answer true exactly when the image holds a
// byte past the 60-byte header; afterwards the program must hold 0..256 walls, a
// terminated name and values within their parameters' ranges, and an impulse through it
// must give finite, bounded output.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_checks.h"
#include "presets/fxp.h"
#include "shell/effect_vst.h"

using namespace kelvoran;
using fuzz::check;

namespace {

struct Fixture {
    EffectVST* effect = new EffectVST(fuzz::host);
    std::unique_ptr<BankImage> factory = std::make_unique<BankImage>();
    Fixture() {
        check(effect->engine != nullptr);
        effect->engine->rebuildBudget = 16;  // a short trace after each load
        effect->setBlockSize(1024);
        effect->resume();
        std::memcpy(factory.get(), &effect->engine->bank, sizeof(BankImage));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    const int current = int(size % kNumPrograms);  // the program it lands on follows its length

    // What a load lays over the program, at full speed for every input.
    KelvoranProgram taken = f.factory->programs[current];
    const bool read = takeProgramImage(taken, data, size);
    check(read == (size > size_t(kFxpHeaderSize)));
    fuzz::checkProgram(taken);
    if (!read) check(std::memcmp(&taken, &f.factory->programs[current], sizeof taken) == 0);
    if (!fuzz::sampled(data, size)) return 0;

    // One input in 16 as the editor's preset menu loads it, from the factory bank.
    EffectVST& effect = *f.effect;
    ReverbEngine& engine = *effect.engine;
    std::memcpy(&engine.bank, f.factory.get(), sizeof(BankImage));
    effect.setProgram(current);
    const KelvoranProgram before = engine.programs[current];
    const bool loaded = effect.core.loadProgramImage(data, size);
    check(loaded == read);
    check(effect.getProgram() == current);
    const KelvoranProgram& after = engine.programs[current];
    fuzz::checkProgram(after);
    if (!loaded) check(std::memcmp(&before, &after, sizeof before) == 0);
    fuzz::checkSound(effect);
    return 0;
}
