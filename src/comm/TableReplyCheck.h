#pragma once
// Whether an item table ("g group[1]") or the values of a group in one reply ("g group[2]") can
// be what the relay sent. Like CReplyCheck for one item, this is what a line without the checksum
// prompt leaves to check: each item's type keyword and access words, the back references against
// the entries they name, each item's value count against its element count, and each value
// against its item. Free text stays unchecked.

#include "comm/ReplyCheck.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CTableReplyCheck {
public:
    // The format text a storage type name of an item table stands for, if it is one.
    using StorageRange = std::function<std::optional<std::string_view>(std::string_view name)>;

    // What a bulk value reply must hold for the entry at one list position of the group.
    struct BulkItem {
        bool marker = true; // a marker (or nothing): it has no values
        bool taken = false; // the read takes its values
        bool text = false;  // a STRING item: one value, never a line of its own
        int elements = 0;
        CReplyCheck::ValueKind kind = CReplyCheck::ValueKind::Text;
        std::vector<std::string> choices;
    };

    static bool IsItemTable(std::string_view reply, const StorageRange& storageRange);
    static bool IsBulkValues(std::string_view reply, const std::vector<BulkItem>& items);
    // The elements of an item with this format text and LENGTH, as the model counts them.
    static int ElementCount(std::string_view formatText, int length);
};
