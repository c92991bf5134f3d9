// Cuts the harnesses' seed inputs out of a packed content tree, so that each starts from inputs that its reader takes:
//
//     skiff-fuzz-seeds CDN SEEDS [SOURCE...]
//
// CDN is the `cdn` folder that the packer wrote, beside the built-in bundles; each harness gets the folder
// SEEDS/<harness>. The containers are unpacked, their host bundles taken out, the init config and the UI data files
// cut into their sections, and the native-data records found through the init config's directory. A SOURCE folder of
// content gives the sounds, atlases and JSON files as they are. The files of a device, the network's messages, small
// fonts and what no content of ours holds are laid out here.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "assets/host_prefab_pools.h"
#include "assets/skeleton/skeleton_data_asset.h"
#include "core/streams/mem_stream.h"
#include "core/streams/memory_stream_utility.h"
#include "fuzz/harness.h"
#include "host/animation/avatar.h"
#include "host/base/enum_names.h"
#include "host/font/bitmap_font.h"
#include "host/font/font.h"
#include "host/skeletal/skeleton_data.h"
#include "loading/download/update_url.h"
#include "loading/init_config.h"
#include "loading/native_data/container.h"
#include "loading/native_data/native_data_bundles.h"
#include "net/frame.h"
#include "object/data/data.h"
#include "pack/byte_writer.h"
#include "pack/formats.h"
#include "ui/text/sdf/sdf_font.h"

namespace skiff::fuzz {
namespace {

namespace fs = std::filesystem;

/// A native-data record is cut at most this long; the readers stop at its own end.
constexpr size_t kLongestRecord = 1 << 16;
/// A content folder's JSON file is a seed of the JSON reader only up to this length. The reader's cost grows with its
/// input, and libFuzzer lets inputs grow as long as the longest seed: the two dozen scene and crowd files of up to a
/// megabyte held its harness to a tenth of the inputs that it runs without them, and tell the reader nothing that the
/// short files do not.
constexpr uintmax_t kLongestJson = 1 << 14;
/// Pictures as small as icons are enough to reach every branch of a decoder.
constexpr uintmax_t kLongestPicture = 1 << 16;
/// Where the record harnesses begin to read, given by the input's first byte.
constexpr uint8_t kRecordStart = 1;
/// A host bundle's mark, checksum and body length, which the harness of its assets writes itself.
constexpr size_t kHostBundleHead = 16;

class Seeds {
public:
    explicit Seeds(fs::path root) : root(std::move(root)) {}

