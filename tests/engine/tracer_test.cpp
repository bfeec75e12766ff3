/*
 * Tests the ray tracer and the tap renderer on two kinds of room: an open field with one source
 * and the listener, where single rays are stepped and checked against worked distances, and a
 * four-wall bathroom program. A trace fills each RayTap's new gains, delay and low-pass values;
 * commitTaps makes them current; and rendering cross-fades from the current set to the new one by
 * fadeStep per sample. Further tests compare the wall search with a plain loop, a room re-traced
 * after edits with a fresh one, several block sizes with one another, and the vector lane kernels
 * with the plain per-tap renderer.
 */
#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <cstring>

#include "tests/engine/fixture.h"

using namespace kelvoran;
using namespace kelvoran::test;

namespace {
// The four walls and values of the factory bathroom.
void bathroom(KelvoranProgram& p) {
    // Normalised values for every named slot. Source 1 at x 0.48 and the listener at 0.5 sit 1 m
    // apart on the 50 m field, which the impulse test relies on.
    const std::pair<Slot, float> values[] = {
        {parStereoOnOff, 1},   {parReverseOnOff, 0},  {parGain, 0.45f},
        {parDryOut, 0.46f},    {parAbsorb, 0.575f},   {parHiCut, 0.53f},
        {parAbsorbAir, 0.3f},  {parHiCutAir, 0.245f}, {parNumRays, 0.23f},
        {parSpeakerIn1, 0},    {parSpeakerIn2, 1},    {parSpeakerOut1, 0},
        {parSpeakerOut2, 1},   {parSpeakerOut3, -1},  {parSpeakerOut4, -1},
        {parSpeakerOut5, -1},  {parEarsX, 0.5f},      {parEarsY, 0.5f},
        {parSource1X, 0.48f},  {parSource1Y, 0.5f},   {parSource2X, 0.52f},
        {parSource2Y, 0.5f},   {parHeadAngle, 0.5f},  {parDiffusion, 0.658333f},
        {parScale, 0.5f},      {parPreDelay, 0.5f},   {parPanX, 0.5f},
        {parPanY, 0.5f},       {parSurround, 0},      {parDiffMod, 0.58f},
        {parDiffSize, 0.625f}, {parDiffWidth, 0.5f},  {parBend, 0.5f},
        {parScatter, 0},       {parHeight, 0.06f},    {parEQfreq1, 0.1f},
        {parEQgain1, 0.19f},   {parEQwide1, 0.21f},   {parEQfreq2, 0.33f},
        {parEQgain2, 0.5f},    {parEQwide2, 0.2f},    {parEQfreq3, 0.66f},
        {parEQgain3, 0.5f},    {parEQwide3, 0.3f},    {parEQfreq4, 0.5f},
        {parEQgain4, 0.575f},  {parEQwide4, 0.2f},
    };
    for (auto [slot, v] : values) p.slot[slot] = v;
    p.numWalls = 0;
    // Four walls close a 10 by 8 box from (20,20) to (30,28), and each wall shares its ends with
    // its neighbours.
    AddWall(p, 30, 28, 20, 28);
    AddWall(p, 30, 28, 30, 20);
    AddWall(p, 30, 20, 20, 20);
    AddWall(p, 20, 20, 20, 28);
    std::strcpy(p.name, "Production: Bathroom");
}

std::unique_ptr<ReverbEngine> bathroomEngine(float rate = 44100.0f) {
    auto e = std::make_unique<ReverbEngine>();
    bathroom(e->programs[3]);
    // Loads program 3 into the engine at the given sample rate.
    switchProgram(*e, 3, rate);
    return e;
}

// An empty room with one source and the listener; the ray table is rebuilt, committed,
// and the cursor is at ray 0, so tests can step rays one segment at a time.
std::unique_ptr<ReverbEngine> openField(float rays, float sx, float sy, float ex, float ey) {
    auto e = makeEngine();
    // Parameter 24 at 0 gives the mono layout that MonoAndStereoLayouts checks; at 1 it gives
    // stereo pairs.
    e->applyParameter(24, 0.0f);
    e->applyParameter(45, rays);
    e->applyParameter(10, sx), e->applyParameter(11, sy);
    e->applyParameter(8, ex), e->applyParameter(9, ey);
    e->applyParameter(4, 0.0f);  // no scatter
    e->applyParameter(5, 0.0f);  // no height
    // trace(-1) rebuilds the ray table, and commitTaps makes its taps current before the cursor
    // goes back to ray 0.
    e->trace(-1);
    e->commitTaps();
    e->rayCursor = 0;
    return e;
}

bool audible(const RayTap& t) {
    // A tap counts as heard when any of its first four new gains is positive.
    return t.newGain[0] + t.newGain[1] + t.newGain[2] + t.newGain[3] > 0;
}
}  // namespace

