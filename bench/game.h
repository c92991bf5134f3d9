#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/lua/reference.h"
#include "serve/server.h"

namespace skiff::bench {

/// One of the content folders in bench/, packed and served on loopback for as long as this lives.
class Game {
public:
    explicit Game(std::string_view name);
    /// From a content folder that the caller wrote, `source`.
    Game(std::string_view name, const std::string& source);

    /// Plays it in the real client until its script quits, and gives the "name value" lines that were printed, with
    /// "peak_mib" added. `environment` is put before the command, and `arguments` after the client's own.
    std::map<std::string, double> Play(std::string_view environment = {}, std::string_view arguments = {}) const;

    /// Plays it as `Play` does, but in a process forked from this one whose game clock moves by `frameSeconds` each
    /// frame, as the script's figures ask, with the client's `settings` ("name=value") added. The peak is that of the
    /// forked process.
    std::map<std::string, double> PlayStepped(double frameSeconds, const std::vector<std::string>& settings = {}) const;

    /// Starts the client in this process, whose frames the caller then turns, with its heap set up as the client's own
    /// start sets it. Only once in a process, whose standard output goes to `output` from here on.
    void StartHere(const std::string& output = "/dev/null", const std::vector<std::string>& settings = {}) const;
    /// Starts it here, and turns frames until its script sets the global `name` to true; throws after two minutes.
    void StartHereUntil(std::string_view name, const std::string& output = "/dev/null") const;
    /// A global of the client that was started here; nil until its scripts run.
    static lua::Value GetGlobal(std::string_view name);
    /// Sets a global of that client; does nothing until its scripts run.
    static void SetGlobal(std::string_view name, const lua::Value& value);
    /// Runs a line of Lua in the client that was started here, or throws with its failure.
    static void RunScript(std::string_view code);
    /// Whether the client that was started here is still fetching or reading bundles, which it goes on doing in the
    /// background after its entry script has run.
    static bool IsLoading();
    /// Where its clients keep their downloads between processes.
    std::string GetDataFolder() const { return folder + "/data"; }

private:
    std::string folder;
    std::optional<serve::Server> server;
};

/// The "name value" lines of a log, as a script prints its figures.
std::map<std::string, double> ReadFigures(const std::string& path);

/// Opens a headless window of the client's default size, or throws.
void OpenWindow();
/// Compiles and uses the least program that draws: positions in, white out.
void UseFlatProgram();
/// The processor time of this process so far.
double GetProcessorMilliseconds();
/// Gives the system back the memory that the client's heap keeps free, and ordinary pages to what the heap grows into
/// next, for a floor that runs after the client in the client's process: a plain program finds no memory kept for it
/// and has no huge pages.
void UsePlainHeap();
/// Makes the first `bytes` of the heap's free top resident, where the heap grows next, and gives the address where they
/// end, for a timed stretch that grows the heap by less. The system finds fresh memory for the heap at the fault that
/// first touches it, and a huge page in 0.03 ms when it has one free and in 4 to 9 ms when it must first compact memory
/// or have the host back it again, so whether a stretch pays that depends on where the top happens to lie and on the
/// machine's memory, not on the work.
uintptr_t ReadyHeapGrowth(size_t bytes);
/// Where the heap's free top begins.
uintptr_t GetHeapTop();

}  // namespace skiff::bench
