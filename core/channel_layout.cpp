/*
 * Builds the speaker layouts used when a host announces none, and the count of outputs actually
 * rendered. It also builds the text a pin menu shows for one speaker. Names are copied with
 * bounds, and labels fall back from name to role to number.
 */
#include "core/channel_layout.h"

#include <cstdio>
#include <cstring>

namespace kelvoran {

namespace {
void setSpeaker(ChannelLayout& l, int k, const char* name, SpeakerRole role) {
    // snprintf keeps at most 63 characters of the name and always terminates it.
    std::snprintf(l.name[k], sizeof l.name[k], "%s", name);
    l.role[k] = role;
}
}  // namespace

ChannelLayout ownInputLayout() {
    ChannelLayout in;
    in.numChannels = 2;
    setSpeaker(in, 0, "L", SpeakerRole::left);
    setSpeaker(in, 1, "R", SpeakerRole::right);
    return in;
}

// Choice 0 gives 2 channels, 1 gives 4, and 2 or more gives 5.
ChannelLayout ownOutputLayout(int outputsChoice) {
    ChannelLayout out = ownInputLayout();
    if (outputsChoice >= 1) {
        setSpeaker(out, 2, "3", SpeakerRole::surroundLeft);
        setSpeaker(out, 3, "4", SpeakerRole::surroundRight);
        out.numChannels = 4;
    }
    if (outputsChoice >= 2) {
        setSpeaker(out, 4, "5", SpeakerRole::centre);
        out.numChannels = 5;
    }
    return out;
}

// For 6 host channels, choice 1 gives 4 and choice 0 gives 2. Counts below 2 are kept unchanged.
int renderedOutputCount(int outputChannels, int outputsChoice) {
    int outputs = outputChannels;
    if (outputs >= 2 && outputsChoice == 0) outputs = 2;
    if (outputs > 4 && outputsChoice == 1) outputs = 4;
    return outputs;
}

const char* speakerLabel(const ChannelLayout& layout, int k, char (&text)[64]) {
    const char* name = layout.name[k];
    if (strnlen(name, sizeof layout.name[k]) > 0) {
        std::snprintf(text, sizeof text, "%.*s", int(sizeof text) - 1, name);
        return text;
    }
    // The table follows the enum's order; other (index 0) and any unlisted role get no name.
    static const char* const kRoleNames[] = {"", "L", "R", "C", "LFE", "Ls", "Rs"};
    const auto role = int(layout.role[k]);
    if (role > 0 && role < int(sizeof kRoleNames / sizeof kRoleNames[0]))
        std::snprintf(text, sizeof text, "%s", kRoleNames[role]);
    else std::snprintf(text, sizeof text, "%d", k + 1);
    return text;
}

}  // namespace kelvoran