    void Add(const std::string& harness, const std::string& name, ByteSpan bytes) {
        const fs::path folder = root / harness;
        fs::create_directories(folder);
        std::string file = name;
        std::replace(file.begin(), file.end(), '/', '_');
        std::ofstream(folder / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ++counts[harness];
    }

    int Count(const std::string& harness) const {
        const auto found = counts.find(harness);
        return found == counts.end() ? 0 : found->second;
    }

    void Print() const {
        for (const auto& [harness, count] : counts) std::cout << harness << ": " << count << " seeds\n";
    }

private:
    fs::path root;
    std::map<std::string, int> counts;
};

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

/// The payload of a container; none for bytes that are not one.
std::optional<Bytes> Unpack(ByteSpan file) {
    const ContainerHeader header = ReadContainerHeader(file);
    if (!header.isValid) return std::nullopt;
    const ByteSpan body = file.subspan(MemoryStreamUtility::LzmaHeadByteSize);
    if (!header.isCompressed) return Bytes(body.begin(), body.end());
    Bytes payload(static_cast<size_t>(header.decompressSize));
    if (!MemoryStreamUtility::DecompressExactly(body, payload)) return std::nullopt;
    return payload;
}

/// The bundle's name in the manifest: the path without its digest and extension.
std::string BundleName(std::string path) {
    if (path.ends_with(".txt")) path.resize(path.size() - 4);
    const size_t digest = path.rfind('_');
    return digest == std::string::npos ? path : path.substr(0, digest);
}

template <class Id>
void CutSections(Seeds& seeds, const std::string& prefix, const std::string& name, ByteSpan file) {
    try {
        MemStream stream(file);
        for (const Section& section : stream.ReadSectionTable()) {
            if (section.type < 0 || section.type >= ToUnderlying(Id::Max) || section.size == 0) continue;
            seeds.Add(prefix + EnumName(static_cast<Id>(section.type)), name,
                      file.subspan(static_cast<size_t>(section.offset), static_cast<size_t>(section.size)));
        }
    } catch (const ReadError& error) {
        std::cerr << name << ": " << error.what() << "\n";
    }
}

/// The body of the init config's string pool; empty for a file without one.
Bytes StringPoolOf(ByteSpan file) {
    try {
        for (const Section& section : MemStream(file).ReadSectionTable()) {
            if (section.type != ToUnderlying(WebGLInitCfgLzmaBundle::SerializeID::StringPool)) continue;
            const ByteSpan body = file.subspan(static_cast<size_t>(section.offset), static_cast<size_t>(section.size));
            return Bytes(body.begin(), body.end());
        }
    } catch (const ReadError&) {
    }
    return {};
}

/// The init config's sections, each after the length and body of the file's string pool, which their texts point into.
void CutInitSections(Seeds& seeds, const std::string& name, ByteSpan file) {
    using Id = WebGLInitCfgLzmaBundle::SerializeID;
    try {
        const std::vector<Section> sections = MemStream(file).ReadSectionTable();
        const auto bodyOf = [&](const Section& section) {
            return file.subspan(static_cast<size_t>(section.offset), static_cast<size_t>(section.size));
        };
        ByteSpan pool;
        for (const Section& section : sections)
            if (section.type == ToUnderlying(Id::StringPool)) pool = bodyOf(section);
        for (const Section& section : sections) {
            if (section.type < 0 || section.type >= ToUnderlying(Id::Max) || section.size == 0) continue;
            const auto type = static_cast<Id>(section.type);
            pack::ByteWriter seed;
            if (type != Id::StringPool) seed.Blob(pool);
            seed.Raw(bodyOf(section));
            seeds.Add("init_" + std::string(EnumName(type)), name, seed.Take());
        }
    } catch (const ReadError& error) {
        std::cerr << name << ": " << error.what() << "\n";
    }
}

/// A record harness's input: where to start, then the record.
Bytes RecordSeed(ByteSpan bundle, int offset) {
    Bytes seed(kRecordStart, 0);
    seed[0] = kRecordStart;
    const ByteSpan record = bundle.subspan(static_cast<size_t>(offset));
    seed.insert(seed.end(), record.begin(), record.begin() + std::min(record.size(), kLongestRecord));
    return seed;
}

void CutRecords(Seeds& seeds, const std::string& path, ByteSpan bundle) {
    using Type = NativeDataBundles::AssetType;
    const std::string abName = BundleName(path);
    std::vector<std::string> assets;
    NativeDataBundles::GetAllAssetsName(abName, assets);
    for (const std::string& asset : assets) {
        NativeDataBundles::Record record;
        if (!NativeDataBundles::TryGetAssetBufferOffset(abName, asset, record) || record.offset < 0 ||
            static_cast<size_t>(record.offset) >= bundle.size())
            continue;
        const std::string name = abName + "_" + asset;
        const Bytes seed = RecordSeed(bundle, record.offset);
        if (record.assetType == Type::Mesh) seeds.Add("native_Mesh", name, seed);
        if (record.assetType == Type::Texture) seeds.Add("native_Texture", name, seed);
        if (record.assetType == Type::SpriteAtlas) seeds.Add("native_SpriteAtlas", name, seed);
        if (record.assetType == Type::RAnimationClip) seeds.Add("ui_clip", name, seed);
        if (record.assetType == Type::GPUSkinAnimationClip) seeds.Add("gpu_skin_clip", name, seed);
        if (record.assetType != Type::SkeletonData) continue;
        seeds.Add("skeleton_record", name, seed);
        const Ref<RGUISkeletonDataAsset> skeleton =
            RGUISkeletonDataAssets::CreateSkeletonData(bundle, record.offset, abName, asset);
        if (const auto data = skeleton ? skeleton->GetSkeletonData(true) : nullptr)
            seeds.Add("skeleton_data", name, data->Serialize());
    }
}

/// A host bundle's body, for the harness of its assets; nothing for a file that is not one.
void AddHostAssets(Seeds& seeds, const std::string& name, ByteSpan file) {
    if (file.size() > kHostBundleHead && AsText(file).starts_with("SKB1"))
        seeds.Add("host_assets", name, file.subspan(kHostBundleHead));
}

/// The host bundles of a container of bundles, where the built-in assets and the setting types travel.
void CutContainerMembers(Seeds& seeds, const std::string& path, ByteSpan payload) {
    try {
        MemStream stream(payload);
        MemStream table(stream.ReadSpan(stream.ReadInt()));
        const ByteSpan data = payload.subspan(static_cast<size_t>(stream.GetPosition()));
        while (table.GetRemaining() > 0) {
            const std::string name = table.ReadShortString();
            const auto offset = static_cast<size_t>(table.ReadInt());
            const auto size = static_cast<size_t>(table.ReadInt());
            if (offset <= data.size() && size <= data.size() - offset)
                AddHostAssets(seeds, path + "_" + name, data.subspan(offset, size));
        }
    } catch (const ReadError& error) {
        std::cerr << path << ": " << error.what() << "\n";
    }
}

void CutPacked(Seeds& seeds, const fs::path& cdn) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(cdn)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), cdn).generic_string()] = ReadFile(entry.path());
    }
    // The init config comes first: its directory tells where the native-data records lie, and its string pool holds
    // the names of the misc/bundle records.
    Bytes pool;
    for (auto& [path, bytes] : files) {
        if (!path.starts_with("lzmas/initcfg_brotli_") || path.find("_dxt_") != std::string::npos) continue;
        seeds.Add("container", path, bytes);
        if (const auto payload = Unpack(bytes)) {
            CutInitSections(seeds, path, *payload);
            WebGLInitCfgLzmaBundle::ReadPayload(*payload);
            pool = StringPoolOf(*payload);
        }
    }
    for (auto& [path, bytes] : files) {
        if (path.starts_with("lzmas/initcfg")) continue;
        const std::optional<Bytes> payload = Unpack(bytes);
        if (payload) seeds.Add("container", path, bytes);
        const ByteSpan content = payload ? ByteSpan(*payload) : ByteSpan(bytes);
        if (path.starts_with("rguis/")) {
            seeds.Add("ui_data_file", path, content);
            CutSections<SerializeID>(seeds, "ui_", path, content);
        } else if (path.starts_with("misc/bundle_")) {
            seeds.Add("misc_bundle", path, pack::ByteWriter().Blob(pool).Raw(content).Take());
        } else if (path.starts_with("langpackages/")) {
            seeds.Add("language_package", path, pack::ByteWriter().Blob(pool).Raw(content).Take());
        } else if (path.starts_with("scenes/map/")) {
            seeds.Add("scene_file", path, content);
        } else if (path.starts_with("lua/")) {
            // A bundle of one part is its body; the first byte says whether its files are compressed.
            for (const uint8_t isCompressed : {0, 1}) {
                Bytes seed{isCompressed};
                seed.insert(seed.end(), content.begin(), content.end());
                seeds.Add("lua_bundle", path + "_" + std::to_string(isCompressed), seed);
            }
        } else if (!payload && !path.starts_with("scenes/")) {
            seeds.Add("host_bundle", path, content);
            AddHostAssets(seeds, path, content);
        } else if (payload && path.starts_with("lzmas/")) {
            CutContainerMembers(seeds, path, content);
        }
        CutRecords(seeds, path, content);
    }
}

