/*
 * Turns the text of a shader file into a ShaderSource in two steps. ExpandIncludes first pastes
 * included files in place and leaves "#line" marks that tell where each stretch came from.
 * ParseShader then reads the result line by line: "@" lines go through a table of directives that
 * set properties, keywords, passes and states, and other lines are added to the current section of
 * the current pass. What is read before the first pass serves as the template for the passes begun
 * later. At the end equal code texts are merged, and an error on the way throws GraphicsError with
 * file and line.
 */
#include "host/gfx/shader_source.h"

#include <algorithm>
#include <span>

#include "host/base/format.h"
#include "host/base/text.h"
#include "host/gfx/formats.h"

namespace skiff::host {
namespace {

using Words = std::span<const std::string_view>;
using enum RenderState::Field;

constexpr int kComputeVersion = 310;
// This limit is also what catches a file that includes itself: there is no list of the files that
// are open.
constexpr int kMaxIncludeDepth = 32;
// It ends inside the fragment section, so the lines that follow the include go on with the
// fragment stage until a directive changes the section.
constexpr std::string_view kFullscreenPassText = R"(@cull off
@ztest always
@zwrite off

VARYING vec2 uv;

@vertex
void main() {
    uv = aTexCoord0.xy;
    gl_Position = vec4(aPosition.xy, 0.0, 1.0);
}

@fragment
uniform sampler2D _MainTex;
)";
constexpr std::string_view kDefaultTextures[] = {"white", "black", "grey", "red", "clear", "bump"};
constexpr std::pair<std::string_view, int> kQueueNames[] = {
    {"Background", RenderQueue::kBackground}, {"Geometry", RenderQueue::kGeometry},
    {"AlphaTest", RenderQueue::kAlphaTest},   {"Transparent", RenderQueue::kTransparent},
    {"Overlay", RenderQueue::kOverlay},
};

/// Words are parted by blanks or enclosed in double quotes, and end at a comment.
std::vector<std::string_view> SplitWords(std::string_view line) {
    // The words are views into the line and are valid only as long as its text. `@shader "A b" //
    // x` gives `@shader` and `A b`. A quote that is never closed runs to the end of the line, and
    // "//" counts as a comment only where a word would begin.
    std::vector<std::string_view> words;
    while (!(line = Trim(line)).empty() && !line.starts_with("//")) {
        const bool isQuoted = line[0] == '"';
        if (isQuoted) line.remove_prefix(1);
        const std::size_t end = std::min(line.find_first_of(isQuoted ? "\"" : " \t"), line.size());
        words.push_back(line.substr(0, end));
        // The extra one skips the closing quote or the blank; the minimum covers a word that ends
        // the line.
        line.remove_prefix(std::min(end + 1, line.size()));
    }
    return words;
}

bool IsIdentifier(std::string_view word) {
    const auto isLetterOrDigit = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    return !word.empty() && !std::isdigit(static_cast<unsigned char>(word[0])) &&
           std::ranges::all_of(word, isLetterOrDigit);
}

// Reads one text and is then spent, since Parse moves the source out. codes[i] holds the code of
// source.passes[i], so whatever adds a pass must add to both.
class Parser {
public:
    // The list of files thus has an entry from the start, which Fail needs for its message.
    explicit Parser(std::string_view fileName) { source.files.emplace_back(fileName); }

    ShaderSource Parse(std::string_view text) {
        for (const std::string_view line : Split(text, '\n')) {
            lineNumber = std::min(lineNumber, kMaxLineNumber) + 1;
            ReadLine(line);
        }
        file = 0;
        lineNumber = 1;
        if (source.name.empty()) Fail("there is no @shader line");
        if (source.passes.empty()) Fail("there is no @pass or @kernel");
        for (std::size_t i = 0; i < source.passes.size(); ++i) {
            const ShaderPass& pass = source.passes[i];
            // Code written ahead of the first pass counts here, since each pass began with a copy
            // of it.
            if (!pass.isKernel && (codes[i].vertex.empty() || codes[i].fragment.empty()))
                Fail(Format("pass {0} needs @vertex and @fragment code", pass.name));
        }
        // This must follow the checks above, because it moves the texts out of codes.
        ShareCode();
        return std::move(source);
    }

private:
    static constexpr int kMaxLineNumber = ShaderSource::kLinesPerFile - 2;

    // The word counts are those of the arguments, without the directive's own name.
    struct Directive {
        std::string_view name;
        std::size_t leastWords, mostWords;
        void (*read)(Parser&, Words);
    };
    static const Directive* FindDirective(std::string_view name);

