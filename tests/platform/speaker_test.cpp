#include "platform/speaker.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quirdal {
namespace {

namespace fs = std::filesystem;

// A directory with a listening-shaped socket file in it, as a sound server leaves one.
class SocketDirectory {
  public:
    SocketDirectory() {
        std::string pattern = (fs::temp_directory_path() / "quirdal-places-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        fs::create_directories(root_ / "pulse");
        fs::create_directories(root_ / "empty");
        std::ofstream(root_ / "plain-file") << "not a socket";
        for (const fs::path& path : {root_ / "native", root_ / "pulse" / "native"}) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.string().copy(address.sun_path, sizeof address.sun_path - 1);
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                fds_.push_back(fd);
        }
    }
    ~SocketDirectory() {
        for (int fd : fds_)
            close(fd);
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    std::string root() const { return root_.string(); }
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    bool ready() const { return fds_.size() == 2; }

  private:
    fs::path root_;
    std::vector<int> fds_;
};

TEST(SoundServerPlaces, ASocketOrANetworkAddressMayAnswer) {
    SocketDirectory dir;
    ASSERT_TRUE(dir.ready());
    const std::string socket = dir.path("native");
    const std::string absent = dir.path("absent");
    struct Case {
        const char* name;
        SoundServerPlaces places;
        bool mayAnswer;
    };
    auto named = [&](std::string list) {
        SoundServerPlaces places;
        places.serverList = std::move(list);
        places.runtimePath = dir.root();  // a socket there too, which a named list hides
        places.systemSocket = socket;
        return places;
    };
    auto unnamed = [&](std::optional<std::string> runtime, std::optional<std::string> user,
                       std::string system) {
        SoundServerPlaces places;
        places.runtimePath = std::move(runtime);
        places.userRuntimeDir = std::move(user);
        places.systemSocket = std::move(system);
        return places;
    };
    const Case cases[] = {
        {"a named local socket", named("unix:" + socket), true},
        {"a named path that is not there", named("unix:" + absent), false},
        {"a named path that is a plain file", named("unix:" + dir.path("plain-file")), false},
        {"a bare absolute path", named(socket), true},
        {"for a machine, then a socket", named("{4c4d5e}unix:" + socket), true},
        {"for a machine, then nothing there", named("{4c4d5e}unix:" + absent), false},
        {"for a machine, and no address", named("{4c4d5e}"), false},
        {"a network address", named("tcp:sound.example:4713"), true},
        {"a host name", named("sound.example"), true},
        {"the second of a list", named("unix:" + absent + "  unix:" + socket), true},
        {"none of a list", named("unix:" + absent + " " + absent), false},
        {"the runtime path's socket", unnamed(dir.root(), std::nullopt, absent), true},
        {"the runtime path wins over the user's directory",
         unnamed(dir.path("empty"), dir.root(), absent), false},
        {"the user's directory's pulse socket", unnamed(std::nullopt, dir.root(), absent), true},
        {"the system's socket", unnamed(std::nullopt, dir.path("empty"), socket), true},
        {"nowhere", unnamed(std::nullopt, dir.path("empty"), absent), false},
        {"nothing set at all", unnamed(std::nullopt, std::nullopt, absent), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soundServerMayAnswer(c.places), c.mayAnswer) << c.name;
}

}  // namespace
}  // namespace quirdal
