#pragma once
// Whether a reply can be what it answers. The plain prompt carries no check of the bytes before
// it, so a line that garbles or drops them would hand over damaged data as read; what can be
// told from the reply's own shape is checked here: type keywords, access words, lengths, number
// values, choices, and control bytes (which a relay sends as "$XX"). Free text (names,
// descriptions, text values) cannot be checked this way; only the checksum prompt guards it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A reply check handed to a transaction: false for a reply that cannot be the answer.
using ReplyCheck = std::function<bool(std::string_view reply)>;

class CReplyCheck {
public:
    // What the values of an item must look like.
    enum class ValueKind { Text, Number, Choice };

    // A describe reply ("? name"): its keyword lines and its VALUE lines.
    static bool IsDescription(std::string_view reply);
    // A menu reply ("g MenuRoot"): no control byte, and a numbered line has its type, a blank and
    // a word.
    static bool IsMenu(std::string_view reply);
    // A get reply ("g name", "g name[i]") of an item whose values are of `kind`.
    static bool IsValueReply(std::string_view reply, ValueKind kind, const std::vector<std::string>& choices);

    // The kind of an item's values by its format text and access words: a number for a RANGE
    // item that is no command, a choice for an ENUM item with choices, else text.
    static ValueKind KindOf(std::string_view formatText, std::string_view access);
    // Every access word is one of the relays' access words.
    static bool IsAccessText(std::string_view access);
    // The first word of a format text is a type keyword: one the model knows, or one that is no
    // single damaged byte away from one, none cut short and none run on (relays have keywords of
    // their own).
    static bool IsTypeKeyword(std::string_view formatText);
    // One value element (quotes around it allowed); an empty one passes.
    static bool IsValue(std::string_view element, ValueKind kind, const std::vector<std::string>& choices);
    // A byte below blank other than TAB, or DEL.
    static bool HasControlByte(std::string_view text);
    // Lines ended by CR LF only: a lone CR or LF stays in its line, where it tells of a damaged
    // line end.
    static std::vector<std::string_view> CrLfLines(std::string_view text);
};
