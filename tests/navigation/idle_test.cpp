/*
 * Plays idleInSpace with typed answers and queued fractions, then checks the clock, shields,
 * energy, repairs and draws. The path runs from the period question, through a warning and a
 * cancel question when Klingons are present, to the attacks, and only then to the passing of time.
 * After the clock moves, the Romulan takes its turn, and the Death Planet's chance and the repairs
 * come last. A ship destroyed on the way leaves the later steps undone, which the tests use to
 * prove the order.
 */
#include "navigation/idle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_printer.h"
#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal {
namespace {

using testing::endingOf;
using testing::expectInOrder;
using testing::GameFixture;
using testing::occurrences;

// Fractions are used in the order they are queued, so warning() has to be called before the first
// shot(). A shot takes six: one for the factor, four for the tones, one for the device check. The
// hit is energy / distance x factor, here 200 / 2 x 2.5 = 250, a quarter of the starting shields
// of 1000.
class Idle : public GameFixture {
  protected:
    // One Klingon of energy 200 two sectors to the right of the ship.
    void klingonNearby() { placeKlingon(1, 4, 6, 200); }
    // One shot from it: the factor 2.5 makes a hit of 250, four tones, no device damaged.
    void shot() { draws({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f}); }
    // The warning's two-beep cue.
    void warning() { draws({0.5f, 0.5f}); }
};

TEST_F(Idle, NoPositivePeriodDoesNothing) {
    // An empty line counts as no positive period too. The three calls ask once each and return
    // without a draw, so not even a cue sounds.
    for (const char* period : {"0", "-2", ""}) {
        answer({period});
        idleInSpace(game);
    }
    EXPECT_EQ(io.random().drawCount(), 0u);
    EXPECT_EQ(game.stardate, 2500);
    EXPECT_EQ(occurrences(transcript(), "Enter idle period in stardates:? "), 3);
}

TEST_F(Idle, APeriodReachingTheLimitIsAskedAgain) {
    // The limit is 40 stardates and is itself refused; 39.5 is the first answer below it, and the
    // clock moves by just that much.
    answer({"40", "45", "39.5"});
    idleInSpace(game);
    const std::string text = transcript();
    expectInOrder(text, {"Enter idle period in stardates:? 40\n", "We can't wait that long!\n",
                         "Enter idle period in stardates:? 45\n", "We can't wait that long!\n",
                         "Enter idle period in stardates:? 39.5\n"});
    EXPECT_EQ(occurrences(text, "We can't wait that long!"), 2);
    const int row = io.currentRow() - 2;  // the last refusal, above the last prompt
    EXPECT_EQ(io.screen().rowText(row).find("We can't wait that long!"), 0u);
    EXPECT_EQ(io.screen().at(row, 1).fg, 15);
    EXPECT_EQ(io.screen().at(row + 1, 1).fg, 7);
    EXPECT_EQ(game.stardate, 2539.5f);
}

// The attack count is the whole part of the period, but at least 1: 3.7 gives 3 and 0.5 gives 1.
// The clock, the repairs and the Death Planet's chance use the full value with its decimals.
struct AttackCase {
    const char* period;
    float value;
    int attacks;
};

void PrintTo(const AttackCase& c, std::ostream* os) {
    testing::printFields(os, c.period, c.attacks);
}

class IdleUnderAttack : public Idle, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(IdleUnderAttack, OneAttackPerWholeStardateAndAtLeastOne) {
    const AttackCase& c = GetParam();
    klingonNearby();
    // Deep enough that the longest period, 3.7, leaves -1.3, so the device stays damaged and the
    // plain sum below holds.
    game.damage[device::phaserControl] = -5;
    warning();
    for (int i = 0; i < c.attacks; ++i)
        shot();
    answer({c.period, "NO"});
    idleInSpace(game);
    const std::string text = transcript();
    expectInOrder(text, {"The Klingons will attack the Enterprise.\n",
                         "Cancel the idle period? (yes/no) ? NO\n",
                         " 250  unit hit on Enterprise from Klingon at  4 , 6 \n"});
    EXPECT_EQ(occurrences(text, "unit hit on Enterprise"), c.attacks);
    EXPECT_EQ(io.random().queuedFractions(), 0u);
    // Three hits leave 1000 - 750 = 250, so the ship survives every case and the time does pass.
    EXPECT_EQ(game.shields, 1000 - 250 * c.attacks);
    EXPECT_FLOAT_EQ(game.stardate, 2500 + c.value);
    EXPECT_FLOAT_EQ(game.deathPlanetChance, 0.05f + 0.01f * c.value);
    EXPECT_FLOAT_EQ(game.damage[device::phaserControl], -5 + c.value);
}

INSTANTIATE_TEST_SUITE_P(Periods, IdleUnderAttack,
                         ::testing::Values(AttackCase{"0.5", 0.5f, 1}, AttackCase{"3.7", 3.7f, 3},
                                           AttackCase{"2", 2, 2}));

TEST_F(Idle, TheDeathPlanetDrainsAfterEveryAttack) {
    klingonNearby();
    placeObject(2, 2, glyph::deathPlanet);
    warning();
    for (int i = 0; i < 3; ++i) {
        shot();
        // The drain takes its four fractions after each shot's six, so the two must be queued
        // alternately.
        draws({0.5f, 0.5f, 0.5f, 0.5f});  // the drain's cue, energy halved, Cruiser
    }
    answer({"3", "no"});
    idleInSpace(game);
    // Halved once per attack: 2000, 1000, 500, 250.
    EXPECT_EQ(game.energy, 250);
    const std::string hit = "unit hit on Enterprise";
    const std::string drain = "Energy sucked out of Enterprise by Mystery Death Planet.";
    expectInOrder(transcript(), {hit, drain, hit, drain, hit, drain});
}

struct CancelCase {
    std::vector<std::string> answers;
    bool cancelled;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    testing::printFields(os, c.answers, c.cancelled);
}

class CancelQuestion : public Idle, public ::testing::WithParamInterface<CancelCase> {};

// Anything but a full yes or no brings the question back, so it appears once per answer: "y", "n",
// "Yes" shows it three times. Single letters and "YESS" do not count.
TEST_P(CancelQuestion, OnlyYesOrNoInAnyCaseAnswersIt) {
    const CancelCase& c = GetParam();
    klingonNearby();
    game.damage[device::computer] = -1;
    warning();
    // Shots are queued only when the period goes ahead; a period of 2 means two of them.
    if (!c.cancelled) {
        shot();
        shot();
    }
    input.addLine("2");
    for (const std::string& a : c.answers)
        input.addLine(a);
    idleInSpace(game);
    const std::string text = transcript();
    EXPECT_EQ(occurrences(text, "Cancel the idle period? (yes/no) ? "),
              static_cast<int>(c.answers.size()));
    if (c.cancelled) {
        // Just the warning's cue was drawn: cancelling stops the idle period before any fire, time
        // or repair.
        EXPECT_EQ(io.random().drawCount(), 2u);
        EXPECT_EQ(game.stardate, 2500);
        EXPECT_EQ(game.shields, 1000);
        EXPECT_EQ(game.damage[device::computer], -1);
        EXPECT_EQ(game.deathPlanetChance, 0.05f);
    } else {
        EXPECT_EQ(game.stardate, 2502);
        EXPECT_EQ(game.shields, 500);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CancelQuestion,
                         ::testing::Values(CancelCase{{"YES"}, true}, CancelCase{{"yes"}, true},
                                           CancelCase{{"yEs"}, true},
                                           CancelCase{{"y", "n", "Yes"}, true},
                                           CancelCase{{"NO"}, false}, CancelCase{{"No"}, false},
                                           CancelCase{{"n", "YESS", "no"}, false}));

// One hit of 250 brings the shields to exactly 0, which is enough to destroy the ship. The drain
// belonging to that attack still runs, but the other two attacks do not, and the clock stays at
// 2500 because time passes only after the attacks.
TEST_F(Idle, ShieldsAtZeroSkipTheLaterAttacksAndDestroyTheShip) {
    klingonNearby();
    placeObject(2, 2, glyph::deathPlanet);
    game.shields = 250;
    warning();
    shot();
    draws({0.5f, 0.5f, 0.5f, 0.5f});
    answer({"3", "NO"});
    EXPECT_EQ(endingOf([&] { idleInSpace(game); }), MissionEnding::Destroyed);
    EXPECT_EQ(game.shields, 0);
    EXPECT_EQ(game.stardate, 2500);
    // The warning, one shot and the drain that follows it; nothing after.
    EXPECT_EQ(io.random().drawCount(), 12u);
    const std::string text = transcript();
    EXPECT_EQ(occurrences(text, "unit hit on Enterprise"), 1);
    expectInOrder(text, {"unit hit on Enterprise", "Energy sucked out of Enterprise",
                         "The Enterprise has been destroyed."});
}

// The warning and the question still come first; the shields are tested before the first shot, so
// the two draws are the warning's cue alone.
TEST_F(Idle, ShieldsAlreadyAtZeroMeanNoFireAndTheEnd) {
    klingonNearby();
    game.shields = 0;
    warning();
    answer({"2", "NO"});
    EXPECT_EQ(endingOf([&] { idleInSpace(game); }), MissionEnding::Destroyed);
    EXPECT_EQ(io.random().drawCount(), 2u);
    EXPECT_EQ(game.stardate, 2500);
    const std::string text = transcript();
    EXPECT_EQ(text.find("unit hit on Enterprise"), std::string::npos);
    expectInOrder(
        text, {"Cancel the idle period? (yes/no) ? NO\n", "The Enterprise has been destroyed."});
}

// Attacks and drains go together: with no Klingon present, the Death Planet in the quadrant takes
// no energy, and there is neither warning nor cancel question. The 2.5 stardates add 0.025 to the
// chance and bring the device from -3 to -0.5.
TEST_F(Idle, WithoutKlingonsTimePassesAndDevicesMend) {
    placeObject(2, 2, glyph::deathPlanet);
    game.romulanPresent = 1;
    game.romulanRow = game.romulanCol = 6;
    game.damage[device::shieldControl] = -3;
    draws({0.5f, 0.5f});  // the Romulan stays where it is
    answer({"2.5"});
    idleInSpace(game);
    const std::string text = transcript();
    EXPECT_EQ(text.find("Klingons will attack"), std::string::npos);
    EXPECT_EQ(text.find("Cancel"), std::string::npos);
    EXPECT_EQ(text.find("Energy sucked"), std::string::npos);
    EXPECT_NE(text.find("Romulan has moved.\n"), std::string::npos);
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.stardate, 2502.5f);
    EXPECT_FLOAT_EQ(game.deathPlanetChance, 0.075f);
    EXPECT_EQ(game.damage[device::shieldControl], -0.5f);
}

// The Romulan on the ship's own sector ends the mission in the middle of the sequence, which
// freezes the state: the clock has moved on by 2.5, while the chance and the damage still have
// their old values.
TEST_F(Idle, TheRomulanMovesAfterTheTimeAndBeforeTheRepairs) {
    game.romulanPresent = 1;
    game.romulanRow = game.romulanCol = 4;  // the ship's sector
    game.damage[device::shieldControl] = -3;
    answer({"2.5"});
    EXPECT_EQ(endingOf([&] { idleInSpace(game); }), MissionEnding::Destroyed);
    EXPECT_EQ(game.stardate, 2502.5f);
    EXPECT_EQ(game.deathPlanetChance, 0.05f);
    EXPECT_EQ(game.damage[device::shieldControl], -3);
    EXPECT_NE(transcript().find("Romulan destroys Enterprise!"), std::string::npos);
}

}  // namespace
}  // namespace quirdal
