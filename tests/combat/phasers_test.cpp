/*
 * Plays whole phaser volleys through firePhasers with scripted answers and random fractions. The
 * command first checks for Klingons and working phasers, then asks until the amount is zero or
 * less, which cancels, or is covered by the ship's energy. It then works through the Klingons: the
 * ship fires, a present Cruiser fires at the same one, and a Klingon left at zero or below is
 * destroyed; survivors reply at the end. The fractions must be queued in just this order, with the
 * tones of a step after its hit factor, or a tone's draw would be taken for a hit.
 */
#include "combat/phasers.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal::testing {
namespace {

using Tone = RecordingOutput::Tone;

class PhaserTest : public GameFixture {
  protected:
    // One Klingon's reply: its hit factor, the four tones, and a damage draw that misses.
    void replyDraws(float hitFraction) { draws({hitFraction, 0, 0, 0, 0, 0.99f}); }
    // The five tones of one phaser hit.
    void fiveTones() { draws({0, 0, 0, 0, 0}); }
    // The colour of the first character of a screen row.
    int foregroundOfRow(int row) const { return io.screen().at(row, 1).fg; }
    // The flush has to come first: text still held in io would otherwise reach the recorder after
    // it was cleared and be counted for the next case.
    void clearOutput() {
        io.flush();
        output.clearRecords();
    }
};

TEST_F(PhaserTest, NoKlingonsIsTestedBeforeThePhasers) {
    // Both reasons to refuse are present at once, so the message shows which test comes first. The
    // missing draws show that this refusal, unlike the one for damaged phasers, has no cue.
    game.damage[device::phaserControl] = -1;
    firePhasers(game);
    EXPECT_EQ(transcript(), "No Klingons in this quadrant.\n");
    EXPECT_EQ(io.random().drawCount(), 0u);
}

TEST_F(PhaserTest, DamagedPhasersRefuseInHighlightWithoutSpendingOrReply) {
    placeKlingon(1, 4, 6, 300);
    game.damage[device::phaserControl] = -1;
    draws({0.25f, 0.5f});
    firePhasers(game);
    EXPECT_EQ(transcript(), "PHASORS ARE DAMAGED.\n");
    EXPECT_EQ(output.tones(), (std::vector<Tone>{{600, 1}, {1100, 1}}));
    EXPECT_EQ(foregroundOfRow(1), 15);
    EXPECT_EQ(io.screen().foreground(), 7);
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.shields, 1000);
    // The two draws are the cue of the refusal. A reply from the Klingon at (4, 6) would have
    // drawn more, so a refused command costs the player no return fire.
    EXPECT_EQ(io.random().drawCount(), 2u);
}

TEST_F(PhaserTest, CancellingAnswersSpendNothingAndDrawNothing) {
    // An empty line counts as zero. A cancelled command also brings no reply, which the draw count
    // of 0 confirms although a Klingon is present.
    for (const char* cancel : {"0", "-3", ""}) {
        SCOPED_TRACE(cancel);
        placeKlingon(1, 4, 6, 300);
        answer({cancel});
        firePhasers(game);
        EXPECT_EQ(game.energy, 2000);
        EXPECT_EQ(game.klingons[1].energy, 300);
        EXPECT_EQ(game.shields, 1000);
        EXPECT_EQ(io.random().drawCount(), 0u);
    }
}

TEST_F(PhaserTest, AnAmountAboveTheEnergyRepeatsBothLinesAndTheQuestion) {
    placeKlingon(1, 4, 6, 300);
    game.energy = 500;
    // The limit is the energy itself: 501 is more than 500 and is asked again. The closing 0 is
    // needed to get out of the loop without firing.
    answer({"501", "0"});
    firePhasers(game);
    EXPECT_EQ(transcript(),
              "Phasors locked on target,\n"
              "Energy available  500 \n"
              "Units to fire: ? 501\n"
              "Phasors locked on target,\n"
              "Energy available  500 \n"
              "Units to fire: ? 0\n");
    EXPECT_EQ(game.energy, 500);
}

TEST_F(PhaserTest, WithNoEnergyEveryPositiveAmountIsAskedAgain) {
    placeKlingon(1, 4, 6, 300);
    game.energy = 0;
    // With nothing to spend, even 0.5 is too much, so only an answer of zero or less leaves the
    // loop. The empty line does that here.
    answer({"5", "0.5", ""});
    firePhasers(game);
    const std::string text = transcript();
    expectInOrder(text, {"Units to fire: ? 5\n", "Units to fire: ? 0.5\n", "Units to fire: ? \n"});
    EXPECT_EQ(game.energy, 0);
    EXPECT_EQ(game.klingons[1].energy, 300);
    EXPECT_EQ(io.random().drawCount(), 0u);
}

