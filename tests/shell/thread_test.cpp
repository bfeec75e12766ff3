// Hosts call from two or three threads at once: audio with automation, the dispatcher,
// the editor. These drive the built library as such a host would and check that nothing
// crashes, hangs, waits or allocates on the audio thread, loses a change, or lets a stored
// value blow up the output. Also built with ThreadSanitizer and AddressSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "engine/program.h"
#include "host.h"
#include "tests/shell/legacy_record.h"

using namespace host;
using kelvoran::KelvoranProgram;
using kelvoran::LegacyProgram;
using Clock = std::chrono::steady_clock;

long threadAllocations();

namespace {

constexpr int kBankSize = 849244, kProgramSize = 9436, kLegacySize = 9560, kLegacyBankSize = 430204;
// Above anything a program of in-range values gives a noise input of 0.5, far below what
// a runaway filter or loop reaches. The loudest found: about 1.3e6, all four equaliser
// bands at +15 dB on one frequency with wet and diffusion gain at full (each band boosts
// the histories that feed the taps and the diffusion); the hostile run reached 5.9e4.
constexpr float kLoudest = 1.0e8f;

int envOr(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

struct Rng {
    uint32_t state;
    uint32_t operator()() { return (state = state * 1664525u + 1013904223u) >> 8; }
    float unit() { return float((*this)() % 100001) / 100000.0f; }
    int below(int n) { return int((*this)() % uint32_t(n)); }
};

// Values hosts send: mostly in range, some just outside, some no number at all.
float wildValue(Rng& r) {
    switch (r.below(12)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return -0.001f;
        case 4: return 1.001f;
        case 5: return 1e30f;
        default: return r.unit();
    }
}

// Fails the whole program when the work it guards makes no progress: a hang would
// otherwise stop the suite until ctest's own time-out.
class Watchdog {
public:
    Watchdog(const char* what, int seconds)
        : guard([this, what, seconds] {
              const auto end = Clock::now() + std::chrono::seconds(seconds);
              while (!done && Clock::now() < end)
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              if (done) return;
              std::fprintf(stderr, "%s: still running after %d s\n", what, seconds);
              std::abort();
          }) {}
    ~Watchdog() {
        done = true;
        guard.join();
    }

private:
    std::atomic<bool> done{false};
    std::thread guard;
};

// The audio side of a host: buffers made beforehand, blocks of any length up to kMaxBlock.
struct AudioSide {
    static constexpr int kMaxBlock = 4096;
    std::vector<float> in[2];
    std::vector<float> out[6];
    float* ins[2];
    float* outs[6];
    float loudest = 0;
    bool finite = true;
    double longestBlock = 0;
    long blocks = 0;
    AudioSide() {
        Rng r{77};
        for (auto& c : in) {
            c.resize(kMaxBlock);
            for (float& x : c) x = r.unit() - 0.5f;
        }
        for (auto& c : out) c.resize(kMaxBlock);
        for (int k = 0; k < 2; ++k) ins[k] = in[k].data();
        for (int k = 0; k < 6; ++k) outs[k] = out[k].data();
    }
    void silence() {
        for (auto& c : in) std::fill(c.begin(), c.end(), 0.0f);
    }
    void block(Instance& p, int n) {
        const auto t0 = Clock::now();
        p.e->processReplacing(p.e, ins, outs, n);
        longestBlock =
            std::max(longestBlock, std::chrono::duration<double>(Clock::now() - t0).count());
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < n; ++j) {
                const float x = out[k][j];
                finite = finite && std::isfinite(x);
                if (std::isfinite(x)) loudest = std::max(loudest, std::fabs(x));
            }
        ++blocks;
    }
};

Bytes fxpChunk(const Bytes& program) {
    // What a host takes from a program file: the record behind the 60-byte header.
    Bytes file(60, 0);
    std::memcpy(file.data(), "CcnK", 4);
    std::memcpy(file.data() + 8, "FPCh", 4);
    std::memcpy(file.data() + 16, "KLvn", 4);
    file.insert(file.end(), program.begin(), program.end());
    return Bytes(file.begin() + 60, file.end());
}

// Every chunk kind a host may hand over, whole and damaged: values outside every range,
// wall counts beyond the record.
struct Chunks {
    Bytes bank, program, damagedBank, damagedProgram, fxp, damagedFxp, legacyProgram, legacyBank;
    explicit Chunks(Instance& factory) {
        bank = factory.chunk(false);
        program = factory.chunk(true);
        Rng r{5};
        damagedBank = bank;
        for (int k = 0; k < 90; ++k) {
            auto p = recordAt<KelvoranProgram>(damagedBank, 4 + k * kProgramSize);
            for (int i = 0; i < 8; ++i)
                p.slot[r.below(47)] = (r.below(2) ? 1.0f : -1.0f) * float(r.below(1000));
            p.slot[r.below(47)] = std::numeric_limits<float>::quiet_NaN();
            if (k % 7 == 0) p.numWalls = k % 2 ? -3 : 100000;
            putRecord(damagedBank, 4 + k * kProgramSize, p);
        }
        damagedProgram = Bytes(damagedBank.begin() + 4 + 3 * kProgramSize,
                               damagedBank.begin() + 4 + 4 * kProgramSize);
        fxp = fxpChunk(
            Bytes(bank.begin() + 4 + 11 * kProgramSize, bank.begin() + 4 + 12 * kProgramSize));
        damagedFxp = fxpChunk(damagedProgram);
        legacyProgram.resize(kLegacySize);
        putRecord(legacyProgram, 0,
                  legacyOf(recordAt<KelvoranProgram>(damagedBank, 4 + 7 * kProgramSize)));
        legacyBank.assign(kLegacyBankSize, 0);
        for (int k = 0; k < 45; ++k)
            putRecord(legacyBank, 4 + k * kLegacySize,
                      legacyOf(recordAt<KelvoranProgram>(bank, 4 + k * kProgramSize)));
    }
};

// The wet and dry sound of the current program from an impulse, both main outputs.
Channels sound(Instance& p, int program) {
    p.selectProgram(program);
    Channels out = p.impulse(8192, 512);
    out.resize(2);
    return out;
}

}  // namespace

