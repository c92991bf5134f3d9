/*
 * Reports refused list operations, which keeps the log headers out of the list template.
 */
#include "core/containers/linked_list.h"

#include "core/type_name.h"
#include "host/base/log.h"

namespace skiff::detail {

void LogNullListValue() {
    Log::Error("[RLinkedList] AddLast失败！Value为null");
}

// Without a type the message ends in an empty name.
void LogForeignListNode(const std::type_info* listType) {
    Log::Error("[RLinkedList] Remove失败！该节点未在链表中 : {0}", listType ? GetTypeName(*listType) : std::string());
}

}  // namespace skiff::detail