    [[noreturn]] void Fail(std::string_view reason) const {
        throw GraphicsError(Format("{0}:{1}: {2}", source.files[file], lineNumber, reason));
    }

    /// A pass's sections while they are read.
    struct Code {
        std::string defines, common, vertex, fragment;
    };

    /// What comes before the first pass goes to every pass.
    ShaderPass& Pass() { return source.passes.empty() ? shared : source.passes.back(); }
    // Follows the same rule as Pass, so that states and code written at one place reach the same
    // pass.
    Code& PassCode() { return codes.empty() ? sharedCode : codes.back(); }

    void ShareCode() {
        const auto share = [&](std::string& text) {
            // The index is right in both cases: it is that of an equal text, or the old size,
            // which is where the new text lands. If two passes have the same vertex code, the
            // first stores it and the second only gets its index.
            const auto index = static_cast<std::size_t>(std::ranges::find(source.code, text) - source.code.begin());
            if (index == source.code.size()) source.code.push_back(std::move(text));
            return ShaderCode{index};
        };
        for (std::size_t i = 0; i < source.passes.size(); ++i) {
            ShaderPass& pass = source.passes[i];
            pass.defines = share(codes[i].defines);
            pass.common = share(codes[i].common);
            pass.vertex = share(codes[i].vertex);
            pass.fragment = share(codes[i].fragment);
        }
        // The texts grew line by line and may hold spare capacity, which would stay for the
        // shader's whole life.
        for (std::string& text : source.code) text.shrink_to_fit();
    }

    void ReadLine(std::string_view line) {
        const std::string_view trimmed = Trim(line);
        // The vector of words is a temporary that lives to the end of this statement, so the span
        // over it holds during the call.
        if (trimmed.starts_with('@')) return ReadDirective(SplitWords(trimmed));
        if (trimmed.starts_with("#line")) return MoveTo(SplitWords(trimmed));
        if (trimmed.starts_with("#include")) Fail("an #include is left that was not expanded");
        if (trimmed.empty()) {
            // Blank lines are dropped, so the compiler's own count would fall behind from here on.
            needsPosition = true;
            return;
        }
        std::string& code = PassCode().*section;
        if (needsPosition) code += Format("#line {0}\n", file * ShaderSource::kLinesPerFile + lineNumber);
        code.append(line) += '\n';
        // The compiler skips the "#line" lines of a branch that is not taken.
        needsPosition = trimmed.starts_with("#el") || trimmed.starts_with("#endif");
    }

    void MoveTo(Words words) {
        if (words.size() != 3) Fail("#line takes a number and a file name");
        lineNumber = std::clamp(ParseInt(words[1]).value_or(1), 1, kMaxLineNumber) - 1;
        file = std::ranges::find(source.files, words[2]) - source.files.begin();
        // The index found was the old size, so it now points at the new entry. A file that comes
        // up again keeps its first number.
        if (file == source.files.size()) source.files.emplace_back(words[2]);
        needsPosition = true;
    }

    void ReadDirective(Words words) {
        const Directive* directive = FindDirective(words[0]);
        if (!directive) Fail(Format("unknown directive {0}", words[0]));
        const Words arguments = words.subspan(1);
        if (arguments.size() < directive->leastWords || arguments.size() > directive->mostWords)
            Fail(Format("{0} has the wrong number of arguments", words[0]));
        directive->read(*this, arguments);
        // The directive's line is not part of the code, and the next code line may go to another
        // section.
        needsPosition = true;
    }

    float Number(std::string_view word) const {
        const std::optional<float> number = ParseFloat(word);
        if (!number) Fail(Format("\"{0}\" is not a value that fits here", word));
        return *number;
    }

    std::string_view Identifier(std::string_view word) const {
        if (!IsIdentifier(word)) Fail(Format("\"{0}\" is not a name", word));
        return word;
    }

    void ReadQueue(std::string_view word) {
        for (const auto& [name, queue] : kQueueNames) {
            if (EqualsIgnoreCase(word, name)) {
                source.renderQueue = queue;
                return;
            }
        }
        // A word that is no number becomes -1 and so fails the same range check as a number that
        // is too large.
        source.renderQueue = ParseInt(word).value_or(-1);
        if (source.renderQueue < 0 || source.renderQueue > RenderQueue::kLast)
            Fail(Format("\"{0}\" is not a queue", word));
    }

