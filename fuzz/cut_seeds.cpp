// Cuts the harnesses' seed inputs out of a packed content tree, so that each starts from inputs that its reader takes:
//
//     skiff-fuzz-seeds CDN SEEDS [SOURCE...]
//
// CDN is the `cdn` folder that the packer wrote; each harness gets the folder SEEDS/<harness>. The containers are
// unpacked, the init config and the UI data files cut into their sections, and the native-data records found through
// the init config's directory. A SOURCE folder of content gives the sounds, atlases and JSON files as they are. The
// files of a device and the network's messages are laid out here.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "assets/skeleton/skeleton_data_asset.h"
#include "core/streams/mem_stream.h"
#include "core/streams/memory_stream_utility.h"
#include "fuzz/harness.h"
#include "host/base/enum_names.h"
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
        const auto record = NativeDataBundles::TryGetAssetBufferOffset(abName, asset);
        if (!record || record->offset < 0 || static_cast<size_t>(record->offset) >= bundle.size()) continue;
        const std::string name = abName + "_" + asset;
        const Bytes seed = RecordSeed(bundle, record->offset);
        if (record->assetType == Type::Mesh) seeds.Add("native_Mesh", name, seed);
        if (record->assetType == Type::Texture) seeds.Add("native_Texture", name, seed);
        if (record->assetType == Type::SpriteAtlas) seeds.Add("native_SpriteAtlas", name, seed);
        if (record->assetType == Type::RAnimationClip) seeds.Add("ui_clip", name, seed);
        if (record->assetType == Type::GPUSkinAnimationClip) seeds.Add("gpu_skin_clip", name, seed);
        if (record->assetType != Type::SkeletonData) continue;
        seeds.Add("skeleton_record", name, seed);
        const Ref<RGUISkeletonDataAsset> skeleton =
            RGUISkeletonDataAssets::CreateSkeletonData(bundle, record->offset, abName, asset);
        if (const auto data = skeleton ? skeleton->GetSkeletonData(true) : nullptr)
            seeds.Add("skeleton_data", name, data->Serialize());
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
            seeds.Add("host_assets", path, content);
        }
        CutRecords(seeds, path, content);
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
    for (int source = 3; source < argc; ++source) CopySources(seeds, argv[source]);
    WriteProtocolSeeds(seeds);
    WriteInitSeeds(seeds);
    WriteDeviceSeeds(seeds);
    seeds.Print();
    return 0;
}