TEST(RayTable, MonoAndStereoLayouts) {
    auto e = openField(0.0f, 0.5f, 0.4f, 0.5f, 0.5f);
    // Ray parameter 0 in the mono layout gives 16 rays spaced 22.5 degrees (pi/8) apart, with ray
    // 0 along +y and ray 4 along +x.
    ASSERT_EQ(e->numTaps, 16);
    EXPECT_EQ(e->taps[0].emitDirX, 0.0f);
    EXPECT_EQ(e->taps[0].emitDirY, 1.0f);
    EXPECT_NEAR(e->taps[4].emitDirX, 1.0f, 1e-6f);
    EXPECT_NEAR(e->taps[4].emitDirY, 0.0f, 1e-6f);
    EXPECT_NEAR(std::atan2(e->taps[1].emitDirX, e->taps[1].emitDirY), M_PI / 8, 1e-6);
    EXPECT_NEAR(e->rayStepCos, std::cos(M_PI / 8), 1e-6);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(e->taps[i].newHistory, e->history1);
        // Every ray's fade step lies between 0.00005 and 0.00015 per sample.
        EXPECT_GE(e->taps[i].fadeStep, 0.00005f);
        EXPECT_LE(e->taps[i].fadeStep, 0.00015f);
    }

    e->applyParameter(24, 1.0f);
    e->trace(-1);
    // In stereo the 16 taps pair into 8 rays 45 degrees apart. The two taps of a pair share
    // direction, ray index and fade step, but read different histories and sources.
    for (int i = 0; i < 16; i += 2) {
        const RayTap &a = e->taps[i], &b = e->taps[i + 1];
        EXPECT_EQ(a.rayIndex, float(i));
        EXPECT_EQ(b.rayIndex, float(i));
        EXPECT_EQ(a.emitDirX, b.emitDirX);
        EXPECT_EQ(a.fadeStep, b.fadeStep);
        EXPECT_EQ(a.newHistory, e->history1);
        EXPECT_EQ(b.newHistory, e->history2);
        EXPECT_EQ(a.source, &e->source1X);
        EXPECT_EQ(b.source, &e->source2X);
        EXPECT_NEAR(a.emitDirX, std::sin(i / 2 * M_PI / 4), 1e-6);
        EXPECT_NEAR(a.emitDirY, std::cos(i / 2 * M_PI / 4), 1e-6);
        EXPECT_EQ(a.pending, 1) << "the old taps fade out before the new table traces";
    }
    EXPECT_NEAR(e->rayStepCos, std::cos(M_PI / 4), 1e-6);
}

TEST(Tracer, DirectCaptureFiveMetresAway) {
    auto e = openField(0.0f, 0.5f, 0.4f, 0.5f, 0.5f);  // source (25, 20), listener (25, 25)
    e->trace(0);
    const RayTap& t = e->taps[0];
    ASSERT_EQ(t.pending, 1);
    ASSERT_TRUE(audible(t));
    // Samples per metre: 44100 times 1/340 s is about 129.7, so 5 m gives 648.5 samples, and with
    // no pre-delay a delay of -648.
    float spm = 44100.0f * 0.0029411765f;
    float pre = 44100.0f * 0.0f * 0.001f;
    EXPECT_EQ(t.newDelay, -int(5.0f * 1.0f * spm + pre));
    EXPECT_EQ(t.hasFirstHit, 0);
    // The neighbours at 22.5 degrees pass 1.91 m off, just outside their capture radius of
    // 1.90 m; ray 15 is the last to compute it.
    float c = e->rayStepCos, s = e->rayStepSin;
    // L is ray 15's projection of the 5 m to the listener, 5 cos(22.5 deg) = 4.62. The gap between
    // two rays one step apart at that distance is 2L sin(11.25 deg) = 1.80, and adding 0.1 gives
    // 1.90.
    float L = e->taps[15].emitDirY * 5.0f + e->taps[15].emitDirX * 0.0f;
    float expected = std::sqrt((L - L * c) * (L - L * c) + (L * s) * (L * s)) + 0.1f;
    EXPECT_FLOAT_EQ(e->captureRadius, expected);
    // Rays 1 and 15 pass 5 sin(22.5 deg) = 1.91 m from the listener, just outside 1.90, so neither
    // is heard.
    EXPECT_FALSE(audible(e->taps[1]));
    EXPECT_FALSE(audible(e->taps[15]));
}