    void ReadVersion(std::string_view word) {
        if (word != "300" && word != "310" && word != "320") Fail("the version must be 300, 310 or 320");
        // The version only ever rises: "@version 300" after a kernel leaves it at 310, and an
        // include cannot lower what the file asked for.
        source.glslVersion = std::max(source.glslVersion, *ParseInt(word));
    }

    void ReadProperty(Words words) {
        ShaderProperty property;
        property.name = Identifier(words[0]);
        property.id = PropertyToId(property.name);
        const std::optional<int64_t> type = FindByName(GetEnumInfo<ShaderPropertyType>(), words[1]);
        if (!type) Fail("a property is a float, a color, a vector or a texture");
        property.type = static_cast<ShaderPropertyType>(*type);

        const Words values = words.subspan(2);
        const bool isSingle =
            property.type == ShaderPropertyType::Float || property.type == ShaderPropertyType::Texture;
        // The default may be left out, but not given in part: one value for a float or a texture,
        // four for a color or a vector.
        if (!values.empty() && values.size() != (isSingle ? 1u : 4u))
            Fail(Format("the default of {0} has the wrong number of values", property.name));
        if (property.type != ShaderPropertyType::Texture) {
            // "_Amount float 0.5" gives {0.5, 0, 0, 0}, and with no default all four are 0.
            const auto at = [&](std::size_t i) { return i < values.size() ? Number(values[i]) : 0.0f; };
            property.value = {at(0), at(1), at(2), at(3)};
        } else if (!values.empty()) {
            if (std::ranges::count(kDefaultTextures, values[0]) == 0)
                Fail(Format("there is no built-in texture \"{0}\"", values[0]));
            property.defaultTexture = values[0];
        }
        // A file may declare again what an include gave it, with another default.
        const auto earlier = std::ranges::find(source.properties, property.id, &ShaderProperty::id);
        (earlier != source.properties.end() ? *earlier : source.properties.emplace_back()) = std::move(property);
    }

    void ReadKeywords(Words words) {
        for (const std::string_view word : words) {
            const KeywordId keyword = PropertyToId(Identifier(word));
            // The bit is the keyword's place in the whole shader's list, so passes agree on it. If
            // one pass declares A and B and a later one only B, the later mask is 0b10.
            const auto bit = std::ranges::find(source.keywords, keyword) - source.keywords.begin();
            // A keyword already in the list has a bit of 63 at most, so this stops only a 65th
            // different one.
            if (bit == ShaderSource::kMaxKeywords) Fail("there are too many keywords");
            if (bit == std::ssize(source.keywords)) source.keywords.push_back(keyword);
            Pass().keywordMask |= uint64_t{1} << bit;
        }
    }

    void BeginPass(std::string_view name, bool isKernel) {
        // Starts from the states, keywords and tag read before the first pass. From now on Pass()
        // gives this one, and shared no longer changes.
        ShaderPass& pass = source.passes.emplace_back(shared);
        codes.push_back(sharedCode);
        pass.name = name;
        pass.isKernel = isKernel;
        // A tag set ahead of the first pass is kept; 0 means that none was given.
        if (pass.tag == 0) pass.tag = PropertyToId(name);
        if (isKernel) source.glslVersion = std::max(source.glslVersion, kComputeVersion);
        section = &Code::common;
    }

    void CopyPass(std::string_view original, std::string_view name) {
        const auto found = std::ranges::find(source.passes, original, &ShaderPass::name);
        if (found == source.passes.end()) Fail(Format("there is no pass {0}", original));
        // Copies the code as it stands now, so lines added to the original before this point are
        // included. What follows the directive goes to the copy alone.
        Code code = codes[static_cast<std::size_t>(found - source.passes.begin())];
        codes.push_back(std::move(code));
        // The temporary copy is made before the vector grows, which may move the passes and leave
        // found dangling.
        ShaderPass& pass = source.passes.emplace_back(ShaderPass(*found));
        pass.name = name;
        // The copy does not inherit the original's tag, even one set with @tag.
        pass.tag = PropertyToId(name);
        section = &Code::common;
    }

    static std::optional<int64_t> FindByName(const EnumInfo& names, std::string_view word) {
        for (const EnumInfo::Entry& entry : names.GetEntries()) {
            if (EqualsIgnoreCase(entry.name, word)) return entry.value;
        }
        return std::nullopt;
    }

