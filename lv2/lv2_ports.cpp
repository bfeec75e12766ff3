/*
 * Picks each parameter's LV2 port kind, by its index, and its port symbol, from the parameter
 * table's name.
 */
#include "lv2/lv2_ports.h"

#include <cctype>

namespace kelvoran::lv2 {

PortKind portKind(int param) {
    switch (param) {
        case kStereo:
        case kReverse: return PortKind::toggle;
        case kOutputsChoice: return PortKind::choice;
        default: break;
    }
    if (param >= kSpeakerIn1 && param <= kSpeakerOut5) return PortKind::integer;
    return PortKind::continuous;
}

std::string portSymbol(int param) {
    std::string symbol;
    for (const char* c = kParameters[param].name; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        // Letters and digits are kept in lower case; each run of other characters becomes one
        // underscore, never a leading one, and a trailing one is dropped below.
        if (std::isalnum(u)) symbol += char(std::tolower(u));
        else if (!symbol.empty() && symbol.back() != '_') symbol += '_';
    }
    while (!symbol.empty() && symbol.back() == '_') symbol.pop_back();
    return symbol;
}

}  // namespace kelvoran::lv2
