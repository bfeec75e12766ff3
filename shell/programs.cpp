// Program switching, names and the chunk state the host stores.
#include <cstring>
#include <memory>

#include "editor/kelvoran_editor.h"
#include "engine/params.h"
#include "presets/fxp.h"
#include "shell/effect_vst.h"
#include "shell/host_turn.h"

namespace kelvoran {

namespace {

// Host blocks carry no alignment promise: records are copied out byte-wise. Whatever a
// stored record holds, what reaches the engine lies within the parameter table's ranges.
void takeLegacy(KelvoranProgram& target, const unsigned char* data) {
    auto legacy = std::make_unique<LegacyProgram>();
    std::memcpy(legacy.get(), data, sizeof(LegacyProgram));
    convertLegacyProgram(target, *legacy);
    makeProgramSafe(target);
    holdToParameterRanges(target);
}

void takeProgram(KelvoranProgram& target, const unsigned char* data) {
    std::memcpy(&target, data, sizeof(KelvoranProgram));
    makeProgramSafe(target);
    holdToParameterRanges(target);
}

}  // namespace

void EffectVST::setProgram(VstInt32 index) {
    if (!engine || index < 0 || index >= kNumPrograms) return;
    HostTurn turn(*this);
    loadProgram(index, Where::hostTurn);
}

VstInt32 EffectVST::getProgram() { return engine ? engine->currentProgram.load() : curProgram; }

void EffectVST::loadProgram(int index, Where where) {
    if (index < 0 || index >= kNumPrograms) return;
    curProgram = index;
    auto apply = [this](int i, float x) { applyValue(i, x); };
    if (where == Where::hostTurn) engine->switchProgram(index, sampleRate, apply);
    else engine->switchProgramBetweenBlocks(index, sampleRate, apply);
    displayOwed = true;
}

void EffectVST::setProgramName(char* name) {
    if (!engine) return;
    HostTurn turn(*this);
    char* stored = engine->program().name;
    std::memset(stored, 0, kNameSize);
    vst_strncpy(stored, name, kProgramNameLength);
}

void EffectVST::getProgramName(char* name) {
    if (!engine) {
        *name = 0;
        return;
    }
    HostTurn turn(*this);
    vst_strncpy(name, engine->program().name, kHostProgramNameLength);
}

bool EffectVST::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (!engine || index < 0 || index >= kNumPrograms) return false;
    HostTurn turn(*this);
    vst_strncpy(text, engine->programs[index].name, kHostProgramNameLength);
    return true;
}

// A copy, so that the host reads a whole state while automation goes on.
VstInt32 EffectVST::getChunk(void** data, bool isPreset) {
    if (!engine) return 0;
    HostTurn turn(*this);
    if (isPreset) {
        std::memcpy(programCopy.get(), &engine->program(), sizeof(KelvoranProgram));
        *data = programCopy.get();
        return kProgramChunkSize;
    }
    std::memcpy(bankCopy.get(), &engine->bank, sizeof(BankImage));
    *data = bankCopy.get();
    return kBankChunkSize;
}

VstInt32 EffectVST::setChunk(void* data, VstInt32 size, bool isPreset) {
    if (!engine || !data) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const bool program = isPreset && (size == kLegacyProgramChunkSize || size == kProgramChunkSize);
    const bool bank = !isPreset && (size == kLegacyBankChunkSize || size == kBankChunkSize);
    if (!program && !bank) return 0;
    // Read into a copy first: the host's block may be any bytes, the bank changes whole.
    auto taken = std::make_unique<BankImage>();
    HostTurn turn(*this);
    std::memcpy(taken.get(), &engine->bank, sizeof(BankImage));
    KelvoranProgram& current = taken->programs[curProgram];
    if (size == kLegacyProgramChunkSize) {
        takeLegacy(current, bytes);  // keeps the program's name
    } else if (size == kProgramChunkSize) {
        takeProgram(current, bytes);
    } else if (size == kLegacyBankChunkSize) {
        for (int k = 0; k < kLegacyBankPrograms; ++k)
            takeLegacy(taken->programs[k], bytes + 4 + k * sizeof(LegacyProgram));
    } else {
        std::memcpy(&taken->header, bytes, sizeof(BankHeader));
        for (int k = 0; k < kNumPrograms; ++k)
            takeProgram(taken->programs[k],
                        bytes + sizeof(BankHeader) + k * sizeof(KelvoranProgram));
    }
    std::memcpy(&engine->bank, taken.get(), sizeof(BankImage));
    loadProgram(curProgram, Where::hostTurn);
    engine->setProgramAndRate(curProgram, sampleRate);
    engine->viewDirty = 1;
    return 1;
}

bool EffectVST::loadProgramImage(const unsigned char* image, size_t size) {
    if (!engine || !image) return false;
    HostTurn turn(*this);
    if (!takeProgramImage(engine->program(), image, size)) return false;
    // As the editor's menu does it: the reload command, which the editor also sees.
    engine->applyParameter(kReloadProgram, 0.0f);
    runCommand(kReloadProgram, 0.0f, Where::hostTurn);
    if (KelvoranEditor* e = kelvoranEditor()) e->setParameter(kReloadProgram, 0.0f);
    return true;
}

bool EffectVST::loadProgramFile(const std::string& chosen) {
    auto image = std::make_unique<unsigned char[]>(kFxpFileSize);
    const long got = readProgramFile(chosen, image.get());
    return got >= 0 && loadProgramImage(image.get(), size_t(got));
}

}  // namespace kelvoran
