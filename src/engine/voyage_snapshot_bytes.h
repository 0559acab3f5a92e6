#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quirdal {

struct GameState;
struct VoyageSnapshot;

// Bytes that should hold a voyage's state and do not.
struct VoyageBytesError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The snapshot a voyage keeps at its last command prompt as a state's bytes carry it, so that
// a voyage comes back from its state without replaying its past: the game's state, the
// screen, the random generator, the step's output so far, and how far the inputs had gone.
// Bytes from elsewhere are read as untrusted: every figure must be one the game can hold
// where it stands (finite, its counts and places within what the game's arrays and loops
// take, its pictures and words the game's own); anything else throws VoyageBytesError.
void appendSnapshotBytes(std::string& out, const VoyageSnapshot& snapshot);
std::shared_ptr<VoyageSnapshot> readSnapshotBytes(std::string_view bytes, std::size_t& at);
// The game's state alone, as the snapshot's bytes begin with it (after three counts).
void appendGameStateBytes(std::string& out, const GameState& state);
void readGameStateBytes(std::string_view bytes, std::size_t& at, GameState& state);

// A check of the snapshot's bytes: a state whose snapshot was changed is refused, whatever
// its screen and generator say.
std::uint64_t snapshotCheck(std::string_view bytes);

// A check of how the voyage came to its snapshot: its title's polls and its inputs up to
// there, which a voyage taken up from the snapshot does not replay but its journal does. Read
// in vectors of 64 bytes at the speed memory gives them: a state's inputs are read no slower
// than they are copied.
std::uint64_t inputsCheck(long titlePolls, std::string_view inputs);

// The two checks as states of the version before were written, which are still read: the
// snapshot's FNV-1a, and the inputs' in four lanes of eight bytes.
std::uint64_t formerSnapshotCheck(std::string_view bytes);
std::uint64_t formerInputsCheck(long titlePolls, std::string_view inputs);

}  // namespace quirdal