/// The bundles that the packer builds into the client beside the CDN's files: the render pipeline, the loading view's
/// language texts and the other built-in settings.
void CutBuiltins(Seeds& seeds, const fs::path& builtin) {
    if (!fs::is_directory(builtin)) return;
    for (const auto& entry : fs::recursive_directory_iterator(builtin)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bundle") continue;
        const std::string name = "builtin/" + fs::relative(entry.path(), builtin).generic_string();
        const Bytes file = ReadFile(entry.path());
        seeds.Add("host_bundle", name, file);
        AddHostAssets(seeds, name, file);
    }
}

void CopySources(Seeds& seeds, const fs::path& source) {
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) continue;
        const std::string extension = entry.path().extension().string();
        const std::string name = fs::relative(entry.path(), source.parent_path()).generic_string();
        if (extension == ".wav" || extension == ".mp3") seeds.Add("audio_clip", name, ReadFile(entry.path()));
        if (extension == ".atlas") seeds.Add("skeleton_atlas", name, ReadFile(entry.path()));
        if (extension == ".json" && entry.file_size() <= kLongestJson) seeds.Add("json", name, ReadFile(entry.path()));
        if ((extension == ".png" || extension == ".jpg") && entry.file_size() <= kLongestPicture)
            seeds.Add("image", name, ReadFile(entry.path()));
        if (extension == ".shader") seeds.Add("shader", name, ReadFile(entry.path()));
    }
}