// Two threads reloading and switching programs while the block size changes: every
// switch lays the signal path out anew, and two at once freed the same buffers twice.
TEST(HostThreads, ReloadWithBlockSizeChangesAgainstProgramSwitches) {
    const int rounds = envOr("KELVORAN_THREAD_ROUNDS", 150);
    Instance p;
    {
        Watchdog dog("reload against program switches", 600);
        std::thread reloads([&] {
            for (int i = 0; i < rounds; ++i) {
                p.dispatch(effSetBlockSize, 0, i % 2 ? 65536 : 32768);
                p.set(47, 1.0f);
            }
        });
        for (int i = 0; i < rounds; ++i) p.selectProgram(i % 90);
        reloads.join();
    }
    EXPECT_EQ(p.program(), (rounds - 1) % 90);
    Channels out = p.impulse(4096);
    for (float x : out[0]) ASSERT_TRUE(std::isfinite(x));
}

// A reload the host automates arrives on the audio thread while the dispatcher thread loads
// chunks, switches programs and changes the block size: the audio thread goes on at once,
// allocating nothing, and the reload happens between two blocks.
TEST(HostThreads, ReloadAutomatedOnTheAudioThreadNeitherWaitsNorAllocates) {
    const int rounds = envOr("KELVORAN_THREAD_ROUNDS", 150);
    Instance p;
    Chunks chunks(p);
    AudioSide audio;
    std::atomic<bool> stop{false};
    long allocations = -1;
    double longestReload = 0;
    {
        Watchdog dog("reload on the audio thread", 600);
        std::thread audioThread([&] {
            audio.block(p, 256);  // the host's audio thread from now on
            const long before = threadAllocations();
            while (!stop) {
                const auto t0 = Clock::now();
                p.set(47, 1e30f);
                longestReload = std::max(longestReload,
                                         std::chrono::duration<double>(Clock::now() - t0).count());
                audio.block(p, 256);
            }
            allocations = threadAllocations() - before;
        });
        for (int i = 0; i < rounds; ++i) {
            p.setChunk(i % 2 ? chunks.bank : chunks.program, i % 2 == 0);
            p.selectProgram(i * 7 % 90);
            p.dispatch(effSetBlockSize, 0, i % 2 ? 65536 : 32768);
            p.resume();
        }
        stop = true;
        audioThread.join();
    }
    EXPECT_EQ(allocations, 0) << "allocations on the audio thread";
    EXPECT_TRUE(audio.finite);
    // A reload waits for the next block; setParameter itself only notes it.
    EXPECT_LT(longestReload, 2.0) << "seconds in one setParameter (47) on the audio thread";
    std::printf("audio blocks %ld, longest block %.4f s, longest setParameter %.6f s\n",
                audio.blocks, audio.longestBlock, longestReload);

    // The last reload asked for is made at the next block: the tail it cuts is gone.
    p.dispatch(effSetBlockSize, 0, 512);
    p.resume();
    p.impulse(8192);
    audio.silence();
    float ringing = 0;
    std::thread([&] {
        audio.block(p, 256);
        ringing = peak(audio.out[0]);
        p.set(47, 0.0f);
        audio.block(p, 256);
    }).join();
    EXPECT_GT(ringing, 1e-4f) << "the tail sounds before the reload";
    for (int k = 0; k < 2; ++k) EXPECT_LT(peak(audio.out[k], 64, 256), 1e-6f) << k;
}