TEST_F(PhaserTest, TheComputerWarningPrecedesEveryAsking) {
    placeKlingon(1, 4, 6, 300);
    game.energy = 500;
    game.damage[device::computer] = -1;
    answer({"501", "0"});
    firePhasers(game);
    EXPECT_EQ(transcript(),
              "Computer failure hampers accuracy\n"
              "Phasors locked on target,\n"
              "Energy available  500 \n"
              "Units to fire: ? 501\n"
              "Computer failure hampers accuracy\n"
              "Phasors locked on target,\n"
              "Energy available  500 \n"
              "Units to fire: ? 0\n");
    EXPECT_EQ(foregroundOfRow(1), 15);
    EXPECT_EQ(foregroundOfRow(2), 7);
    // The warning sounds its two-tone cue before both askings, which makes 2 x 2 = 4 draws.
    // Nothing more is drawn because the second answer cancels.
    EXPECT_EQ(io.random().drawCount(), 4u);
}

TEST_F(PhaserTest, TheWholeEnergyMayBeFired) {
    placeKlingon(1, 4, 5, 3000);
    game.energy = 1000;
    // An amount equal to the energy is accepted; only a larger one is refused. Firing everything
    // leaves the ship at 0 without ending the mission.
    answer({"1000"});
    draws({0});  // the hit: floor(1000 / (1 x 1) x 2) = 2000
    fiveTones();
    replyDraws(0);
    firePhasers(game);
    EXPECT_EQ(game.energy, 0);
    EXPECT_EQ(game.klingons[1].energy, 1000);
}

