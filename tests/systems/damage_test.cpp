/*
 * Checks how devices are damaged, repaired and reported, by comparing damage values, text, tones
 * and the number of random draws. A negative damage value is repair time still needed, zero is a
 * working device and a positive value is a reserve. Queued fractions are used up in order, so each
 * list must follow the order in which the code under test draws; a draw added there shifts the
 * meaning of those after it.
 */
#include "systems/damage.h"

#include <gtest/gtest.h>

#include "combat/enemy_fire.h"
#include "support/game_fixture.h"

namespace quirdal::testing {
namespace {

class DamageTest : public GameFixture {
  protected:
    void clearOutput() {
        // Called for its flush, not its result: text still pending would otherwise turn up in the
        // next transcript.
        transcript();
        output.clearRecords();
    }
    // The foreground colour of the first screen row that starts with `text`.
    int colourOfRowStarting(const std::string& text) {
        // Screen rows count from 1, and only the first column's colour is read, so the row must
        // have one colour for the answer to speak for all of it.
        for (int row = 1; row <= 25; ++row)
            if (screenRow(row).rfind(text, 0) == 0) return io.screen().at(row, 1).fg;
        ADD_FAILURE() << "no row starts with " << text;
        // No expected colour is negative, so the caller's own comparison fails too.
        return -1;
    }
    std::vector<RecordingOutput::Tone> tonesOf(std::initializer_list<int> frequencies) {
        std::vector<RecordingOutput::Tone> tones;
        // Each tone is paired with a length of 1, so the comparison covers length as well as
        // frequency and order.
        for (int f : frequencies)
            tones.push_back({f, 1});
        return tones;
    }
};

TEST_F(DamageTest, DeviceNamesAreFourteenCharactersWithTheirBlanks) {
    const char* names[] = {"Warp Engines  ", "S.R. Sensors  ", "L.R. Sensors  ", "Phaser Cntrl  ",
                           "Photon Tubes  ", "Damage Cntrl  ", "Shield Cntrl  ", "Computer      "};
    for (int device = 1; device <= 8; ++device) {
        clearOutput();
        printDeviceName(game, device);
        // No line is ended: the cursor stands right after the two blanks.
        EXPECT_EQ(io.currentCol(), 15);
        // Devices count from 1 and the array from 0.
        EXPECT_EQ(transcript(), names[device - 1]);
        // Moves to a new row, or the next name would not end at column 15.
        io.endLine();
    }
}

TEST_F(DamageTest, AMoveRepairsOneStardateAndNeverLeavesAReserve) {
    // Entry n - 1 belongs to device n. One stardate is added to a negative value and the result
    // stops at zero: -2.5 becomes -1.5, but -0.4 becomes 0 and not 0.6. Zero and reserves stay as
    // they are.
    const struct {
        float before;
        float after;
    } cases[] = {{-0.4f, 0.0f}, {-2.5f, -1.5f},   {0.0f, 0.0f}, {1.2f, 1.2f},
                 {-1.0f, 0.0f}, {-7.25f, -6.25f}, {3.0f, 3.0f}, {-0.001f, 0.0f}};
    for (int device = 1; device <= 8; ++device)
        game.damage[device] = cases[device - 1].before;
    repairAfterMove(game);
    for (int device = 1; device <= 8; ++device)
        EXPECT_FLOAT_EQ(game.damage[device], cases[device - 1].after) << "device " << device;
    // Repair must neither draw nor print; an extra draw would shift the random events that follow
    // a move.
    EXPECT_EQ(io.random().drawCount(), 0u);
    EXPECT_EQ(transcript(), "");
}

TEST_F(DamageTest, IdlingRepairsTheWholePeriodAndLeavesAReserveThatAbsorbsAHit) {
    game.damage[device::longRangeSensors] = -1.0f;
    game.damage[device::computer] = 0.5f;  // a reserve is not topped up
    repairWhileIdle(game, 3.0f);
    // -1.0 plus the full 3.0 gives 2.0: unlike a move, idling does not stop at zero.
    EXPECT_FLOAT_EQ(game.damage[device::longRangeSensors], 2.0f);
    EXPECT_FLOAT_EQ(game.damage[device::computer], 0.5f);
    // A device already at zero gains no reserve; only one that was out does.
    EXPECT_FLOAT_EQ(game.damage[device::warpEngines], 0.0f);

    // A Klingon next to the ship hits for 200 (chance 0.2) and picks device 3
    // (floor(8 x 0.3) + 1) for 0.85 + 0.25 = 1.1.
    placeKlingon(1, 4, 5, 100);
    draws({0.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.2f, 0.3f, 0.85f});
    klingonsFire(game);
    // 2.0 less 1.1 leaves 0.9, so the device goes on working although the message below calls it
    // damaged.
    EXPECT_NEAR(game.damage[device::longRangeSensors], 0.9f, 1e-6f);
    EXPECT_FALSE(deviceOut(game, device::longRangeSensors));
    EXPECT_NE(transcript().find("L.R. Sensors   Damaged by Klingon blast\n"), std::string::npos)
        << transcript();
}

TEST_F(DamageTest, NoEventAboveOneFifth) {
    game.damage[device::photonTubes] = -1.0f;
    // The next float above 0.2. Together with the following test, which draws exactly 0.2, it pins
    // the limit as inclusive.
    draws({0.20000002f});
    damageControlEvent(game);
    // Without an event only the deciding draw is spent; no device or amount is drawn.
    EXPECT_EQ(io.random().drawCount(), 1u);
    EXPECT_EQ(transcript(), "");
    EXPECT_FLOAT_EQ(game.damage[device::photonTubes], -1.0f);
}

TEST_F(DamageTest, BeforeAnyStarIsDestroyedAnEventDamages) {
    // Event at exactly 0.2; device floor(8 x 0.5) + 1 = 5; amount 0.5 x 0.6 + 0.1 = 0.4.
    io.highlightColours();
    draws({0.2f, 0.5f, 0.6f});
    damageControlEvent(game);
    // One draw each for the event, the device and the amount. None is left for tones, as damage is
    // reported silently.
    EXPECT_EQ(io.random().drawCount(), 3u);
    EXPECT_NEAR(game.damage[device::photonTubes], -0.4f, 1e-6f);
    EXPECT_EQ(transcript(), "Damage Control Report:\nPhoton Tubes   damaged\n\n");
    EXPECT_TRUE(output.tones().empty());
    // The heading keeps the colours it found; the device line is in the normal colours.
    EXPECT_EQ(colourOfRowStarting("Damage Control Report:"), 15);
    EXPECT_EQ(colourOfRowStarting("Photon Tubes"), 7);
}

TEST_F(DamageTest, DamageEatsAReserveAndStillReportsTheDevice) {
    // Device floor(8 x 0.9) + 1 = 8 holds +2.0; 0.5 x 0.99 + 0.1 = 0.595 leaves it at 0.
    game.damage[device::computer] = 2.0f;
    game.damage[device::warpEngines] = -3.0f;  // already out: damage adds to the repair time
    draws({0.0f, 0.9f, 0.99f});
    damageControlEvent(game);
    // Subtraction alone would leave 1.405. This event drops the whole reserve instead, unlike the
    // Klingon hit above, which takes only its 1.1.
    EXPECT_EQ(game.damage[device::computer], 0.0f);
    EXPECT_EQ(transcript(), "Damage Control Report:\nComputer       damaged\n\n");

    draws({0.0f, 0.0f, 0.0f});  // device 1, amount 0.1
    damageControlEvent(game);
    EXPECT_NEAR(game.damage[device::warpEngines], -3.1f, 1e-6f);
}

TEST_F(DamageTest, AfterAStarIsDestroyedEveryEventImproves) {
    // One destroyed star is enough to turn damage events into improvements.
    game.statistics.starsDestroyed = 1;
    const struct {
        int device;
        float before;
        float deviceFraction;
        float amountFraction;  // the improvement is 5r + 1
        float after;
    } cases[] = {
        {1, -5.0f, 0.0f, 0.2f, -3.0f},  // 2.0 of the 5.0 repaired
        {4, -1.5f, 0.4f, 0.5f, 0.0f},   // 3.5 repairs it, no reserve
        {7, 1.5f, 0.8f, 0.0f, 0.0f},    // a reserve is cleared
        {8, 0.0f, 0.99f, 0.9f, 0.0f},   // a working device stays as it is
    };
    for (const auto& c : cases) {
        // Tones and text are compared in full for each case, so those of the case before must go.
        clearOutput();
        game.damage[c.device] = c.before;
        // The first three draws choose event, device and amount. The last two go to the tones: the
        // same pair gives 600 and 1100 in the refused report below, where nothing else is drawn.
        draws({0.1f, c.deviceFraction, c.amountFraction, 0.25f, 0.5f});
        // The counter runs on through all cases, so only the difference belongs to this one.
        const auto before = io.random().drawCount();
        damageControlEvent(game);
        EXPECT_FLOAT_EQ(game.damage[c.device], c.after) << "device " << c.device;
        EXPECT_EQ(io.random().drawCount() - before, 5u);
        // The device name follows the heading on the same line, and the text is the same even when
        // a working device had nothing to improve.
        EXPECT_EQ(transcript(), "Damage Control Report:" + std::string(deviceName(c.device)) +
                                    "  \ncondition improved.\n");
        EXPECT_EQ(output.tones(), tonesOf({600, 1100}));
    }
}

TEST_F(DamageTest, ReportListsOnlyDevicesOutWithTheirRepairTimes) {
    game.damage[device::warpEngines] = -1.5f;
    game.damage[device::shortRangeSensors] = 2.0f;  // a reserve is never shown
    // Too wide for its number field, so it prints with a leading % and pushes the rest of the line
    // right, as PRINT USING does in BASIC.
    game.damage[device::longRangeSensors] = -100.0f;
    game.damage[device::phaserControl] = 0.0f;
    // Rounds to 0.00 in print but is still listed: the sign of the stored value decides, not the
    // printed text.
    game.damage[device::computer] = -0.001f;
    damageControlReport(game);
    EXPECT_EQ(transcript(),
              "\n"
              "Device       Repair Time\n"
              "------       -----------\n"
              "Warp Engines     1.50       stardates  \n"
              "L.R. Sensors    %100.00       stardates  \n"
              "Computer         0.00       stardates  \n"
              "\n");
    EXPECT_EQ(io.random().drawCount(), 0u);
}

TEST_F(DamageTest, ReportWithEverythingWorkingIsOnlyItsFrame) {
    // All devices stand at zero here, so no line comes between the heading and the closing blank
    // line.
    damageControlReport(game);
    EXPECT_EQ(transcript(), "\nDevice       Repair Time\n------       -----------\n\n");
}

TEST_F(DamageTest, ReportRefusedWhileDamageControlIsOut) {
    game.damage[device::damageControl] = -0.5f;
    // A second device is out, to show that the refusal replaces the whole list.
    game.damage[device::warpEngines] = -2.0f;
    // The refusal draws twice, once for each of its tones.
    draws({0.25f, 0.5f});
    damageControlReport(game);
    EXPECT_EQ(transcript(), "DAMAGE CONTROL REPORT NOT AVAILABLE.\n");
    EXPECT_EQ(output.tones(), tonesOf({600, 1100}));
}

}  // namespace
}  // namespace quirdal::testing