/// The game server's messages and the scripts' struct formats, which no content file holds.
void WriteProtocolSeeds(Seeds& seeds) {
    Bytes stream;
    Bytes frame;
    for (const Bytes& body : {pack::ByteWriter().Short(1100).Short(0).Int(2).Take(), pack::ByteWriter().Short(7).Take(),
                              Bytes(300, 0x5a)}) {
        net::WriteFrame(frame, body);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    for (const uint8_t readSize : {0, 3, 255}) {
        Bytes seed{readSize};
        seed.insert(seed.end(), stream.begin(), stream.end());
        seeds.Add("net_tcp", "frames_" + std::to_string(readSize), seed);
        seeds.Add("net_websocket", "frames_" + std::to_string(readSize), seed);
    }
    const std::pair<std::string_view, std::string_view> formats[] = {
        {"<i4h2Bf", "\x01\x00\x00\x00\x02\x00\x03\x04\x00\x00\x80\x3f"},
        {">!4bxi8d", "\x7f\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\xf0\x3f"},
        {"Bc0s",
         "\x03"
         "abcz\x00"},
        {"c5l", "hello\x01\x02\x03\x04\x05\x06\x07\x08"},
    };
    // The dialect of the launch query's reply, with what standard JSON lacks: a comma that ends an array, and text
    // after the root.
    const std::string_view reply =
        R"({"ret": "ok", "param_list": {"update_url": "http://127.0.0.1:8000/cdn", "update_url2": ""},)"
        R"( "version_info": {"assets_info": {"version": "5b0a34f27b28"}}, "ports": [8001, -2.5, true, null, ],)"
        R"( "motd": "\u8f7b\u821f \"skiff\""} trailing)";
    seeds.Add("json", "launch_reply", Bytes(reply.begin(), reply.end()));
    // A key's length, the key, then the coded text: Base64 of a digit, that many fillers and the text.
    using namespace std::string_view_literals;
    for (const std::string_view coded : {"\x01kMnh4aGVsbG8="sv, "\x00%E8%BD%BB%E8%88%9F%20skiff%2"sv,
                                         "\x03"
                                         "abcNA=="sv})
        seeds.Add("launch_reply", std::to_string(seeds.Count("launch_reply")), Bytes(coded.begin(), coded.end()));
    const std::u16string chat =
        u"<color=#ff8000>orange</color> <b>bold <i>both</i></b> <size=30>big</size> <color=red><size=x>bad</size> "
        u"<i>open \U0001F600 \t end</color></b>";
    Bytes units;
    for (const char16_t unit : chat)
        units.insert(units.end(), {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)});
    seeds.Add("styled_text", "chat", units);
    for (const auto& [format, data] : formats) {
        Bytes seed{static_cast<uint8_t>(format.size())};
        seed.insert(seed.end(), format.begin(), format.end());
        seed.insert(seed.end(), data.begin(), data.end());
        seeds.Add("lua_struct", std::string(format), seed);
    }
}

