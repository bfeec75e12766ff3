// Programs, names, the chunk state hosts store, program files, and the channel layout.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/plugin_core.h"
#include "engine/engine.h"
#include "engine/params.h"
#include "presets/factory.h"
#include "presets/fxp.h"

namespace kelvoran {

namespace {

// One byte of the name field is kept for the terminating null, so setProgramName prints at most
// this many characters.
constexpr int kProgramNameLength = kNameSize - 1;

// Host blocks carry no alignment promise: records are copied out byte-wise. Whatever a
// stored record holds, what reaches the engine lies within the parameter table's ranges.
void takeLegacy(KelvoranProgram& target, const unsigned char* data) {
    // The record is copied into its own heap object, so convertLegacyProgram reads an aligned
    // LegacyProgram and never the host's bytes in place.
    auto legacy = std::make_unique<LegacyProgram>();
    std::memcpy(legacy.get(), data, sizeof(LegacyProgram));
    convertLegacyProgram(target, *legacy);
    makeProgramSafe(target);
    holdToParameterRanges(target);
}

void takeProgram(KelvoranProgram& target, const unsigned char* data) {
    // The whole record, name included, replaces the target; the next two calls then bring its
    // values back within range.
    std::memcpy(&target, data, sizeof(KelvoranProgram));
    makeProgramSafe(target);
    holdToParameterRanges(target);
}

std::string nameOf(const KelvoranProgram& p) {
    // strnlen stops at kNameSize, so a stored name with no terminator gives at most kNameSize
    // characters and never reads past the field.
    return std::string(p.name, strnlen(p.name, kNameSize));
}

}  // namespace

void PluginCore::setProgram(int index) {
    // An index outside the bank is dropped before any turn is taken.
    if (!engine || index < 0 || index >= kNumPrograms) return;
    Turn turn(*this);
    loadProgram(index, Where::hostTurn);
}

void PluginCore::setProgramName(const char* name) {
    if (!engine || !name) return;
    Turn turn(*this);
    char* stored = engine->program().name;
    // The field is zeroed first so no bytes of a longer old name remain after the terminator;
    // snprintf then cuts the new name to kProgramNameLength characters.
    std::memset(stored, 0, kNameSize);
    std::snprintf(stored, kNameSize, "%.*s", kProgramNameLength, name);
}

std::string PluginCore::programName() {
    if (!engine) return "";
    Turn turn(*this);
    return nameOf(engine->program());
}

std::string PluginCore::programName(int index) {
    if (!engine || index < 0 || index >= kNumPrograms) return "";
    Turn turn(*this);
    return nameOf(engine->programs[index]);
}

// A copy, so that the host reads a whole state while automation goes on.
int PluginCore::getChunk(void** data, bool isPreset) {
    if (!engine) return 0;
    Turn turn(*this);
    if (isPreset) {
        // The copy lives in a member buffer, so the pointer handed out stays valid only until the
        // next getChunk of the same kind overwrites it.
        std::memcpy(programCopy.get(), &engine->program(), sizeof(KelvoranProgram));
        *data = programCopy.get();
        return kProgramChunkSize;
    }
    std::memcpy(bankCopy.get(), &engine->bank, sizeof(BankImage));
    *data = bankCopy.get();
    return kBankChunkSize;
}

namespace {
// Each kind accepts two sizes: programs of 9,436 or 9,560 bytes (430,200 legacy bank bytes over 45
// records), banks of 849,244 or 430,204 bytes.
bool isChunkSize(int size, bool isPreset) {
    return isPreset ? size == kLegacyProgramChunkSize || size == kProgramChunkSize
                    : size == kLegacyBankChunkSize || size == kBankChunkSize;
}
}  // namespace

bool decodeChunk(const unsigned char* bytes, int size, bool isPreset, int currentProgram,
                 BankImage& bank) {
    // A current program outside the bank is refused so that bank.programs[currentProgram] stays in
    // bounds.
    if (!bytes || !isChunkSize(size, isPreset) || currentProgram < 0 ||
        currentProgram >= kNumPrograms)
        return false;
    KelvoranProgram& current = bank.programs[currentProgram];
    if (size == kLegacyProgramChunkSize) {
        takeLegacy(current, bytes);  // keeps the program's name
    } else if (size == kProgramChunkSize) {
        takeProgram(current, bytes);
    } else if (size == kLegacyBankChunkSize) {
        // The legacy bank skips its 4 leading bytes and fills programs 0..44 only; later programs
        // keep what bank already held.
        for (int k = 0; k < kLegacyBankPrograms; ++k)
            takeLegacy(bank.programs[k], bytes + 4 + k * sizeof(LegacyProgram));
    } else {
        // A present bank copies its header raw, then each of the kNumPrograms records, each held
        // to its ranges.
        std::memcpy(&bank.header, bytes, sizeof(BankHeader));
        for (int k = 0; k < kNumPrograms; ++k)
            takeProgram(bank.programs[k], bytes + sizeof(BankHeader) + k * sizeof(KelvoranProgram));
    }
    return true;
}

bool PluginCore::setChunk(const void* data, int size, bool isPreset) {
    if (!engine || !data) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!isChunkSize(size, isPreset)) return false;
    // Read into a copy first: the host's block may be any bytes, the bank changes whole.
    auto taken = std::make_unique<BankImage>();
    Turn turn(*this);
    std::memcpy(taken.get(), &engine->bank, sizeof(BankImage));
    // A refused chunk leaves engine->bank as it was, since only the copy has been written.
    if (!decodeChunk(bytes, size, isPreset, program(), *taken)) return false;
    std::memcpy(&engine->bank, taken.get(), sizeof(BankImage));
    // loadProgram sets displayOwed, so the host hears programChanged once the turn ends;
    // setProgramAndRate then hands the engine the host's current rate.
    loadProgram(program(), Where::hostTurn);
    engine->setProgramAndRate(program(), sampleRate());
    engine->view.viewDirty = 1;
    return true;
}

