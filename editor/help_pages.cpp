/*
 * Draws the help panel and steps through its pages, one page per click. Page 1 is a fixed prompt.
 * Each later page comes from kHelpText, where a page is a list of sections and each section is a
 * heading with its lines. draw paints the background, the title, the page number, the body and a
 * prompt to click on. onMouseDown advances helpPage; after the last page it returns to the first
 * and sets the Manual parameter to 0.
 */
#include <algorithm>
#include <cstdio>

#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/tags.h"

namespace kelvoran {

namespace {

// Fills the whole view behind the text.
const CColor kHelpBack = MakeCColor(50, 50, 90);
// Used for the page 1 prompt and for the click prompt at the bottom of every page.
const CColor kYellow = MakeCColor(255, 255, 0);
// Vertical step per line of text. Each line is drawn in a 22 px tall rect that moves down by this
// much.
constexpr long kLineStep = 16;
// Left edge of headings; their lines start kIndent further in.
constexpr long kHeadingX = 10;
constexpr long kIndent = 12;

}  // namespace

// Headings, and the lines under them, page by page (index 0 is page 1, drawn apart).
const HelpSection kHelpText[kHelpPages][kMaxHelpSections] = {
    {},
    {
        {"MAIN PANEL:",
         {"This large panel shows one of four faces: the room",
          "editor, the 3-D view, the EQ curve or the export",
          "page. The buttons under and beside it switch faces."}},
        {"VIEW BUTTON:",
         {"Switches between the room editor and the 3-D view.",
          "In 3-D, drag with the left button to turn the room;",
          "drag with the right button up and down to zoom and", "left and right to pan."}},
        {"EQ VIEW:",
         {"Shows the curve of the four-band equaliser. It also",
          "appears for a moment whenever an EQ knob moves.",
          "Note - this HELP screen over-rides all other displays."}},
        {"RAY JOG DIAL:",
         {"Spin the wheel to the right to watch the first",
          "stretch of the rays' travel through the room; the",
          "wheel slowly resets itself when you let go."}},
    },
    {
        {"DRAWING THE AREA:",
         {"The grid area is a 50x50m square.", "Line: drag with the left button to draw a wall.",
          "Box: drag to draw four walls around a rectangle.",
          "Edit: drag a wall end or a shared corner.",
          "Sweep with the right button to delete walls.",
          "Mirror copies each new wall across the centre line.",
          "Undo takes back the last change; Clear empties", "the room."}},
        {"SOURCES & LISTENERS:",
         {"Mono: one purple source. Stereo: the red source",
          "plays the left input, the green one the right.",
          "The yellow listener's arrow shows where the head",
          "faces. Drag a marker by its centre to move it."}},
    },
    {
        {"WALL EFFECT PARAMETERS:",
         {"Absorb: the level each reflection takes away.",
          "Hi-cut: the treble each reflection takes away.",
          "Scatter: how far reflections stray from the mirror",
          "angle; rough walls give a softer, denser tail.",
          "Height: the ceiling, from 2 to 22 metres."}},
        {"RAY COUNT:",
         {"The number of rays traced, 16 to 512. More rays",
          "give a denser reverb and need more CPU."}},
        {"AIR EFFECT:",
         {"Absorb and Hi-cut of the air, in percent per 100 m",
          "travelled: long paths come back quieter and duller."}},
    },
    {
        {"SIGNAL RETURN:",
         {"Pre-delay: moves the whole reverb up to 500 ms",
          "later, or earlier; the centre leaves it alone.",
          "Scale: stretches the room's times, 10% to 200%.",
          "Head angle: turns the listener's head."}},
        {"OUTPUT:", {"Wet: the level of the reverb.", "Dry: the level of the unprocessed input."}},
        {"INPUT PINS:", {"Choose which host input feeds each of the two", "inputs of the reverb."}},
    },
    {
        {"OUTPUT PINS:",
         {"Choose the host output of each reverb output:",
          "L, R, then rear left, rear right and centre."}},
        {"STEREO BUTTON:",
         {"Off: both inputs play from one source.", "On: each input has a source of its own."}},
        {"REVERSE BUTTON:",
         {"Plays the echoes in reverse order: the reverb",
          "swells up to the dry sound instead of dying away."}},
        {"OUTPUTS BUTTON:", {"Click to choose 2, 4 or 5 outputs."}},
        {"SURROUND PANNER:",
         {"Drag the dot on the meter to place the reverb",
          "front or back, left or right. Wedges show each", "output's share and its level."}},
    },
    {
        {"DIFFUSION CONTROL:",
         {"Gain: the level of the dense diffuse tail.", "Scale: the size of the diffusion network.",
          "Mod: slow movement that smooths the tail.", "Width: the stereo width of the output."}},
        {"DIFFUSION PITCH BEND:",
         {"Move the slider away from its centre to make the",
          "tail rise or fall in pitch with every pass."}},
        {"EXPORT I.R.",
         {"Opens the export page: pick the sample rate, the",
          "format, mono or stereo files and normalising, then",
          "SAVE and choose a name. The files load into any",
          "convolution reverb; long impulses cost it more CPU."}},
    },
    {
        {"PARAMETRIC EQ:",
         {"Four bands: a low shelf, two peaks, a high shelf.",
          "In the EQ view a click picks the nearest band;",
          "drag with the left button to set its frequency",
          "and gain, with the right button to set its width."}},
        {"AUTOMATION:",
         {"Every knob can be automated by the host. Source",
          "and listener positions use the full controller",
          "range over the room, from one edge to the other."}},
    },
};

void HelpPages::draw(CDrawContext* context) {
    const CRect view = screen.getViewSize();
    // The clip keeps all text inside the view until resetClipRect at the end.
    context->setClipRect(view);
    context->setFillColor(kHelpBack);
    context->fillRect(view);
    context->setFontColor(kWhiteCColor);
    context->setFont(kNormalFontVeryBig, 0, kBoldFace);
    // The title and the page number share this rect, one aligned left and the other right.
    const CRect title(10, 10, 408, 32);
    context->drawString("Kelvoran Help    v.2.91", title, false, kLeftText);
    char number[8];
    // helpPage counts from 0, so the number shown counts from 1.
    std::snprintf(number, sizeof number, "%u", unsigned(helpPage + 1));
    context->drawString(number, title, false, kRightText);

    // Page 1 has no table entry; it only shows the prompt to click on.
    if (helpPage == 0) {
        context->setFontColor(kYellow);
        context->drawString("CLICK ANYWHERE ON THIS PANEL", CRect(8, 92, 416, 116), false,
                            kCenterText);
        context->drawString("FOR EACH MANUAL PAGE", CRect(8, 112, 416, 136), false, kCenterText);
    } else {
        drawBody(context, helpPage);
    }
    // The bottom prompt uses the smaller bold font, in yellow.
    context->setFont(kNormalFont, 0, kBoldFace);
    context->setFontColor(kYellow);
    // At 307 unless the text would run past the panel's edge.
    const char* more = helpPage == kHelpPages - 1 ? "[CLICK TO END]" : "[CLICK FOR MORE]";
    // For example, a prompt 120 px wide starts at 292 and so ends at 412; narrower prompts start
    // at 307.
    const long left = std::min(307L, 412L - context->getStringWidth(more));
    context->drawString(more, CRect(left, 394, 416, 416), false, kLeftText);
    context->resetClipRect();
}

// Headings at the margin, their lines indented, a blank line between sections.
void HelpPages::drawBody(CDrawContext* context, int page) {
    context->setFont(kNormalFont, 0, kBoldFace);
    context->setFontColor(kWhiteCColor);
    // The first line sits just below the title, at rows 32 to 54.
    CRect line(kHeadingX, 32, 408, 54);
    // Sections are drawn in table order.
    for (const HelpSection& section : kHelpText[page]) {
        // A null heading ends the page, since the table's initialiser leaves a page's unused
        // sections empty.
        if (!section.heading) break;
        context->drawString(section.heading, line, false, kLeftText);
        line.offset(0, kLineStep);
        for (const char* text : section.lines) {
            // A null line likewise ends a section's lines.
            if (!text) break;
            // An indented copy of the line rect is drawn into, leaving the line itself at the
            // heading margin.
            context->drawString(text, CRect(line).offset(kIndent, 0), false, kLeftText);
            line.offset(0, kLineStep);
        }
        // Leaves one blank line before the next heading.
        line.offset(0, kLineStep);
    }
}

CMouseEventResult HelpPages::onMouseDown(CPoint&, const long& buttons) {
    if (!(buttons & (kLButton | kRButton))) return kMouseEventNotHandled;
    // Each click advances one page. After the last page, helpPage wraps to 0 and the Manual
    // parameter is set to 0 through the editor.
    if (++helpPage >= kHelpPages) {
        helpPage = 0;  // the next Manual press starts on page 1
        screen.editor().setParameter(tagManual, 0);
    }
    screen.setDirty();
    // The click is the whole gesture, so no moved or up events are needed.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

}  // namespace kelvoran