/// The files that a device holds rather than the CDN: preferences, the package's file list, and emoji markup as chat
/// brings it.
void WriteDeviceSeeds(Seeds& seeds) {
    // The preferences' entries, behind the first byte that has the harness add the signature and checksum: a key and a
    // typed value, each behind its length.
    pack::ByteWriter entries;
    entries.Byte(0);
    const auto entry = [&](std::string_view key, char type, ByteSpan value) {
        entries.Blob(AsBytes(key));
        Bytes typed{static_cast<uint8_t>(type)};
        typed.insert(typed.end(), value.begin(), value.end());
        entries.Blob(typed);
    };
    entry("transport", 'i', pack::ByteWriter().Int(1).View());
    entry("volume", 'f', pack::ByteWriter().Float(0.5f).View());
    entry("name", 's', AsBytes(std::string_view("\xe8\xbd\xbb\xe8\x88\x9f")));
    entry("", 's', {});
    seeds.Add("preferences", "entries", entries.Take());

    const std::string_view list =
        "AssetBundle/uis/common_atlas_ee1f16f1113aeb48c33318e071f8ec31.txt\nAssetBundle/ttfs/fzbwksk\n\n"
        "AssetBundle/../outside\nAssetBundle//etc/passwd\nfile_list.txt\r\nAssetBundle/lua/a/../../b\n";
    for (const uint8_t isEncrypted : {0, 1}) {
        Bytes seed{isEncrypted};
        seed.insert(seed.end(), list.begin(), list.end());
        seeds.Add("file_list", "list_" + std::to_string(isEncrypted), seed);
    }

    // The table as the packer writes it, then the text.
    using namespace std::string_view_literals;
    const std::string_view markup =
        "Cell\tName\tCount\tX\tY\tWidth\tHeight\tKind\n"
        "0\tsmile\t1\t0\t0.75\t0.25\t0.25\t1\n"
        "1\tboat\t3\t0.25\t0.75\t0.25\t0.25\t4\n"
        "4\twow\t1\t0\t0.5\t0.25\t0.25\t2\n"
        "5\tbad\tx\t0\t0\n"
        "\0"
        "[smile] ahoy [!smile] <button>2[boat]</button> <line>under [wow]</line> <flash>now</flash> [nope] "
        "<button>open <line>[boat][boat]</flash> <color=red>[smile]</color> ["sv;
    seeds.Add("emoji_markup", "chat", AsBytes(markup));
}

/// Big-endian, as font files are.
class FontWriter {
public:
    FontWriter& U16(uint32_t value) { return Put(value, 2); }
    FontWriter& U32(uint32_t value) { return Put(value, 4); }
    FontWriter& Raw(ByteSpan part) {
        bytes.insert(bytes.end(), part.begin(), part.end());
        return *this;
    }
    size_t Size() const { return bytes.size(); }
    Bytes Take() { return std::exchange(bytes, {}); }

private:
    FontWriter& Put(uint32_t value, int width) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }

    Bytes bytes;
};

/// A simple glyph of one contour through `points`, every point on the curve.
Bytes OutlineGlyph(std::initializer_list<std::pair<int, int>> points) {
    int16_t xMin = INT16_MAX, yMin = INT16_MAX, xMax = INT16_MIN, yMax = INT16_MIN;
    for (const auto& [x, y] : points) {
        xMin = std::min<int16_t>(xMin, x), yMin = std::min<int16_t>(yMin, y);
        xMax = std::max<int16_t>(xMax, x), yMax = std::max<int16_t>(yMax, y);
    }
    FontWriter glyph;
    glyph.U16(1).U16(xMin).U16(yMin).U16(xMax).U16(yMax).U16(points.size() - 1).U16(0);
    for (size_t i = 0; i < points.size(); ++i) glyph.Raw(Bytes{1});
    for (const bool isX : {true, false}) {
        int last = 0;
        for (const auto& [x, y] : points) {
            glyph.U16(static_cast<uint16_t>((isX ? x : y) - last));
            last = isX ? x : y;
        }
    }
    return glyph.Take();
}

