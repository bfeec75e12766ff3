// The help pages, the options page and the export page: what they show, what a click
// does, and the export they start.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "face_support.h"
#include "vst/audioeffectx.h"

namespace kelvoran::testing {
namespace {

namespace fs = std::filesystem;

// ---- help -------------------------------------------------------------------------------

class HelpTest : public FaceTest {};

TEST_F(HelpTest, ClicksPageThroughAndTheLastClosesHelpAndTurnsManualOff) {
    open();
    clickControl(tagManual);
    ASSERT_EQ(editor().page, pageHelp);
    EXPECT_EQ(control(tagManual)->getValue(), 1.0f);
    // The loop runs eight times, once for each help page; after the eighth click the editor is
    // back on the normal page and the Manual button reads 0.
    for (int page = 0; page < 8; ++page) {
        EXPECT_EQ(screen().help.helpPage, page);
        render();
        // Pixel (200, 300) must have the help panel's background colour on every page, so no page
        // leaves an earlier view showing through there.
        EXPECT_EQ(pixel(200, 300), rgb(50, 50, 90)) << page;
        // the yellow "[CLICK FOR MORE]" or "[CLICK TO END]" in the bottom right corner
        EXPECT_GT(countPixels(CRect(300, 394, 416, 416), rgb(255, 255, 0)), 20) << page;
        // Odd pages are turned with the right button and even pages with the left, so each page is
        // turned by one button type or the other.
        click(200, 200, page % 2 ? kRButton : kLButton);  // either button turns the page
    }
    EXPECT_EQ(editor().page, pageNormal);
    EXPECT_EQ(control(tagManual)->getValue(), 0.0f);
    // Turning Manual on again starts from page index 0 rather than from where the last pass ended.
    clickControl(tagManual);
    EXPECT_EQ(editor().page, pageHelp);
    EXPECT_EQ(screen().help.helpPage, 0);
    // Manual off half way through, then on again: page 1 again
    click(200, 200);
    click(200, 200);
    // After two clicks the help is on index 2; switching Manual off and on resets helpPage to 0
    // instead of resuming there.
    clickControl(tagManual);
    clickControl(tagManual);
    EXPECT_EQ(screen().help.helpPage, 0);
}

// Needs no open editor: it reads kHelpText directly, and index 0 is the title page with no
// headings.
TEST_F(HelpTest, HeadingsAreThoseOfTheManualInOrder) {
    const std::vector<std::vector<std::string>> headings = {
        {},
        {"MAIN PANEL:", "VIEW BUTTON:", "EQ VIEW:", "RAY JOG DIAL:"},
        {"DRAWING THE AREA:", "SOURCES & LISTENERS:"},
        {"WALL EFFECT PARAMETERS:", "RAY COUNT:", "AIR EFFECT:"},
        {"SIGNAL RETURN:", "OUTPUT:", "INPUT PINS:"},
        {"OUTPUT PINS:", "STEREO BUTTON:", "REVERSE BUTTON:", "OUTPUTS BUTTON:",
         "SURROUND PANNER:"},
        {"DIFFUSION CONTROL:", "DIFFUSION PITCH BEND:", "EXPORT I.R."},
        {"PARAMETRIC EQ:", "AUTOMATION:"},
    };
    // A null line entry is skipped here rather than ending the search, so every line of every
    // section of the page is looked at.
    auto hasLine = [](int page, const char* text) {
        for (const HelpSection& s : kHelpText[page])
            for (const char* line : s.lines)
                if (line && std::strcmp(line, text) == 0) return true;
        return false;
    };
    for (int page = 0; page < kHelpPages; ++page) {
        std::vector<std::string> found;
        for (const HelpSection& s : kHelpText[page])
            if (s.heading) found.push_back(s.heading);
        // The message numbers pages from 1, as the manual does, while the index starts at 0.
        EXPECT_EQ(found, headings[page]) << "page " << page + 1;
    }
    // Indexes 1 and 2 are the second and third pages.
    EXPECT_TRUE(hasLine(1, "Note - this HELP screen over-rides all other displays."));
    EXPECT_TRUE(hasLine(2, "The grid area is a 50x50m square."));
}

// Every line stays inside the panel and above the paging prompt.
TEST_F(HelpTest, EveryLineFitsThePanel) {
    open();
    CDrawContext* c = frame()->getDrawContext();
    // Widths are measured in the bold normal font, so the checks hold for the text as drawn.
    c->setFont(kNormalFont, 0, kBoldFace);
    for (int page = 1; page < kHelpPages; ++page) {
        int rows = 0;
        for (const HelpSection& s : kHelpText[page]) {
            // A section without a heading ends the page's list, and a null line ends a section's
            // lines.
            if (!s.heading) break;
            // Headings start at x 10 and body lines at x 22; either must end by x 414.
            EXPECT_LE(10 + c->getStringWidth(s.heading), 414) << s.heading;
            ++rows;
            for (const char* line : s.lines) {
                if (!line) break;
                EXPECT_LE(22 + c->getStringWidth(line), 414) << line;
                ++rows;
            }
            ++rows;
        }
        // With rows counted as one per heading, one per line and one blank per section, 32 + 16 *
        // (rows - 2) + 22 <= 394 allows at most 24 rows a page, for example 20 rows gives 342.
        EXPECT_LE(32 + 16 * (rows - 2) + 22, 394) << "page " << page + 1;
    }
}

// ---- options ----------------------------------------------------------------------------

class OptionsTest : public FaceTest {
protected:
    // Reads the flags from the engine's bank header, so the checks see what is stored, not what
    // the page shows.
    uint8_t flags() { return engine().bankHeader.preferenceFlags; }
};

TEST_F(OptionsTest, RowsSetThePreferenceFlagsAndBackReturns) {
    // Clearing the flags before opening gives each row a known starting choice.
    engine().bankHeader.preferenceFlags = 0;
    open();
    clickControl(tagOptions);
    ASSERT_EQ(editor().page, pageOptions);
    render();
    // The page sits 8 pixels into the frame, so frame pixel (10, 10) matches the bitmap at (2, 2).
    EXPECT_EQ(pixel(8 + 2, 8 + 2), bitmapPixel(editor().bitmap(kBmpOptionsPage), 2, 2));

    clickRowButton(32, 128, 1);  // Circular
    EXPECT_EQ(flags(), prefCircularKnobs);
    // The flag changes on the click, but the knob mode only follows after an idle call.
    idle();
    EXPECT_EQ(editor().getKnobMode(), kRelativCircularMode);
    clickRowButton(32, 216, 1);  // OFF
    // Each row owns its own bit: setting prefKeepDry leaves prefCircularKnobs set.
    EXPECT_EQ(flags(), prefCircularKnobs | prefKeepDry);
    clickRowButton(32, 128, 0);  // Linear
    EXPECT_EQ(flags(), prefKeepDry);
    idle();
    EXPECT_EQ(editor().getKnobMode(), kLinearMode);
    render();
    // the chosen button is outlined, the other is not
    EXPECT_EQ(pixel(8 + 32 + 88 + 40, 8 + 216) >> 8, rgb(255, 225, 0) >> 8);
    EXPECT_NE(pixel(8 + 32 + 40, 8 + 216) >> 8, rgb(255, 225, 0) >> 8);

    // BACK returns to the normal page, turns the Options button off and clears its own selection,
    // while the flags stay as set.
    clickRowButton(32, 304, 0);  // BACK
    EXPECT_EQ(editor().page, pageNormal);
    EXPECT_EQ(control(tagOptions)->getValue(), 0.0f);
    EXPECT_EQ(screen().options.back.selected, -1);
    EXPECT_EQ(flags(), prefKeepDry);
}

TEST_F(OptionsTest, ClicksOutsideTheButtonsChangeNothing) {
    engine().bankHeader.preferenceFlags = prefKeepDry;
    open();
    clickControl(tagOptions);
    // the gap between two buttons, the boxes' own edges, and far away
    const CPoint misses[] = {{7 + 116, 8 + 136}, {7 + 120, 8 + 136}, {7 + 112, 8 + 136},
                             {7 + 60, 8 + 128},  {7 + 60, 8 + 144},  {7 + 300, 8 + 136}};
    // The x values 112 and 120 are the right edge of button 0 and the left edge of button 1, and y
    // 128 and 144 are the row's top and bottom. A hit must lie strictly inside a box.
    for (const CPoint& p : misses) {
        click(p.h, p.v);
        EXPECT_EQ(flags(), prefKeepDry) << p.h << "," << p.v;
        EXPECT_EQ(editor().page, pageOptions);
    }
}

// The rows show what the bank holds, also when it changed while the page was open.
TEST_F(OptionsTest, RowsFollowFlagsChangedElsewhere) {
    engine().bankHeader.preferenceFlags = 0;
    open();
    clickControl(tagOptions);
    // The flags are changed after the page opened, and the click's bit is ORed onto the bank's
    // current value rather than onto a copy taken at opening.
    engine().bankHeader.preferenceFlags = prefKeepDry;  // e.g. a bank the host restored
    clickRowButton(32, 128, 1);                         // Circular
    EXPECT_EQ(flags(), prefCircularKnobs | prefKeepDry);
}

TEST_F(OptionsTest, DryValuesOffKeepsTheDryKnobAtZeroOnReopening) {
    engine().bankHeader.preferenceFlags = 0;
    open();
    clickControl(tagOptions);
    clickRowButton(32, 216, 1);  // OFF
    editor().close();
    // The dry parameter is raised while the editor is closed. With keep-dry set, reopening still
    // shows the knob at 0, and the row still shows OFF.
    effect->setParameter(kDryGain, 0.8f);
    open();
    ASSERT_NE(control(kDryGain), nullptr);
    EXPECT_EQ(control(kDryGain)->getValue(), 0.0f);
    EXPECT_EQ(screen().options.dryValues.selected, 1);
}

// ---- export -----------------------------------------------------------------------------

class ExportTest : public FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        // The process id and test name make each test's folder unique, so runs at the same time
        // never share files.
        folder = fs::temp_directory_path() /
                 ("kelvoran_export_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        hostLog().fileDialog = true;
        effect->setProgram(26);  // a short drum room: a quick export
        open();
        clickControl(tagExport);
        render();  // clicks go to the mode on show
        ASSERT_EQ(screen().drawnMode, modeExport);
    }
    void TearDown() override {
        FaceTest::TearDown();
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing from TearDown.
        fs::remove_all(folder, ec);
    }
    ExportPage& page() { return screen().exportPage; }
    // SAVE is button 0 of the row at y 344.
    void clickSave() { clickRowButton(32, 344, 0); }
    // Idle calls until the countdown has run out (the export runs in the last).
    void idleThroughCountdown() {
        // At most ten idle calls; the loop stops as soon as the countdown reads 0.
        for (int i = 0; i < 10 && engine().view.exportCountdown != 0; ++i) idle();
    }
    fs::path folder;
};

TEST_F(ExportTest, ChosenSettingsReachTheExporterAndTheFileIsWritten) {
    clickRowButton(32, 128, 2);  // 96000
    clickRowButton(32, 184, 2);  // Float RAW
    clickRowButton(32, 216, 1);  // Stereo files
    clickRowButton(32, 272, 1);  // On
    const std::string path = (folder / "x.raw").string();
    hostLog().chosenPath = path;
    clickSave();

    ASSERT_EQ(hostLog().dialogTitles.size(), 1u);
    EXPECT_EQ(hostLog().dialogTitles[0], "Select initial filename to save");
    EXPECT_EQ(editor().exportRequest.filterName, "32 IEEE float RAW");
    EXPECT_EQ(editor().exportRequest.extensions, std::vector<std::string>{"raw"});
    EXPECT_EQ(editor().exportRequest.initialPath, KelvoranEditor::libraryFolder());
    // Saving only arms the export at 1. The dialog's answer is kept in exportRequest, and the
    // settings are kept on the page for the idle call.
    EXPECT_EQ(engine().view.exportCountdown, 1);
    EXPECT_EQ(page().save.selected, -1);
    // what the idle hands to the exporter
    EXPECT_EQ(page().formatChoice(), 2);
    EXPECT_EQ(page().exportRate, 96000.f);
    EXPECT_EQ(page().filesChoice(), 1);
    EXPECT_EQ(page().normaliseChoice(), 1);
    EXPECT_EQ(editor().exportRequest.returnPath, path);

    // the waiting box shows until the export runs
    render();
    EXPECT_EQ(pixel(8 + 10, 8 + 380), rgb(255, 250, 225));
    idle();
    // The countdown counts up on each idle call and drops to 0 once the export has run, which is
    // why 0 means finished.
    EXPECT_EQ(engine().view.exportCountdown, 2);
    idleThroughCountdown();
    EXPECT_EQ(engine().view.exportCountdown, 0);
    EXPECT_EQ(screen().displayMode, modeRoom);
    EXPECT_EQ(control(tagExport)->getValue(), 0.0f);

    // one stereo raw file of whole 1024-frame blocks, normalised
    ASSERT_TRUE(fs::exists(path));
    // Stereo files mode writes one file, with no numbered second file beside it.
    EXPECT_FALSE(fs::exists(folder / "x1.raw"));
    const auto bytes = fs::file_size(path);
    ASSERT_GT(bytes, 0u);
    // Each 1024-frame block of two float channels is 1024 * 2 * 4 = 8192 bytes, so the size must
    // be a multiple of that.
    EXPECT_EQ(bytes % (1024 * 2 * 4), 0u);
    std::vector<float> samples(bytes / 4);
    // The file holds bare floats, so the bytes are read straight into the vector.
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()), std::streamsize(bytes));
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // Normalising scales the loudest sample to about 1.0, within 0.02.
    EXPECT_NEAR(peak, 1.0f, 0.02f);
}

