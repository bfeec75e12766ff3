// Pixel colours as 0xRRGGBB; anti-aliased outlines come within a few steps of their colour.
#pragma once
#include <cstdint>
#include <cstdlib>

namespace kelvoran::testing {

inline bool nearColour(uint32_t pixel, uint32_t colour, int tolerance = 8) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

}  // namespace kelvoran::testing
