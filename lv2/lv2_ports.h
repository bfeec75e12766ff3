// The LV2 face of the parameter table: every host parameter but the reload command is a
// control input port whose index is the parameter's, followed by the audio ports. The
// plug-in binary and the Turtle generator both read it, so they cannot disagree.
#pragma once
#include <cstdint>
#include <string>

#include "core/plugin_core.h"
#include "engine/params.h"

namespace kelvoran::lv2 {

constexpr const char* kUriBase = "urn:brenvale:kelvoran";
constexpr const char* kStereoUri = "urn:brenvale:kelvoran:stereo";
constexpr const char* kSurroundUri = "urn:brenvale:kelvoran:surround";
constexpr const char* kUiUri = "urn:brenvale:kelvoran:ui";
// State: the program bytes of the VST 2 program chunk, their layout version, and the
// bank header's preference bits.
constexpr const char* kProgramKey = "urn:brenvale:kelvoran:program";
constexpr const char* kVersionKey = "urn:brenvale:kelvoran:programVersion";
constexpr const char* kPreferencesKey = "urn:brenvale:kelvoran:preferences";
constexpr int32_t kProgramVersion = kProgramStateVersion;

constexpr int kNumControlPorts = kNumProgramParameters;  // 0..46
constexpr int kFirstAudioIn = kNumControlPorts;
constexpr int kNumAudioIns = 2;
constexpr int kFirstAudioOut = kFirstAudioIn + kNumAudioIns;

struct Variant {
    const char* uri;
    const char* name;
    int outputs;  // 2 or 5
};
constexpr Variant kVariants[] = {
    {kStereoUri, "Kelvoran", 2},
    {kSurroundUri, "Kelvoran Surround", 5},
};

enum class PortKind { continuous, toggle, integer, choice };

// A parameter's port: its kind and range as a stored program may hold it.
PortKind portKind(int param);
// A stable lower-case symbol from the host name ("Wet gain" -> "wet_gain").
std::string portSymbol(int param);

}  // namespace kelvoran::lv2
