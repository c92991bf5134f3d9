// The sample in a real window of a real X server, played through the server's own keyboard and mouse.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "host/base/files.h"
#include "serve/game_server.h"
#include "support/game/game.h"
#include "support/paths.h"
#include "support/temp_folder.h"

namespace skiff::test {
namespace {

using namespace std::chrono_literals;

/// A wait gives up once this has passed and the client has had the processor for `kClientWork` meanwhile: a machine
/// too busy to run the client does not cut it short.
constexpr auto kPatience = 90s;
constexpr double kClientWork = 30;
constexpr int kWidth = 1280, kHeight = 720;
/// The sample's gold, which only its buttons wear.
constexpr Color32 kGold(0xff, 0xc8, 0x61);

/// A program started by the shell, ended with its holder.
class Process {
public:
    explicit Process(const std::string& command) : pid(fork()) {
        if (pid < 0) throw std::runtime_error("no process can be started");
        if (pid == 0) {
            // A test process that is killed leaves no server or client behind.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            _exit(execl("/bin/sh", "sh", "-c", command.c_str(), nullptr));
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    /// The processor time that the program has had, while it runs.
    std::optional<double> GetProcessorSeconds() const {
        const std::string stat = host::ReadTextFile(Format("/proc/{0}/stat", pid)).value_or("");
        // The fields after the program's name, which is in brackets: its state, then its user time as the 12th.
        std::istringstream fields(stat.substr(std::min(stat.rfind(')') + 1, stat.size())));
        char state = 'Z';
        fields >> state;
        std::string field;
        for (int i = 0; i < 10; ++i) fields >> field;
        double userTicks = 0, systemTicks = 0;
        if (!(fields >> userTicks >> systemTicks) || state == 'Z' || state == 'X') return std::nullopt;
        return (userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid;
};

/// What the X server shows on its whole screen, read from xwd's dump of the root window.
class ScreenDump {
public:
    explicit ScreenDump(const Bytes& dump) : bytes(dump) {
        constexpr int kHeaderFields = 25;
        if (bytes.size() < kHeaderFields * 4) throw std::runtime_error("the screen dump is cut short");
        const auto field = [&](int index) { return ReadBigEndian(static_cast<std::size_t>(index) * 4); };
        enum { kHeaderSize = 0, kFormat = 2, kWidthField = 4, kHeightField = 5, kByteOrder = 7, kBitsPerPixel = 11 };
        enum { kBytesPerLine = 12, kRedMask = 14, kColourCount = 19 };
        constexpr uint32_t kZPixmap = 2, kLeastFirst = 0;
        if (field(kFormat) != kZPixmap || field(kBitsPerPixel) != 32 || field(kByteOrder) != kLeastFirst ||
            field(kRedMask) != 0xff0000)
            throw std::runtime_error("the screen dump is not 32-bit RGB");
        width = static_cast<int>(field(kWidthField));
        height = static_cast<int>(field(kHeightField));
        stride = field(kBytesPerLine);
        pixels = std::size_t{field(kHeaderSize)} + std::size_t{field(kColourCount)} * 12;
        if (pixels + std::size_t{stride} * static_cast<std::size_t>(height) > bytes.size())
            throw std::runtime_error("the screen dump lacks pixels");
    }

    /// From the top left corner, as X counts.
    Color32 At(int x, int y) const {
        const std::size_t at =
            pixels + std::size_t{stride} * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4;
        return Color32(bytes[at + 2], bytes[at + 1], bytes[at], 255);
    }

    int width = 0, height = 0;

private:
    uint32_t ReadBigEndian(std::size_t at) const {
        return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    }

    Bytes bytes;
    uint32_t stride = 0;
    std::size_t pixels = 0;
};

bool IsNear(Color32 a, Color32 b) {
    constexpr int kTolerance = 12;
    return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance;
}

class RealWindow : public testing::Test {
protected:
    RealWindow() {
        namespace fs = std::filesystem;
        fs::copy(SourcePath("sample"), content.GetSourceFolder(), fs::copy_options::recursive);
        content.Pack();
        // The server names a free display once it is ready for clients.
        xServer.emplace(Format("exec Xvfb -displayfd 1 -nolisten tcp -screen 0 {0}x{1}x24 >'{2}' 2>/dev/null", kWidth,
                               kHeight, folder / "display"));
        Await("the X server to start", [&] {
            const std::string number = host::ReadTextFile(folder / "display").value_or("");
            if (number.empty() || number.back() != '\n') return false;
            display = ":" + number.substr(0, number.size() - 1);
            return true;
        });
    }

    void Play() {
        client.emplace(
            Format("DISPLAY={0} SDL_VIDEODRIVER=x11 exec '{1}' --builtin '{2}' --data '{3}' --set queryUrl={4} "
                   "--seconds 200 --frames 12000 >'{5}' 2>&1",
                   display, BuildPath("bin/skiff"), content.GetBuiltinFolder(), content.GetDataFolder(),
                   content.GetServer().GetQueryUrl(), folder / "log"));
    }

    /// Runs one of the X tools against our server.
    void X(std::string_view command) const {
        if (std::system(Format("DISPLAY={0} {1}", display, command).c_str()) != 0)
            throw std::runtime_error(Format("'{0}' failed", command));
    }

    ScreenDump Look() const {
        X(Format("xwd -root -silent -out '{0}'", folder / "screen.xwd"));
        return ScreenDump(host::ReadFile(folder / "screen.xwd").value_or(Bytes()));
    }

    void Await(std::string_view what, const std::function<bool()>& isDone) const {
        const std::optional<double> work = GetClientWork();
        for (const auto end = std::chrono::steady_clock::now() + kPatience; !isDone();) {
            if (std::chrono::steady_clock::now() > end && HasClientWorked(work, kClientWork))
                throw std::runtime_error(Format("waited in vain for {0}; the client said:\n{1}", what,
                                                host::ReadTextFile(folder / "log").value_or("")));
            std::this_thread::sleep_for(100ms);
        }
    }

    std::optional<double> GetClientWork() const { return client ? client->GetProcessorSeconds() : std::nullopt; }

    /// Whether the client has had this much of the processor since it had `work`, or is not running to have more.
    bool HasClientWorked(std::optional<double> work, double seconds) const {
        const std::optional<double> workNow = GetClientWork();
        return !work || !workNow || *workNow - *work >= seconds;
    }

    void AwaitGold(std::string_view what, int x, int y) const {
        Await(what, [&] { return IsNear(Look().At(x, y), kGold); });
    }

    bool HasReceived(int id, std::string_view text) {
        for (const serve::GameServer::Message& message : content.GetServer().GetGame().GetReceived())
            if (message.id == id && message.text == text) return true;
        return false;
    }

    /// A field takes the focus a frame or two after the click, and keys before that are not its own: a slow build
    /// needs a moment for those frames, and a busy machine gives the client less of the processor in that moment.
    void Click(int x, int y) const {
        constexpr double kFocusWork = 0.5;
        X(Format("xdotool mousemove {0} {1} click 1", x, y));
        const std::optional<double> work = GetClientWork();
        std::this_thread::sleep_for(1500ms);
        while (!HasClientWorked(work, kFocusWork)) std::this_thread::sleep_for(100ms);
    }
    void Type(std::string_view text) const { X(Format("xdotool type --delay 40 '{0}'", text)); }

    TempFolder folder;
    Content content;
    std::string display;
    std::optional<Process> xServer;
    std::optional<Process> client;
};

// Points of a 1280x720 screen, from its top left corner.
constexpr int kPanelX = 964, kNameY = 358, kStartY = 570;
constexpr int kChatX = 200, kChatY = 653;
/// Inside the lobby's first tab, chosen when the lobby opens, and inside the chat's send button, above the band where
/// the loading view has its gold bar. The chat may come a little after the tabs.
constexpr int kTabX = 960, kTabY = 54, kSendX = 410, kSendY = 636;

TEST_F(RealWindow, TheSampleIsShownAndPlayedThroughTheXServersOwnInput) {
    Play();
    AwaitGold("the login screen", kPanelX, kStartY);
    EXPECT_FALSE(IsNear(Look().At(kTabX, kTabY), kGold));
    EXPECT_FALSE(IsNear(Look().At(kSendX, kSendY), kGold));

    Click(kPanelX, kNameY);
    Type("Ada");
    Click(kPanelX, kStartY);
    Await("the login to reach the game server", [&] { return HasReceived(1, "Ada"); });
    AwaitGold("the lobby", kTabX, kTabY);
    AwaitGold("the chat", kSendX, kSendY);

    Click(kChatX, kChatY);
    Type("hello harbour");
    X("xdotool key Return");
    Await("the chat line to reach the game server", [&] { return HasReceived(3, "hello harbour"); });
    const ScreenDump screen = Look();
    EXPECT_EQ(screen.width, kWidth);
    EXPECT_EQ(screen.height, kHeight);
}

}  // namespace
}  // namespace skiff::test
