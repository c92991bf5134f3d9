#pragma once

#include <string>
#include <vector>

namespace skiff {

/// The application around the root object: what is set up once for the process, whatever restarts follow.
class Client {
public:
    struct Options {
        /// The packer's "builtin" folder.
        std::string builtinFolder;
        std::string dataFolder;
        /// "field=value", applied over the built-in platform settings.
        std::vector<std::string> settings;
        /// Without one no Java machine is loaded, and the desktop answers for the Android classes.
        std::string javaClassPath;
        /// Certificates to trust in place of the system's.
        std::string caFile;
    };

    /// The built-in text that holds the installed application's version.
    static constexpr const char* kVersionResource = "application_version";

    /// The game starts with the next frame. Open the window first. Throws `java::Error` if Java cannot be started.
    static void Start(const Options& options);
    /// Tells everyone that the process is about to end, which saves the preferences.
    static void Quit();
    /// Ends the run that `Start` began, so that the process can start another as if it were new: the root's stop
    /// order, the quit, the preferences saved and let go of, and what a run keeps for its whole length. Nothing of the
    /// run writes into its data folder afterwards. Tests play one game after another so.
    static void Stop();
};

}  // namespace skiff
