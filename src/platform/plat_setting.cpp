/*
 * Sets the fields of a `WebGLPlatSetting` from "field=value" texts. A table pairs each settable
 * name with a pointer to its member. The member's type, held in a variant, chooses both the
 * `Parse` overload that reads the text and the `Choices` overload that words the refusal. `Assign`
 * handles one field per call, so a later assignment to the same name wins.
 */
#include "platform/plat_setting.h"

#include <stdexcept>
#include <variant>

#include "host/base/format.h"

namespace skiff {
namespace {

using S = WebGLPlatSetting;

struct Field {
    std::string_view name;
    std::variant<std::string S::*, bool S::*, WebGLPlatType S::*, S::BufferType S::*> member;
};

// A new member of the struct can be set by name only once it has a line here. The message about an
// unknown setting lists these names too.
constexpr Field kFields[] = {
    {"queryUrl", &S::queryUrl},
    {"overrideUpdateUrl", &S::overrideUpdateUrl},
    {"channelId", &S::channelId},
    {"useShowfps", &S::useShowfps},
    {"platType", &S::platType},
    {"needSDK", &S::needSDK},
    {"isDebug", &S::isDebug},
    {"reportUrl", &S::reportUrl},
    {"useProfile", &S::useProfile},
    {"autoLuaProfile", &S::autoLuaProfile},
    {"autoLuaMemProfile", &S::autoLuaMemProfile},
    {"isUseWebGL2", &S::isUseWebGL2},
    {"isUseRBatch", &S::isUseRBatch},
    {"batchBufferType", &S::batchBufferType},
    {"isUseRBatchDraw", &S::isUseRBatchDraw},
    {"isUseLanguage", &S::isUseLanguage},
    {"isUseSdfText", &S::isUseSdfText},
    {"isUseRAnimator", &S::isUseRAnimator},
    {"isUseReserveHostObjects", &S::isUseReserveHostObjects},
    {"isUseMeshLod", &S::isUseMeshLod},
    {"isUseRGLDraw", &S::isUseRGLDraw},
    {"replyKey", &S::replyKey},
    {"assetKey", &S::assetKey},
    {"accessCode", &S::accessCode},
};

bool Parse(std::string_view text, std::string& value) {
    value = text;
    return text.find('\n') == text.npos;
}

// Only the exact words count: "True" and "1" are refused.
bool Parse(std::string_view text, bool& value) {
    value = text == "true";
    return value || text == "false";
}

// An unknown name leaves the field at its former value.
template <NamedEnum E>
bool Parse(std::string_view text, E& value) {
    const std::optional<E> parsed = ParseEnum<E>(text);
    value = parsed.value_or(value);
    return parsed.has_value();
}

template <class Range, class Name>
std::string JoinNames(const Range& items, Name name) {
    std::string names;
    for (const auto& item : items) {
        names += names.empty() ? "" : ", ";
        names += name(item);
    }
    return names;
}

/// What a field takes, for the message about a value that it does not.
std::string Choices(std::string S::*) {
    return "one line of text";
}

std::string Choices(bool S::*) {
    return "true or false";
}

// The argument only selects the overload; no member is read. The names come from the enum's own
// entries, so the message follows when the enum grows.
template <NamedEnum E>
std::string Choices(E S::*) {
    return JoinNames(GetEnumInfo<E>().GetEntries(), [](const EnumInfo::Entry& entry) { return entry.name; });
}

}  // namespace

void WebGLPlatSetting::Assign(std::string_view assignment) {
    // Only the first "=" splits, so "queryUrl=page?a=1" gives the value "page?a=1".
    const size_t equals = assignment.find('=');
    if (equals == assignment.npos) throw std::invalid_argument("a setting is given as FIELD=VALUE");
    const std::string_view name = assignment.substr(0, equals);
    const std::string_view text = assignment.substr(equals + 1);
    for (const Field& field : kFields) {
        if (field.name != name) continue;
        if (std::visit([&](auto member) { return Parse(text, this->*member); }, field.member)) return;
        const std::string choices = std::visit([](auto member) { return Choices(member); }, field.member);
        throw std::invalid_argument(Format("\"{0}\" is not a value of {1}, which takes {2}", text, name, choices));
    }
    throw std::invalid_argument(Format("there is no setting \"{0}\"; the settings are {1}", name,
                                       JoinNames(kFields, [](const Field& field) { return field.name; })));
}

// Leaves out replyKey, assetKey and accessCode, so none of them shows up where this text is
// printed.
std::string WebGLPlatSetting::GetInfo() const {
    return Format("querUrl={0}, channelId={1}, platType={2}, needSdk = {3}, isWebGL2 = {4}", queryUrl, channelId,
                  platType, needSDK, isUseWebGL2);
}

}  // namespace skiff
