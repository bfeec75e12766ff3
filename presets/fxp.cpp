/*
 * Saves and loads program files as a 60-byte header of big-endian fields followed by the raw
 * program record. Saving builds the whole image in memory and writes it in one call. Loading first
 * reads into a local buffer, then takeProgramImage lays the bytes over the record and bounds it
 * with makeProgramSafe and holdToParameterRanges. Both directions name the file through fxpPath.
 */
#include "presets/fxp.h"

#include <cstdio>
#include <cstring>

#include "engine/params.h"

namespace kelvoran {

namespace {

// Most significant byte first, so a value of 1 is stored as 00 00 00 01.
void putBigEndian(unsigned char* at, uint32_t value) {
    at[0] = uint8_t(value >> 24), at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8), at[3] = uint8_t(value);
}

}  // namespace

std::string cutExtension(const std::string& path) {
    const size_t n = path.size();
    // Example: "x.wav" has n = 5 and path[1] is '.', giving "x".
    if (n > 4 && path[n - 4] == '.') return path.substr(0, n - 4);
    return path;
}

std::string fxpPath(const std::string& chosen) { return cutExtension(chosen) + ".fxp"; }

void buildFxpImage(const KelvoranProgram& program, unsigned char (&image)[kFxpFileSize]) {
    // Only the header is cleared, because the record part is fully overwritten below. The clearing
    // also leaves zero padding after the name in bytes 28 to 55.
    std::memset(image, 0, kFxpHeaderSize);
    std::memcpy(image, "CcnK", 4);
    // The size counts every byte after this field and the tag before it.
    putBigEndian(image + 4, kFxpFileSize - 8);
    std::memcpy(image + 8, "FPCh", 4);
    putBigEndian(image + 12, 1);  // format version
    std::memcpy(image + 16, kEffectIdChars, 4);
    putBigEndian(image + 20, 1);  // effect version
    putBigEndian(image + 24, 1);  // parameter count field
    // The name as plain text, whatever characters it holds, at most 27 of them.
    std::memcpy(image + 28, program.name, strnlen(program.name, kNameSize - 1));
    putBigEndian(image + 56, sizeof(KelvoranProgram));
    std::memcpy(image + kFxpHeaderSize, &program, sizeof(KelvoranProgram));
}

bool saveProgramFile(const KelvoranProgram& program, const std::string& chosen) {
    unsigned char image[kFxpFileSize];
    buildFxpImage(program, image);
    const std::string path = fxpPath(chosen);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The close result is checked too, since buffered bytes can fail to reach the file only when
    // it is closed.
    const bool written = std::fwrite(image, 1, kFxpFileSize, f) == size_t(kFxpFileSize);
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    std::remove(path.c_str());  // a cut-off file would load as a damaged program
    return false;
}

long readProgramFile(const std::string& chosen, unsigned char* image) {
    FILE* f = std::fopen(fxpPath(chosen).c_str(), "rb");
    if (!f) return -1;
    const size_t got = std::fread(image, 1, kFxpFileSize, f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A short read without an error returns its count, and takeProgramImage then handles the short
    // image.
    return failed ? -1 : long(got);
}

bool takeProgramImage(KelvoranProgram& program, const unsigned char* image, size_t size) {
    if (size <= size_t(kFxpHeaderSize)) return false;
    if (size > size_t(kFxpFileSize)) size = kFxpFileSize;
    // Example: a 100-byte image replaces only the first 40 bytes of the record.
    std::memcpy(&program, image + kFxpHeaderSize, size - kFxpHeaderSize);
    makeProgramSafe(program);
    holdToParameterRanges(program);
    return true;
}

bool loadProgramFile(KelvoranProgram& program, const std::string& chosen) {
    // Read whole before anything changes, so that a failing read leaves the program as it was.
    unsigned char image[kFxpFileSize];
    const long got = readProgramFile(chosen, image);
    return got >= 0 && takeProgramImage(program, image, size_t(got));
}

}  // namespace kelvoran
