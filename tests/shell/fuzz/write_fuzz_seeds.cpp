// Writes valid stored state of every kind, in each fuzzer's input form, into
// <folder>/chunks, <folder>/fxp, <folder>/lv2 and <folder>/clap: the factory bank and a
// program as chunks, both earlier layouts, program files of several factory programs, and
// the LV2 and CLAP fuzzers' forms of whole, valid state on several programs.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "presets/factory.h"
#include "presets/fxp.h"
#include "shell/effect_vst.h"
#include "tests/shell/legacy_record.h"

using namespace kelvoran;

namespace {

bool write(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The chunk fuzzer's raw form: kind byte (4 bank, 5 program), program byte, the block.
std::vector<unsigned char> chunkInput(unsigned char kind, unsigned char program, const void* block,
                                      size_t size) {
    std::vector<unsigned char> input = {kind, program};
    const auto* b = static_cast<const unsigned char*>(block);
    input.insert(input.end(), b, b + size);
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fuzz_seeds <folder>\n");
        return 2;
    }
    const std::string root = argv[1], chunks = root + "/chunks", fxp = root + "/fxp",
                      lv2 = root + "/lv2", clap = root + "/clap";
    for (const std::string& d : {root, chunks, fxp, lv2, clap}) mkdir(d.c_str(), 0755);
    auto bank = std::make_unique<BankImage>();
    std::memset(bank.get(), 0, sizeof(BankImage));
    bank->header.version = kBankVersion;
    fillFactoryBank(*bank);

    bool ok = write(chunks + "/bank", chunkInput(4, 0, bank.get(), sizeof(BankImage)));
    ok &=
        write(chunks + "/program", chunkInput(5, 17, &bank->programs[17], sizeof(KelvoranProgram)));
    const LegacyProgram legacy = legacyOf(bank->programs[40]);
    ok &= write(chunks + "/legacy_program", chunkInput(5, 3, &legacy, sizeof legacy));
    std::vector<unsigned char> legacyBank(4 + 45 * sizeof(LegacyProgram));
    for (int k = 0; k < 45; ++k) {
        const LegacyProgram l = legacyOf(bank->programs[k]);
        std::memcpy(legacyBank.data() + 4 + k * sizeof l, &l, sizeof l);
    }
    ok &= write(chunks + "/legacy_bank", chunkInput(4, 60, legacyBank.data(), legacyBank.size()));

    for (int k : {0, 9, 33, 58, 89}) {
        unsigned char image[kFxpFileSize];
        buildFxpImage(bank->programs[k], image);
        ok &= write(fxp + "/program_" + std::to_string(k),
                    std::vector<unsigned char>(image, image + kFxpFileSize));
        // A short file: only the start of the record.
        ok &= write(fxp + "/short_" + std::to_string(k),
                    std::vector<unsigned char>(image, image + 1000));
    }
    // LV2: the version and preferences there, the program as a present or legacy chunk,
    // on either plug-in, no port values. CLAP: the plug-in's own state of the program.
    for (int k : {0, 9, 33, 58, 89}) {
        const auto program = static_cast<unsigned char>(k);
        for (unsigned char form : {0x2A, 0x2B, 0x3A})
            ok &= write(lv2 + "/state_" + std::to_string(form) + "_" + std::to_string(k),
                        {form, program, 1, 0xFF});
        ok &= write(clap + "/state_" + std::to_string(k), {0, program});
    }
    if (!ok) std::fprintf(stderr, "write_fuzz_seeds: cannot write into %s\n", root.c_str());
    return ok ? 0 : 1;
}
