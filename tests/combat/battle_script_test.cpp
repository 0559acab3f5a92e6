// A whole mission played through the program's own loop in plain mode: briefing, shield
// control, a cancelled salvo, a phaser volley, the Klingons' reply and the ship's end.

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/test_backend.h"
#include "core/game_state.h"
#include "game/new_game.h"
#include "support/game_fixture.h"

namespace quirdal::testing {
namespace {

TEST(BattleScriptTest, ALostBattleFromTheBriefingToGoodbye) {
    RecordingOutput output;
    ScriptedInput input;
    Console io(output, input);
    Game game(io);
    // A player who lets the title wait 20 times before the key meets three Klingons in the
    // first quadrant, away from any starbase.
    input.addKey(20);
    input.addLines({"n", "B",
                    // The whole pool but one unit to the ship: shields of 1.
                    "X", "1",
                    // Course 0: nothing launched, and the Klingons hold their fire.
                    "T", "0", "1",
                    // One unit split three ways is less than one unit per Klingon.
                    "P", "1",
                    // The reply leaves the shields below 0; the next prompt ends the mission.
                    "NO"});
    EXPECT_EQ(runProgram(game), 0);
    EXPECT_EQ(input.linesLeft(), 0u);
    io.flush();
    const std::string text = output.transcript();

    // The mission the script was written for.
    ASSERT_EQ(game.klingonsInQuadrant, 3);
    ASSERT_EQ(game.condition, "RED");

    const std::size_t afterPhasers = expectInOrder(
        text,
        {"Captain...\nYou must destroy " + formatNumber(game.klingonsAtStart) + " Klingons \n",
         "Command? X\nEnergy available  3000 \nUnits to shields:? 1\n"
         "Ship= 2999 ,shields= 1 \n",
         "Command? T\n", "Torpedo course:? 0\nNumber of Torpedoes:? 1\n\nCommand? P\n",
         "Phasors locked on target,\nEnergy available  2999 \nUnits to fire: ? 1\n",
         "\nEnterprise makes  0  unit hit on Klingon at ",
         "\nEnterprise makes  0  unit hit on Klingon at ",
         "\nEnterprise makes  0  unit hit on Klingon at ", " power left)\n\n"});
    const std::string reply = text.substr(afterPhasers);
    EXPECT_EQ(occurrences(reply, " unit hit on Enterprise from Klingon at "), 3u);
    EXPECT_EQ(occurrences(text, "Torpedo track:"), 0u);
    EXPECT_EQ(reply.find("Command?"), std::string::npos);
    expectInOrder(reply, {"shield strength left)\n", "The Enterprise has been destroyed.\n",
                          // Nothing was destroyed and no time has passed.
                          "Your efficiency rating is\n 0  Klingons/stardate.\n",
                          "Actual time of mission  0  stardates\n", "Score = 0 \n",
                          "Another voyage? (yes/no) ? NO\n", "***Goodbye Captain***\n"});
    EXPECT_LT(game.shields, 0);
    EXPECT_EQ(game.energy, 2998);
    EXPECT_EQ(game.torpedoes, 10);
}

}  // namespace
}  // namespace quirdal::testing