// Two threads turning equaliser knobs of program 5 at once, then program 0 loaded: it
// sounds as program 0 does in a fresh instance. The hand-over of the band designs once took one writer only
// and, with two, stopped passing any design on for good.
TEST(HostThreads, EqualiserFollowsAProgramLoadAfterTwoThreadsTurnedItsKnobs) {
    const Channels want = [] {
        Instance fresh;
        return sound(fresh, 0);
    }();
    const int trials = envOr("KELVORAN_EQ_TRIALS", 30);
    for (int trial = 0; trial < trials; ++trial) {
        Instance p;
        p.selectProgram(5);
        // Both threads set their knob in the same moments, burst after burst.
        std::atomic<int> arrived{0};
        auto turn = [&](int index, uint32_t seed) {
            Rng r{seed};
            for (int round = 1; round <= 40; ++round) {
                arrived.fetch_add(1);
                while (arrived.load() < 2 * round) std::this_thread::yield();
                for (int i = 0; i < 256; ++i) p.set(index, r.unit());
            }
        };
        std::thread a(turn, 29, 1 + trial), b(turn, 32, 1000 + trial);
        a.join();
        b.join();
        ASSERT_EQ(sound(p, 0), want) << "trial " << trial;
    }
}

// The hostile host: audio with random block sizes and automation of every kind of value,
// a dispatcher thread switching programs, loading chunks and program files, changing rate
// and block size, suspending and resuming, and an editor thread turning knobs, pressing
// commands and copying the state. Afterwards the instance must hold what it was given.
// KELVORAN_HOSTILE_SECONDS keeps the host and editor threads going for that long (the
// long runs under the sanitizers), however many operations that takes.
TEST(HostThreads, HostileHostLeavesEveryProgramAsAFreshInstanceHasIt) {
    const int operations = envOr("KELVORAN_HOSTILE_OPS", 600);
    const int compared = std::clamp(envOr("KELVORAN_HOSTILE_PROGRAMS", 90), 1, 90);
    const int seconds = std::max(envOr("KELVORAN_HOSTILE_SECONDS", 0), 0);
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    auto more = [&](int done, int wanted) { return done < wanted || Clock::now() < deadline; };
    Instance p;
    Chunks chunks(p);
    AudioSide audio;
    std::atomic<bool> stop{false};
    std::atomic<long> automation{0}, hostOps{0}, editorOps{0};
    std::atomic<bool> chunkSizesRight{true};
    const auto started = Clock::now();
    {
        Watchdog dog("hostile host", 1800 + seconds);
        std::thread audioThread([&] {
            Rng r{11};
            while (!stop) {
                for (int i = r.below(4); i > 0; --i, ++automation) p.set(r.below(48), wildValue(r));
                const int n =
                    r.below(8) == 0 ? 1 + r.below(AudioSide::kMaxBlock) : 1 + r.below(600);
                audio.block(p, n);
            }
        });
        std::thread editor([&] {
            Rng r{23};
            const int commands[] = {47, 51, 53, 58, 79, 80};
            for (int i = 0; more(i, 4 * operations); ++i, ++editorOps) {
                switch (r.below(10)) {
                    case 0: p.set(commands[r.below(6)], float(r.below(3))); break;
                    case 1: {
                        Bytes bank = p.chunk(false);
                        if (bank.size() != size_t(kBankSize) || bank[0] != 35)
                            chunkSizesRight = false;
                        break;
                    }
                    case 2:
                        p.get(r.below(48));
                        p.text(effGetParamDisplay, r.below(47));
                        break;
                    case 3: p.set(29, r.unit()), p.set(32, r.unit()); break;
                    default: p.set(r.below(47), wildValue(r)); break;
                }
            }
        });
        Rng r{41};
        const float rates[] = {44100, 48000, 22050, 96000, 0, 1e9f};
        for (int i = 0; more(i, operations); ++i, ++hostOps) {
            switch (r.below(12)) {
                case 0: p.setChunk(chunks.bank, false); break;
                case 1: p.setChunk(chunks.damagedBank, false); break;
                case 2:
                    p.setChunk(r.below(2) ? chunks.program : chunks.damagedProgram, true);
                    break;
                case 3: p.setChunk(r.below(2) ? chunks.fxp : chunks.damagedFxp, true); break;
                case 4:
                    p.setChunk(r.below(2) ? chunks.legacyProgram : chunks.legacyBank,
                               r.below(2) == 0);
                    break;
                case 5: p.setSampleRate(rates[r.below(6)]); break;
                case 6: p.dispatch(effSetBlockSize, 0, 1 + r.below(70000)); break;
                case 7: p.suspend(), p.resume(); break;
                case 8: {
                    Bytes program = p.chunk(true);
                    if (program.size() != size_t(kProgramSize)) chunkSizesRight = false;
                    break;
                }
                default: p.selectProgram(r.below(90)); break;
            }
        }
        editor.join();
        stop = true;
        audioThread.join();
    }
    const double minutes = std::chrono::duration<double>(Clock::now() - started).count() / 60.0;
    std::printf(
        "hostile host: %ld host, %ld editor, %ld automation operations, %ld blocks in %.2f min; "
        "loudest sample %g, longest block %.4f s\n",
        hostOps.load(), editorOps.load(), automation.load(), audio.blocks, minutes, audio.loudest,
        audio.longestBlock);
    EXPECT_TRUE(audio.finite);
    EXPECT_LT(audio.loudest, kLoudest);
    EXPECT_LT(audio.longestBlock, 5.0) << "seconds in one block";
    EXPECT_TRUE(chunkSizesRight);

    // No change lost: what the host reads back is what the stored program holds.
    const Bytes current = p.chunk(true);
    const auto record = recordAt<KelvoranProgram>(current, 0);
    const int slotOf[47] = {2,  3,  4,  5,  33, 34, 6,  7,  16, 17, 18, 19, 20, 21, 25, 24,
                            22, 23, 30, 29, 31, 32, 26, 27, 0,  35, 36, 37, 38, 39, 40, 41,
                            42, 43, 44, 45, 46, 1,  9,  10, 11, 12, 13, 14, 15, 8,  28};
    for (int i = 0; i < 47; ++i) EXPECT_EQ(p.get(i), record.slot[slotOf[i]]) << "parameter " << i;

    // Given the factory bank again at the host's usual settings, every program sounds as
    // in a fresh instance, bit for bit.
    p.setSampleRate(44100);
    p.dispatch(effSetBlockSize, 0, 512);
    p.resume();
    Instance fresh;
    ASSERT_EQ(p.setChunk(chunks.bank, false), 1);
    for (int k = 0; k < 90; k += 90 / compared)
        EXPECT_EQ(sound(p, k), sound(fresh, k)) << "program " << k;
}
