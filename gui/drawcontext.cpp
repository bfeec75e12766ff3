/*
 * Wraps cairo for drawing: rectangle helpers, a table of font faces and sizes, a context that
 * keeps the current colours, line, font and pen state and applies them to its cairo context before
 * each operation, offscreen images, and bitmaps decoded from embedded PNG data. Every shape is
 * built as a cairo path and then filled with the fill colour or stroked through strokeCurrentPath
 * with the frame colour. Text, shape and bitmap calls that set their own clip wrap it in
 * cairo_save and cairo_restore, so the clip set by setClipRect holds again afterwards. An
 * offscreen context and a bitmap both draw onto another context by using their surface as its
 * cairo source.
 */
#include "gui/drawcontext.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "resources/bitmaps.h"

const CColor kBlackCColor = MakeCColor(0, 0, 0);
const CColor kWhiteCColor = MakeCColor(255, 255, 255);
const CColor kGreyCColor = MakeCColor(127, 127, 127);
const CColor kRedCColor = MakeCColor(255, 0, 0);
const CColor kTransparentCColor = MakeCColor(255, 0, 255, 0);

// An empty rectangle adds nothing, and uniting into an empty one just copies the other, so a
// running union can start from an empty rectangle.
CRect& CRect::unite(const CRect& o) {
    if (o.isEmpty()) return *this;
    if (isEmpty()) return *this = o;
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return *this;
}

// Clamps to o; right and bottom never drop below the new left and top, so a rectangle outside o
// collapses to an empty one. Example: (0,0,10,10) bounded by (20,0,30,10) gives left 20, right
// max(20, min(10,30)) = 20, which is zero width.
CRect& CRect::bound(const CRect& o) {
    left = std::max(left, o.left);
    top = std::max(top, o.top);
    right = std::max(left, std::min(right, o.right));
    bottom = std::max(top, std::min(bottom, o.bottom));
    return *this;
}

CRect& CRect::normalize() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return *this;
}

// An index outside the table falls back to the system font's entry, so any CFont value gives a
// valid face and size.
const FontSpec& fontSpec(CFont font) {
    static const FontSpec table[kNumStandardFonts] = {
        {"DejaVu Sans", 12},  // kSystemFont
        {"DejaVu Sans", 16},  // kNormalFontVeryBig
        {"DejaVu Sans", 13},  // kNormalFontBig
        {"DejaVu Sans", 11},  // kNormalFont
        {"DejaVu Sans", 8},   // kNormalFontSmall
        {"DejaVu Sans", 7},   // kNormalFontSmaller
        {"DejaVu Sans", 6},   // kNormalFontVerySmall
        {"DejaVu Sans", 12},  // kSymbolFont
    };
    int index = (font >= 0 && font < kNumStandardFonts) ? font : kSystemFont;
    return table[index];
}

CDrawContext::CDrawContext(cairo_surface_t* target) : surface(cairo_surface_reference(target)) {
    // The context keeps the reference taken in the initializer and releases it in the destructor,
    // so the caller may drop its own.
    cr = cairo_create(surface);
    // Fixed font rendering, so a window and an image of the same frame agree.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    // The clip starts as the whole surface, and the font as the system font at its table size.
    resetClipRect();
    setFont(kSystemFont);
}

CDrawContext::~CDrawContext() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

long CDrawContext::getWidth() const { return cairo_image_surface_get_width(surface); }
long CDrawContext::getHeight() const { return cairo_image_surface_get_height(surface); }

// Widths below 1 become 1, which keeps strokeOffset and the dash lengths meaningful.
void CDrawContext::setLineWidth(long width) { lineWidth = std::max(1L, width); }

void CDrawContext::setLineStyle(CLineStyle style) { lineStyle = style; }

