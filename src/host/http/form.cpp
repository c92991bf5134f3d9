#include "host/http/form.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <new>

namespace skiff::host {

std::string EscapeUrl(std::string_view text) {
    // To curl a length of 0 means a terminated string.
    if (text.empty()) return {};
    const std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
    if (!escaped) throw std::bad_alloc();
    return escaped.get();
}

void HttpForm::AddField(std::string_view name, std::string_view value) {
    fields.push_back({std::string(name), std::string(value)});
}

void HttpForm::AddBinaryData(std::string_view name, ByteSpan content, std::string_view fileName,
                             std::string_view mimeType) {
    Field& field = fields.emplace_back(Field{std::string(name), std::string(AsText(content))});
    field.fileName = fileName.empty() ? field.name + ".dat" : std::string(fileName);
    field.mimeType = mimeType.empty() ? "application/octet-stream" : mimeType;
}

bool HttpForm::HasFiles() const {
    return std::ranges::any_of(fields, [](const Field& field) { return !field.fileName.empty(); });
}

std::string HttpForm::ToUrlEncoded() const {
    std::string body;
    for (const Field& field : fields) {
        if (!body.empty()) body += '&';
        body += EscapeUrl(field.name) + '=' + EscapeUrl(field.content);
    }
    return body;
}

}  // namespace skiff::host
