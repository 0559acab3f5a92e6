/*
 * Runs turnEvents, the work done around the status display, and checks its order through state,
 * text, screen cells and the number of random draws. A ship already lost ends the mission first;
 * then come docking, the sensor check, a Cruiser's possible arrival, the panel, the dead-in-space
 * test and last the Doomsday draw. Tests queue fractions in that order, and the Cruiser's test
 * takes one only with a Klingon present and no Cruiser yet. Endings are caught through endingOf,
 * since they leave turnEvents early.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/turn_events.h"
#include "support/cue_fixture.h"
#include "support/mission_ending.h"

namespace quirdal::testing {
namespace {

// Above the 0.05 chance. A turn that shows the panel and survives takes this draw as its last, so
// it is queued after the others.
constexpr float noDoomsday = 0.5f;

// The length is passed in because frame characters take three bytes each in UTF-8, so size() would
// count too many. It must not exceed 80: a negative difference would turn into a huge unsigned
// length and the string constructor would throw.
std::string pad80(const std::string& utf8Row, int visibleLength) {
    return utf8Row + std::string(80 - visibleLength, ' ');
}
std::string blanks(int n) {
    return std::string(n, ' ');
}

class StatusDisplayTest : public CueFixture {
  protected:
    // Keeps the quadrant's counters in step with the map, as docking and the RED condition depend
    // on them. It only ever adds, so a loop that clears the map must set the counter back itself,
    // and it fills no Klingon slot.
    void place(float row, float col, Glyph what) {
        setCell(game, row, col, what);
        if (what == glyph::starbase) game.starbasesInQuadrant += 1;
        if (what == glyph::klingon) game.klingonsInQuadrant += 1;
    }
};

TEST_F(StatusDisplayTest, DocksBesideAStarbaseOnly) {
    struct Case {
        float shipRow, shipCol, baseRow, baseCol;
        bool docks;
    };
    // Docking needs a starbase at most one row and one column away, diagonals included. The cases
    // (1, 8) with (8, 8) and (8, 1) with (1, 1) show that the map's edges do not join.
    const Case cases[] = {
        {4, 4, 3, 3, true},  {4, 4, 5, 5, true},  {4, 4, 4, 5, true},  {4, 4, 3, 4, true},
        {4, 4, 2, 2, false}, {4, 4, 4, 6, false}, {4, 4, 6, 3, false}, {1, 1, 2, 2, true},
        {8, 8, 8, 7, true},  {1, 8, 8, 8, false}, {8, 1, 1, 1, false}, {1, 1, 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "ship (" << c.shipRow << "," << c.shipCol << "), starbase (" << c.baseRow
                     << "," << c.baseCol << ")");
        ToneMarkingOutput out;
        ScriptedInput in;
        Console console(out, in);
        Game g(console);
        // Copies only the GameState part, so g starts from the fixture's values but keeps its own
        // console, whose output belongs to this case alone.
        static_cast<GameState&>(g) = game;
        clearMap(g);
        g.sectorRow = c.shipRow;
        g.sectorCol = c.shipCol;
        setCell(g, c.shipRow, c.shipCol, glyph::enterprise);
        setCell(g, c.baseRow, c.baseCol, glyph::starbase);
        g.starbasesInQuadrant = 1;
        g.torpedoes = 3;
        console.random().queueFractions({noDoomsday});
        turnEvents(g);
        console.flush();
        EXPECT_EQ(g.condition, c.docks ? "DOCKED" : "GREEN");
        EXPECT_EQ(g.energy, c.docks ? 3000 : 2000);
        EXPECT_EQ(g.torpedoes, c.docks ? 10 : 3);
        EXPECT_EQ(g.shields, c.docks ? 0 : 1000);
        // rfind from position 0 tests for a prefix: the docking line must come first, with the
        // panel's frame directly below it.
        EXPECT_EQ(out.transcript().rfind("Shields dropped for docking.\n  \xE2\x95\x94", 0) == 0,
                  c.docks);
    }
}

TEST_F(StatusDisplayTest, DockedRefillIsSetNotAdded) {
    struct Case {
        int starbases;
        float energy, torpedoes;
    };
    // The refill is 3000 energy and 10 torpedoes for each starbase. With one starbase the ship
    // drops from 5000 to 3000 and from 25 to 10, which adding or topping up would not do.
    const Case cases[] = {{1, 3000, 10}, {2, 6000, 20}, {3, 9000, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starbases);
        clearMap(game);
        setCell(game, 4, 4, glyph::enterprise);
        game.starbasesInQuadrant = 0;
        place(3, 5, glyph::starbase);
        // Only the starbase at (3, 5) touches the ship. The distant ones still raise the refill,
        // since it goes by the quadrant's count.
        if (c.starbases > 1) place(8, 8, glyph::starbase);
        if (c.starbases > 2) place(1, 1, glyph::starbase);
        game.energy = 5000;
        game.torpedoes = 25;
        game.shields = 700;
        draws({noDoomsday});
        turnEvents(game);
        EXPECT_EQ(game.energy, c.energy);
        EXPECT_EQ(game.torpedoes, c.torpedoes);
        EXPECT_EQ(game.shields, 0);
    }
}

TEST_F(StatusDisplayTest, DockedBeatsRed) {
    place(5, 3, glyph::starbase);
    place(1, 1, glyph::klingon);
    // The Klingon makes the turn test for a Cruiser's arrival, which comes before the Doomsday
    // draw; 0 turns it down.
    draws({0.0f, noDoomsday});  // no Cruiser
    turnEvents(game);
    EXPECT_EQ(game.condition, "DOCKED");
    EXPECT_EQ(screenText(5, 40, 58), "Location     DOCKED");  // below the docking line
}

TEST_F(StatusDisplayTest, ConditionFromKlingonsAndEnergy) {
    struct Case {
        float energy;
        bool klingon;
        const char* condition;
    };
    // The limit is a hair above 280 because 0.1f is slightly more than a tenth. Rounded to float
    // it would be exactly 280, and a strict comparison would then call 280 GREEN. The low energies
    // 1.5 and 5 stay at or above 1, so the turn does not end in a dead ship.
    const Case cases[] = {
        {280, false, "YELLOW"},        // below 0.1f x 2800 = 280.0000042
        {281, false, "GREEN"},         //
        {280.00003f, false, "GREEN"},  // the float after 280
        {1.5f, false, "YELLOW"},       //
        {2000, true, "RED"},           //
        {5, true, "RED"},              //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energy);
        clearMap(game);
        setCell(game, 4, 4, glyph::enterprise);
        game.klingonsInQuadrant = 0;
        if (c.klingon) {
            place(1, 1, glyph::klingon);
            draws({0.0f});  // no Cruiser
        }
        game.energy = c.energy;
        draws({noDoomsday});
        turnEvents(game);
        EXPECT_EQ(game.condition, c.condition);
    }
}

TEST_F(StatusDisplayTest, SensorsOutWhileDockedRefillsThenReportsAndDrawsNothingElse) {
    game.damage[device::shortRangeSensors] = -2;
    place(5, 5, glyph::starbase);
    place(1, 1, glyph::klingon);
    game.energy = 0;  // no dead-in-space test without the sensors
    draws({0.25f, 0.25f});
    turnEvents(game);
    EXPECT_EQ(transcript(),
              "Shields dropped for docking.\nShort range sensors are out.\n" + cue(2));
    // Just the two tones of the sensor cue: the turn stops there, without a Cruiser test, a panel
    // or a Doomsday draw, even though a Klingon is present.
    EXPECT_EQ(drawCount(), 2u);
    EXPECT_EQ(game.energy, 3000);
    EXPECT_EQ(game.condition, "DOCKED");
    EXPECT_EQ(io.screen().at(1, 1).fg, 7);
    EXPECT_EQ(io.screen().at(2, 1).fg, 15);
    EXPECT_EQ(io.screen().foreground(), 7);
    EXPECT_EQ(game.cruiserPresent, 0);
}

TEST_F(StatusDisplayTest, PanelColumnsOnTheScreen) {
    game.statistics.klingonsDestroyed = 2;
    game.energy = 1987.5f;
    place(1, 1, glyph::star);
    place(2, 3, glyph::klingon);
    place(5, 7, glyph::deathPlanet);
    place(6, 2, glyph::cruiser);
    place(8, 8, glyph::starbase);
    game.cruiserPresent = 1;  // no arrival test, so no draw for it
    draws({noDoomsday});
    turnEvents(game);
    EXPECT_EQ(game.condition, "RED");
    EXPECT_EQ(drawCount(), 1u);

    // The second argument counts screen columns: 37 for the map with its frame, then the text.
    // Numbers carry a blank or minus sign in front and a blank behind, hence "Score        20 "
    // with 18 columns including the gap, 55 in all.
    const std::vector<std::string> rows = {
        pad80("  ╔══1═══2═══3═══4═══5═══6═══7═══8══╗  Score        20 ", 55),
        pad80("1 ║  *" + blanks(30) + "║  Star date    2500 ", 57),
        pad80("2 ║" + blanks(9) + "+++" + blanks(21) + "║  Time left    40 ", 55),
        pad80("3 ║" + blanks(33) + "║  Location     RED", 55),
        pad80("4 ║" + blanks(13) + "<E>" + blanks(17) + "║  Quadrant     ( 4 , 4 )", 61),
        pad80("5 ║" + blanks(25) + " D " + blanks(5) + "║  Sector       ( 4 , 4 )", 61),
        pad80("6 ║" + blanks(5) + "<F>" + blanks(25) + "║  Energy       1987.5 ", 59),
        pad80("7 ║" + blanks(33) + "║  Torpedos     10 ", 55),
        pad80("8 ║" + blanks(29) + ">B<" + blanks(1) + "║  Shields      1000 ", 57),
        pad80("  ╚══1═══2═══3═══4═══5═══6═══7═══8══╝", 37),
        blanks(80),
    };
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        EXPECT_EQ(screenRow(i + 1), rows[i]) << "row " << i + 1;
    // Ten panel rows and one empty row, so the next output starts on row 12.
    EXPECT_EQ(io.currentRow(), 12);

    // The same columns, read cell by cell.
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const int row = k + 1;
        EXPECT_EQ(io.screen().at(row, 1).ch, '0' + k);
        // The screen stores code page 437 bytes, where 0xBA is the double vertical bar that the
        // transcript shows as UTF-8.
        EXPECT_EQ(io.screen().at(row, 3).ch, 0xBA);
        EXPECT_EQ(io.screen().at(row, 37).ch, 0xBA);
        for (int j = 1; j <= 8; ++j)
            EXPECT_EQ(screenText(row, 4 * j + 1, 4 * j + 3), game.sectorMap(k, j)) << j;
        // The digit j of the frame sits over the middle of map column j.
        EXPECT_EQ(io.screen().at(1, 4 * k + 2).ch, '0' + k);
    }
    // In these rows column 52 is the blank sign place of a number. Digits therefore begin in
    // column 53, level with RED and the opening brackets checked below.
    for (int row : {1, 2, 3, 7, 8, 9})
        EXPECT_EQ(io.screen().at(row, 52).ch, ' ') << row;
    EXPECT_EQ(screenText(4, 53, 55), "RED");
    EXPECT_EQ(screenText(5, 53, 53), "(");
    EXPECT_EQ(screenText(6, 53, 53), "(");
}

TEST_F(StatusDisplayTest, StardateAndTimeLeftAreCutWithFloor) {
    // Time left is 2300 + 45 - 2345.6 = -0.6, which floor takes to -1; cutting towards zero would
    // show 0. Energy is not cut at all.
    game.stardate = 2345.6f;
    game.startStardate = 2300;
    game.missionLength = 45;
    game.energy = -3.25f;
    game.shields = 10;
    game.torpedoes = 0;
    // Energy below 1 after the panel.
    EXPECT_EQ(endingOf([&] { turnEvents(game); }), MissionEnding::DeadInSpace);
    EXPECT_EQ(screenText(2, 40, 57), "Star date    2345 ");
    EXPECT_EQ(screenText(3, 40, 54), "Time left   -1 ");
    EXPECT_EQ(screenText(7, 40, 57), "Energy      -3.25 ");
    EXPECT_EQ(screenText(8, 40, 54), "Torpedos     0 ");
}

TEST_F(StatusDisplayTest, DestroyedBeforeAnythingIsPrinted) {
    game.shields = 0;
    game.energy = -0.5f;
    // Standing at (4, 4), the ship would dock here, so unchanged energy proves that the first
    // check comes before docking.
    place(3, 3, glyph::starbase);  // docking would refill the ship: it never gets there
    EXPECT_EQ(endingOf([&] { turnEvents(game); }), MissionEnding::Destroyed);
    const std::string t = transcript();
    EXPECT_EQ(t, "\n\nThe Enterprise has been destroyed.\n");
    EXPECT_EQ(t.find("Shields dropped"), std::string::npos);
    EXPECT_EQ(t.find("╔"), std::string::npos);
    EXPECT_EQ(game.energy, -0.5f);
    EXPECT_EQ(drawCount(), 0u);
}

TEST_F(StatusDisplayTest, DeadInSpaceAfterThePanelAndBeforeTheDoomsdayDraw) {
    game.shields = 10;
    game.energy = -5;
    // The ten tones of the dead ship. A Doomsday draw before them would take 0, which is
    // below 0.05, and start a passage.
    draws(std::vector<float>(10, 0.0f));
    EXPECT_EQ(endingOf([&] { turnEvents(game); }), MissionEnding::DeadInSpace);
    const std::string t = transcript();
    expectInOrder(t, {"  ╔══1", "Energy      -5 \n", "Shields      10 \n", "  ╚══1", "═╝\n\n",
                      "The Enterprise is dead in Space.\n" + cue(10) + "\n",
                      "The Enterprise has been destroyed.\n"});
    EXPECT_TRUE(t.ends_with("The Enterprise has been destroyed.\n"));
    EXPECT_EQ(t.find("Doomsday"), std::string::npos);
    // Ten tones and nothing more: with no Klingon in the quadrant there is no volley before the
    // end.
    EXPECT_EQ(drawCount(), 10u);
}

TEST_F(StatusDisplayTest, ADeadShipsEndFollowsTheKlingonsLastVolley) {
    // After the hit of 200, a value below 0 in either energy or shields means destroyed. So -0.5
    // energy is enough even with 800 shields left, while 0 and 0 survives to run out of time.
    const struct {
        float energy;
        float shields;  // a Klingon beside the ship takes 200
        bool destroyed;
    } cases[] = {
        {0, 200, false},  // both exactly 0 afterwards: not destroyed
        {0, 100, true},   // shields -100
        {-0.5f, 1000, true},
        {0.5f, 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shields);
        clearMap(game);
        setCell(game, 4, 4, glyph::enterprise);
        game.klingonsInQuadrant = 0;
        game.klingons = {};
        // The slot must match the map cell set below, as the volley takes its position and energy
        // from here.
        game.klingons[1] = {4, 5, 100};
        place(4, 5, glyph::klingon);
        game.stardate = 2512.5f;  // time remains, yet a survivor is out of time
        game.energy = c.energy;
        game.shields = c.shields;
        draws({0.0f});  // no Cruiser
        draws(std::vector<float>(10, 0.25f));
        // Six draws: the hit, four tones and the device test. The first five are all 0, so their
        // order among themselves does not matter, while 0.9 has to be last.
        draws({0.0f, 0, 0, 0, 0, 0.9f});  // a hit of 200, no device damage
        // The count runs on across the cases, so each is measured from here: 1 for the Cruiser, 10
        // tones and 6 for the volley make 17.
        const auto before = drawCount();
        // The ending is named by its cause, so it stays DeadInSpace even where the text says the
        // ship was destroyed.
        EXPECT_EQ(endingOf([&] { turnEvents(game); }), MissionEnding::DeadInSpace);
        EXPECT_EQ(drawCount() - before, 17u);  // and no Doomsday draw
        const std::string t = transcript();
        const std::string fire = "═╝\n\nThe Enterprise is dead in Space.\n" + cue(10) + cue(4) +
                                 " 200  unit hit on Enterprise from Klingon at  4 , 5 \n"
                                 "     (" +
                                 formatNumber(c.shields - 200) + " shield strength left)\n";
        const std::string end = c.destroyed ? "\n\nThe Enterprise has been destroyed.\n"
                                            : "\nIT IS STARDATE  2512.5 \nTIME HAS RUN OUT.\n"
                                              "THE FEDERATION WILL BE DESTROYED.\n";
        EXPECT_TRUE(t.ends_with(fire + end)) << t;  // each case's fire text is its own
    }
}

TEST_F(StatusDisplayTest, TheDoomsdayDrawIsTheLastActAndAboveItsChanceDoesNothing) {
    place(1, 1, glyph::star);
    draws({0.050000004f});  // the float after 0.05f
    turnEvents(game);
    EXPECT_EQ(drawCount(), 1u);
    EXPECT_EQ(io.random().queuedFractions(), 0u);
    const std::string t = transcript();
    EXPECT_EQ(t.find("Doomsday"), std::string::npos);
    // Five bytes: three for the corner character and two line ends. Nothing is printed after the
    // panel.
    EXPECT_EQ(t.substr(t.size() - 5), "╝\n\n");
    EXPECT_EQ(game.sectorMap(1, 1), glyph::star);
    EXPECT_EQ(game.sectorMap(4, 4), glyph::enterprise);
}

TEST_F(StatusDisplayTest, ACruiserArrivesBeforeThePanelIsDrawn) {
    place(2, 2, glyph::klingon);
    game.cruiserShields = 5;
    // The first fraction lets the Cruiser in, 0.5 gives its shields, and 0 and 0.875 its sector:
    // floor(0) + 1 = 1 and floor(7) + 1 = 8. The old shields of 5 must be replaced.
    draws({0.95f, 0.5f, 0.0f, 0.875f, noDoomsday});  // arrives: 1000 shields, sector (1, 8)
    turnEvents(game);
    EXPECT_EQ(game.cruiserPresent, 1);
    EXPECT_EQ(game.cruiserShields, 1000);
    EXPECT_EQ(transcript().rfind("A friendly star Cruiser has entered the quadrant.\n  ╔", 0), 0u);
    // The arrival line pushes the panel down by one, so map row 1 is on screen row 3. Column 8
    // starts at 4 x 8 + 1 = 33.
    EXPECT_EQ(screenText(3, 33, 35), "<F>");  // map row 1, column 8
    EXPECT_EQ(drawCount(), 5u);
}

}  // namespace
}  // namespace quirdal::testing