// The ray display draws a path's counted segments: a ray leaving the room counts its
// last one, 1200 long; a caught ray ends at the listener.
TEST(Tracer, DisplayPathsCountTheWayOutAndTheWayToTheListener) {
    auto e = openField(0.0f, 0.5f, 0.4f, 0.5f, 0.5f);  // source (25, 20), listener (25, 25)
    e->trace(0);
    const RayPath& caught = e->rayPaths[0];
    ASSERT_EQ(caught.numSegments, 1);
    // The caught ray's single segment is the 5 m path, stored eight times longer as 40.
    EXPECT_FLOAT_EQ(caught.length[0], 5.0f * 8.0f);
    const RayPath& gone = e->rayPaths[4];
    ASSERT_EQ(gone.numSegments, 1);
    // Ray 4 leaves along +x in a room with no walls, so its one segment has the fixed exit length
    // and starts at the source's x of 25.
    EXPECT_EQ(gone.length[0], 1200.0f);
    EXPECT_EQ(gone.point[0][0], 25.0f);
}

TEST(Tracer, SourceOnTheListenerGivesOnlyDirectTaps) {
    auto e = makeEngine();
    e->appendWall(10, 10, 40, 10), e->appendWall(40, 10, 40, 40);
    e->appendWall(40, 40, 10, 40), e->appendWall(10, 40, 10, 10);
    e->applyParameter(24, 0.0f);
    e->applyParameter(10, 0.5f), e->applyParameter(11, 0.5f);
    e->applyParameter(14, 0.6f);  // +100 ms
    // The first trace and commit settle the table; the second trace fills the new values checked
    // below.
    e->trace(4096);
    e->commitTaps();
    e->trace(4096);
    // Pre-delay parameter 0.6 means +100 ms, which is 4410 samples at 44.1 kHz. A source on the
    // listener gives each ray a zero-length direct path, so every delay is just -4410.
    int pre = int(44100.0f * 100.0f * 0.001f);
    for (int i = 0; i < e->numTaps; ++i) {
        const RayTap& t = e->taps[i];
        ASSERT_TRUE(audible(t)) << i;
        EXPECT_EQ(t.newDelay, -pre);
        EXPECT_EQ(t.hasFirstHit, 0);
    }
    e->applyParameter(14, 0.4f);  // negative pre-delay, reverse off: every ray ends silent
    e->trace(4096);
    e->commitTaps();
    e->trace(4096);
    for (int i = 0; i < e->numTaps; ++i) EXPECT_FALSE(audible(e->taps[i]));
}

TEST(Tracer, PreDelayZeroRemovesEveryTapBeforeHalfASecond) {
    auto count = [](float preDelay) {
        auto e = makeEngine();
        e->appendWall(10, 10, 40, 10), e->appendWall(40, 10, 40, 40);
        e->appendWall(40, 40, 10, 40), e->appendWall(10, 40, 10, 10);
        e->applyParameter(2, 0.0f);  // no wall absorption: long paths survive
        e->applyParameter(14, preDelay);
        // A budget of 30000 lets rays bounce long enough to reach late taps.
        e->trace(4096), e->commitTaps(), e->trace(30000);
        int n = 0;
        for (int i = 0; i < e->numTaps; ++i) {
            if (!audible(e->taps[i])) continue;
            EXPECT_LE(e->taps[i].newDelay, 0);
            ++n;
        }
        return n;
    };
    // Pre-delay parameter 0.5 adds nothing, while 0 drops taps earlier than half a second, so
    // fewer taps are heard.
    int normal = count(0.5f), early = count(0.0f);
    EXPECT_GT(normal, 0);
    EXPECT_LT(early, normal);
}

TEST(Tracer, AnUncaughtPassKeepsItsDistanceOnThePath) {
    // Ray 0 goes up from (25, 10) past the listener at (26, 20) and meets the wall y = 30.
    auto e = openField(1.0f, 0.5f, 0.2f, 0.52f, 0.4f);
    // Source (25,10) and listener (26,20): ray 0 passes 1 m from the listener, outside the capture
    // radius, and meets this wall after 20 m.
    e->appendWall(0, 30, 50, 30);
    e->trace(0);
    const RayTap& t = e->taps[0];
    ASSERT_EQ(t.pending, 0);
    EXPECT_EQ(t.lastWall, 0);
    EXPECT_FLOAT_EQ(t.pathLength, 10.0f + 20.0f) << "g = 10 stays on top of the 20 m to the wall";
    EXPECT_EQ(t.posY, 30.0f);
    EXPECT_EQ(t.dirX, 0.0f) << "no scatter: exactly specular";
    EXPECT_EQ(t.dirY, -1.0f);
    // Without scatter the reflection scales the amplitude by exactly the wall absorption factor.
    EXPECT_EQ(t.amplitude, e->wallAbsorb) << "no scatter factor";
    EXPECT_EQ(t.firstHitY, 30.0f);
    EXPECT_EQ(t.firstDirY, -20.0f);
}

