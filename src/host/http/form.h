#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/base/bytes.h"
#include "host/base/ref.h"

namespace skiff::host {

/// Percent-encodes every byte but letters, digits and "-_.~".
std::string EscapeUrl(std::string_view text);

/// The fields of a POST. It is sent as multipart when it holds a file, and URL-encoded otherwise.
class HttpForm final : public RefCounted {
public:
    struct Field {
        std::string name;
        std::string content;
        /// Both empty for a plain field.
        std::string fileName;
        std::string mimeType;
    };

    void AddField(std::string_view name, std::string_view value);
    /// The file name defaults to the field's name with ".dat", the type to "application/octet-stream".
    void AddBinaryData(std::string_view name, ByteSpan content, std::string_view fileName = {},
                       std::string_view mimeType = {});

    const std::vector<Field>& GetFields() const { return fields; }
    bool HasFiles() const;
    std::string ToUrlEncoded() const;

private:
    std::vector<Field> fields;
};

}  // namespace skiff::host