    /// The word is a property in square brackets, one of `names` or a number.
    void SetState(RenderState::Field field, std::string_view word, const EnumInfo* names = nullptr) {
        ShaderPass& pass = Pass();
        // Drops an earlier link to a property, perhaps one copied from shared or another pass.
        // Otherwise a plain value set now would still be listed as coming from that property.
        std::erase_if(pass.stateProperties, [&](const auto& bound) { return bound.first == field; });
        if (word.starts_with('[') && word.ends_with(']')) {
            // "[_Cull]" links the field to the property _Cull. The property need not be declared
            // in this file.
            pass.stateProperties.emplace_back(field, PropertyToId(Identifier(word.substr(1, word.size() - 2))));
            return;
        }
        // Names are tried first, whatever their case, then numbers; a word that is neither fails
        // in Number.
        const std::optional<int64_t> named = names ? FindByName(*names, word) : std::nullopt;
        pass.state.values[field] = named ? static_cast<float>(*named) : Number(word);
    }

    void ReadBlend(Words words) {
        constexpr std::string_view kOff[] = {"One", "Zero"};
        if (words.size() == 1 && EqualsIgnoreCase(words[0], "off")) words = kOff;
        // This also rejects a single word other than "off", as well as three factors.
        if (words.size() % 2 != 0) Fail("@blend takes \"off\", two factors or four");
        // Two factors are used twice: "One Zero" fills the four fields with One, Zero, One, Zero.
        // The cast relies on the four blend fields standing in a row from kSrcBlend.
        for (int i = 0; i < 4; ++i)
            SetState(static_cast<RenderState::Field>(kSrcBlend + i), words[i % words.size()],
                     &GetEnumInfo<BlendFactor>());
    }

    void ReadColorMask(std::string_view word) {
        constexpr std::string_view kChannelsByBit = "ABGR";
        // Anything but these capital letters, such as a number or a property in brackets, is left
        // to SetState.
        if (word.find_first_not_of(kChannelsByBit) != std::string_view::npos) return SetState(kColorMask, word);
        int mask = 0;
        // A letter's place in the string is its bit: A is 1, B 2, G 4 and R 8, so "RGB" gives 14.
        for (const char channel : word) mask |= 1 << kChannelsByBit.find(channel);
        SetState(kColorMask, std::to_string(mask));
    }

    void ReadStencil(Words words) {
        const EnumInfo* operations = &GetEnumInfo<StencilOp>();
        const struct Key {
            std::string_view name;
            RenderState::Field field;
            const EnumInfo* names = nullptr;
        } keys[] = {
            {"ref", kStencilRef},
            {"readmask", kStencilReadMask},
            {"writemask", kStencilWriteMask},
            {"comp", kStencilComp, &GetEnumInfo<CompareFunction>()},
            {"pass", kStencilPass, operations},
            {"fail", kStencilFail, operations},
            {"zfail", kStencilZFail, operations},
        };
        // A comparison still at 0 becomes Always before the words are read, so "ref 1" alone lets
        // every pixel pass. A "comp" among the words replaces it, and one set earlier is kept.
        if (Pass().state.values[kStencilComp] == 0)
            Pass().state.values[kStencilComp] = ToUnderlying(CompareFunction::Always);
        // Settings come in pairs, in any order; those not named keep their values. A last word
        // without a partner fails below.
        for (std::size_t i = 0; i < words.size(); i += 2) {
            const Key* key = std::ranges::find(keys, words[i], &Key::name);
            if (key == std::end(keys) || i + 1 == words.size())
                Fail(Format("\"{0}\" is not a stencil setting with a value", words[i]));
            SetState(key->field, words[i + 1], key->names);
        }
    }

