/*
 * Draws the export page and handles its clicks. The page is drawn into the offscreen: the
 * background, the five choice rows and, while the export countdown runs, a waiting box; the result
 * is then copied to the screen. Each click is tested against every row. A hit on SAVE asks for a
 * file name with the format row's file type and, once a name is given, sets exportRate from the
 * rate row and starts the countdown.
 */
#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "resources/bitmaps.h"

namespace kelvoran {

namespace {

// Indexed by the rate row's choice; any choice outside 0..2 uses 44100.
constexpr float kExportRates[] = {44100.f, 48000.f, 96000.f};

struct ExportFileType {
    const char* name;
    const char* extension;
};
// By the format choice: 16-bit WAV, float WAV, float RAW.
constexpr ExportFileType kFileTypes[] = {
    {"16 bit WAV", "wav"},
    {"32 IEEE float WAV", "wav"},
    {"32 IEEE float RAW", "raw"},
};

}  // namespace

void ExportPage::draw(CDrawContext* context) {
    COffscreenContext* image = screen.offscreen();
    if (CBitmap* back = screen.editor().bitmap(kBmpExportPage))
        back->draw(image, CRect(0, 0, 408, 408));
    for (ChoiceRow* row : {&rate, &format, &files, &normalise, &save}) row->draw(image);
    if (screen.engine().view.exportCountdown != 0) {
        // Shown for the idle calls before the export holds the window.
        const CRect box(4, 370, 404, 394);
        image->setFillColor(MakeCColor(255, 250, 225));
        image->fillRect(box);
        image->setFont(kNormalFontVeryBig, 0, kBoldFace);
        image->setFontColor(MakeCColor(25, 25, 25));
        image->drawString("Exporting, please wait...", box, false, kCenterText);
    }
    image->copyFrom(context, screen.getViewSize());
}

bool ExportPage::animates() const {
    for (const ChoiceRow* row : {&rate, &format, &files, &normalise, &save})
        if (row->selected >= 0 && row->highlight < 128) return true;
    return screen.engine().view.exportCountdown != 0;
}

bool ExportPage::chooseFile() {
    KelvoranEditor& editor = screen.editor();
    if (!editor.fileSelector) return false;
    const int32_t f = format.selected;
    // An unset or unknown format choice falls back to 16-bit WAV.
    const ExportFileType& type = kFileTypes[f == 1 || f == 2 ? f : 0];
    FileSelectRequest& request = editor.exportRequest;
    // The request is reset each time, so nothing from an earlier dialog carries over.
    request = FileSelectRequest{};
    request.save = true;
    request.title = "Select initial filename to save";
    request.filterName = type.name;
    request.extensions = {type.extension};
    request.initialPath = editor.dialogFolder();
    // Only a result of 1 with a non-empty path counts. Its folder becomes the next dialog's
    // starting folder.
    if (editor.fileSelector->run(request) != 1 || request.returnPath.empty()) return false;
    editor.rememberFolder(request.returnPath);
    return true;
}

CMouseEventResult ExportPage::onMouseDown(CPoint& where, const long& buttons) {
    if (!(buttons & (kLButton | kRButton))) return kMouseEventNotHandled;
    screen.beginEdit();
    // The click is offset by 7 and 8 px into the rows' coordinates.
    const int x = int(where.h - 7), y = int(where.v - 8);
    for (ChoiceRow* row : {&rate, &format, &files, &normalise}) row->hitTest(x, y);
    if (save.hitTest(x, y) >= 0) {
        // exportRate is cleared first, so a cancelled dialog leaves no rate set.
        exportRate = -1.f;
        if (chooseFile()) {
            exportRate = kExportRates[rate.selected >= 0 && rate.selected < 3 ? rate.selected : 0];
            screen.editor().valueChanged(&screen);
            screen.engine().view.exportCountdown = 1;
        }
        // SAVE is deselected at once, so it acts as a button rather than a lasting choice.
        save.selected = -1;
    }
    screen.setDirty();
    screen.endEdit();
    // The whole gesture happens in this call, so beginEdit and endEdit pair up here.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

}  // namespace kelvoran