// One Klingon at distance 2 taking 400 units: floor(400 / (1 x 2) x (2 + r)).
TEST_F(PhaserTest, TheHitGrowsWithTheFactorAndIsPrintedWithTheEnergyLeft) {
    struct Case {
        float r;
        float hit;
        const char* hitLine;
        const char* leftLine;
    };
    const Case cases[] = {
        {0.0f, 400, "Enterprise makes  400  unit hit on Klingon at  4 , 6 ",
         "  ( 600  power left)"},
        {0.5f, 500, "Enterprise makes  500  unit hit on Klingon at  4 , 6 ",
         "  ( 500  power left)"},
        // 2 + r is 2.99999976 exactly; 200 times it rounds to 599.99994.
        {0.99999976f, 599, "Enterprise makes  599  unit hit on Klingon at  4 , 6 ",
         "  ( 401  power left)"},
        // The largest fraction: 2 + r rounds to exactly 3.
        {0.99999994f, 600, "Enterprise makes  600  unit hit on Klingon at  4 , 6 ",
         "  ( 400  power left)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        clearOutput();
        freshMission();
        placeKlingon(1, 4, 6, 1000);
        answer({"400"});
        // The first fraction is the hit factor and the other five set the tones, by 100 + 2000 x
        // r: 0.25, 0.5, 0.75, 0.125 and 0 give 600, 1100, 1600, 350 and 100.
        draws({c.r, 0.25f, 0.5f, 0.75f, 0.125f, 0.0f});
        replyDraws(0);
        firePhasers(game);
        EXPECT_EQ(game.energy, 1600);
        EXPECT_EQ(game.klingons[1].energy, 1000 - c.hit);
        const std::vector<std::string> lines = transcriptLines();
        ASSERT_GE(lines.size(), 8u);
        EXPECT_EQ(lines[3], "");
        EXPECT_EQ(lines[4], c.hitLine);
        EXPECT_EQ(lines[5], c.leftLine);
        EXPECT_EQ(lines[6], "");  // after the volley, before the reply
        const std::vector<Tone> fiveBeep{{600, 1}, {1100, 1}, {1600, 1}, {350, 1}, {100, 1}};
        ASSERT_GE(output.tones().size(), 5u);
        // Only the first five tones belong to the hit; those of the reply follow them.
        EXPECT_EQ(std::vector<Tone>(output.tones().begin(), output.tones().begin() + 5), fiveBeep);
        EXPECT_EQ(output.pauses(), 2);  // the hit's pause and the reply's
        // The survivor replies at distance 2 with r = 0: floor(e / 2 x 2) = e.
        EXPECT_EQ(lines[7],
                  formatNumber(1000 - c.hit) + " unit hit on Enterprise from Klingon at  4 , 6 ");
    }
}

TEST_F(PhaserTest, AKlingonKilledEarlyDoublesTheNextShare) {
    placeKlingon(1, 4, 5, 100);   // distance 1
    placeKlingon(2, 4, 7, 1000);  // distance 3
    placeObject(1, 1, glyph::star);
    placeObject(8, 8, glyph::starbase);
    // The count for the whole galaxy is set apart from the two Klingons placed here, so the drop
    // from 5 to 4 is seen separately from the quadrant's drop from 2 to 1.
    game.klingonsRemaining = 5;
    answer({"600"});
    draws({0});  // slot 1: floor(600 / (2 x 1) x 2) = 600
    fiveTones();
    draws({0, 0});  // the destruction's two-beep cue
    // The divisor is the number of Klingons still alive, read again after the kill. With the
    // starting number, slot 2 would take floor(600 / (2 x 3) x 2) = 200 and keep 800 instead of
    // 600.
    draws({0});     // slot 2, one Klingon left: floor(600 / (1 x 3) x 2) = 400
    fiveTones();
    replyDraws(0);
    firePhasers(game);
    EXPECT_EQ(game.klingons[1].energy, -500);  // a destroyed slot keeps its energy
    EXPECT_EQ(game.klingons[2].energy, 600);
    EXPECT_EQ(game.klingonsInQuadrant, 1);
    EXPECT_EQ(game.klingonsRemaining, 4);
    EXPECT_EQ(game.statistics.klingonsDestroyed, 1);
    EXPECT_TRUE(cellHolds(game, 4, 5, glyph::empty));
    EXPECT_TRUE(cellHolds(game, 4, 7, glyph::klingon));
    // One Klingon, one starbase and one star are left, giving 100 + 10 + 1.
    EXPECT_EQ(game.galaxy(4, 4), 111);
    expectInOrder(transcript(), {"Enterprise makes  600  unit hit on Klingon at  4 , 5 \n"
                                 "  (-500  power left)\n"
                                 "\n"
                                 "Klingon at  4 , 5  destroyed!\n"
                                 "\n"
                                 "Enterprise makes  400  unit hit on Klingon at  4 , 7 \n"
                                 "  ( 600  power left)\n"
                                 "\n",
                                 " unit hit on Enterprise from Klingon at  4 , 7 \n"});
}

TEST_F(PhaserTest, DestroyKlingonAnnouncesInHighlightAndClearsTheSlotsPlace) {
    placeKlingon(1, 2, 3, 300);
    placeKlingon(2, 6, 7, 300);
    game.klingons[2].energy = -4;
    draws({0.25f, 0.5f});
    // The function takes a slot number and finds the sector through it. Slot 2 is used so that
    // clearing the place of slot 1 by mistake would be noticed.
    destroyKlingon(game, 2);
    EXPECT_EQ(transcript(), "Klingon at  6 , 7  destroyed!\n");
    EXPECT_EQ(output.tones(), (std::vector<Tone>{{600, 1}, {1100, 1}}));
    EXPECT_EQ(foregroundOfRow(1), 15);
    EXPECT_EQ(io.screen().foreground(), 7);
    // The slot's energy is left as it was, whereas resolveImpact sets the energy of a destroyed
    // Klingon to 0.
    EXPECT_EQ(game.klingons[2].energy, -4);
    EXPECT_EQ(game.klingonsInQuadrant, 1);
    EXPECT_EQ(game.klingonsRemaining, 1);
    EXPECT_EQ(game.statistics.klingonsDestroyed, 1);
    EXPECT_TRUE(cellHolds(game, 6, 7, glyph::empty));
    EXPECT_EQ(game.galaxy(4, 4), 100);
}

TEST_F(PhaserTest, AKlingonLeftAtZeroDiesAndAtOneLives) {
    // The same hit of 400 leaves 0 in the first case and 1 in the second, which fixes the limit:
    // zero or less is death.
    for (const float start : {400.0f, 401.0f}) {
        SCOPED_TRACE(start);
        clearOutput();
        freshMission();
        placeKlingon(1, 4, 6, start);
        // With others left elsewhere in the galaxy, the kill in the first case does not win the
        // mission and firePhasers runs to its end.
        game.klingonsRemaining = 5;
        answer({"400"});
        draws({0});  // floor(400 / (1 x 2) x 2) = 400
        fiveTones();
        if (start == 400)
            draws({0, 0});  // the destruction's cue; no one is left to reply
        else
            replyDraws(0);
        firePhasers(game);
        EXPECT_EQ(game.klingons[1].energy, start - 400);
        const bool dead = start == 400;
        EXPECT_EQ(game.klingonsInQuadrant, dead ? 0 : 1);
        EXPECT_EQ(cellHolds(game, 4, 6, glyph::empty), dead);
        const std::string text = transcript();
        EXPECT_EQ(text.find("destroyed!") != std::string::npos, dead);
        EXPECT_EQ(text.find("unit hit on Enterprise") != std::string::npos, !dead);
    }
}

TEST_F(PhaserTest, ABrokenComputerSpendsTheWholeAmountButStrikesWithLess) {
    struct Case {
        float reduction;
        float hit;
    };
    // x = 0.5 x 1000 x r, then the hit at distance 1 with r = 0 is floor(2x).
    const Case cases[] = {{0.5f, 500}, {0.99999994f, 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reduction);
        freshMission();
        placeKlingon(1, 4, 5, 2000);
        game.damage[device::computer] = -1;
        answer({"1000"});
        // In order: two draws for the computer warning, made before the question, then the
        // reduction, then the hit factor.
        draws({0, 0, c.reduction, 0});
        fiveTones();
        replyDraws(0);
        firePhasers(game);
        // The full 1000 leaves the ship although less arrives: a reduction of 0.5 makes x = 250
        // and the hit 500, where a working computer would give 2000.
        EXPECT_EQ(game.energy, 1000);
        EXPECT_EQ(game.klingons[1].energy, 2000 - c.hit);
    }
}

TEST_F(PhaserTest, TheCruiserShootsFromItsShieldsAtTheSameSlot) {
    struct Case {
        float r;
        float hit;
    };
    // floor(0.25 x 1000 / (1 x 1) x (2 + r))
    const Case cases[] = {{0.0f, 500}, {0.99999976f, 749}};
    // The upper case checks the rounding down: 250 x 2.99999976 is just under 750, so the hit is
    // 749.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        clearOutput();
        freshMission();
        // The Cruiser at (6, 5) is only 1 away, so the two shots show that distance is measured
        // from whoever fires.
        placeKlingon(1, 6, 4, 5000);  // distance 2 from the ship
        placeObject(6, 5, glyph::cruiser);
        game.cruiserPresent = 1;
        game.cruiserRow = 6;
        game.cruiserCol = 5;
        game.cruiserShields = 1000;
        game.condition = "DOCKED";  // the base takes the reply, so the Cruiser keeps its rest
        answer({"400"});
        draws({0});  // the ship: floor(400 / (1 x 2) x 2) = 400
        fiveTones();
        // The Cruiser's factor and tones come straight after the ship's five tones and before the
        // two draws of the docked reply.
        draws({c.r});
        draws({0.25f, 0.5f, 0.75f, 0.125f, 0.0f});
        draws({0, 0});
        firePhasers(game);
        const float left = 5000 - 400 - c.hit;
        EXPECT_EQ(game.klingons[1].energy, left);
        // The Cruiser pays with the size of the hit, not with the quarter of its shields put into
        // the formula: a hit of 500 takes 500 from 1000.
        EXPECT_EQ(game.cruiserShields, 1000 - c.hit);
        const std::vector<std::string> lines = transcriptLines();
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[6], "");
        EXPECT_EQ(lines[7],
                  "Cruiser makes " + formatNumber(c.hit) + " unit hit on Klingon at  6 , 4 ");
        EXPECT_EQ(lines[8], "    (" + formatNumber(left) + " power left)");
        EXPECT_EQ(lines[9], "");
        EXPECT_EQ(lines[10], "Base shields protect Enterprise");
        const std::vector<Tone> cue{{600, 1}, {1100, 1}, {1600, 1}, {350, 1}, {100, 1}};
        ASSERT_GE(output.tones().size(), 10u);
        // The ship's own shot made tones 0 to 4, so the Cruiser's are 5 to 9.
        EXPECT_EQ(std::vector<Tone>(output.tones().begin() + 5, output.tones().begin() + 10), cue);
    }
}