    ShaderSource source;
    ShaderPass shared;
    std::vector<Code> codes;
    Code sharedCode;
    // A pointer to a member rather than to a string: it stays valid when codes grows, and it
    // applies to whichever pass is the last.
    std::string Code::*section = &Code::common;
    std::size_t file = 0;
    // Zero until the first line, since Parse counts up before it reads.
    int lineNumber = 0;
    bool needsPosition = true;
};

const Parser::Directive* Parser::FindDirective(std::string_view name) {
    // The lambdas capture nothing and so convert to plain function pointers. As they stand in a
    // member of Parser, they may use its private parts.
    static constexpr Directive kDirectives[] = {
        {"@shader", 1, 1, [](Parser& p, Words w) { p.source.name = w[0]; }},
        {"@version", 1, 1, [](Parser& p, Words w) { p.ReadVersion(w[0]); }},
        {"@queue", 1, 1, [](Parser& p, Words w) { p.ReadQueue(w[0]); }},
        {"@property", 2, 6, [](Parser& p, Words w) { p.ReadProperty(w); }},
        {"@keywords", 1, ShaderSource::kMaxKeywords, [](Parser& p, Words w) { p.ReadKeywords(w); }},
        {"@define", 1, 2,
         [](Parser& p, Words w) {
             // "@define FOO" gives "#define FOO 1". A value of several words must be quoted to
             // count as one argument.
             p.PassCode().defines += Format("#define {0} {1}\n", p.Identifier(w[0]), w.size() > 1 ? w[1] : "1");
         }},
        {"@pass", 1, 1, [](Parser& p, Words w) { p.BeginPass(w[0], false); }},
        {"@copypass", 2, 2, [](Parser& p, Words w) { p.CopyPass(w[0], w[1]); }},
        {"@kernel", 1, 1, [](Parser& p, Words w) { p.BeginPass(w[0], true); }},
        {"@tag", 1, 1, [](Parser& p, Words w) { p.Pass().tag = PropertyToId(w[0]); }},
        {"@common", 0, 0, [](Parser& p, Words) { p.section = &Code::common; }},
        {"@vertex", 0, 0, [](Parser& p, Words) { p.section = &Code::vertex; }},
        {"@fragment", 0, 0, [](Parser& p, Words) { p.section = &Code::fragment; }},
        {"@cull", 1, 1, [](Parser& p, Words w) { p.SetState(kCull, w[0], &GetEnumInfo<CullMode>()); }},
        {"@zwrite", 1, 1, [](Parser& p, Words w) { p.SetState(kZWrite, w[0], &GetEnumInfo<DepthWrite>()); }},
        {"@ztest", 1, 1, [](Parser& p, Words w) { p.SetState(kZTest, w[0], &GetEnumInfo<CompareFunction>()); }},
        {"@offset", 2, 2, [](Parser& p, Words w) { p.SetState(kOffsetFactor, w[0]), p.SetState(kOffsetUnits, w[1]); }},
        {"@blend", 1, 4, [](Parser& p, Words w) { p.ReadBlend(w); }},
        {"@blendop", 1, 1, [](Parser& p, Words w) { p.SetState(kBlendOp, w[0], &GetEnumInfo<BlendOp>()); }},
        {"@colormask", 1, 1, [](Parser& p, Words w) { p.ReadColorMask(w[0]); }},
        {"@stencil", 2, 14, [](Parser& p, Words w) { p.ReadStencil(w); }},
    };
    // The comparison is exact, so unlike the names of states, directives must be in lower case.
    const Directive* found = std::ranges::find(kDirectives, name, &Directive::name);
    return found != std::end(kDirectives) ? found : nullptr;
}

void Expand(std::string_view text, std::string_view fileName, const IncludeReader& readInclude, int depth,
            std::string& result) {
    // Parser::MoveTo reads these marks back; the quotes keep a file name with blanks in one word.
    const auto markPosition = [&](int line) { result += Format("#line {0} \"{1}\"\n", line, fileName); };
    markPosition(1);
    int lineNumber = 0;
    for (const std::string_view line : Split(text, '\n')) {
        ++lineNumber;
        if (!Trim(line).starts_with("#include")) {
            result.append(line) += '\n';
            continue;
        }
        const auto fail = [&](std::string_view reason) {
            return GraphicsError(Format("{0}:{1}: {2}", fileName, lineNumber, reason));
        };
        const std::vector<std::string_view> words = SplitWords(line);
        if (words.size() != 2) throw fail("#include takes one file name");
        // The outermost text has depth 0, so includes may nest 32 deep. A file included twice side
        // by side is simply pasted twice.
        if (depth == kMaxIncludeDepth) throw fail(Format("{0} includes itself", words[1]));
        const std::optional<std::string> included =
            words[1] == kFullscreenPassInclude ? std::string(kFullscreenPassText) : readInclude(words[1]);
        if (!included) throw fail(Format("there is no include file {0}", words[1]));
        // The included text must outlive this call, which reads it through a view. The output is
        // one string that each level appends to.
        Expand(*included, words[1], readInclude, depth + 1, result);
        markPosition(lineNumber + 1);
    }
}

}  // namespace

ShaderSource ParseShader(std::string_view text, std::string_view fileName) {
    return Parser(fileName).Parse(text);
}

std::string ExpandIncludes(std::string_view text, std::string_view fileName, const IncludeReader& readInclude) {
    std::string result;
    Expand(text, fileName, readInclude, 0, result);
    return result;
}

}  // namespace skiff::host
