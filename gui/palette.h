// The editor's colours in one place: the artwork program paints the bitmaps with them
// and the toolkit paints its pop-ups and dialogs over those bitmaps with the same.
#pragma once

struct PaletteColour {
    unsigned char r, g, b;
};

namespace palette {

// panel artwork
constexpr PaletteColour kPanelTop{54, 61, 70};
constexpr PaletteColour kPanelBottom{36, 41, 48};
constexpr PaletteColour kSectionFill{44, 50, 58};
constexpr PaletteColour kSectionEdge{74, 84, 97};
constexpr PaletteColour kDisplay{88, 105, 125};  // value displays; menu and field highlight
constexpr PaletteColour kLabel{196, 203, 212};
constexpr PaletteColour kTitle{132, 186, 232};
constexpr PaletteColour kAccent{96, 176, 240};
constexpr PaletteColour kAmber{255, 184, 72};
constexpr PaletteColour kScreen{20, 25, 32};
constexpr PaletteColour kGridMinor{38, 47, 58};
constexpr PaletteColour kGridMajor{58, 72, 88};
constexpr PaletteColour kGridTen{78, 96, 116};

// the toolkit's pop-ups (menus, file dialog)
constexpr PaletteColour kPopupBorder{112, 128, 148};
constexpr PaletteColour kPopupText{222, 226, 232};
constexpr PaletteColour kPopupShadow{14, 16, 19};
constexpr PaletteColour kMenuBack{34, 40, 48};
constexpr PaletteColour kMenuDisabledText{110, 116, 124};
constexpr PaletteColour kMenuSeparator{70, 80, 94};
constexpr PaletteColour kDialogBack{38, 44, 53};
constexpr PaletteColour kDialogTitleBar{58, 68, 82};
constexpr PaletteColour kDialogShade{12, 14, 17};
constexpr PaletteColour kListBack{24, 28, 34};
constexpr PaletteColour kDimText{150, 160, 172};
constexpr PaletteColour kFolderText{240, 214, 140};
constexpr PaletteColour kSelected{70, 110, 160};
constexpr PaletteColour kButtonStrong{78, 98, 122};
constexpr PaletteColour kButton{58, 66, 78};

}  // namespace palette