TEST_F(ExportTest, CancellingTheDialogKeepsThePageWithSaveNotHighlighted) {
    // An empty chosen path stands for a cancelled dialog. The countdown stays 0, and exportRate
    // stays -1 to show that nothing was handed over.
    hostLog().chosenPath.clear();  // the dialog is cancelled
    clickSave();
    EXPECT_EQ(hostLog().dialogTitles.size(), 1u);
    EXPECT_EQ(engine().view.exportCountdown, 0);
    EXPECT_EQ(page().exportRate, -1.f);
    EXPECT_EQ(page().save.selected, -1);
    for (int i = 0; i < 5; ++i) idle();
    render();
    EXPECT_EQ(screen().displayMode, modeExport);
    EXPECT_EQ(control(tagExport)->getValue(), 1.0f);
    // no outline on the SAVE box, no waiting box
    EXPECT_NE(pixel(8 + 32 + 40, 8 + 344) >> 16, 255u);
    EXPECT_NE(pixel(8 + 10, 8 + 380), rgb(255, 250, 225));
}

TEST_F(ExportTest, FileTypeFollowsTheFormat) {
    const struct {
        int choice;
        const char* name;
        const char* extension;
    } cases[] = {
        {0, "16 bit WAV", "wav"}, {1, "32 IEEE float WAV", "wav"}, {2, "32 IEEE float RAW", "raw"}};
    // Even a cancelled dialog leaves the filter name, extension and save flag for the chosen
    // format in exportRequest, and every case opens a dialog.
    for (const auto& c : cases) {
        clickRowButton(32, 184, c.choice);
        clickSave();  // cancelled
        EXPECT_EQ(editor().exportRequest.filterName, c.name);
        EXPECT_EQ(editor().exportRequest.extensions, std::vector<std::string>{c.extension});
        EXPECT_TRUE(editor().exportRequest.save);
    }
    EXPECT_EQ(hostLog().dialogTitles.size(), 3u);
}