TEST_F(PhaserTest, TheCruiserFiresAtASlotTheShipAlreadyEmptied) {
    placeKlingon(1, 4, 5, 100);
    placeObject(4, 6, glyph::cruiser);
    game.cruiserPresent = 1;
    game.cruiserRow = 4;
    game.cruiserCol = 6;
    game.cruiserShields = 1000;
    game.klingonsRemaining = 3;
    answer({"1000"});
    draws({0});  // the ship: 2000, leaving -1900
    fiveTones();
    // The check for destruction waits until the Cruiser has fired. The Klingon at -1900 is still
    // counted, so the divisor stays 1 and the shot costs shields for nothing.
    draws({0});  // the Cruiser: floor(250 x 2) = 500, leaving -2400
    fiveTones();
    // A single cue, since the Klingon is announced as destroyed once, after both shots.
    draws({0, 0});
    firePhasers(game);
    EXPECT_EQ(game.klingons[1].energy, -2400);
    EXPECT_EQ(game.cruiserShields, 500);
    EXPECT_EQ(game.klingonsInQuadrant, 0);
    expectInOrder(transcript(), {"  (-1900  power left)\n", "\nCruiser makes  500  unit hit",
                                 "    (-2400  power left)\n\nKlingon at  4 , 5  destroyed!\n\n"});
    EXPECT_EQ(transcript().find("from Klingon"), std::string::npos);
}