/// A TrueType font of four glyphs (none, a square, a triangle, and both of them as one, the triangle scaled), which
/// maps A to C, 你 and 😀 in a Unicode table of full range and A to C in a BMP one; at `start` of a file.
Bytes SmallTrueType(uint32_t start) {
    FontWriter glyf;
    std::vector<uint32_t> loca{0};
    const auto endGlyph = [&] {
        while (glyf.Size() % 4) glyf.Raw(Bytes{0});
        loca.push_back(static_cast<uint32_t>(glyf.Size()));
    };
    endGlyph();
    glyf.Raw(OutlineGlyph({{100, 0}, {100, 700}, {600, 700}, {600, 0}}));
    endGlyph();
    glyf.Raw(OutlineGlyph({{50, 0}, {350, 650}, {650, 0}}));
    endGlyph();
    constexpr uint16_t kWords = 0x0001, kXy = 0x0002, kScale = 0x0008, kMore = 0x0020;
    glyf.U16(0xffff).U16(0).U16(0).U16(1200).U16(700);
    glyf.U16(kWords | kXy | kMore).U16(1).U16(0).U16(0);
    glyf.U16(kWords | kXy | kScale).U16(2).U16(600).U16(50).U16(0x2000);
    endGlyph();
    const uint16_t glyphCount = static_cast<uint16_t>(loca.size() - 1);

    FontWriter cmap;
    cmap.U16(0).U16(2).U16(3).U16(1).U32(20).U16(3).U16(10).U32(20 + 32);
    // Two segments, A to C and the closing one.
    cmap.U16(4).U16(32).U16(0).U16(4).U16(4).U16(1).U16(0);
    cmap.U16('C').U16(0xffff).U16(0).U16('A').U16(0xffff).U16(1 - 'A').U16(1).U16(0).U16(0);
    cmap.U16(12).U16(0).U32(16 + 3 * 12).U32(0).U32(3);
    constexpr std::tuple<char32_t, char32_t, uint32_t> kGroups[] = {
        {U'A', U'C', 1}, {U'\u4f60', U'\u4f60', 3}, {U'\U0001f600', U'\U0001f600', 2}};
    for (const auto& [first, last, glyph] : kGroups) cmap.U32(first).U32(last).U32(glyph);

    FontWriter head;
    head.U32(0x10000).U32(0x10000).U32(0).U32(0x5f0f3cf5).U16(0x000b).U16(1000);
    head.U32(0).U32(0).U32(0).U32(0).U16(0).U16(0).U16(1200).U16(700).U16(0).U16(8).U16(2).U16(1).U16(0);
    FontWriter hhea;
    hhea.U32(0x10000).U16(800).U16(static_cast<uint16_t>(-200)).U16(90).U16(1200).U16(0).U16(0).U16(1200);
    hhea.U16(1).U16(0).U16(0).U32(0).U32(0).U16(0).U16(glyphCount);
    FontWriter hmtx;
    for (const int advance : {500, 700, 700, 1250}) hmtx.U16(advance).U16(50);
    FontWriter locaTable;
    for (const uint32_t offset : loca) locaTable.U32(offset);
    FontWriter maxp;
    maxp.U32(0x10000).U16(glyphCount).U16(4).U16(1).U16(7).U16(2).U16(2);
    for (int field = 0; field < 6; ++field) maxp.U16(0);
    maxp.U16(2).U16(1);

    // In the order of their tags, as the directory lists them.
    const std::pair<std::string_view, Bytes> tables[] = {
        {"cmap", cmap.Take()}, {"glyf", glyf.Take()},      {"head", head.Take()}, {"hhea", hhea.Take()},
        {"hmtx", hmtx.Take()}, {"loca", locaTable.Take()}, {"maxp", maxp.Take()}};
    constexpr uint16_t kCount = std::size(tables);
    FontWriter file;
    file.U32(0x10000).U16(kCount).U16(64).U16(2).U16(kCount * 16 - 64);
    uint32_t offset = start + 12 + kCount * 16;
    for (const auto& [tag, bytes] : tables) {
        uint32_t sum = 0;
        for (size_t i = 0; i < bytes.size(); ++i) sum += uint32_t{bytes[i]} << (24 - 8 * (i % 4));
        file.Raw(AsBytes(tag)).U32(sum).U32(offset).U32(static_cast<uint32_t>(bytes.size()));
        offset += static_cast<uint32_t>((bytes.size() + 3) / 4 * 4);
    }
    for (const auto& [tag, bytes] : tables) {
        file.Raw(bytes);
        while (file.Size() % 4) file.Raw(Bytes{0});
    }
    return file.Take();
}

