#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devtools/profiling/base_profile.h"

namespace skiff {

/// `WebGLShaderProfile`: one line per GL program that a page reports compiling ("{title}_shader.csv"): frame, role
/// level, shader and pass, keywords, compile time and whether the keywords were found unambiguously. Shaders are
/// named through the keyword map published beside the shader bundle, which maps a short hash of each variant's
/// source to its shader, pass, stage and keywords. Without a page no compile is reported. The record list and the
/// maps are class-wide and last for the process; only a `Start` while closed empties them.
class WebGLShaderProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLShaderProfiles;
    SKIFF_MEMBER_ENUM(ShaderType, int, None = -1, VERTEX = 0, FRAGMENT = 1);

    struct ShaderProfileItem {
        int frameIndex = 0;
        ShaderType shaderType = ShaderType::None;
        std::string shaderName = "Unkonw";
        std::string passName = "Unkonw";
        std::string keywords;
        float beginTime = 0;
        float compineEndTime = 0;
        int programID = 0;
        std::string vsMd5;
        std::string psMd5;
        int roleLevel = 0;
        bool hasFind = false;
    };

    void Start() override;
    void Stop(ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLShaderProfile"; }
    void SetShaderProfileBegin(std::function<void()> action) { startAction = std::move(action); }

    // From the page, whether or not the recorder is open: the page reports only after `startAction` asked it to.
    static void BuildShaderMap(std::string_view text);
    static void OnShaderResource(std::string_view source);
    static void OnCompileShaderProgram(int programID);
    static void OnUseProgram(int programID);
    static void OnGLRenderCallBegin(std::string_view name);
    static void OnGLRenderCallEnd() {}

    /// The hash key of a shader source: MD5 of the source without white space, its first four bytes as a
    /// little-endian number, in decimal.
    static std::string GetShaderMd5(std::string_view source);
    static const std::vector<ShaderProfileItem>& GetRecords();
    static std::string BuildReport();
    static void ClearForTest();

private:
    bool isOpen = false;
    std::function<void()> startAction;
};

}  // namespace skiff