TEST_F(ExportTest, ReopeningShowsTheInitialChoices) {
    clickRowButton(32, 128, 1);
    clickRowButton(32, 184, 1);
    clickRowButton(32, 216, 0);
    clickRowButton(32, 272, 0);
    EXPECT_EQ(page().rate.selected, 1);
    EXPECT_EQ(page().normalise.selected, 0);
    editor().close();
    open();
    render();
    // Reopening resets all four rows to their defaults, whatever was picked before closing.
    EXPECT_EQ(page().rate.selected, 0);       // 44100
    EXPECT_EQ(page().format.selected, 0);     // 16 bit Wav
    EXPECT_EQ(page().files.selected, 1);      // Stereo files
    EXPECT_EQ(page().normalise.selected, 1);  // On
    EXPECT_EQ(page().save.selected, -1);
}

TEST_F(ExportTest, ClickInTheGapBetweenButtonsChangesNothing) {
    for (int y0 : {128, 184, 216, 272}) {
        // Buttons span 80 of every 88 pixels, so x0 + 84 and x0 + 172 are the middles of the gaps
        // after buttons 0 and 1.
        click(7 + 32 + 80 + 4, y0 + 8 + 8);   // between buttons 0 and 1
        click(7 + 32 + 168 + 4, y0 + 8 + 8);  // between buttons 1 and 2
    }
    EXPECT_EQ(page().rate.selected, 0);
    EXPECT_EQ(page().format.selected, 0);
    EXPECT_EQ(page().files.selected, 1);
    EXPECT_EQ(page().normalise.selected, 1);
    EXPECT_TRUE(hostLog().dialogTitles.empty());
}

TEST_F(ExportTest, UnwritablePathShowsTheErrorBanner) {
    // The path names a folder that does not exist, so writing fails.
    hostLog().chosenPath = (folder / "missing-folder" / "x.wav").string();
    clickSave();
    ASSERT_EQ(engine().view.exportCountdown, 1);
    idleThroughCountdown();
    // A failed export sets messageCode to 1, returns to the room view and creates no folder.
    EXPECT_EQ(engine().view.messageCode, 1);
    EXPECT_EQ(screen().displayMode, modeRoom);
    EXPECT_FALSE(fs::exists(folder / "missing-folder"));
    bool shown = false;
    // The banner may take up to three renders to appear, so the loop stops at the first frame with
    // its red at (20, 190).
    for (int i = 0; i < 3 && !shown; ++i) {
        render();
        shown = pixel(20, 190) == rgb(95, 0, 0);
    }
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kelvoran::testing