/// The fonts of the font reader's seeds, each a file that it takes: TrueType, a collection of one, and a bitmap font.
std::vector<std::pair<std::string, Bytes>> SmallFonts() {
    constexpr uint32_t kCollectionHead = 16;
    Bytes collection =
        FontWriter().Raw(AsBytes(std::string_view("ttcf"))).U32(0x10000).U32(1).U32(kCollectionHead).Take();
    const Bytes member = SmallTrueType(kCollectionHead);
    collection.insert(collection.end(), member.begin(), member.end());

    host::BitmapFont bitmap{20, 24, 18, {}};
    bitmap.characters.push_back({U'A', 12, {0, -2, 11, 18}, {0, 0, 0.25f, 0.5f}});
    bitmap.characters.push_back({U'\u4f60', 20, {1, -3, 19, 19}, {0.25f, 0, 0.25f, 0.5f}});
    bitmap.characters.push_back({U' ', 6, {}, {}});
    return {{"truetype", SmallTrueType(0)}, {"collection", std::move(collection)}, {"bitmap", bitmap.Write()}};
}

/// A template laid out by hand: a root with a component that only stands as a name and one that nothing registers,
/// and a child. The packer's templates bring components with fields.
Bytes SmallTemplate() {
    pack::ByteWriter objects;
    objects.Int(2);
    const auto object = [&](int parent, std::string_view name, bool isActive) {
        objects.Int(parent).ShortString(name).Bool(isActive);
        for (const float value : {0.f, 1.f, 0.f, 0.f, 45.f, 0.f, 1.f, 1.f, 1.f}) objects.Float(value);
    };
    object(-1, "Root", true);
    objects.Int(2).ShortString("UIEventTable").Blob({}).ShortString("NoSuchComponent").Blob(pack::ToBytes("fields"));
    object(0, "Child", false);
    objects.Int(0);
    return objects.Take();
}

/// The font reader's seeds, and the body of a bundle that holds the kinds of asset that no game of ours packs in a
/// bundle of its own: small fonts (the game's are megabytes, and no input should be), an avatar and a template.
void WriteFontAndAssetSeeds(Seeds& seeds) {
    std::vector<pack::HostAsset> assets;
    for (auto& [name, bytes] : SmallFonts()) {
        seeds.Add("font", name, bytes);
        assets.push_back({name + ".ttf", std::string(host::Font::kAssetType.name), std::move(bytes)});
    }
    const host::Avatar avatar("deckhand", {{"Hips", "Armature/Hips"}, {"Hips/Spine", "Armature/Hips/Spine"}, {"", ""}});
    assets.push_back({"deckhand.avatar", std::string(host::Avatar::kAssetType.name), avatar.Serialize()});
    assets.push_back({"small.prefab", std::string(kPrefabType.name), SmallTemplate()});
    const Bytes bundle = pack::WriteHostBundle("fuzz/small", assets);
    seeds.Add("host_assets", "small", ByteSpan(bundle).subspan(kHostBundleHead));
}

/// A language package laid out by hand with entries in every list, which the sample's leaves empty, after the string
/// pool that its names point into.
void WriteLanguageSeeds(Seeds& seeds) {
    pack::StringTable texts;
    const auto id = [&](std::string_view text) { return texts.Id(text); };
    pack::ByteWriter package;
    package.Int(1).Int(1).Int(id("uis/view/login")).Short(1).Int(id("login_bg")).Int(id("login_bg_en"));
    package.Short(1).Int(id("sprite")).Int(id("sprite_en")).Short(1).Int(id("login_bg")).Int(64);
    constexpr int kDataTypes = 6;
    package.Int(kDataTypes);
    for (int type = 0; type < kDataTypes; ++type)
        package.Byte(type).Int(id("uis/view/login")).Int(id("0123abcd")).Int(100 + type).Int(200);
    package.Int(1).Int(7).Int(2).Int(0).ShortString("Connecting").Int(3).ShortString("");
    seeds.Add("language_package", "by_hand", pack::ByteWriter().Blob(texts.Write()).Raw(package.View()).Take());
}

