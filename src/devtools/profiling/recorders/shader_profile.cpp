#include "devtools/profiling/recorders/shader_profile.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "core/game_engine_state.h"
#include "core/scheduling/frame_time.h"
#include "core/streams/md5.h"
#include "core/util_app.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/base/unicode.h"
#include "host/loop/time.h"
#include "loading/cache/bundle_cache.h"
#include "loading/download/update_url.h"

namespace skiff {
namespace {

constexpr int kKeywordMapTimeoutSeconds = 60;
constexpr size_t kKeywordMapFields = 5;
using Item = WebGLShaderProfile::ShaderProfileItem;
using Type = WebGLShaderProfile::ShaderType;

/// Class-wide, as the page's reports are: they do not name a recorder.
struct Shaders {
    std::vector<Item> shaderProfileList;
    std::unordered_map<std::string, Item> shaderMap;
    std::unordered_map<std::string, std::vector<Item>> repeatShader;
    std::optional<Item> curShaderItem;
    /// Where the current record stands in the list: once for each program compiled while it was current, each
    /// place showing the one record.
    std::vector<size_t> curListIndices;
};
Shaders shaders;

/// White space as the map's keys count it: the ASCII blanks, next line, and the Unicode spaces and separators.
constexpr std::pair<char16_t, char16_t> kWhiteSpace[] = {
    {0x09, 0x0D},     {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};

bool IsWhiteSpace(char16_t unit) {
    return std::ranges::any_of(kWhiteSpace, [unit](auto range) { return unit >= range.first && unit <= range.second; });
}

float RealTime() {
    return host::Time::GetRealtimeSinceStartup();
}

/// The current record as the list holds it, at every place it entered; the list is what the report reads.
void SyncCurrent() {
    if (!shaders.curShaderItem) return;
    for (const size_t index : shaders.curListIndices) shaders.shaderProfileList[index] = *shaders.curShaderItem;
}

/// Takes the keywords of the key's entry. A map that came in after the source was matched may lack the key: the
/// keywords are then not known, and the map is left as the file gave it.
bool TakeKeywordsOf(const std::string& key, Item& item) {
    const auto found = shaders.shaderMap.find(key);
    if (found == shaders.shaderMap.end()) return false;
    item.keywords = found->second.keywords;
    return true;
}

void ResolveKeywords(Item& item) {
    if (item.vsMd5.empty() || item.psMd5.empty()) return;
    bool isFound = false;
    if (!shaders.repeatShader.contains(item.vsMd5)) {
        isFound = TakeKeywordsOf(item.vsMd5, item);
    } else if (!shaders.repeatShader.contains(item.psMd5)) {
        isFound = TakeKeywordsOf(item.psMd5, item);
    } else {
        std::vector<Item> candidates = shaders.repeatShader[item.vsMd5];  // a copy: the map stays as the file gave it
        std::set<std::string> fragments;
        for (const Item& entry : shaders.repeatShader[item.psMd5]) fragments.insert(entry.keywords);
        std::set<std::string> common;
        for (const Item& entry : candidates) {
            if (fragments.contains(entry.keywords)) common.insert(entry.keywords);
        }
        isFound = common.size() == 1;
        if (!isFound) {
            Log::Error("无法确定Keywords，存在多种组合： 数量:{0} passName: {1}", common.size(), item.passName);
        }
        std::erase_if(candidates, [&](const Item& entry) { return !common.contains(entry.keywords); });
        for (size_t index = 0; index < candidates.size(); ++index) {
            const Item& entry = candidates[index];
            if (index + 1 < candidates.size()) {
                Item extra;
                extra.frameIndex = item.frameIndex;
                extra.beginTime = item.beginTime;
                extra.compineEndTime = item.compineEndTime;
                extra.programID = item.programID;
                extra.roleLevel = item.roleLevel;
                extra.shaderName = entry.shaderName;
                extra.passName = entry.passName;
                extra.keywords = entry.keywords;
                extra.shaderType = Type::FRAGMENT;
                shaders.shaderProfileList.push_back(std::move(extra));
            }
            item.keywords = entry.keywords;
            if (!isFound) Log::Error("shader: {0} # keywords: {1}", entry.shaderName, entry.keywords);
        }
    }
    item.hasFind = isFound;
    if (isFound) {
        Log::Error("{0}#{1} cost:{2:.1f}ms  {3}", item.shaderName, item.passName,
                   (item.compineEndTime - item.beginTime) * 1000, item.keywords);
    }
}

}  // namespace

std::string WebGLShaderProfile::GetShaderMd5(std::string_view source) {
    std::string stripped;
    if (IsAscii(source)) {
        stripped.reserve(source.size());
        for (const char c : source) {
            if (!std::isspace(static_cast<unsigned char>(c))) stripped += c;
        }
    } else {
        // The map's keys are made with every white space of Unicode taken out, not only the ASCII blanks.
        std::u16string text = ToUtf16(source);
        std::erase_if(text, IsWhiteSpace);
        stripped = ToUtf8(text);
    }
    return std::to_string(MD5::GetMD5FromString(stripped));
}

void WebGLShaderProfile::BuildShaderMap(std::string_view text) {
    shaders.shaderMap.clear();
    for (std::string_view line : Split(text, '\n')) {
        const std::vector<std::string_view> fields = Split(line, '#');
        if (line.empty() || fields.size() < kKeywordMapFields) continue;
        // A stage that is no number is passed over, so that one damaged line does not cost the lines after it.
        const std::optional<int> stage = ParseInt(Trim(fields[3]));
        if (!stage) continue;
        Item entry;
        entry.shaderName = fields[1];
        entry.passName = fields[2];
        entry.shaderType = static_cast<Type>(*stage);
        entry.keywords = fields[4];
        const std::string key(fields[0]);
        if (const auto found = shaders.shaderMap.find(key); found != shaders.shaderMap.end()) {
            std::vector<Item>& list = shaders.repeatShader[key];
            if (list.empty()) list.push_back(found->second);
            list.push_back(entry);
        }
        shaders.shaderMap[key] = std::move(entry);
    }
    Log::Error("[ShaderProfile] 一共有{0}个Shader Resource", shaders.shaderMap.size());
}

void WebGLShaderProfile::OnShaderResource(std::string_view source) {
    if (!shaders.curShaderItem) {
        Item& item = shaders.curShaderItem.emplace();
        item.frameIndex = SRPTime::GetFrameCount();
        item.beginTime = RealTime();
        item.roleLevel = gameEngineState.roleLevel;
        shaders.curListIndices.clear();
    }
    const std::string key = GetShaderMd5(source);
    const auto found = shaders.shaderMap.find(key);
    if (found == shaders.shaderMap.end()) return;
    Item& item = *shaders.curShaderItem;
    item.shaderName = found->second.shaderName;
    item.passName = found->second.passName;
    item.shaderType = found->second.shaderType;
    (found->second.shaderType == Type::VERTEX ? item.vsMd5 : item.psMd5) = key;
    SyncCurrent();
}

void WebGLShaderProfile::OnCompileShaderProgram(int programID) {
    if (!shaders.curShaderItem) return;
    shaders.curShaderItem->programID = programID;
    shaders.curListIndices.push_back(shaders.shaderProfileList.size());
    shaders.shaderProfileList.push_back(*shaders.curShaderItem);
    SyncCurrent();
}

void WebGLShaderProfile::OnUseProgram(int programID) {
    const std::optional<Item>& item = shaders.curShaderItem;
    if (item && item->programID != programID && item->shaderType == Type::FRAGMENT) {
        shaders.curShaderItem.reset();
        shaders.curListIndices.clear();
    }
}

void WebGLShaderProfile::OnGLRenderCallBegin(std::string_view name) {
    if (name != "programcompileend" || !shaders.curShaderItem) return;
    Item& item = *shaders.curShaderItem;
    item.compineEndTime = RealTime();
    // The extra records of an ambiguous variant go after the compiled one, so its place stays.
    ResolveKeywords(item);
    SyncCurrent();
}

const std::vector<WebGLShaderProfile::ShaderProfileItem>& WebGLShaderProfile::GetRecords() {
    return shaders.shaderProfileList;
}

void WebGLShaderProfile::ClearForTest() {
    shaders = {};
}

std::string WebGLShaderProfile::BuildReport() {
    std::string text = "Frame,Level,ShaderName,PassName,CompileCost(ms),HasFind,Keywords,vsMd5,psMd5\n";
    for (const Item& item : shaders.shaderProfileList) {
        text += Format("{0},{1},{2},{3},{4:.1f},{5},{6},{7},{8}\n", item.frameIndex, item.roleLevel, item.shaderName,
                       item.passName, (item.compineEndTime - item.beginTime) * 1000, item.hasFind, item.keywords,
                       item.vsMd5, item.psMd5);
    }
    return text;
}

void WebGLShaderProfile::Start() {
    if (!isOpen) {
        // The record being built stays current: only its place in the emptied list goes.
        shaders.shaderProfileList.clear();
        shaders.shaderMap.clear();
        shaders.repeatShader.clear();
        shaders.curListIndices.clear();
        const std::string url = Format("{0}/{1}_keyword.txt?version={2}", WebGLUpdateUrl::GetUpdateUrl(),
                                       WebGLBundleCache::GetShaderAbName(), host::Clock::GetUnixMilliseconds() / 1000);
        UtilApp::RequestGet(
            url,
            [url](bool isSucc, std::string_view text) {
                if (isSucc) return BuildShaderMap(text);
                Log::Error("[WebGLShaderProfile] 下载ShaderKeywords失败 {0}", url);
            },
            kKeywordMapTimeoutSeconds);
    }
    isOpen = true;
    if (startAction) startAction();
}

void WebGLShaderProfile::Stop(ReportCallback callback) {
    UploadProfileFile(ProfileFileName("_shader.csv"), BuildReport(), "application/csv",
                      Guarded([callback = std::move(callback)](bool isSucc, std::string_view text) {
                          if (callback) callback(isSucc, text);
                      }));
}

}  // namespace skiff
