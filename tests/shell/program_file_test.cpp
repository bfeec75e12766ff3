// The effect's program-file load, as the editor's preset menu uses it: the file lands in
// the current program with its values held to their ranges, and the program is reloaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "presets/fxp.h"
#include "shell/effect_vst.h"

using namespace kelvoran;

namespace {

int displayUpdates = 0;

VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterUpdateDisplay) ++displayUpdates;
    return opcode == audioMasterVersion ? 2400 : 0;
}

}  // namespace

TEST(ProgramFile, LoadsIntoTheCurrentProgramHeldToRangesAndReloads) {
    auto effect = std::make_unique<EffectVST>(host);
    ReverbEngine& e = *effect->engine;
    KelvoranProgram saved = e.programs[5];
    saved.slot[parHiCut] = 2.0f;  // would ring without end
    saved.slot[parEQgain2] = __builtin_nanf("");
    saved.slot[parSpeakerOut1] = -1.0f;  // kept: leave the routing
    const std::string path = "/tmp/kelvoran-program-file-" + std::to_string(getpid()) + ".fxp";
    ASSERT_TRUE(saveProgramFile(saved, path));

    effect->setProgram(2);
    const int before = displayUpdates;
    ASSERT_TRUE(effect->loadProgramFile(path));
    std::remove(path.c_str());
    EXPECT_EQ(effect->getProgram(), 2);
    EXPECT_EQ(displayUpdates, before + 1) << "reloaded";
    KelvoranProgram expected = saved;
    expected.slot[parHiCut] = 1.0f;
    expected.slot[parEQgain2] = 0.0f;
    EXPECT_EQ(std::memcmp(&e.programs[2], &expected, sizeof expected), 0);
    EXPECT_EQ(effect->getParameter(kWallHiCut), 1.0f) << "the host reads the loaded values";
    EXPECT_EQ(effect->getParameter(kEq2Gain), 0.0f);
    EXPECT_FALSE(effect->loadProgramFile(path)) << "gone";
    EXPECT_EQ(std::memcmp(&e.programs[2], &expected, sizeof expected), 0);
}