/// Init-config sections that the sample and the benches leave empty, laid out by hand, each after the string pool that
/// its texts point into.
void WriteInitSeeds(Seeds& seeds) {
    using Id = WebGLInitCfgLzmaBundle::SerializeID;
    pack::StringTable texts;
    const auto id = [&](std::string_view text) { return texts.Id(text); };
    std::map<Id, pack::ByteWriter> bodies;

    pack::ByteWriter& atlases = bodies[Id::AliasAtlas];
    atlases.Int(id("Login")).Int(id("uis/view/login_atlas")).Int(2);
    atlases.Int(id("uis/view/mainui/images_atlas/gem"))
        .Int(id("gem_l"))
        .Int(id("uis/icons/item_1/gem"))
        .Int(id("gem_i"));
    atlases.Int(id("MainUI")).Int(id("uis/view/main_atlas")).Int(0);

    // Full and low-memory lists, one entry of each kind.
    pack::ByteWriter& downloads = bodies[Id::StealDownload];
    downloads.Int(3).Int(1);
    for (int type = 0; type < 3; ++type)
        downloads.Int(id("uis/later_" + std::to_string(type))).Byte(type).Int(type * 10);
    downloads.Int(id("uis/later_0")).Byte(0).Int(0);
    pack::ByteWriter& loads = bodies[Id::StealLoad];
    loads.Int(2).Int(1);
    for (const int type : {3, 7}) loads.Int(id("uis/later_0")).Int(id("asset")).Short(5).Short(type).Short(-1).Short(1);
    loads.Int(id("uis/later_0")).Int(id("asset")).Short(0).Short(1).Short(-1).Short(-1);

    // A font of one colour channel and one of four, each with a glyph.
    pack::ByteWriter& fonts = bodies[Id::SdfFont];
    fonts.Int(2);
    for (const std::string_view name : {"default", "sdf_default"}) {
        RGUISdfFont::FaceInfo face;
        face.pointSize = 32;
        face.lineHeight = 40;
        const RGUIGlyph::Metrics metrics{10, 20, 1, 18, 12};
        const RGUIGlyph::AtlasRect rect{4, 4, 10, 20};
        fonts.Int(id(name)).Byte(1).Int(256).Int(256).Int(4).Float(5).Float(1);
        fonts.Raw({reinterpret_cast<const uint8_t*>(&face), sizeof(face)}).Short(1).UInt('A').UInt(0);
        fonts.Raw({reinterpret_cast<const uint8_t*>(&metrics), sizeof(metrics)});
        fonts.Raw({reinterpret_cast<const uint8_t*>(&rect), sizeof(rect)});
        if (name.starts_with("sdf_")) fonts.Int(2);
    }
    bodies[Id::CdnBr].Int(1).Int(id("lzmas/initres_brotli")).Int(1000).Int(400).Int(1);
    bodies[Id::RawImageDatas].Int(2).Int(id("uis/rawimages/loading")).Int(id("uis/rawimages/login"));

    const Bytes pool = texts.Write();
    for (auto& [type, body] : bodies)
        seeds.Add("init_" + std::string(EnumName(type)), "by_hand",
                  pack::ByteWriter().Blob(pool).Raw(body.View()).Take());
}

}  // namespace
}  // namespace skiff::fuzz

int main(int argc, char** argv) {
    using namespace skiff::fuzz;
    if (argc < 3) {
        std::cerr << "usage: skiff-fuzz-seeds CDN SEEDS [SOURCE...]\n";
        return 2;
    }
    Quiet();
    // Read as a new asset version, so that the init config's tables are filled.
    skiff::WebGLUpdateUrl::SetIsInitConfigRead(false);
    Seeds seeds(argv[2]);
    CutPacked(seeds, argv[1]);
    CutBuiltins(seeds, fs::path(argv[1]).parent_path() / "builtin");
    for (int source = 3; source < argc; ++source) CopySources(seeds, argv[source]);
    WriteProtocolSeeds(seeds);
    WriteInitSeeds(seeds);
    WriteDeviceSeeds(seeds);
    WriteFontAndAssetSeeds(seeds);
    WriteLanguageSeeds(seeds);
    seeds.Print();
    return 0;
}
