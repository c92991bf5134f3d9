/*
 * Logs socket traffic and connection events into one record shared by the whole file, then turns
 * it into a row per event and a row per code. Every hook goes through one function that keeps the
 * lists and per-code tables in step, whether or not the recorder is open. Stopping uploads both
 * tables and keeps the record; only the end of the game empties it. The wrap call recorder at the
 * end holds no data itself and gets its text from the actions it was given.
 */
#include "devtools/profiling/recorders/socket_profile.h"

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"

namespace skiff {
namespace {

/// The class-wide record of one run: events in order, and statistics per code in order of first appearance.
struct Record {
    // This list, the times and the texts grow together, one entry per event, and the report reads
    // all three with the same index.
    std::vector<uint16_t> msgCodeList;
    std::vector<float> timeList;
    /// The text of each event's row; empty for messages, whose type comes from the code's direction.
    std::vector<std::string> eventTexts;
    // Connection events are filed here too: requests count as sent, their outcomes as received.
    std::unordered_set<uint16_t> sendMsgCodeSet;
    std::unordered_set<uint16_t> receiveMsgCodeSet;
    std::unordered_map<uint16_t, int> codeSizeDic;
    OrderedMap<uint16_t, WebGLSocketProfile::MsgItem> msgDic;
};
Record record;

// The one place that writes events. Every list must get its entry here, or the rows after a gap
// would pair a code with another event's time or text.
void AddEvent(uint16_t code, int byteSize, bool isSend, std::string text = {}) {
    (isSend ? record.sendMsgCodeSet : record.receiveMsgCodeSet).insert(code);
    record.codeSizeDic.try_emplace(code, byteSize);
    record.msgCodeList.push_back(code);
    record.timeList.push_back(SRPTime::GetFrameTime());
    record.eventTexts.push_back(std::move(text));
    auto [entry, isNew] = record.msgDic.try_emplace(code);
    WebGLSocketProfile::MsgItem& item = entry->second;
    // The direction in the per-code table is that of the code's first event.
    if (isNew) item.isSend = isSend;
    ++item.count;
    // Keeps the largest size seen: messages of 100, 300 and 200 bytes give 300 here, a count of 3
    // and a total of 600.
    item.byteSize = std::max(item.byteSize, byteSize);
    // The total adds each message's own size.
    item.totalByteSize += byteSize;
}

}  // namespace

void WebGLSocketProfile::OnReqConnect(std::string_view address) {
    // Connection events carry size 0 and a text that is never empty, which is how the event report
    // tells them from messages.
    AddEvent(kReqConnect, 0, true, Format("请求连接Socket: {0}", address));
}

void WebGLSocketProfile::OnSocketConnect(std::string_view address) {
    AddEvent(kConnected, 0, false, Format("连接Socket成功: {0}", address));
}

void WebGLSocketProfile::OnReqCloseSocket(std::string_view address, std::string_view reason) {
    AddEvent(kReqClose, 0, true, Format("主动断开Socket: {0} {1}", address, reason));
}

void WebGLSocketProfile::OnSocketClose(std::string_view address, std::string_view status, std::string_view reason) {
    AddEvent(kClosed, 0, false, Format("Socket已断开: {0}, {1}, {2}", address, status, reason));
}

void WebGLSocketProfile::OnSocketError(std::string_view address, std::string_view errorText) {
    AddEvent(kError, 0, false, Format("Socket错误: {0}, {1}", address, errorText));
}

void WebGLSocketProfile::OnSendMsg(uint16_t msgCode, int byteSize) {
    AddEvent(msgCode, byteSize, true);
}

void WebGLSocketProfile::OnReceiveMsg(uint16_t msgCode, int byteSize) {
    AddEvent(msgCode, byteSize, false);
}

void WebGLSocketProfile::OnGameStop() {
    isOpen = false;
    // Replaces everything at once, so the next run numbers its events from 0 again.
    record = {};
}

std::string WebGLSocketProfile::BuildReport() {
    std::string text = "Index, Type, Code, Time(s), Size(Kb)\n";
    for (size_t index = 0; index < record.msgCodeList.size(); ++index) {
        const uint16_t code = record.msgCodeList[index];
        std::string type = record.eventTexts[index];
        if (type.empty()) {
            type = record.sendMsgCodeSet.contains(code) ? "Send" : record.receiveMsgCodeSet.contains(code) ? "R" : "";
        }
        // The lookup finds an entry for every listed code, because both are written by the same
        // call. Sizes print in units of 1,024 bytes: 1,536 becomes 1.5.
        text += Format("{0}, {1}, {2}, {3}, {4:.1f}\n", index, type, code, record.timeList[index],
                       static_cast<float>(record.codeSizeDic[code]) / 1024);
    }
    return text;
}

std::string WebGLSocketProfile::BuildMsgReport() {
    std::string text = "MsgCode, Type, Count, Size(kb), TotalSize(kb)\n";
    for (const auto& [code, item] : record.msgDic) {
        text += Format("{0}, {1}, {2}, {3:.2f}, {4:.2f}\n", code, item.isSend ? "Send" : "R", item.count,
                       static_cast<float>(item.byteSize) / 1024, static_cast<float>(item.totalByteSize) / 1024);
    }
    return text;
}

void WebGLSocketProfile::Stop(ReportCallback callback) {
    isOpen = false;
    // This upload gets an empty callback, so the caller hears only the result of the second one,
    // and hears it once.
    UploadProfileFile(ProfileFileName("_socket.csv"), BuildReport(), "application/csv", {});
    UploadProfileFile(ProfileFileName("_socketMsg.csv"), BuildMsgReport(), "application/csv",
                      Guarded([callback = std::move(callback)](bool isSucc, std::string_view text) {
                          // The caller may pass no callback, and calling an empty std::function
                          // would throw.
                          if (callback) callback(isSucc, text);
                      }));
}

void WebGLWrapCallProfiles::SetLuaAction(std::function<void()> startAction, StopWrapCallAction stopAction) {
    // Either action may be empty; both are tested before use. A new pair replaces the old one.
    startWrapCallAction = std::move(startAction);
    stopWrapCallAction = std::move(stopAction);
}

void WebGLWrapCallProfiles::Start() {
    // Set before the action runs, so code called from the action already finds the recorder open.
    isOpen = true;
    if (startWrapCallAction) startWrapCallAction();
}

void WebGLWrapCallProfiles::Stop(ReportCallback callback) {
    isOpen = false;
    // The stop action returns the finished table as text. Without one, an empty text is still
    // uploaded, so the callback is handed on in either case.
    const std::string text = stopWrapCallAction ? stopWrapCallAction() : std::string();
    UploadProfileFile(ProfileFileName("_luaWrap.csv"), text, "application/csv",
                      Guarded([callback = std::move(callback)](bool isSucc, std::string_view answer) {
                          if (callback) callback(isSucc, answer);
                      }));
}

}  // namespace skiff