void CDrawContext::setDrawMode(CDrawMode mode) {
    drawMode = mode;
    // Xor mode maps to cairo's difference operator, and only kAntialias turns antialiasing on;
    // every other mode draws with hard pixel edges.
    cairo_set_operator(cr, mode == kXorMode ? CAIRO_OPERATOR_DIFFERENCE : CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, mode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CDrawContext::setFont(CFont f, long size, long style) {
    font = f;
    // A size of zero or less takes the table size for the font, e.g. setFont(kNormalFontSmall)
    // gives 8.
    fontSize = size > 0 ? size : (long)fontSpec(f).size;
    fontStyle = style;
    applyFont();
}

void CDrawContext::applyFont() {
    cairo_select_font_face(
        cr, fontSpec(font).family,
        (fontStyle & kItalicFace) ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
        (fontStyle & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, (double)fontSize);
}

void CDrawContext::applyColor(const CColor& c) {
    // Colour channels are 0..255 and cairo wants 0..1, so 127 becomes about 0.498.
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void CDrawContext::strokeCurrentPath() {
    applyColor(frameColor);
    cairo_set_line_width(cr, (double)lineWidth);
    // Square caps on one-pixel lines make the end points themselves drawn; wider lines get round
    // ends.
    cairo_set_line_cap(cr, lineWidth == 1 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (lineStyle == kLineOnOffDash) {
        // Dashes and gaps are three line widths long, e.g. 6 on and 6 off for width 2; butt caps
        // keep the caps from filling the gaps.
        const double dash[2] = {3.0 * lineWidth, 3.0 * lineWidth};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_stroke(cr);
}

void CDrawContext::lineTo(const CPoint& point) {
    drawLine(penLocation, point);
    penLocation = point;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to) {
    // strokeOffset puts odd-width lines on pixel centres: a width-1 line at x = 3 is stroked at
    // 3.5 and fills exactly pixel column 3.
    const double o = strokeOffset();
    cairo_move_to(cr, from.h + o, from.v + o);
    cairo_line_to(cr, to.h + o, to.v + o);
    strokeCurrentPath();
}

void CDrawContext::polyLine(const CPoint* points, long count) {
    // Fewer than two points draw nothing and leave the pen where it was.
    if (!points || count < 2) return;
    const double o = strokeOffset();
    cairo_move_to(cr, points[0].h + o, points[0].v + o);
    for (long i = 1; i < count; ++i) cairo_line_to(cr, points[i].h + o, points[i].v + o);
    strokeCurrentPath();
    penLocation = points[count - 1];
}

void CDrawContext::drawPolygon(const CPoint* points, long count, CDrawStyle style) {
    if (!points || count < 2) return;
    if (style != kDrawStroked) {
        // The fill path takes the points unshifted, so filled shapes cover whole pixels; only the
        // outline gets the half-pixel offset.
        cairo_move_to(cr, points[0].h, points[0].v);
        for (long i = 1; i < count; ++i) cairo_line_to(cr, points[i].h, points[i].v);
        cairo_close_path(cr);
        applyColor(fillColor);
        cairo_fill(cr);
    }
    if (style != kDrawFilled) {
        const double o = strokeOffset();
        cairo_move_to(cr, points[0].h + o, points[0].v + o);
        for (long i = 1; i < count; ++i) cairo_line_to(cr, points[i].h + o, points[i].v + o);
        cairo_close_path(cr);
        strokeCurrentPath();
    }
}

void CDrawContext::drawRect(const CRect& r, CDrawStyle style) {
    CRect n = r;
    n.normalize();
    if (style != kDrawStroked) {
        cairo_rectangle(cr, n.left, n.top, n.width(), n.height());
        applyColor(fillColor);
        cairo_fill(cr);
    }
    if (style != kDrawFilled) {
        // The outline stays inside the rectangle, one line width thick.
        const double half = lineWidth / 2.0;
        cairo_rectangle(cr, n.left + half, n.top + half, std::max(0.0, n.width() - 2 * half),
                        std::max(0.0, n.height() - 2 * half));
        strokeCurrentPath();
    }
}

void CDrawContext::drawEllipse(const CRect& r, CDrawStyle style) {
    CRect n = r;
    n.normalize();
    // An empty rectangle draws nothing, neither fill nor outline.
    if (n.width() <= 0 || n.height() <= 0) return;
    auto ellipsePath = [&](double inset) {
        // The 0.1 floor keeps the scale non-zero when the inset eats the whole size.
        const double w = std::max(0.1, n.width() - 2 * inset),
                     h = std::max(0.1, n.height() - 2 * inset);
        cairo_save(cr);
        cairo_translate(cr, n.left + n.width() / 2.0, n.top + n.height() / 2.0);
        cairo_scale(cr, w / 2.0, h / 2.0);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
        // Restoring right after the arc keeps the path in its scaled place but returns the
        // transform, so the stroke width is not stretched by the ellipse's scale.
        cairo_restore(cr);
    };
    if (style != kDrawStroked) {
        ellipsePath(0);
        applyColor(fillColor);
        cairo_fill(cr);
    }
    if (style != kDrawFilled) {
        ellipsePath(lineWidth / 2.0);
        strokeCurrentPath();
    }
}

void CDrawContext::drawPoint(const CPoint& p, const CColor& color) {
    // One pixel filled with the given colour, not with the fill or frame colour.
    cairo_rectangle(cr, p.h, p.v, 1, 1);
    applyColor(color);
    cairo_fill(cr);
}

long CDrawContext::getStringWidth(const char* text) {
    if (!text) return 0;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    // The advance width, rounded to the nearest pixel; a null text measures 0.
    return (long)(extents.x_advance + 0.5);
}

void CDrawContext::drawString(const char* text, const CRect& rect, short opaque,
                              CHoriTxtAlign align) {
    // The opaque fill happens even for an empty or null text.
    if (opaque) drawRect(rect, kDrawFilled);
    if (!text || !*text) return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr, text, &te);
    double x = rect.left;
    if (align == kCenterText) x = rect.left + (rect.width() - te.x_advance) / 2.0;
    else if (align == kRightText) x = rect.right - te.x_advance;
    // Centres the font's box vertically: for height 16, ascent 11 and descent 3 the baseline is
    // top + (16 + 11 - 3) / 2 = top + 12. Both coordinates are then rounded to whole pixels so
    // glyphs land on the same pixels each time.
    const double baseline = rect.top + (rect.height() + fe.ascent - fe.descent) / 2.0;
    x = (double)(long)(x + 0.5);
    const double y = (double)(long)(baseline + 0.5);
    applyColor(fontColor);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
    if (fontStyle & kUnderlineFace) {
        // The underline is one pixel high, one pixel below the baseline, in the font colour still
        // set as the source.
        cairo_rectangle(cr, x, y + 1, te.x_advance, 1);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void CDrawContext::setClipRect(const CRect& clip) {
    clipRect = clip;
    clipRect.normalize();
    // Resetting first makes the new clip replace the old one rather than shrink it.
    cairo_reset_clip(cr);
    cairo_rectangle(cr, clipRect.left, clipRect.top, clipRect.width(), clipRect.height());
    cairo_clip(cr);
}

void CDrawContext::resetClipRect() { setClipRect(CRect(0, 0, getWidth(), getHeight())); }

static cairo_surface_t* makeFilledImage(long width, long height, const CColor& background) {
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1L, width), std::max(1L, height));
    cairo_t* c = cairo_create(s);
    cairo_set_source_rgb(c, background.red / 255.0, background.green / 255.0,
                         background.blue / 255.0);
    cairo_paint(c);
    cairo_destroy(c);
    return s;
}

COffscreenContext::COffscreenContext(CFrame*, long width, long height, const CColor& background)
    : CDrawContext(makeFilledImage(width, height, background)) {
    // The CDrawContext constructor took its own reference, so dropping the creation one leaves the
    // context as the only holder.
    cairo_surface_destroy(surface);  // the creation reference; the context holds its own
}

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset) {
    if (!dest) return;
    cairo_t* d = dest->getCairo();
    // Flushing finishes pending drawing on the image before it is read as a source.
    cairo_surface_flush(surface);
    cairo_save(d);
    cairo_rectangle(d, destRect.left, destRect.top, destRect.width(), destRect.height());
    cairo_clip(d);
    // The source origin is shifted so that the image point srcOffset lands on destRect's top-left
    // corner; the SOURCE operator then replaces the destination pixels instead of blending over
    // them.
    cairo_set_source_surface(d, surface, destRect.left - srcOffset.h, destRect.top - srcOffset.v);
    cairo_set_operator(d, CAIRO_OPERATOR_SOURCE);
    cairo_paint(d);
    cairo_restore(d);
}

namespace {
struct PngReader {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length) {
    PngReader* r = static_cast<PngReader*>(closure);
    // A read past the end fails the stream, so cairo fails the decode rather than reading beyond
    // the embedded data.
    if (r->pos + length > r->size) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

CBitmap::CBitmap(long id) : resourceID(id) {
    EmbeddedPng png = findBitmapPng((int)id);
    // With no embedded data or a failed decode, surface stays null and width and height stay 0, so
    // isLoaded() reports false.
    if (!png.data) return;
    PngReader reader{png.data, png.size, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    surface = s;
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
}

CBitmap::CBitmap(long w, long h) : width(std::max(1L, w)), height(std::max(1L, h)) {
    // ARGB32 starts fully transparent; sizes below 1 are raised to 1.
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

CBitmap::~CBitmap() {
    if (surface) cairo_surface_destroy(surface);
}

void CBitmap::paint(CDrawContext* context, const CRect& rect, const CPoint& offset, double alpha) {
    if (!surface || !context) return;
    cairo_t* d = context->getCairo();
    CRect r = rect;
    r.normalize();
    cairo_save(d);
    cairo_rectangle(d, r.left, r.top, r.width(), r.height());
    cairo_clip(d);
    // As in copyFrom, the image point offset is placed at the rectangle's top-left corner.
    cairo_set_source_surface(d, surface, r.left - offset.h, r.top - offset.v);
    // Outside the image nothing is painted, as with a copy of the image's own pixels.
    cairo_pattern_set_extend(cairo_get_source(d), CAIRO_EXTEND_NONE);
    // Nearest filtering keeps pixels sharp should the source be placed at a fractional position.
    cairo_pattern_set_filter(cairo_get_source(d), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(d, alpha);
    cairo_restore(d);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    paint(context, rect, offset, 1.0);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    paint(context, rect, offset, 1.0);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                             unsigned char alpha) {
    // The byte alpha is scaled to 0..1, so 255 paints fully and 128 at about half.
    paint(context, rect, offset, alpha / 255.0);
}
