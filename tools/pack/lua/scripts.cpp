/*
 * Compiles the scripts below "lua/" into five bundles, publishes each as numbered parts, and
 * writes two init config sections: the bundle list and the rename table. For each bundle, the
 * sources become a sorted map from name to bytecode, the map becomes one body (a table followed by
 * the data), and the body is cut into parts whose sizes, names and digests go into the list. The
 * sorted map and the fixed order of bundles keep the output the same for the same input.
 */
#include "pack/lua/scripts.h"

#include <algorithm>

#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/base/text.h"
#include "pack/lua/bytecode.h"
#include "pack/package.h"

namespace skiff::pack {
namespace {

struct BundleKind {
    std::string_view folder;
    /// The module that the client requires as soon as the bundle has loaded.
    std::string_view stringPool;
};

constexpr BundleKind kBundleKinds[] = {
    {"login", "login_strpool"}, {"xinshou", "xinshou_strpool"}, {"misc", "game_strpool"}, {"gamecfg"}, {"game"}};
constexpr int kDefaultPartSize = 1024 * 1024;
/// The list counts a bundle's parts in one byte.
constexpr std::size_t kMaxParts = 255;
constexpr std::string_view kProfileMarker = "----openprofile----";

/// Bytecode by the name that the client asks for.
using Scripts = std::map<std::string, Bytes>;

Scripts CompileBundle(const ContentFolder& content, const BundleKind& kind) {
    Scripts scripts;
    const std::string folder = Format("lua/{0}", kind.folder);
    for (const std::string& path : content.List(folder, ".lua")) {
        const std::string fileName = path.substr(path.rfind('/') + 1);
        // The client's name for a script drops folder, extension and case, while the chunk name
        // keeps them: "lua/game/ui/Main.lua" is stored as "main", but its error messages say
        // "ui/Main.lua".
        const std::string name = ToLower(fileName.substr(0, fileName.rfind('.')));
        if (scripts.contains(name))
            throw PackError(path, "its bundle has another script of this name; folders and case do not count");
        scripts[name] = CompileLua(content.ReadText(path), path.substr(folder.size() + 1), path);
    }
    // An empty script stands in for a string pool that the content lacks, so that the client's
    // require finds a module. Bundles without a pool name, gamecfg and game, get none.
    if (const std::string pool(kind.stringPool); !pool.empty() && !scripts.contains(pool)) {
        scripts[pool] = CompileLua("", pool, pool);
    }
    return scripts;
}

Bytes WriteBody(const Scripts& scripts, bool isCompressed) {
    ByteWriter table;
    ByteWriter data;
    for (const auto& [name, bytecode] : scripts) {
        const Bytes packed = isCompressed ? CompressBrotli(bytecode) : Bytes();
        // A script that Brotli does not make smaller stays raw even in a compressed body. Its
        // extra table field is then 0, where a packed script has its unpacked length, so a reader
        // can tell the two apart.
        const bool isStoredPacked = isCompressed && packed.size() < bytecode.size();
        const Bytes& stored = isStoredPacked ? packed : bytecode;
        // The offset counts from the start of the data, not of the body, and must be taken before
        // the script is appended below.
        table.LongString(name).Int(data.Size()).Int(std::ssize(stored));
        if (isCompressed) table.Int(isStoredPacked ? std::ssize(bytecode) : 0);
        data.Raw(stored);
    }
    return ByteWriter().Blob(table.View()).Raw(data.View()).Take();
}

/// Publishes the body in parts, and gives what follows a bundle's name in the list. There is no separate JIT build:
/// the one build is LuaJIT's bytecode already.
Bytes PublishParts(Package& package, const std::string& bundleName, ByteSpan body, std::size_t partSize) {
    // Raises the part size when the body would need more than 255 parts. A body of 314572800 bytes
    // at the default size would take 300; 314572800 / 255 + 1 gives parts of 1233619 bytes, and so
    // exactly 255.
    partSize = std::max(partSize, body.size() / kMaxParts + 1);
    const std::size_t count = (body.size() + partSize - 1) / partSize;
    ByteWriter parts;
    parts.Byte(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ByteSpan bytes = body.subspan(i * partSize, std::min(partSize, body.size() - i * partSize));
        const std::string name = Format("{0}_{1}", bundleName, i);
        const PublishedFile file = package.Publish(name, {bytes.begin(), bytes.end()});
        parts.Int(file.size).Int(package.StringId(name)).Int(package.StringId(file.md5));
    }
    return parts.Byte(0).Take();
}

void RejectStrayScripts(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // The closing slash matters: without it, "lua/gamecfg/a.lua" would also count as lying in
        // "lua/game". A stray script has to be an error, because only the five folders are
        // compiled and it would otherwise be dropped silently.
        const auto holdsIt = [&](const BundleKind& kind) { return path.starts_with(Format("lua/{0}/", kind.folder)); };
        if (std::ranges::none_of(kBundleKinds, holdsIt)) {
            throw PackError(path, "a script belongs in lua/login, lua/xinshou, lua/misc, lua/gamecfg or lua/game");
        }
    }
}

Bytes WriteBundleList(Package& package, const Source& settings) {
    const int partSize = settings["partSize"].IntIn(1, kIntMax, kDefaultPartSize);
    const bool offersCompressed = settings["compress"].Bool(false);
    ByteWriter records;
    int count = 0;
    const auto list = [&](const std::string& name, const Bytes& parts) {
        records.Int(package.StringId(name)).Raw(parts);
        ++count;
    };
    bool isChoiceMade = false;
    for (const BundleKind& kind : kBundleKinds) {
        const Scripts scripts = CompileBundle(package.content, kind);
        const std::string name = Format("lua/{0}_ab", kind.folder);
        const Bytes parts = PublishParts(package, name, WriteBody(scripts, false), partSize);
        list(name, parts);
        // The profile entry points at the parts just published. Publishing them again would fail,
        // since a name can be published only once.
        list(Format("lua/profile/{0}_ab", kind.folder), parts);
        // The client first considers compressed variants when it comes to the misc bundle.
        isChoiceMade |= kind.folder == "misc";
        // The flag stays set once misc is reached, so misc, gamecfg and game get compressed
        // variants. The list then has 13 entries instead of 10.
        if (offersCompressed && isChoiceMade) {
            list(name + "_compress", PublishParts(package, name + "_compress", WriteBody(scripts, true), partSize));
        }
    }
    return ByteWriter().Int(count).Raw(records.View()).Take();
}

/// Profiling runs get the same scripts, and so the same names.
Bytes WriteRenameTable(const Source& renames) {
    ByteWriter pairs;
    for (const Source& rename : renames.Members()) pairs.ShortString(rename.Key()).ShortString(rename.String());
    return ByteWriter()
        .Raw(pairs.View())
        .ShortString(kProfileMarker)
        .ShortString(kProfileMarker)
        .Raw(pairs.View())
        .Take();
}

}  // namespace

void PackScripts(Package& package) {
    const std::vector<std::string> paths = package.content.List("lua", ".lua");
    const Source settings = package.game["lua"];
    if (paths.empty() && !settings) return;
    RejectStrayScripts(paths);
    package.SetSection(Section::RGUILuaNativeDatas, WriteBundleList(package, settings));
    package.SetSection(Section::LuaConfuse, WriteRenameTable(settings["rename"]));
    // Has to come last: the fields count as read only after the two sections above have asked for
    // them.
    settings.RejectUnreadFields();
}

}  // namespace skiff::pack
