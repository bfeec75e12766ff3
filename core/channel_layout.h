// Speakers as every format describes them to the core: a role for the routing defaults
// and a name for the pin menus.
#pragma once
#include <cstdint>

namespace kelvoran {

enum class SpeakerRole : int32_t { other, left, right, centre, lfe, surroundLeft, surroundRight };

struct ChannelLayout {
    static constexpr int kMaxChannels = 8;
    int32_t numChannels = 0;
    SpeakerRole role[kMaxChannels] = {};
    char name[kMaxChannels][64] = {};  // may be empty
};

// Our own layouts where the host announces none: stereo in; L, R, then "3" and "4"
// (surround left and right) for 4 outputs and "5" (centre) for 5.
ChannelLayout ownInputLayout();
ChannelLayout ownOutputLayout(int outputsChoice);

// The outputs rule: the host's output channel count (ours where it announced none), but
// 2 when the choice is 2 outputs, and 4 when it has more than 4 and the choice is 4.
int renderedOutputCount(int outputChannels, int outputsChoice);

// What a pin menu shows for speaker k: its name, or where it has none, its role, or its
// number.
const char* speakerLabel(const ChannelLayout& layout, int k, char (&text)[64]);

}  // namespace kelvoran
