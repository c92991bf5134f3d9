#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skiff {

/// A program that the page made, with its uniforms. One that could not be made is logged, and has id 0 and none.
class RGLShader {
public:
    struct UniformItem {
        int location = 0;
        /// A matrix is an array of four vectors, declared as "glsl_mtx4x4<name>"; this is the bare name.
        std::string name;
        int type = 0;
        int arraySize = 0;
        int nameId = 0;
        int textureUnit = 0;
    };

    RGLShader(std::string_view shaderName, std::string_view vs, std::string_view ps);

    std::string shaderName;
    int programId = 0;
    std::vector<UniformItem> uniforms;
    int objectToWorldLocation = 0;

private:
    void CreateProgram(std::string_view vs, std::string_view ps);
    void AddUniform(std::string_view declaredName, int type, int arraySize);
};

}  // namespace skiff