TEST(Tracer, ScatterTurnsAndHeightLengthensEveryReflection) {
    auto e = openField(1.0f, 0.5f, 0.2f, 0.9f, 0.9f);
    e->appendWall(0, 30, 50, 30);
    e->applyParameter(4, 1.0f);
    e->applyParameter(5, 1.0f);
    // Two full traces, each with a commit, settle the table before the serial change below makes
    // ray 0 start again.
    e->trace(-1), e->commitTaps(), e->trace(4096), e->commitTaps();
    e->rayCursor = 0;
    e->applyParameter(7, 0.0f);  // new serial: rays restart
    e->trace(0);
    const RayTap& t = e->taps[0];
    // Scatter turns the reflection away from the exact specular direction (0, -1). Height
    // lengthens the path beyond the 20 m to the wall, within a bound of 60.
    EXPECT_NE(t.dirX, 0.0f);
    EXPECT_GT(t.pathLength, 20.0f);
    EXPECT_LE(t.pathLength, 60.0f);
}

TEST(Tracer, FixedRoomGivesIdenticalTapsAndOutputForAnyBlockSize) {
    auto in1 = noise(12000, 11), in2 = noise(12000, 12);
    std::unique_ptr<ReverbEngine> reference;
    Rendered first;
    // Block size 4096 renders first and becomes the reference, and every other size must match its
    // taps and output exactly. So nothing in the tracer's progress may depend on how the samples
    // are split into blocks.
    for (int block : {4096, 1, 37, 64, 512}) {
        auto e = bathroomEngine();
        Rendered r = render(*e, in1, in2, block);
        if (!reference) {
            first = r;
            reference = std::move(e);
            continue;
        }
        ASSERT_EQ(e->numTaps, reference->numTaps);
        for (int i = 0; i < e->numTaps; ++i) {
            const RayTap &a = e->taps[i], &b = reference->taps[i];
            ASSERT_EQ(a.curDelay, b.curDelay) << block << " tap " << i;
            ASSERT_EQ(std::memcmp(a.curGain, b.curGain, sizeof a.curGain), 0) << block;
            ASSERT_EQ(a.curLowpassCoef, b.curLowpassCoef) << block;
        }
        ASSERT_EQ(r.left, first.left) << "block " << block;
        ASSERT_EQ(r.right, first.right) << "block " << block;
    }
}