TEST_F(PhaserTest, ACruiserWithShieldsAtZeroStillShoots) {
    placeKlingon(1, 4, 5, 3000);
    placeObject(4, 6, glyph::cruiser);
    game.cruiserPresent = 1;
    game.cruiserRow = 4;
    game.cruiserCol = 6;
    game.cruiserShields = 0;
    game.condition = "DOCKED";
    answer({"100"});
    draws({0});  // the ship: floor(100 x 2) = 200
    fiveTones();
    // With a quarter of 0 in the formula the factor does not matter and the hit is 0, but the shot
    // is still made, with its tones and lines.
    draws({0.5f});
    fiveTones();
    draws({0, 0});
    firePhasers(game);
    expectInOrder(transcript(), {"  ( 2800  power left)\n\nCruiser makes  0  unit hit on Klingon "
                                 "at  4 , 5 \n    ( 2800  power left)\n"});
    EXPECT_EQ(game.cruiserShields, 0);
    // Five tones for the ship, five for the Cruiser and two for the base that takes the reply.
    EXPECT_EQ(output.tones().size(), 12u);
}

TEST_F(PhaserTest, TheLastKlingonOfTheGalaxyEndsTheMissionWithoutReply) {
    placeKlingon(1, 4, 6, 100);
    answer({"400"});
    draws({0});
    fiveTones();
    draws({0, 0});
    // Victory is declared inside the volley and control does not return to firePhasers, so the
    // survivors' reply is never reached.
    EXPECT_EQ(endingOf([&] { firePhasers(game); }), MissionEnding::Victory);
    const std::string text = transcript();
    expectInOrder(text, {"Klingon at  4 , 6  destroyed!\n",
                         "All Klingons have been destroyed.\n"
                         "You have saved the Federation!\n"});
    EXPECT_TRUE(text.ends_with("You have saved the Federation!\n"));
    EXPECT_EQ(text.find("unit hit on Enterprise"), std::string::npos);
    EXPECT_EQ(game.klingonsRemaining, 0);
    // The amount was taken from the energy before the first shot, so the 400 units are gone even
    // though the mission ends here.
    EXPECT_EQ(game.energy, 1600);
}

TEST_F(PhaserTest, DockedTheReplyIsTakenByTheBase) {
    placeKlingon(1, 4, 6, 1000);
    game.condition = "DOCKED";
    answer({"400"});
    draws({0});
    fiveTones();
    // While docked, the reply needs only the two draws of a cue: no hit factor is rolled and the
    // shields keep their 1000.
    draws({0.25f, 0.5f});
    firePhasers(game);
    EXPECT_EQ(game.klingons[1].energy, 600);
    EXPECT_EQ(game.shields, 1000);
    const std::string text = transcript();
    EXPECT_EQ(text.substr(text.size() - std::string("\nBase shields protect Enterprise\n").size()),
              "\nBase shields protect Enterprise\n");
    EXPECT_EQ(output.tones().back(), (Tone{1100, 1}));
}

}  // namespace
}  // namespace quirdal::testing
