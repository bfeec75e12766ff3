/*
 * Writes engine quantities as short display texts and reads displayed or typed texts back into
 * quantities, with one parser for each formatter. The parsers share isWord and readNumber, which
 * skip spaces and tabs, match words and units in any case, and reject leftover characters or a
 * non-finite number. Each parser undoes its formatter's scaling: percent divides by 100, width
 * halves, and decibels takes 10 to the power db/20. parserOf pairs the two by comparing function
 * addresses in kTextKinds.
 */
#include "engine/formatters.h"

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/shared.h"

namespace kelvoran {

void formatInteger(float value, char* text) {
    std::snprintf(text, kFormatSize, "%d", toInt(value));
}

void formatPercentRounded(float value, char* text) {
    // Adding 0.5 before the integer conversion rounds the result: 0.125 gives 12.5 + 0.5 = 13, so
    // the text is "13%".
    std::snprintf(text, kFormatSize, "%d%%", toInt(value * 100.0f + 0.5f));
}

void formatPercentTruncated(float value, char* text) {
    std::snprintf(text, kFormatSize, "%d%%", toInt(value * 100.0f));
}

void formatPercentHundredths(float value, char* text) {
    std::snprintf(text, kFormatSize, "%.2f%%", value * 100.0f);
}

void formatWidth(float value, char* text) {
    // Shows twice the value: 0.5 gives exactly 1 and the word OFF, values up to 0.0045 give
    // "mono", and 0.25 gives "0.50".
    const float w = 2.0f * value;
    if (w == 1.0f) std::strcpy(text, "OFF");
    else if (w <= 0.009f) std::strcpy(text, "mono");
    else std::snprintf(text, kFormatSize, "%2.2f", w);
}

void formatDecibels(float value, char* text) {
    // Zero and below get a word because log10 has no finite result there; 0.5 gives 20 ×
    // log10(0.5) ≈ -6.02, written "-6.0db".
    if (value <= 0.0f) std::strcpy(text, "-inf.");
    else if (value == 1.0f) std::strcpy(text, "0 db");
    else std::snprintf(text, kFormatSize, "%.1fdb", 20.0f * std::log10(value));
}

void formatMilliseconds(float value, char* text) {
    std::snprintf(text, kFormatSize, "%dms", toInt(value));
}

void formatMetres(float value, char* text) { std::snprintf(text, kFormatSize, "%.2fm", value); }

namespace {
const char* skipSpaces(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    return s;
}

// Whether text is word and then unit or none, in any case, with spaces around.
bool isWord(const char* text, const char* word, const char* unit = "") {
    const char* s = skipSpaces(text);
    if (strncasecmp(s, word, std::strlen(word)) != 0) return false;
    s = skipSpaces(s + std::strlen(word));
    // The unit is optional. When it does not match, the text must still end after spaces, so for
    // unit "ms" both "12 ms" and "12" pass but "12 s" fails.
    if (strncasecmp(s, unit, std::strlen(unit)) == 0) s += std::strlen(unit);
    return *skipSpaces(s) == 0;
}

// A finite number and then unit or none, in any case, with spaces around.
bool readNumber(const char* text, const char* unit, double* number) {
    char* end = nullptr;
    // strtod skips leading whitespace itself and leaves end at text when no number starts there.
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v) || !isWord(end, "", unit)) return false;
    *number = v;
    return true;
}

bool parseNumber(const char* text, double* quantity) { return readNumber(text, "", quantity); }

bool parsePercent(const char* text, double* quantity) {
    if (!readNumber(text, "%", quantity)) return false;
    *quantity /= 100.0;
    return true;
}

// formatWidth shows twice the quantity.
bool parseWidth(const char* text, double* quantity) {
    // The comma operator stores the value and returns true; 0.5 is the value formatWidth shows as
    // OFF.
    if (isWord(text, "OFF")) return *quantity = 0.5, true;
    if (isWord(text, "mono")) return *quantity = 0.0, true;
    if (!readNumber(text, "", quantity)) return false;
    *quantity /= 2.0;
    return true;
}

bool parseDecibels(const char* text, double* quantity) {
    // Both spellings are matched as words because strtod reads "-inf" as minus infinity, which
    // readNumber rejects.
    if (isWord(text, "-inf.", "db") || isWord(text, "-inf", "db")) return *quantity = 0.0, true;
    double db;
    if (!readNumber(text, "db", &db)) return false;
    *quantity = std::pow(10.0, db / 20.0);
    return true;
}

bool parseMilliseconds(const char* text, double* quantity) {
    return readNumber(text, "ms", quantity);
}

bool parseMetres(const char* text, double* quantity) { return readNumber(text, "m", quantity); }

struct TextKind {
    Formatter format;
    Parser parse;
};
constexpr TextKind kTextKinds[] = {
    {formatInteger, parseNumber},
    {formatPercentRounded, parsePercent},
    {formatPercentTruncated, parsePercent},
    {formatPercentHundredths, parsePercent},
    {formatWidth, parseWidth},
    {formatDecibels, parseDecibels},
    {formatMilliseconds, parseMilliseconds},
    {formatMetres, parseMetres},
};
}  // namespace

Parser parserOf(Formatter format) {
    // Compares function addresses, so a formatter not listed in kTextKinds gets null.
    for (const TextKind& kind : kTextKinds)
        if (kind.format == format) return kind.parse;
    return nullptr;
}

}  // namespace kelvoran