// The wall search against a plain loop over the walls, operation for operation: the same
// wall, distance and point. Corners on a coarse grid make walls meet at their ends and
// probes pass exactly through corners, where two walls tie; one wall is given twice.
TEST(Tracer, WallSearchFindsWhatAPlainLoopOverTheWallsFinds) {
    uint32_t r = 5;
    // Values are multiples of 2.5 from 0 to 37.5, so walls share ends and rays aim at corners.
    auto grid = [&] { return float((r = r * 1664525u + 1013904223u) >> 28) * 2.5f; };
    auto plain = [](const Room& room, int skip, float px, float py, float rx, float ry, float& best,
                    float& hx, float& hy) {
        int hit = -1;
        for (int i = 0; i < room.numWalls; ++i) {
            const Wall& w = room.walls[i];
            // denom is the cross product of wall and ray. s is the hit's position along the wall
            // and t its position along the ray; both lie in [0, 1] for a hit, and d2 is the
            // squared distance from the start.
            const float denom = w.dx * ry - w.dy * rx;
            const float qx = w.x1 - px, qy = w.y1 - py;
            const float s = (qy * rx - qx * ry) / denom, t = (qy * w.dx - qx * w.dy) / denom;
            const float ox = t * rx, oy = t * ry, d2 = ox * ox + oy * oy;
            // d2 > 0 excludes a start on the wall itself. The strict d2 < best keeps the earlier
            // of two walls at the same distance, and nearestWall must follow the same tie rule.
            if (std::fabs(denom) >= 1e-10f && s >= 0 && s <= 1 && t >= 0 && t <= 1 && d2 > 0 &&
                i != skip && d2 < best)
                best = d2, hit = i, hx = px + ox, hy = py + oy;
        }
        return hit;
    };
    int hits = 0, ties = 0;
    for (int n = 1; n <= 41; n += 4) {
        Room room{};
        room.numWalls = n;
        for (int i = 0; i < n; ++i) {
            Wall& w = room.walls[i];
            w.x1 = grid(), w.y1 = grid(), w.x2 = grid(), w.y2 = grid();
            // For n > 2 the last wall copies wall 1, so those two always tie.
            if (i == n - 1 && n > 2) w = room.walls[1];
            w.dx = w.x2 - w.x1, w.dy = w.y2 - w.y1;
        }
        WallLanes lanes;
        lanes.fill(room);
        for (int ray = 0; ray < 400; ++ray) {
            // Odd rays start on grid points and even rays 0.3 off them, so both exact and nearby
            // starts are covered.
            const float px = grid() + (ray % 2 ? 0.0f : 0.3f), py = grid();
            float rx = grid() - px, ry = grid() - py;  // towards a grid point, often a corner
            // Scaling every ray to length 80 lets t in [0, 1] span the whole 37.5 square.
            const float scale = 80.0f / std::max(std::sqrt(rx * rx + ry * ry), 1e-3f);
            rx *= scale, ry *= scale;
            // Every third ray skips one wall, as a ray just reflected off that wall would.
            const int skip = ray % 3 ? -1 : ray % n;
            float b1 = 1e11f, x1 = 0, y1 = 0, b2 = 1e11f, x2 = 0, y2 = 0;
            const int a = nearestWall(lanes, skip, px, py, rx, ry, b1, x1, y1);
            const int b = plain(room, skip, px, py, rx, ry, b2, x2, y2);
            ASSERT_EQ(a, b) << n << " walls, ray " << ray;
            // The distance and the hit point must match to the bit, not just the chosen wall.
            ASSERT_EQ(std::bit_cast<uint32_t>(b1), std::bit_cast<uint32_t>(b2));
            ASSERT_EQ(std::bit_cast<uint32_t>(x1), std::bit_cast<uint32_t>(x2));
            ASSERT_EQ(std::bit_cast<uint32_t>(y1), std::bit_cast<uint32_t>(y2));
            hits += b >= 0;
            float bt = b2, xt, yt;  // a later wall at the same distance?
            // A later wall that a single-wall plain search hits at the same distance counts as a
            // tie that the first-wall rule decided.
            for (int i = b + 1; b >= 0 && i < n; ++i) {
                float bi = 1e11f;
                Room one{};
                one.numWalls = 1, one.walls[0] = room.walls[i];
                ties += plain(one, -1, px, py, rx, ry, bi, xt, yt) == 0 && bi == bt && i != skip;
            }
        }
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(ties, 20) << "the grid should make walls tie";
}

// Once every ray is traced, a trace call skips its steps; the cursor must still move as
// the steps would have moved it, or the next edit re-traces the rays in another order and
// the room sounds different from then on.
TEST(Tracer, ASettledRoomMovesTheCursorAsTheStepsWould) {
    auto e = bathroomEngine();
    // Two large traces around a commit leave every ray traced for the current room.
    e->trace(1 << 16);
    e->commitTaps();
    e->trace(1 << 16);
    const int n = e->numTaps;
    for (int budget : {1, 8, 3, 0}) {
        const int before = e->rayCursor;
        e->trace(budget);
        // Each unit of budget is 32 ray steps, and budget 0 still counts as 32; for example,
        // budget 3 moves a cursor at 10 to (10 + 96) mod n.
        const long steps = budget == 0 ? 32 : budget * 32L;
        EXPECT_EQ(e->rayCursor, int((before + steps) % n)) << "budget " << budget;
    }
    e->applyParameter(2, 0.4f);  // a new absorption: every ray traced again
    const int before = e->rayCursor;
    e->trace(1);
    int traced = 0;
    // Taps traced since the edit carry the new roomSerial.
    for (int i = 0; i < n; ++i) traced += e->taps[i].traceSerial == e->roomSerial;
    EXPECT_GT(traced, 0) << "an edit ends the settled state";
    EXPECT_EQ(e->rayCursor, int((before + 32) % n));
}

// A re-trace after an edit must find what a fresh engine finds in the edited room, whatever
// the tracer kept from the room before: edits that leave the rays' paths alone, edits that
// move them, and edits of the walls themselves, one after the other on one engine. A silent
// tap keeps the delay it had, so delays are compared where the tap is heard.
TEST(Tracer, ARoomTracedAfterEditsIsTheRoomAFreshEngineTraces) {
    using Edit = void (*)(ReverbEngine&);
    const std::pair<const char*, Edit> edits[] = {
        {"absorption", [](ReverbEngine& e) { e.applyParameter(2, 0.4f); }},
        {"listener", [](ReverbEngine& e) { e.applyParameter(8, 0.47f); }},
        {"height", [](ReverbEngine& e) { e.applyParameter(5, 0.3f); }},
        {"a wall added", [](ReverbEngine& e) { e.appendWall(22, 21, 29, 27); }},
        {"that wall moved",
         [](ReverbEngine& e) { e.removeWall(e.numWalls - 1), e.appendWall(23, 21, 29, 26); }},
        {"a wall removed", [](ReverbEngine& e) { e.removeWall(0); }},
        {"source", [](ReverbEngine& e) { e.applyParameter(10, 0.46f); }},
        {"scatter", [](ReverbEngine& e) { e.applyParameter(4, 0.2f); }},
    };
    auto traceFully = [](ReverbEngine& e) {
        // Four rounds of large traces, each followed by a commit, so every ray is traced and
        // committed after the last change.
        for (int round = 0; round < 4; ++round) e.trace(1 << 16), e.commitTaps();
    };
    auto edited = bathroomEngine();
    traceFully(*edited);
    for (size_t n = 0; n < std::size(edits); ++n) {
        SCOPED_TRACE(edits[n].first);
        edits[n].second(*edited);
        // Edits made through these calls leave roomSerial alone, so the test bumps it after each
        // one.
        ++edited->roomSerial;  // as the editor counts a wall edit
        traceFully(*edited);
        auto fresh = bathroomEngine();
        // The fresh engine replays every edit so far, in order, so it reaches the same room
        // without any earlier tracing.
        for (size_t m = 0; m <= n; ++m) edits[m].second(*fresh);
        traceFully(*fresh);
        ASSERT_EQ(fresh->numWalls, edited->numWalls);
        int heard = 0;
        for (int i = 0; i < fresh->numTaps; ++i) {
            const RayTap &a = edited->taps[i], &b = fresh->taps[i];
            ASSERT_EQ(std::memcmp(a.curGain, b.curGain, sizeof a.curGain), 0) << "tap " << i;
            if (a.curGain[0] + a.curGain[1] > 0) {
                ASSERT_EQ(a.curDelay, b.curDelay) << "tap " << i;
            }
            // The low-pass coefficient is compared by its bits, so even a different NaN or sign of
            // zero fails.
            ASSERT_EQ(std::bit_cast<uint32_t>(a.curLowpassCoef),
                      std::bit_cast<uint32_t>(b.curLowpassCoef))
                << "tap " << i;
            heard += a.curGain[0] > 0;
        }
        EXPECT_GT(heard, 10);
    }
}

TEST(TapRenderer, CrossFadeFromTheExample) {
    auto e = bathroomEngine();
    auto in = noise(512);
    render(*e, in, in, 512);  // rebuild: everything committed and settled
    RayTap& t = e->taps[0];
    ASSERT_EQ(t.pending, 0);
    t.fadeStep = 0.0001f;
    // A fade of 1 with step 0.0001 falls linearly, so after 512 samples it is 1 - 0.0512 = 0.9488.
    t.fade = 1;
    t.newLowpassState = 1e-20f;
    t.pending = 1;
    render(*e, in, in, 512);
    EXPECT_NEAR(t.fade, 0.9488f, 1e-4f);
    int block = 1;
    while (t.pending && block < 40) render(*e, in, in, 512), ++block;
    // Reaching zero takes 10000 samples, about 19.5 blocks of 512, so pending clears during block
    // 20.
    EXPECT_EQ(block, 20);
}

TEST(TapRenderer, ReverseReadsMirroredAboutTheBase) {
    auto e = makeEngine();
    e->applyParameter(0, 0.0f), e->applyParameter(17, 0.0f), e->applyParameter(1, 0.0f);
    e->applyParameter(24, 0.0f);
    auto in = noise(4096);
    render(*e, in, in, 4096);
    e->applyParameter(37, 1.0f);
    RayTap& t = e->taps[0];
    t.pending = 0;
    t.curHistory = e->history1;
    // With delay -100 and base -300, the tap reads at writePos - 200 + j, the base minus the
    // delay, moving forward through the history.
    t.curDelay = -100;
    t.curLowpassCoef = 1;
    for (float& g : t.curGain) g = 0;
    t.curGain[0] = t.curGain[1] = 1;
    e->reverseBase = -300;
    std::vector<float> zero(64, 0.0f);
    int p = e->writePos;
    Rendered r = render(*e, zero, zero, 64);
    for (int j = 0; j < 64; ++j)
        EXPECT_NEAR(r.left[j], e->history1[(p - 200 + j) & kHistoryMask], 1e-6f) << j;
}

TEST(Sound, BathroomImpulseStartsAtTheDirectPathAndDecays) {
    auto e = bathroomEngine();
    e->applyParameter(1, 0.0f);  // wet only
    const int n = 44100;
    std::vector<float> impulse(n, 0.0f);
    impulse[0] = 1.0f;
    Rendered r = render(*e, impulse, impulse, 512);
    int first = 0;
    while (first < n && std::fabs(r.left[first]) < 1e-4f) ++first;
    // Source 1 sits 1 m from the listener: 1 m * scale 1 at 340 m/s.
    int direct = int(44100.0f * 0.0029411765f);
    // 44100/340 is about 129.7, so the first sample above 1e-4 must land within 2 of 129.
    EXPECT_NEAR(first, direct, 2);
    auto rms = [&](int from, int len) {
        double s = 0;
        for (int j = from; j < from + len; ++j) s += double(r.left[j]) * r.left[j];
        return std::sqrt(s / len);
    };
    // Windows of 2205 samples, 50 ms each, starting at 0, 100 and 500 ms.
    double early = rms(0, 2205), mid = rms(4410, 2205), late = rms(22050, 2205);
    EXPECT_GT(early, mid);
    EXPECT_GT(mid, late);
    EXPECT_GT(late, 0.0);
    EXPECT_GT(early, 20 * late);
    for (float x : r.left) ASSERT_TRUE(std::isfinite(x));
}

TEST(Sound, MovingAWallWhileASinePlaysCrossFadesWithoutAClick) {
    auto run = [](bool abrupt) {
        auto e = bathroomEngine();
        e->applyParameter(1, 0.0f);
        // Two seconds of a 220 Hz sine; the wall moves after the first second.
        const int n = 44100 * 2, change = 44100;
        std::vector<float> sine(n);
        for (int j = 0; j < n; ++j)
            sine[j] = 0.5f * std::sin(2 * float(M_PI) * 220.0f * j / 44100.0f);
        std::vector<float> a(sine.begin(), sine.begin() + change),
            b(sine.begin() + change, sine.end());
        Rendered before = render(*e, a, a, 256);
        // The far wall moves 4 m outwards, as a finished drag in the room editor leaves it.
        e->removeWall(0);
        e->appendWall(30, 32, 20, 32);
        e->moveWallEnds(30, 28, 30, 32, true);
        e->moveWallEnds(20, 28, 20, 32, true);
        ++e->roomSerial;
        if (abrupt) {
            // The abrupt run traces and commits at once, so the new taps take over without waiting
            // for the cross-fade.
            e->trace(4096);
            e->commitTaps();
        }
        Rendered after = render(*e, b, b, 256);
        auto maxStep = [](const std::vector<float>& v, int from, int to) {
            float m = 0;
            for (int j = std::max(from, 1); j < to; ++j)
                m = std::max(m, std::fabs(v[j] - v[j - 1]));
            return m;
        };
        // steady is the largest sample-to-sample step in the last half second before the change;
        // during is the same over the first half second after it.
        float steady = maxStep(before.left, change / 2, change);
        float during = maxStep(after.left, 0, 22050);
        float changed = 0;
        // Compares 100 ms of output that lies 0.6 s apart, which is 132 whole periods of 220 Hz,
        // so any difference comes from the room and not from the sine's phase.
        for (int j = 0; j < 4410; ++j)
            changed = std::max(changed,
                               std::fabs(after.left[22050 + j] - before.left[change - 4410 + j]));
        return std::tuple{steady, during, changed};
    };
    auto [steady, smooth, changed] = run(false);
    auto [steady2, abrupt, changed2] = run(true);
    EXPECT_GT(changed, 1e-3f) << "the room was heard to change";
    EXPECT_LT(smooth, 1.3f * steady) << "no sample step beyond what the steady room makes";
    EXPECT_GT(abrupt, smooth) << "an abrupt switch steps harder than the cross-fade";
}

// Random taps over noise histories: steady, silent and cross-fading ones mixed; half of
// the cross-fades read the same samples with both sets.
void setRandomTaps(ReverbEngine& e, int n, uint32_t seed, int pendingEvery) {
    uint32_t r = seed;
    auto rnd = [&] { return (r = r * 1103515245u + 12345u) >> 9; };
    e.numTaps = n;
    for (int i = 0; i < n; ++i) {
        RayTap& t = e.taps[i];
        t.curHistory = i % 3 ? e.history1 : e.history2;
        t.newHistory = i % 2 ? e.history1 : e.history2;
        // Delays reach up to 200000 samples back.
        t.curDelay = -int(rnd() % 200000);
        t.newDelay = -int(rnd() % 200000);
        t.curLowpassCoef = float(rnd() % 1000) / 1000.0f + 0.001f;
        t.newLowpassCoef = float(rnd() % 1000) / 1000.0f + 0.001f;
        t.curLowpassState = t.newLowpassState = 0.01f;
        // Every 23rd tap starts with a silent current set.
        for (int k = 0; k < 5; ++k) t.curGain[k] = i % 23 == 0 ? 0.0f : float(rnd() % 100) / 100.0f;
        for (int k = 0; k < 5; ++k) t.newGain[k] = float(rnd() % 100) / 100.0f;
        t.fadeStep = 0.0001f + float(rnd() % 100) * 1e-6f;
        t.fade =
            i % 5 == 0 ? 1.0f : float(rnd() % 1000) / 1000.0f * 0.05f;  // some end in the block
        // With pendingEvery 7, taps 5, 12, 19 and so on cross-fade.
        t.pending = pendingEvery > 0 && i % pendingEvery == 5;
        // A re-trace that changed only levels or the low-pass: both sets read the same samples.
        if (i % 2) t.newHistory = t.curHistory, t.newDelay = t.curDelay;
    }
}

std::vector<const LaneKernels*> supportedLaneKernels() {
    std::vector<const LaneKernels*> all;
    for (LaneIsa isa : {LaneIsa::Sse2, LaneIsa::Avx2, LaneIsa::Avx512})
        if (const LaneKernels* k = laneKernelsFor(isa)) all.push_back(k);
    return all;
}

struct TapSnapshot {
    float cur, next, fade;
    uint8_t pending;
    int delay;
    bool operator==(const TapSnapshot&) const = default;
};
// Records the per-tap state that rendering advances, so the vector run and the plain run can be
// compared afterwards.
std::vector<TapSnapshot> snapshot(const ReverbEngine& e) {
    std::vector<TapSnapshot> v;
    for (int i = 0; i < e.numTaps; ++i) {
        const RayTap& t = e.taps[i];
        v.push_back({t.curLowpassState, t.newLowpassState, t.fade, t.pending.load(), t.curDelay});
    }
    return v;
}

// Each tap's filtered signal from the vector kernels is the plain renderer's bit for bit
// (a tap alone on one output at gain 1 shows it unchanged); all taps together differ
// only in the order of the sum, so the outputs stay within 1e-6 of their peak of the
// exact sum.
TEST(TapRenderer, VectorKernelsMatchThePlainRenderer) {
    auto e = makeEngine();
    auto in = noise(kHistoryLength / 4);
    // Both histories hold noise, the second negated and reordered, so taps on different histories
    // read different samples.
    for (int i = 0; i < kHistoryLength; ++i)
        e->history1[i] = in[i % in.size()], e->history2[i] = -in[(i * 7) % in.size()];
    for (const LaneKernels* kernels : supportedLaneKernels()) {
        e->laneKernels = kernels;
        for (int outputs : {2, 4, 5})
            for (int count : {1, 3, 37, 100, 512})
                for (int writePos : {1000, kHistoryLength - 20}) {
                    SCOPED_TRACE(std::string(kernels->name) + " outputs " +
                                 std::to_string(outputs) + " count " + std::to_string(count) +
                                 " at " + std::to_string(writePos));
                    std::vector<std::vector<float>> a(5, std::vector<float>(count, 0.0f)), b = a;
                    float* oa[5] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(),
                                    a[4].data()};
                    float* ob[5] = {b[0].data(), b[1].data(), b[2].data(), b[3].data(),
                                    b[4].data()};
                    e->writePos = writePos;
                    setRandomTaps(*e, 300, 9, 7);
                    e->renderTaps(oa, outputs, count);
                    auto states = snapshot(*e);
                    // The plain renderer, each tap into silence, summed exactly.
                    std::vector<std::vector<double>> exact(5, std::vector<double>(count, 0.0));
                    // Resets the taps from the same seed, since the vector render advanced their
                    // state.
                    setRandomTaps(*e, 300, 9, 7);
                    for (int i = 0; i < 300; ++i) {
                        // Each tap renders into zeroed buffers and is summed in double, so the
                        // exact sum doesn't depend on the order of the taps.
                        for (auto& o : b) std::fill(o.begin(), o.end(), 0.0f);
                        e->renderTap(e->taps[i], ob, outputs, count);
                        for (int k = 0; k < outputs; ++k)
                            for (int j = 0; j < count; ++j) exact[k][j] += b[k][j];
                    }
                    ASSERT_TRUE(states == snapshot(*e)) << "tap states differ";
                    for (int k = 0; k < outputs && count > 1;
                         ++k) {  // one sample has no peak to speak of
                        double peak = 0, worst = 0;
                        for (int j = 0; j < count; ++j)
                            peak = std::max(peak, std::fabs(exact[k][j])),
                            worst = std::max(worst, std::fabs(a[k][j] - exact[k][j]));
                        // The bound is relative to the peak, because reordering a float sum
                        // changes it only by rounding.
                        ASSERT_LE(worst, 1e-6 * peak) << "output " << k;
                    }
                    // Leaves tap i as the only one heard, at gain 1 on output 0, and stops the
                    // other taps' cross-fades so only tap i's state moves.
                    auto onlyTap = [&](int i) {
                        setRandomTaps(*e, 300, 9, 7);
                        for (int m = 0; m < 300; ++m) {
                            RayTap& t = e->taps[m];
                            for (int k = 0; k < 5; ++k)
                                t.curGain[k] = t.newGain[k] = m == i && k == 0 ? 1.0f : 0.0f;
                            if (m != i) t.pending = 0;
                        }
                    };
                    for (int i : {0, 1, 5, 12, 100, 299}) {
                        std::fill(a[0].begin(), a[0].end(), 0.0f),
                            std::fill(b[0].begin(), b[0].end(), 0.0f);
                        onlyTap(i);
                        e->renderTaps(oa, outputs, count);
                        const float state = e->taps[i].curLowpassState;
                        onlyTap(i);
                        e->renderTap(e->taps[i], ob, outputs, count);
                        // Alone at gain 1, the tap's filtered signal is written unchanged, so the
                        // vector and plain outputs must be exactly equal.
                        ASSERT_EQ(a[0], b[0]) << "tap " << i;
                        ASSERT_EQ(state, e->taps[i].curLowpassState) << "tap " << i;
                    }
                }
    }
}