bool PluginCore::loadProgramImage(const unsigned char* image, size_t size) {
    if (!engine || !image) return false;
    Turn turn(*this);
    // An image that cannot be taken returns before any reload, leaving the program as it was.
    if (!takeProgramImage(engine->program(), image, size)) return false;
    // As the editor's menu does it: the reload command, which the editor also sees.
    engine->applyParameter(kReloadProgram, 0.0f);
    runCommand(kReloadProgram, 0.0f, Where::hostTurn);
    tellView(kReloadProgram, 0.0f);
    return true;
}

bool PluginCore::loadProgramFile(const std::string& path) {
    auto image = std::make_unique<unsigned char[]>(kFxpFileSize);
    const long got = readProgramFile(path, image.get());
    // A negative count from readProgramFile means the file could not be read.
    return got >= 0 && loadProgramImage(image.get(), size_t(got));
}

bool PluginCore::saveProgramFile(const std::string& path) {
    if (!engine) return false;
    KelvoranProgram copy;
    {
        // The turn covers only the copy; the file is written after releasing it, so the audio
        // thread's between-block attempts are not kept out during disk writes.
        Turn turn(*this);
        std::memcpy(&copy, &engine->program(), sizeof copy);
    }
    return kelvoran::saveProgramFile(copy, path);
}

void PluginCore::resetProgram() {
    if (!engine) return;
    Turn turn(*this);
    KelvoranProgram& p = engine->program();
    p.numWalls = 0;
    fillFactoryProgram(p, program());
    engine->applyParameter(kReloadProgram, 0.0f);
    runCommand(kReloadProgram, 0.0f, Where::hostTurn);
    tellView(kReloadProgram, 0.0f);
}

void PluginCore::setPreferences(uint8_t flags) {
    if (!engine) return;
    Turn turn(*this);
    uint8_t& stored = engine->bankHeader.preferenceFlags;
    // Only the two preference bits are replaced; every other bit of the stored flags, and any
    // other bit in flags, is left alone.
    stored = uint8_t((stored & ~(prefCircularKnobs | prefKeepDry)) |
                     (flags & (prefCircularKnobs | prefKeepDry)));
}

// ---- channels -------------------------------------------------------------------------

void PluginCore::setLayout(const ChannelLayout& input, const ChannelLayout& output) {
    if (!engine) return;
    Turn turn(*this);
    hostInput = input;
    hostOutput = output;
    engine->numInputs = input.numChannels;
    // Pins are chosen before the outputs rule runs, and each pin change goes through applyValue to
    // the engine and the editor.
    chooseDefaultPins();
    applyOutputsRule();
}

ChannelLayout PluginCore::inputLayout() {
    if (!engine) return {};
    Turn turn(*this);
    return hostInput.numChannels > 0 ? hostInput : ownInputLayout();
}

ChannelLayout PluginCore::outputLayout() {
    if (!engine) return {};
    Turn turn(*this);
    return hostOutput.numChannels > 0 ? hostOutput : ownOutputLayout(engine->outputsChoice);
}

void PluginCore::setOutputsFollowLayout(bool follow) {
    if (!engine) return;
    Turn turn(*this);
    outputsFollowLayout = follow;
    applyOutputsRule();
}

int PluginCore::renderedOutputs() const { return engine ? engine->numOutputs.load() : 0; }

// In a turn. Announced or ours, the output layout and the choice decide.
void PluginCore::applyOutputsRule() {
    const int choice = engine->outputsChoice;
    // With no announced layout, the channel count is that of our own layout for the current
    // choice.
    const int channels =
        hostOutput.numChannels > 0 ? hostOutput.numChannels : ownOutputLayout(choice).numChannels;
    // When following the layout, a host with 8 speakers gets 5 rendered outputs, because 5 is the
    // ceiling here.
    engine->numOutputs = outputsFollowLayout && hostOutput.numChannels > 0
                             ? std::min(hostOutput.numChannels, 5)
                             : renderedOutputCount(channels, choice);
    engine->updateSurroundGains();
    // Both serials move on every run, so the room is traced again and layout readers see a change.
    ++engine->roomSerial;
    ++layoutChanges;
}

// Output pin j takes the first of the host's speakers whose role is j's: left, right,
// surround left, surround right, centre.
void PluginCore::chooseDefaultPins() {
    constexpr SpeakerRole kDefault[5] = {SpeakerRole::left, SpeakerRole::right,
                                         SpeakerRole::surroundLeft, SpeakerRole::surroundRight,
                                         SpeakerRole::centre};
    // numChannels may exceed the roles a layout stores, so only the first kMaxChannels speakers
    // are searched.
    const int known = std::min<int>(hostOutput.numChannels, ChannelLayout::kMaxChannels);
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < known; ++k)
            if (hostOutput.role[k] == kDefault[j]) {
                // The break keeps the first speaker with that role: for host roles left, right,
                // centre, surround left, surround right, pins 1 to 5 take speakers 0, 1, 3, 4, 2.
                // A role the host lacks leaves that pin unchanged.
                applyValue(kSpeakerOut1 + j, float(k));
                break;
            }
}

}  // namespace kelvoran
