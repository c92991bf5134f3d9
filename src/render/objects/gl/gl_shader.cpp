/*
 * Has the page build a program and turns its text reply into the uniform list that the command
 * buffer walks for each draw. The constructor does all the work: `CreateProgram` checks the reply
 * as a whole before it stores anything, then `AddUniform` appends the entries in reply order. That
 * order matters, since an entry's index is its location.
 */
#include "render/objects/gl/gl_shader.h"

#include <algorithm>

#include "host/base/log.h"
#include "host/gfx/property_id.h"
#include "render/objects/gl/enums.h"
#include "render/objects/gl/js_cmd.h"
#include "render/objects/property_sheet.h"

namespace skiff {
namespace {

constexpr int64_t kHeadFields = 2;
// The reply "7,2,_Color,35666,1,_MainTex,35678,1" has 2 + 2 * 3 = 8 fields: program 7 with a
// vector and a sampler.
constexpr int64_t kUniformFields = 3;

}  // namespace

RGLShader::RGLShader(std::string_view shaderName, std::string_view vs, std::string_view ps) : shaderName(shaderName) {
    CreateProgram(vs, ps);
}

void RGLShader::CreateProgram(std::string_view vs, std::string_view ps) {
    const std::string reply = RGLJsCmd::Get().RGL_glCreateProgram(vs, ps);
    if (reply.empty()) return Log::Error("[RGLShader] CreateProgram 失败!!! {0}, {1}, {2}", shaderName, vs, ps);

    const std::vector<std::string_view> fields = Split(reply, ',');
    const std::optional<int> id = ParseInt(fields[0]);
    const int count = std::ssize(fields) < kHeadFields ? -1 : ParseInt(fields[1]).value_or(-1);
    // Guards the indexing below: a missing or unreadable count becomes -1 and is refused, as is a
    // reply too short for its count. Surplus fields are tolerated.
    if (!id || count < 0 || std::ssize(fields) < kHeadFields + count * kUniformFields) {
        return Log::Error("[RGLShader] CreateProgram BigBug!!!，返回数据无效 {0}, {1}, {2}", shaderName, reply,
                          fields.size());
    }

    programId = *id;
    Log::Error("[RGLShader] CreateProgram succ! {0}, {1}, {2}", shaderName, programId, count);
    for (int i = 0; i < count; ++i) {
        const std::string_view* uniform = &fields[kHeadFields + i * kUniformFields];
        AddUniform(uniform[0], ParseInt(uniform[1]).value_or(0), ParseInt(uniform[2]).value_or(0));
    }
}

void RGLShader::AddUniform(std::string_view declaredName, int type, int arraySize) {
    // Uniforms of unsupported types are added as well, since leaving one out would shift the
    // locations after it.
    UniformItem uniform{.location = static_cast<int>(uniforms.size()),
                        .name = ReplaceAll(ReplaceAll(declaredName, "glsl_mtx4x4", ""), "[0]", ""),
                        .type = type,
                        .arraySize = arraySize};
    uniform.nameId = host::PropertyToId(uniform.name);
    Log::Error("[RGLShader] uniform: {0}, {1}, {2}", uniform.name, type, arraySize);

    if (uniform.nameId == host::BuiltinIds::Get().objectToWorld) objectToWorldLocation = uniform.location;
    if (type == RGLEnum::GL_SAMPLER_2D) {
        // Counts the samplers already listed, so the first gets unit 0 and the next unit 1. This
        // must run before the uniform itself is appended.
        uniform.textureUnit = static_cast<int>(std::ranges::count(uniforms, type, &UniformItem::type));
        RPropertySheet::mainTextureSTIdDic[uniform.nameId] = host::GetScaleOffsetId(uniform.nameId);
    }
    uniforms.push_back(std::move(uniform));
}

}  // namespace skiff
